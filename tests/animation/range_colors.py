#!/usr/bin/env python3
"""The colours of one colour range of the game-specific animation type, frame after frame,
computed from a 24-bit gradient BMP read with struct alone.

    range_colors.py BMP ROW ENTRIES LENGTH cycle|pulse FRAMES

The range's buffer is LENGTH colours of row ROW of the bitmap (black where the bitmap has no
pixel); each frame a cycling range shows ENTRIES colours from its phase on, wrapping, after the
phase moved one on; a pulsing range shows its first ENTRIES colours at a brightness that moves 4 a
frame between 50 and 100. One line a frame: the frame number, then the colours as 0xRRGGBB."""
import struct
import sys


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a BMP")
    (offset,) = struct.unpack_from("<I", data, 10)
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if bits != 24 or compression != 0:
        raise SystemExit(f"{path}: {bits} bits, compression {compression}")
    stride = (width * 3 + 3) // 4 * 4
    rows = abs(height)
    pixels = []
    for y in range(rows):
        # Bottom-up unless the height is negative.
        stored = rows - 1 - y if height > 0 else y
        base = offset + stored * stride
        row = []
        for x in range(width):
            b, g, r = struct.unpack_from("<BBB", data, base + 3 * x)
            row.append((r << 16) | (g << 8) | b)
        pixels.append(row)
    return width, rows, pixels


def scale(color, percent):
    percent = max(1, min(100, percent))
    out = 0
    for shift in (0, 8, 16):
        out |= (((color >> shift) & 0xFF) * percent // 100) << shift
    return out


def main():
    path, row, entries, length, kind, frames = sys.argv[1:7]
    row, entries, length, frames = int(row), int(entries), int(length), int(frames)
    width, rows, pixels = read_bmp(path)
    buffer = [0] * length
    if 0 <= row < rows:
        for x in range(min(width, length)):
            buffer[x] = pixels[row][x]
    phase = 0
    for frame in range(1, frames + 1):
        if kind == "cycle":
            phase = phase + 1
            if phase >= length:
                phase = 0
            shown = [buffer[(phase + k) % length] for k in range(entries)]
        else:
            phase = phase + 4
            if phase >= 100:
                phase = -100
            brightness = abs(phase)
            if brightness < 50:
                phase = brightness = 50
            shown = [scale(buffer[k], brightness) if k < length else 0 for k in range(entries)]
        print(frame, " ".join(f"0x{c:06X}" for c in shown))


if __name__ == "__main__":
    main()
