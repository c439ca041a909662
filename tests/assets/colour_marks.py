#!/usr/bin/env python3
"""The colour marks: under the three dichromacies (Machado 2009, severity 1.0) and in grey, every
two pictures of different colours still differ clearly where the mark is; the marked pictures
are the game's own outside the mark, and the game's own pictures are unchanged.

    colour_marks.py ASSETS_FOLDER"""
import hashlib
import os
import sys

from PIL import Image

# Machado, Oliveira and Fernandes 2009, severity 1.0, on linear RGB.
MACHADO = {
    "protanopia": [[0.152286, 1.052583, -0.204868],
                   [0.114503, 0.786281, 0.099216],
                   [-0.003882, -0.048116, 1.051998]],
    "deuteranopia": [[0.367322, 0.860646, -0.227968],
                     [0.280085, 0.672501, 0.047413],
                     [-0.011820, 0.042940, 0.968881]],
    "tritanopia": [[1.255528, -0.076749, -0.178779],
                   [-0.078411, 0.930809, 0.147602],
                   [0.004733, 0.691367, 0.303900]],
}

# The pictures of one kind in the four colours: blue, red, green, yellow.
GROUPS = {
    "drops": [0, 1, 2, 3],
    "quarter flasks": [6, 8, 10, 12],
    "two-thirds flasks": [7, 9, 11, 13],
    "specials": [14, 15, 16, 17],
    "specials (the coin turned)": [14, 15, 16, 18],
}
# The mark's square (the rim included), in 1x pixels.
MARK = (22, 22, 9, 9)
# Two colours differ clearly when they lie this far apart (0..255 per channel, Euclidean) ...
CLEAR_DISTANCE = 100.0
# ... in at least this many of the mark's 81 pixels.
CLEAR_PIXELS = 8

# The game's own tile pictures as they were before the marks existed.
UNMARKED_SHA256 = {
    "master00.ico": "f2eefd83f9eea69cf4d5258d33f2487c036044902cdebd01bc5da4bc20aa520b",
    "master01.ico": "49706fb958d71da5f1c76072989b85000055f04c0e2ac9468e9633c7248aba3b",
    "master02.ico": "4556fb5c25fe0ad63ecf029da5bf34fc3db0a8c2450c25bead1e415e54721a9e",
    "master03.ico": "9e61e6343166267ad0d8e1fc525099af16ac1c62391c3d52d4d754c611c42f6c",
    "master04.ico": "27051bad5c2010f5c7c209dba7808943771b95a6cd1f6646dbd4831f0ed28c98",
    "master05.ico": "9e5560e42238b73f5b9fbbeb11a0a5a6a61381ee2e3d434d0fef564605461dff",
    "master06.ico": "7b5283ec938f0e775af7e73f667d2a9a3641c6c465f724ebf3663176b8d50f58",
    "master07.ico": "92a3e9d3061204ef14c6097b7acaaf0f285550d8363284a022ef6ab8e435baf3",
    "master08.ico": "7bd060500fa36519b03b243b5acbac530c39fa713343285883d236c6ec66e817",
    "master09.ico": "fb4bc1982a0797c1a889dc7ffeba7e120ffcc2b2544a60da25abf1b4c36cc49f",
    "master10.ico": "fb1387396e6c47231223c361adacfac904f7db6a12ffb4d746338961fb120ad6",
    "master11.ico": "7958db005f8ca345a9145f01f6acd7e0f965e45d0a3cb17441def687b1770514",
    "master12.ico": "ce9073959a013bf0243764da03c677652ff88c4493c45d772cdae09be1746265",
    "master13.ico": "c46463cfed628611f8a5f46ab019fd279c60856ebd8d99b6e9ace61a660892a6",
    "master14.ico": "dc31d613d492aec32d361fc49a8f1fdb008c780b2817d5bcac1949a3d281c073",
    "master15.ico": "3413d470a025c64b52ffb73a7f034dab766b345efc34fbd4594db209bb9b94c8",
    "master16.ico": "0119385377658a73c4b7f218baa4e728b80d45ed8f99595018c96b63fe16ff1b",
    "master17.ico": "f0db46cb0900a0e620e3f3881130ec0c96a0c363c4b04c4f82c0484a44491635",
    "master18.ico": "012dff3be558318dd99e8be2fbcc341948225ae52a951fa70650755507474ef6",
}


def to_linear(c):
    c = c / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    v = min(1.0, max(0.0, v))
    c = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return c * 255.0


def simulate(rgb, how):
    if how == "grey":
        r, g, b = (to_linear(c) for c in rgb)
        y = to_srgb(0.2126 * r + 0.7152 * g + 0.0722 * b)
        return (y, y, y)
    m = MACHADO[how]
    lin = [to_linear(c) for c in rgb]
    return tuple(to_srgb(sum(m[i][j] * lin[j] for j in range(3))) for i in range(3))


def over_board(pixel):
    """A picture pixel as it shows on the board: transparent ones show a band's colour."""
    r, g, b, a = pixel
    return (r, g, b) if a == 255 else (150, 160, 255)


def mark_pixels(picture):
    x0, y0, w, h = MARK
    return [over_board(picture.getpixel((x, y))) for y in range(y0, y0 + h)
            for x in range(x0, x0 + w)]


def load(folder, name):
    return Image.open(os.path.join(folder, "icons", name)).convert("RGBA")


def main():
    folder = sys.argv[1]
    failures = []
    for name, digest in UNMARKED_SHA256.items():
        with open(os.path.join(folder, "icons", name), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != digest:
                failures.append("%s is no longer the game's own picture" % name)
    marked = {}
    for group in GROUPS.values():
        for i in group:
            plain = load(folder, "master%02d.ico" % i)
            mark = load(folder, "master%02d_mark.ico" % i)
            marked[i] = mark
            x0, y0, w, h = MARK
            for y in range(32):
                for x in range(32):
                    inside = x0 <= x < x0 + w and y0 <= y < y0 + h
                    if not inside and plain.getpixel((x, y)) != mark.getpixel((x, y)):
                        failures.append("master%02d_mark differs from the plain picture at %d,%d"
                                        % (i, x, y))
    for how in list(MACHADO) + ["grey"]:
        for group_name, group in GROUPS.items():
            seen = {i: [simulate(p, how) for p in mark_pixels(marked[i])] for i in group}
            for a in range(len(group)):
                for b in range(a + 1, len(group)):
                    pa, pb = seen[group[a]], seen[group[b]]
                    clear = sum(1 for u, v in zip(pa, pb)
                                if sum((s - t) ** 2 for s, t in zip(u, v)) ** 0.5 >= CLEAR_DISTANCE)
                    if clear < CLEAR_PIXELS:
                        failures.append("%s, %s: master%02d and master%02d differ in only %d "
                                        "pixels of the mark" % (how, group_name, group[a],
                                                                group[b], clear))
    for f in failures:
        print(f)
    print("colour marks: %s" % ("FAILED" if failures else "every pair differs clearly"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
