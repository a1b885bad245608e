#!/usr/bin/env python3
"""Writes one 264-byte effect body with a distinct value in every field, laid out from the body's
offset table, so that the engine's reader is checked against an independent layout.

usage: make_effect_body.py OUT
"""
import struct
import sys

# (offset, struct format, value); names are padded to 8 bytes, lower case to see them upper-cased.
FIELDS = [
    (0, "8s", b"EFF V2.0"),
    (8, "<i", 99), (12, "<i", 2), (16, "<i", 3), (20, "<i", -5), (24, "<i", 0x30007),
    (28, "<i", 10), (32, "<i", 41), (36, "<H", 90), (38, "<H", 7), (40, "8s", b"effres1"),
    (48, "<i", 2), (52, "<i", 6), (56, "<i", 0x11), (60, "<i", -2), (64, "<i", 0x44),
    (68, "<i", 5), (72, "<i", 1), (76, "<i", 4), (80, "<i", 12), (84, "<i", 3),
    (88, "<i", 88), (92, "<i", 92), (96, "<i", 96), (100, "<i", 1234), (104, "8s", b"second"),
    (112, "8s", b"third"), (120, "<i", 120), (124, "<i", 124), (128, "<i", 128), (132, "<i", 132),
    (136, "<i", 1), (140, "8s", b"spwi101"), (148, "<i", 0x400), (152, "<i", 152), (156, "<i", 3),
    (160, "32s", b"A_VARIABLE"), (192, "<i", 9), (196, "<i", 0), (200, "<i", 7),
]


def main():
    body = bytearray(264)
    for offset, fmt, value in FIELDS:
        struct.pack_into(fmt, body, offset, value)
    # The reserved tail is not copied between effects: fill it to see that.
    body[204:264] = bytes([0xAB]) * 60
    with open(sys.argv[1], "wb") as out:
        out.write(body)


if __name__ == "__main__":
    main()
