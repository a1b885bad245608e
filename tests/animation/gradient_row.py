#!/usr/bin/env python3
"""The colours of one row of a 24-bit gradient BMP, read with struct alone.

    gradient_row.py BMP ROW COUNT

Prints the first COUNT pixels of row ROW (rows counted from the top) as 0xRRGGBB, one a line."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from range_colors import read_bmp  # noqa: E402


def main():
    path, row, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, rows, pixels = read_bmp(path)
    if not 0 <= row < rows:
        raise SystemExit(f"{path}: no row {row}")
    for x in range(min(count, width)):
        print(f"0x{pixels[row][x]:06X}")


if __name__ == "__main__":
    main()
