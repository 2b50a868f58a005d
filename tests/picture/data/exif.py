#!/usr/bin/env python3
# Copies a JPEG file adding an EXIF segment (big-endian TIFF) whose only
# entry is the orientation: exif.py in.jpg ORIENTATION out.jpg
import struct
import sys

src, orientation, dst = sys.argv[1], int(sys.argv[2]), sys.argv[3]
data = open(src, "rb").read()
assert data[:2] == b"\xff\xd8"
tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1)
tiff += struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0)
body = b"Exif\x00\x00" + tiff
open(dst, "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + data[2:])
