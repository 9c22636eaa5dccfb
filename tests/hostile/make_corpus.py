#!/usr/bin/env python3
"""Writes the hostile picture files into corpus/ and their expected outcomes
into corpus/cases.txt: "NAME<TAB>loads WxH" for a picture read whole,
"NAME<TAB>partial WxH<TAB>REASON" for one cut short inside its pixels (the rows
read are kept), "NAME<TAB>default<TAB>REASON" for one refused or unreadable
(the 16 x 16 white default). REASON is a part of the message on stderr.
Run it again after changing a case: python3 tests/hostile/make_corpus.py"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
cases = []


def file_header(size, offbits):
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offbits)


def info_header(w, h, bits, comp=0, clrused=0, size=40, sizeimage=0):
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, comp, sizeimage, 2835, 2835, clrused, 0)
    return head + bytes(size - 40) if size > 40 else head


def bmp(w, h, bits, pixels, table=b"", comp=0, clrused=0, hsize=40, bfsize=None, offbits=None):
    off = 14 + hsize + len(table) if offbits is None else offbits
    size = off + len(pixels) if bfsize is None else bfsize
    return file_header(size & 0xFFFFFFFF, off & 0xFFFFFFFF) + info_header(w, h, bits, comp, clrused, hsize) + table + pixels


def add(name, data, expect, reason=""):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    cases.append((name, expect, reason))


def palette(n):
    return b"".join(struct.pack("<BBBB", (i * 40) & 255, (i * 90) & 255, (i * 160) & 255, 0) for i in range(n))


# A sound 3 x 2 24-bit picture, and every boundary it can be cut at.
good24 = bmp(3, 2, 24, bytes(range(12)) + bytes(range(100, 112)))
add("sound-3x2-24bit.bmp", good24, "loads 3x2")
for cut, why in ((0, "not a BMP file"), (1, "not a BMP file"), (13, "not a BMP file"), (14, "not a BMP file"),
                 (30, "not a BMP file"), (53, "not a BMP file")):
    add("cut-at-%d.bmp" % cut, good24[:cut], "default", why)
add("cut-in-pixels.bmp", good24[:60], "partial 3x2", "cut short")
# An 8-bit picture cut inside its colour table.
pal8 = bmp(2, 2, 8, bytes([0, 1, 0, 0, 1, 0, 0, 0]), palette(256))
add("cut-in-colour-table.bmp", pal8[:54 + 100], "default", "cut short before its pixels")
# bfOffBits past the end of the file, and pointing back into the header.
add("offbits-past-end.bmp", bmp(3, 2, 24, bytes(24), offbits=1 << 20), "partial 3x2", "cut short")
add("offbits-huge.bmp", bmp(3, 2, 24, bytes(24), offbits=0xFFFFFFF0), "partial 3x2", "cut short")
# Colour counts 0 (the full table), 257 (cut at 256) and 2^31.
add("colours-0.bmp", bmp(2, 1, 8, bytes([255, 0, 0, 0]), palette(256)), "loads 2x1")
add("colours-257.bmp", bmp(2, 1, 8, bytes([1, 0, 0, 0]), palette(257), clrused=257), "loads 2x1")
add("colours-2e31.bmp", bmp(2, 1, 8, bytes([1, 0, 0, 0]), palette(4), clrused=1 << 31), "default",
    "cut short before its pixels")
# Sizes whose products overflow 32 and 64 bits, the 2^28 limit and beyond,
# and the largest pictures a slide refuses though the reader could hold them.
tiny = bytes(8)
for name, w, h, bits in (("overflow-32bit-product.bmp", 65536, 65536, 24),
                         ("overflow-64bit-product.bmp", 0x7FFFFFFF, -0x7FFFFFFF, 32),
                         ("width-2e31-minus-1.bmp", 0x7FFFFFFF, 1, 1),
                         ("height-minimum.bmp", 1, -0x80000000, 1),
                         ("wide-2e28-by-1.bmp", 1 << 28, 1, 1),
                         ("tall-1-by-2e28.bmp", 1, 1 << 28, 1),
                         ("square-16384-1bit.bmp", 16384, 16384, 1),
                         ("slide-limit-plus-one-row.bmp", 8192, 4097, 1)):
    add(name, bmp(w, h, bits, tiny, palette(2) if bits <= 8 else b"", clrused=2 if bits <= 8 else 0),
        "default", "too large" if w * abs(h) <= (1 << 62) and w > 0 and h != 0 else "too large")
add("zero-width.bmp", bmp(0, 5, 24, tiny), "default", "cannot read")
add("zero-height.bmp", bmp(5, 0, 24, tiny), "default", "cannot read")
add("negative-width.bmp", bmp(-5, 5, 24, tiny), "default", "cannot read")
# Run-length codes: runs past the row's end, deltas outside the picture, a
# code stream that never ends, absolute runs longer than the data.
rle_table = palette(4)
add("rle8-run-past-row.bmp", bmp(4, 2, 8, bytes([200, 1, 0, 1]), rle_table, comp=1, clrused=4), "loads 4x2")
add("rle8-delta-outside.bmp", bmp(4, 2, 8, bytes([0, 2, 250, 250, 2, 1, 0, 1]), rle_table, comp=1, clrused=4),
    "loads 4x2")
add("rle8-no-end.bmp", bmp(4, 2, 8, bytes([2, 1] * 40), rle_table, comp=1, clrused=4), "partial 4x2", "cut short")
add("rle8-absolute-past-data.bmp", bmp(4, 2, 8, bytes([0, 200, 1, 2]), rle_table, comp=1, clrused=4),
    "partial 4x2", "cut short")
add("rle4-delta-outside.bmp", bmp(4, 2, 4, bytes([0, 2, 99, 0, 4, 0x12, 0, 1]), rle_table, comp=2, clrused=4),
    "loads 4x2")
add("rle-in-24bit.bmp", bmp(4, 2, 24, bytes([2, 1, 0, 1]), comp=1), "default", "cannot read")
# Bit-field masks: all zero, overlapping, and the common 5-6-5.
def fields(r, g, b):
    return struct.pack("<III", r, g, b)
px16 = bytes([0x1F, 0xF8, 0xE0, 0x07])
add("bitfields-zero-masks.bmp", bmp(2, 1, 16, px16, fields(0, 0, 0), comp=3), "loads 2x1")
add("bitfields-overlapping.bmp", bmp(2, 1, 16, px16, fields(0xFFFF, 0xFFFF, 0x0FF0), comp=3), "loads 2x1")
add("bitfields-32bit-overlap.bmp", bmp(1, 1, 32, bytes([1, 2, 3, 4]), fields(0xFFFFFFFF, 0xFF00FF00, 0xFF), comp=3),
    "loads 1x1")
add("bitfields-in-8bit.bmp", bmp(2, 1, 8, bytes(4), fields(1, 2, 4), comp=3), "default", "cannot read")
# Headers of 108 and 124 bytes are read by the extended reader; others are refused.
add("header-108.bmp", bmp(3, 2, 24, bytes(24), hsize=108), "loads 3x2", "")
add("header-124.bmp", bmp(3, 2, 24, bytes(24), hsize=124), "loads 3x2", "")
add("header-64.bmp", bmp(3, 2, 24, bytes(24), hsize=64), "default", "cannot read")
# Depths the format does not have.
add("depth-7.bmp", bmp(3, 2, 7, bytes(24)), "default", "cannot read")
add("depth-0.bmp", bmp(3, 2, 0, bytes(24)), "default", "cannot read")

with open(os.path.join(HERE, "cases.txt"), "w") as f:
    f.write("# Written by ../make_corpus.py: NAME, expected outcome, part of the reason.\n")
    for name, expect, reason in cases:
        f.write("%s\t%s\t%s\n" % (name, expect, reason))
