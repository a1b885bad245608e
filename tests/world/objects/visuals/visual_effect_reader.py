#!/usr/bin/env python3
"""Reads a VVC or VEF resource with the struct module, independently of the engine.

"vvc FILE": one line per field of the VVC record, "<offset> <value>" (offset in hex as 0x...,
file offsets), a resource name as its text up to the first zero byte. A file shorter than 0x9c
bytes prints "short <size>".
"vef FILE": "tables <offset1> <count1> <offset2> <count2>", then per component of the first table
and then the second "component <start> <repeat> <type> <name> <flags>"; a table that does not fit
the file prints "outside <table offset>" instead of its components."""

import struct
import sys

VVC_FIELDS = [
    (0x08, "8s"), (0x10, "8s"), (0x18, "I"), (0x20, "I"), (0x28, "i"), (0x2C, "i"), (0x30, "I"),
    (0x34, "i"), (0x38, "i"), (0x3C, "i"), (0x40, "I"), (0x44, "8s"), (0x4C, "i"), (0x50, "i"),
    (0x54, "i"), (0x58, "i"), (0x5C, "i"), (0x68, "i"), (0x6C, "i"), (0x70, "i"), (0x78, "8s"),
    (0x80, "8s"), (0x88, "8s"), (0x90, "i"), (0x94, "8s"),
]


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def value(data, offset, code):
    (v,) = struct.unpack_from("<" + code, data, offset)
    return text(v) if code == "8s" else str(v)


def vvc(data):
    if len(data) < 0x9C:
        print("short %d" % len(data))
        return
    for offset, code in VVC_FIELDS:
        print("0x%x %s" % (offset, value(data, offset, code)))


def vef(data):
    off1, n1, off2, n2 = struct.unpack_from("<IIII", data, 8)
    print("tables %d %d %d %d" % (off1, n1, off2, n2))
    for offset, count in ((off1, n1), (off2, n2)):
        if offset + count * 224 > len(data):
            print("outside %d" % offset)
            continue
        for i in range(count):
            at = offset + i * 224
            start, _, repeat, kind = struct.unpack_from("<iiii", data, at)
            name = text(data[at + 0x10:at + 0x18]).upper()
            (flags,) = struct.unpack_from("<I", data, at + 0x18)
            print("component %d %d %d %s %d" % (start, repeat, kind, name, flags))


if __name__ == "__main__":
    with open(sys.argv[2], "rb") as f:
        content = f.read()
    {"vvc": vvc, "vef": vef}[sys.argv[1]](content)
