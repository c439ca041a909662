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

for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
