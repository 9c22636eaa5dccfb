#!/usr/bin/env python3
"""Writes N BMP pictures of mixed sizes and depths into a folder, for the soak
run: 1-, 4- and 8-bit palettes, RLE8 and RLE4, 16-bit 5-5-5 and 5-6-5 bit
fields, 24-bit bottom-up and top-down, 32-bit; sizes from 1 x 1 to 2000 x 1500.
usage: make-soak-pictures.py DIR [N]"""
import os
import struct
import sys

SIZES = [(1, 1), (17, 3), (64, 64), (320, 240), (640, 480), (800, 600), (1023, 77), (3, 900), (1200, 800),
         (2000, 1500)]
KINDS = ["pal1", "pal4", "pal8", "rle8", "rle4", "rgb555", "bf565", "rgb24", "top24", "rgb32"]


def row_bytes(w, bits):
    return (w * bits + 31) // 32 * 4


def palette(n, seed):
    return b"".join(struct.pack("<BBBB", (i * 37 + seed) & 255, (i * 91 + seed * 3) & 255, (i * 53) & 255, 0)
                    for i in range(n))


def rle(w, h, four):
    """A run-length stream of stripes, one run per 8 pixels, a code per row."""
    out = bytearray()
    for y in range(h):
        x = 0
        while x < w:
            n = min(8, w - x)
            v = ((x // 8 + y // 4) % 16) * (0x11 if four else 1)
            out += bytes([n, v & 255])
            x += n
        out += b"\x00\x00"
    return bytes(out + b"\x00\x01")


def picture(path, w, h, kind, seed):
    bits = {"pal1": 1, "pal4": 4, "pal8": 8, "rle8": 8, "rle4": 4, "rgb555": 16, "bf565": 16, "rgb24": 24,
            "top24": 24, "rgb32": 32}[kind]
    comp = {"rle8": 1, "rle4": 2, "bf565": 3}.get(kind, 0)
    ncol = 1 << bits if bits <= 8 else 0
    table = palette(ncol, seed) if ncol else (struct.pack("<III", 0xF800, 0x07E0, 0x001F) if comp == 3 else b"")
    if comp in (1, 2):
        pixels = rle(w, h, comp == 2)
    else:
        stride = row_bytes(w, bits)
        base = bytes(((x * 7 + seed) ^ (x >> 3)) & 255 for x in range(stride + 16))
        pixels = b"".join(base[y % 16:y % 16 + stride] for y in range(h))
    off = 14 + 40 + len(table)
    height = -h if kind == "top24" else h
    info = struct.pack("<IiiHHIIiiII", 40, w, height, 1, bits, comp, len(pixels), 2835, 2835, ncol, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + table + pixels)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 36
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        w, h = SIZES[(i * 3) % len(SIZES)]
        kind = KINDS[i % len(KINDS)]
        picture(os.path.join(folder, "soak-%02d-%s-%dx%d.bmp" % (i, kind, w, h)), w, h, kind, i)


main()
