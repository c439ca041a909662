#!/usr/bin/env python3
"""Writes every picture and sound of the game, and the resource collection that lists them.

    generate.py --out DIR              write the files under DIR (the assets folder)
    generate.py --contact-sheet FILE   write one PNG showing every picture at 1x and 3x

The output depends on nothing but this code: the same bytes on every run and machine."""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import formats  # noqa: E402
import inventory  # noqa: E402


def write_all(out):
    files = inventory.build()
    for path, data in files.items():
        full = os.path.join(out, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", help="folder to write the assets into")
    ap.add_argument("--contact-sheet", help="PNG file to write the contact sheet to")
    args = ap.parse_args()
    if not args.out and not args.contact_sheet:
        ap.error("give --out and/or --contact-sheet")
    if args.out:
        files = write_all(args.out)
        print("wrote %d files to %s" % (len(files), args.out))
    if args.contact_sheet:
        import contact
        contact.write(args.contact_sheet, inventory.pictures(), inventory.board_preview())
        print("wrote", args.contact_sheet)


if __name__ == "__main__":
    main()
