"""Byte-exact writers for the game's picture and sound files: 4-bpp BMP, 4-bpp ICO, 8-bit WAVE,
and the desktop icon's palette PNG."""
import struct
import zlib

BITMAPINFOHEADER_SIZE = 40


def _pack_4bpp_rows(pixels, width, height):
    """Bottom-up rows of 4-bit palette indices, two to a byte (high nibble first), padded to 4."""
    stride = ((width * 4 + 31) // 32) * 4
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = pixels[y]
        line = bytearray(stride)
        for x in range(width):
            v = row[x] & 15
            if x & 1:
                line[x >> 1] |= v
            else:
                line[x >> 1] |= v << 4
        out += line
    return bytes(out)


def _pack_mask_rows(opaque, width, height):
    """Bottom-up 1-bit AND mask: a set bit lets the background show through."""
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = opaque[y]
        line = bytearray(stride)
        for x in range(width):
            if not row[x]:
                line[x >> 3] |= 0x80 >> (x & 7)
        out += line
    return bytes(out)


def _palette_bytes(palette):
    assert len(palette) == 16
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def bmp_bytes(canvas, palette):
    """A Windows BMP: file header, BITMAPINFOHEADER, 16-entry palette, 4-bpp bottom-up rows."""
    w, h = canvas.width, canvas.height
    bits = _pack_4bpp_rows(canvas.px, w, h)
    offset = 14 + BITMAPINFOHEADER_SIZE + 16 * 4
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, w, h, 1, 4, 0, len(bits), 0, 0, 16, 0)
    return header + info + _palette_bytes(palette) + bits


def ico_bytes(images):
    """A Windows ICO holding one or more (canvas, palette) pictures, each 4 bpp with an AND mask.
    Masked pixels carry colour 0 in the colour bits, as the system expects."""
    count = len(images)
    directory = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    entries, blobs = [], []
    for canvas, palette in images:
        w, h = canvas.width, canvas.height
        pixels = [[canvas.px[y][x] if canvas.op[y][x] else 0 for x in range(w)] for y in range(h)]
        xor = _pack_4bpp_rows(pixels, w, h)
        mask = _pack_mask_rows(canvas.op, w, h)
        info = struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, w, 2 * h, 1, 4, 0,
                           len(xor) + len(mask), 0, 0, 16, 0)
        blob = info + _palette_bytes(palette) + xor + mask
        entries.append(struct.pack("<BBBBHHII", w & 255, h & 255, 16, 0, 1, 4, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return directory + b"".join(entries) + b"".join(blobs)


SAMPLE_RATE = 11025


def wav_bytes(samples, fmt_size):
    """A RIFF WAVE file: "fmt " (16 or 18 bytes, PCM mono 8-bit), "fact", "data".
    The data chunk holds exactly len(samples) unsigned bytes; an odd length gets the RIFF pad
    byte, which is silence (128) so that a reader that plays it anyway hears nothing."""
    assert fmt_size in (16, 18)
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE, 1, 8)
    if fmt_size == 18:
        fmt += struct.pack("<H", 0)
    body = b"WAVE"
    body += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"fact" + struct.pack("<I", 4) + struct.pack("<I", len(data))
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) & 1:
        body += b"\x80"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def _png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(canvas, palette):
    """A PNG with an 8-bit palette: the 16 colours and one more, fully transparent, for the
    pixels the canvas leaves clear. The image data is kept in stored (uncompressed) deflate
    blocks, so the bytes depend on no compressor's version."""
    w, h = canvas.width, canvas.height
    clear = len(palette)
    raw = bytearray()
    for y in range(h):
        raw.append(0)  # no filter
        raw += bytes(canvas.px[y][x] if canvas.op[y][x] else clear for x in range(w))
    stored = bytearray(b"\x78\x01")
    for start in range(0, len(raw), 65535):
        block = raw[start:start + 65535]
        last = 1 if start + 65535 >= len(raw) else 0
        stored += struct.pack("<BHH", last, len(block), len(block) ^ 0xFFFF) + block
    stored += struct.pack(">I", zlib.adler32(bytes(raw)) & 0xFFFFFFFF)
    plte = b"".join(struct.pack("BBB", r, g, b) for (r, g, b) in palette) + b"\0\0\0"
    trns = b"\xff" * len(palette) + b"\0"
    return (b"\x89PNG\r\n\x1a\n" +
            _png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)) +
            _png_chunk(b"PLTE", plte) + _png_chunk(b"tRNS", trns) +
            _png_chunk(b"IDAT", bytes(stored)) + _png_chunk(b"IEND", b""))
