#!/usr/bin/python3
"""Writes the background-picture corpus: a few good pictures and many broken ones.

Run with Debian's python (it has PIL): /usr/bin/python3 make_corpus.py
"""
import io
import struct
import zlib

from PIL import Image


def picture(mode, size=(64, 48)):
    img = Image.new("RGB", size)
    for y in range(size[1]):
        for x in range(size[0]):
            img.putpixel((x, y), ((x * 4) % 256, (y * 5) % 256, 128))
    if mode == "P16":
        img = img.quantize(colors=16)
    return img


def encoded(img, fmt, **kw):
    out = io.BytesIO()
    img.save(out, fmt, **kw)
    return out.getvalue()


def bmp_header(width, height, bits, compression=0, size_image=0, off_bits=54, file_size=54):
    fh = b"BM" + struct.pack("<IHHI", file_size, 0, 0, off_bits)
    ih = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image, 2835, 2835, 0, 0)
    return fh + ih


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


files = {}
good4 = encoded(picture("P16"), "BMP")
good24 = encoded(picture("RGB"), "BMP")
files["good_4bpp.bmp"] = good4
files["good_24bpp.bmp"] = good24
files["good_png_named.bmp"] = encoded(picture("RGB"), "PNG")
files["good_jpeg_named.bmp"] = encoded(picture("RGB"), "JPEG", quality=80)
files["empty.bmp"] = b""
files["text.bmp"] = "背景ではありません, just some text\n".encode("utf-8")
files["random_bytes.bmp"] = bytes((i * 7919 + 13) % 256 for i in range(3000))
files["file_header_only.bmp"] = good24[:14]
files["info_header_cut.bmp"] = good24[:30]
files["truncated_pixels.bmp"] = good24[: 54 + (len(good24) - 54) // 2]
files["truncated_4bpp.bmp"] = good4[: len(good4) - 200]
files["zero_width.bmp"] = bmp_header(0, 10, 24) + b"\0" * 64
files["bad_pixel_offset.bmp"] = bmp_header(8, 8, 24, off_bits=0x7FFFFFF0) + b"\0" * 256
files["zero_bit_count.bmp"] = bmp_header(8, 8, 0) + b"\0" * 256
# Headers that claim pictures far too large to hold, with almost no data behind them.
files["huge_claim.bmp"] = bmp_header(100000, 100000, 24) + b"\0" * 256
files["huge_claim_narrow.bmp"] = bmp_header(1, 2000000000, 24) + b"\0" * 256
files["huge_claim_topdown.bmp"] = bmp_header(60000, -60000, 32) + b"\0" * 256
ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 2, 0, 0, 0)
files["huge_claim.png"] = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(b"\0" * 1000))
rle = bmp_header(64, 64, 8, compression=1, size_image=5000, off_bits=54 + 1024, file_size=54 + 1024 + 100)
files["rle8_truncated.bmp"] = rle + b"\0" * 1024 + b"\x05\x01" * 50
png = encoded(picture("RGB", (200, 200)), "PNG")
files["truncated.png"] = png[: len(png) // 2]
jpeg = encoded(picture("RGB", (200, 200)), "JPEG", quality=90)
files["truncated.jpeg.bmp"] = jpeg[: len(jpeg) // 2]

# Good compressed bitmaps of the 16-colour picture: runs, literal stretches, row and picture ends.
def rle_bitmap(img, bits):
    width, height = img.size
    pal = img.getpalette()[: 3 * 16]
    pal += [0] * (3 * 16 - len(pal))
    colours = 16 if bits == 4 else 256
    palette = b"".join(bytes((pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0)) if i < 16 else b"\0\0\0\0"
                       for i in range(colours))
    data = bytearray()
    for stored in range(height):
        row = [img.getpixel((x, height - 1 - stored)) for x in range(width)]
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or width - x < 3:
                data += bytes((run, row[x] * 17 if bits == 4 else row[x]))
                x += run
                continue
            literal = 3
            while x + literal < width and literal < 60 and row[x + literal] != row[x + literal - 1]:
                literal += 1
            part = row[x : x + literal]
            if bits == 4:
                packed = bytes((part[i] << 4) | (part[i + 1] if i + 1 < len(part) else 0)
                               for i in range(0, len(part), 2))
            else:
                packed = bytes(part)
            data += bytes((0, literal)) + packed + (b"\0" if len(packed) % 2 else b"")
            x += literal
        data += b"\0\0"
    data += b"\0\1"
    off = 54 + len(palette)
    return bmp_header(width, height, bits, compression=1 if bits == 8 else 2, size_image=len(data),
                      off_bits=off, file_size=off + len(data)) + palette + bytes(data)


files["good_rle8.bmp"] = rle_bitmap(picture("P16"), 8)
files["good_rle4.bmp"] = rle_bitmap(picture("P16"), 4)
# Compressed and bit-field bitmaps whose data a lenient decoder would show as a flat picture.
palette256 = bytes(v for i in range(256) for v in (i, i, i, 0))
rle8_runs = b"\xC8\x01" * 8 + b"\x00\x01"  # runs of 200 pixels in rows 8 wide
files["rle8_overrun.bmp"] = (
    bmp_header(8, 8, 8, compression=1, size_image=len(rle8_runs), off_bits=54 + 1024,
               file_size=54 + 1024 + len(rle8_runs)) + palette256 + rle8_runs)
palette16 = bytes(v for i in range(16) for v in (i * 16, i * 16, i * 16, 0))
rle4_noise = bytes((i * 7919 + 13) % 256 for i in range(400))
files["rle4_garbage.bmp"] = (
    bmp_header(16, 16, 4, compression=2, size_image=len(rle4_noise), off_bits=54 + 64,
               file_size=54 + 64 + len(rle4_noise)) + palette16 + rle4_noise)
pixels32 = bytes((i * 37) % 256 for i in range(8 * 8 * 4))
files["bitfields_zero_masks.bmp"] = (
    bmp_header(8, 8, 32, compression=3, size_image=len(pixels32), off_bits=54 + 12,
               file_size=54 + 12 + len(pixels32)) + b"\0" * 12 + pixels32)

for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
