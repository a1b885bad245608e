#!/usr/bin/env python3
"""Reads a projectile resource with the struct module, independently of the engine: every field
of the header, the BAM section and the area section at its offset, little-endian.

Reads the file named on the command line and prints one line per field, "<offset> <value>", the
offset in hex as 0x... and the value as a decimal number, a resource name as its text (up to the
first zero byte) and a run of seven bytes as seven numbers separated by commas. A file of 8 bytes
or fewer prints "missing"; a shorter file reads as if zeros followed it."""

import struct
import sys

# (offset, struct code) of every field; "8s" is a resource name, "7B" seven bytes.
FIELDS = [
    # header
    (0x08, "H"), (0x0A, "h"), (0x0C, "I"), (0x10, "8s"), (0x18, "8s"), (0x20, "8s"), (0x28, "H"),
    (0x2A, "h"), (0x2C, "I"), (0x30, "i"), (0x34, "I"), (0x38, "H"), (0x3A, "H"), (0x3C, "H"),
    (0x3E, "H"), (0x40, "H"), (0x42, "H"), (0x44, "8s"), (0x4C, "8s"), (0x54, "h"), (0x56, "h"),
    (0x58, "h"), (0x5A, "h"), (0x5C, "H"), (0x5E, "H"), (0x60, "h"), (0x62, "h"),
    # BAM section
    (0x100, "I"), (0x104, "8s"), (0x10C, "8s"), (0x114, "B"), (0x115, "B"), (0x116, "H"),
    (0x118, "h"), (0x11A, "h"), (0x11C, "8s"), (0x124, "7B"), (0x12B, "B"), (0x12C, "7B"),
    (0x133, "B"), (0x134, "H"), (0x136, "8s"), (0x13E, "8s"), (0x146, "8s"), (0x14E, "H"),
    (0x150, "H"), (0x152, "H"), (0x154, "I"), (0x158, "h"),
    # area section
    (0x200, "H"), (0x202, "H"), (0x204, "H"), (0x206, "H"), (0x208, "8s"), (0x210, "H"),
    (0x212, "H"), (0x214, "H"), (0x216, "B"), (0x217, "B"), (0x218, "B"), (0x21A, "H"),
    (0x21C, "8s"), (0x224, "H"), (0x228, "8s"), (0x230, "8s"), (0x238, "8s"), (0x240, "I"),
    (0x244, "H"), (0x246, "H"), (0x248, "H"), (0x24A, "H"),
]
SIZE = 0x24C


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if len(data) <= 8:
        print("missing")
        return
    data = data[:SIZE].ljust(SIZE, b"\0")
    for offset, code in FIELDS:
        values = struct.unpack_from("<" + code, data, offset)
        if code == "8s":
            text = values[0].split(b"\0", 1)[0].decode("latin-1")
        elif code == "7B":
            text = ",".join(str(v) for v in values)
        else:
            text = str(values[0])
        print("0x%X %s" % (offset, text))


if __name__ == "__main__":
    main()
