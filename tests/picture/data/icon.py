#!/usr/bin/env python3
# Writes icons with 1, 4, 8 and 24-bit DIB entries and AND masks, an icon
# with a PNG-compressed entry, and a cursor, from an 8-bit binary PPM:
# icon.py picture.ppm OUTDIR
import os
import struct
import subprocess
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255"
    w, h = int(fields[1]), int(fields[2])
    px = data[pos + 1:]
    return w, h, [tuple(px[3 * i:3 * i + 3]) for i in range(w * h)]


def masked(x, y):
    return (x + y) % 4 == 0


def dib(w, h, pixels, bits):
    if bits <= 8:
        n = 1 << bits
        palette = []
        for p in pixels:
            if p not in palette and len(palette) < n:
                palette.append(p)
        def index(p):
            return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], p)))
        palette += [(0, 0, 0)] * (n - len(palette))
    stride = (w * bits + 31) // 32 * 4
    rows = b""
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            p = pixels[y * w + x]
            if bits == 24:
                row[3 * x:3 * x + 3] = bytes((p[2], p[1], p[0]))
            else:
                i = index(p)
                per = 8 // bits
                row[x // per] |= i << (8 - bits * (x % per + 1))
        rows += bytes(row)
    mask_stride = (w + 31) // 32 * 4
    mask = b""
    for y in reversed(range(h)):
        row = bytearray(mask_stride)
        for x in range(w):
            if masked(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    table = b"" if bits > 8 else b"".join(bytes((p[2], p[1], p[0], 0)) for p in palette)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(rows) + len(mask), 0, 0, 0, 0)
    return header + table + rows + mask


def icon(kind, entries):
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, bits, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1 if kind == 1 else 3,
                           bits if kind == 1 else 4, len(data), offset)
        offset += len(data)
    return out + b"".join(e[3] for e in entries)


w, h, pixels = read_ppm(sys.argv[1])
out = sys.argv[2]
for bits in (1, 4, 8, 24):
    src = pixels if bits != 1 else [(255, 255, 255) if sum(p) > 380 else (0, 0, 0) for p in pixels]
    open(os.path.join(out, "ico_bits%d.ico" % bits), "wb").write(icon(1, [(w, h, bits, dib(w, h, src, bits))]))
open(os.path.join(out, "cur_bits8.cur"), "wb").write(icon(2, [(w, h, 8, dib(w, h, pixels, 8))]))
png = subprocess.run(["convert", sys.argv[1], "-alpha", "set", "-channel", "A", "-fx", "(i+j)/(w+h-2)",
                      "+channel", "-define", "png:color-type=6", "png:-"], check=True,
                     stdout=subprocess.PIPE).stdout
open(os.path.join(out, "ico_png.ico"), "wb").write(icon(1, [(w, h, 32, png)]))
