# The BMP variants ImageMagick does not write, derived from its files:
# run-length coded 4 bits, the 108-byte header, top-down rows, 32 bits
# uncompressed, 16-bit masks after a 40-byte header. Used by make_data.sh.
import struct


def parts(name):
    d = open(name, 'rb').read()
    off = struct.unpack('<I', d[10:14])[0]
    hs = struct.unpack('<I', d[14:18])[0]
    return d, off, hs


def write(name, header, table, pixels):
    off = 14 + len(header) + len(table)
    fh = struct.pack('<HIHHI', 0x4D42, off + len(pixels), 0, 0, off)
    open(name, 'wb').write(fh + header + table + pixels)


def set_field(header, fmt, at, value):
    return header[:at] + struct.pack(fmt, value) + header[at + struct.calcsize(fmt):]


def rows(d, off, w, h, bits):
    stride = (w * bits + 31) // 32 * 4
    return [d[off + y * stride: off + (y + 1) * stride] for y in range(h)], stride


def rle4(indexes_rows):
    out = bytearray()
    for row in indexes_rows:
        i, w = 0, len(row)
        while i < w:
            run = 1
            while i + run < w and run < 255 and row[i + run] == row[i]:
                run += 1
            if run >= 2 or w - i < 3:
                out += bytes([run, row[i] << 4 | row[i]])
                i += run
                continue
            j = i + 1
            while j < w and j - i < 255 and not (j + 1 < w and row[j] == row[j + 1]):
                j += 1
            lit = row[i:j]
            if len(lit) < 3:
                for v in lit:
                    out += bytes([1, v << 4 | v])
            else:
                packed = bytearray()
                for k in range(0, len(lit), 2):
                    packed.append(lit[k] << 4 | (lit[k + 1] if k + 1 < len(lit) else 0))
                if len(packed) % 2:
                    packed.append(0)
                out += bytes([0, len(lit)]) + packed
            i = j
        out += b'\x00\x00'
    out += b'\x00\x01'
    return bytes(out)


# 4 bits, run-length coded, from p4.bmp.
d, off, hs = parts('p4.bmp')
header = d[14:14 + hs]
w, h = struct.unpack('<ii', header[4:12])
table = d[14 + hs:off]
rs, stride = rows(d, off, w, h, 4)
idx = [[(r[x // 2] >> (0 if x % 2 else 4)) & 15 for x in range(w)] for r in rs]
data = rle4(idx)
header = set_field(set_field(header, '<I', 16, 2), '<I', 20, len(data))
write('p4rle.bmp', header, table, data)

# The 108-byte header: p24v5.bmp without the fields that 124 bytes add.
d, off, hs = parts('p24v5.bmp')
header = set_field(d[14:14 + 108], '<I', 0, 108)
write('p24v4.bmp', header, b'', d[off:])

# Top-down rows (negative height) from p24.bmp and p8.bmp.
for src, dst in (('p24.bmp', 'p24td.bmp'), ('p8.bmp', 'p8td.bmp')):
    d, off, hs = parts(src)
    header = d[14:14 + hs]
    w, h = struct.unpack('<ii', header[4:12])
    bits = struct.unpack('<H', header[14:16])[0]
    rs, _ = rows(d, off, w, h, bits)
    write(dst, set_field(header, '<i', 8, -h), d[14 + hs:off], b''.join(reversed(rs)))

# 32 bits uncompressed (blue, green, red, 0) from p24.bmp.
d, off, hs = parts('p24.bmp')
header = d[14:14 + hs]
w, h = struct.unpack('<ii', header[4:12])
rs, _ = rows(d, off, w, h, 24)
px = b''.join(b''.join(r[3 * x:3 * x + 3] + b'\x00' for x in range(w)) for r in rs)
header = set_field(set_field(header, '<H', 14, 32), '<I', 20, len(px))
write('p32rgb.bmp', header, b'', px)

# 16 bits, 5-6-5 masks after a 40-byte header, from p16_565.bmp.
d, off, hs = parts('p16_565.bmp')
header = set_field(d[14:14 + 40], '<I', 0, 40)
write('p16_40.bmp', header, struct.pack('<III', 0xF800, 0x07E0, 0x001F), d[off:])
