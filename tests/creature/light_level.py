#!/usr/bin/env python3
"""The light level at points of an area from its light map, computed independently.

Usage: light_level.py MAP.bmp CELL_W CELL_H X,Y [X,Y ...]
Takes the light colour of each point as tests/world/light_color.py computes it, its luminance
(299 R + 587 G + 114 B) / 1000, then ((luminance - 43) x 100 / 57) / 2 with divisions truncating
toward zero, kept as a signed byte; prints one level a line.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'world'))
import light_color  # noqa: E402


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def level(colour):
    r, g, b = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
    luminance = (299 * r + 587 * g + 114 * b) // 1000
    value = trunc_div(trunc_div((luminance - 43) * 100, 57), 2)
    return ((value + 128) % 256) - 128


def main():
    width, height, pixels = light_color.read_bmp(sys.argv[1])
    cw, ch = int(sys.argv[2]), int(sys.argv[3])
    for point in sys.argv[4:]:
        x, y = (int(v) for v in point.split(','))
        rgb = light_color.light(width, height, pixels, cw, ch, x, y)
        print(level(rgb))


if __name__ == '__main__':
    main()
