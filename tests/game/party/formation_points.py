#!/usr/bin/env python3
"""Independent reference for the formation geometry: the heading from a start point to a target
and points rotated about the origin, with the square root in single precision, the arc cosine in
double precision and the fixed constants for pi and 2 pi. Prints one line per case:

    H sx sy tx ty angle
    R x y angle rx ry
"""
import math
import struct

PI = 3.1415926535
TWO_PI = 6.283185307


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def distance(x, y):
    # The squared sum goes to single precision, its root is rounded to single precision.
    return int(f32(math.sqrt(f32(float(x * x + y * y)))))


def quadrant_angle(x, y, r):
    t = math.acos(abs(x) / r)
    if x < 0 and y >= 0:
        t = PI - t
    elif x < 0 and y < 0:
        t = t + PI
    elif x >= 0 and y < 0:
        t = TWO_PI - t
    return t


def trunc(value):
    return int(value)  # toward zero


def heading(sx, sy, tx, ty):
    dx, dy = tx - sx, ty - sy
    r = distance(dx, dy)
    t = 0.0 if r == 0 else quadrant_angle(dx, dy, r)
    return (90 + trunc(t * 360 / TWO_PI)) % 360


def rotate(x, y, angle):
    a = angle * 2 * PI / 360
    r = distance(x, y)
    if r == 0:
        return x, y
    t = quadrant_angle(x, y, r) + a
    return trunc(math.cos(t) * r), trunc(math.sin(t) * r)


def main():
    starts = [(100, 100), (0, 0), (517, 233)]
    targets = [(100, 100), (300, 100), (100, 300), (-100, 100), (100, -100), (250, 40), (-37, -411),
               (101, 99), (99, 101), (600, 233), (517, 900), (0, 5)]
    for sx, sy in starts:
        for tx, ty in targets:
            print("H", sx, sy, tx, ty, heading(sx, sy, tx, ty))
    points = [(0, 0), (5000, 0), (-5000, 0), (0, 5000), (4000, 2000), (-4000, 6000), (2000, -1000),
              (-3000, -12000), (0, 24000), (12000, 0), (1, 1), (-7, 3)]
    for angle in (0, 1, 45, 90, 135, 179, 180, 181, 270, 289, 359):
        for x, y in points:
            rx, ry = rotate(x, y, angle)
            print("R", x, y, angle, rx, ry)


if __name__ == "__main__":
    main()
