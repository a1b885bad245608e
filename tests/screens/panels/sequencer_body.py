#!/usr/bin/env python3
"""Decodes the fields of a 264-byte effect body that the book's confirmation fills, from the effect
layout's offsets, independently of the engine.

usage: sequencer_body.py BODY   (one line of name=value pairs)
"""
import struct
import sys

FIELDS = [
    ("opcode", 0x08, "<i"), ("param1", 0x14, "<i"), ("param2", 0x18, "<i"), ("timing", 0x1C, "<i"),
    ("resource", 0x28, "8s"), ("param3", 0x58, "<i"), ("resource2", 0x68, "8s"), ("resource3", 0x70, "8s"),
    ("source_type", 0x88, "<i"), ("source_resource", 0x8C, "8s"),
]


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) != 264:
        sys.exit("body of %d bytes, not 264" % len(data))
    out = []
    for name, offset, fmt in FIELDS:
        (value,) = struct.unpack_from(fmt, data, offset)
        if isinstance(value, bytes):
            value = value.split(b"\0", 1)[0].decode("ascii")
        out.append("%s=%s" % (name, value))
    print(" ".join(out))


if __name__ == "__main__":
    main()
