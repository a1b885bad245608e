#!/usr/bin/env python3
"""The light colour at points of an area from its light map, computed independently.

Usage: light_color.py MAP.bmp CELL_W CELL_H X,Y [X,Y ...]
Reads a 24-bit (or paletted 8-bit) BMP, takes the four cells around each point (a neighbour
outside the map takes the cell's own value, the cell itself is held inside the map, a cell size
below 1 counts as 1), interpolates with fx = x mod 16 and fy = y mod 12 in integers and prints one
colour a line as a decimal 0x00BBGGRR value.
"""
import struct
import sys


def read_bmp(path):
    data = open(path, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    bottom_up = height > 0
    height = abs(height)
    palette = []
    if bits <= 8:
        header = struct.unpack_from('<I', data, 14)[0]
        count = struct.unpack_from('<I', data, 46)[0] or (1 << bits)
        for i in range(count):
            b, g, r, _ = data[14 + header + 4 * i:18 + header + 4 * i]
            palette.append((r, g, b))
    stride = ((width * bits + 31) // 32) * 4
    pixels = []
    for y in range(height):
        row = y if not bottom_up else height - 1 - y
        base = offset + row * stride
        line = []
        for x in range(width):
            if bits == 24:
                b, g, r = data[base + 3 * x:base + 3 * x + 3]
                line.append((r, g, b))
            elif bits == 32:
                b, g, r, _ = data[base + 4 * x:base + 4 * x + 4]
                line.append((r, g, b))
            else:
                line.append(palette[data[base + x]])
        pixels.append(line)
    return width, height, pixels


def light(width, height, pixels, cw, ch, x, y):
    cw, ch = max(cw, 1), max(ch, 1)
    cx = min(max(x // cw, 0), width - 1)
    cy = min(max(y // ch, 0), height - 1)
    c00 = pixels[cy][cx]

    def at(px, py):
        return pixels[py][px] if px < width and py < height else c00

    c10, c01, c11 = at(cx + 1, cy), at(cx, cy + 1), at(cx + 1, cy + 1)
    fx, fy = x % 16, y % 12
    out = []
    for k in range(3):
        top = (c00[k] * (16 - fx) + c10[k] * fx) // 16
        bottom = (c01[k] * (16 - fx) + c11[k] * fx) // 16
        out.append((top * (12 - fy) + bottom * fy) // 12)
    return out[0] | (out[1] << 8) | (out[2] << 16)


def main():
    width, height, pixels = read_bmp(sys.argv[1])
    cw, ch = int(sys.argv[2]), int(sys.argv[3])
    for arg in sys.argv[4:]:
        x, y = (int(v) for v in arg.split(','))
        print(light(width, height, pixels, cw, ch, x, y))


if __name__ == '__main__':
    main()
