#!/usr/bin/env python3
"""Decodes the fields part of a creature statistic block (the bytes a multiplayer message carries)
with the struct module, independently of the engine: the layout is written here from the field
table, in table order, each 16-bit and 32-bit value little-endian at its natural alignment.

Reads the bytes from the file named on the command line and prints one line per field:
"<key> <value>", the key being the statistic id or the name of a field without one."""

import struct
import sys

# (key, struct code, count): a key that is an int is the first id of a run of consecutive ids;
# an explicit list names the ids of a run that is not consecutive.
TABLE = [
    ("state_flags", "I", 1),
    (1, "h", 1),
    (2, "h", 5),
    (7, "h", 1),
    (8, "h", 1),
    (9, "h", 5),
    (14, "h", 11),
    (25, "h", 1),
    (26, "h", 4),
    (30, "h", 2),
    (32, "h", 1),
    (33, "h", 1),
    ([34, 68, 69], "H", 3),
    (35, "h", 1),
    (36, "h", 1),
    (37, "h", 1),
    (38, "h", 5),
    (43, "i", 1),
    (44, "I", 1),
    ("triple_class", "I", 1),
    ("class4_experience", "I", 1),
    ("class1_experience", "I", 1),
    (45, "I", 1),
    (46, "I", 1),
    (47, "I", 1),
    (48, "h", 1),
    (49, "h", 1),
    (135, "i", 3),
    (50, "h", 1),
    (51, "h", 2),
    (53, "h", 2),
    (55, "h", 3),
    (58, "I", 2),
    ([61, 62, 63, 64, 65, 66, 67, 70], "I", 8),
    (60, "h", 1),
    (71, "h", 1),
    (72, "h", 1),
    (73, "h", 2),
    ("value16", "h", 1),
    (75, "I", 2),
    ("casting_time_mode", "I", 1),
    (77, "h", 4),
    (81, "I", 2),
    (83, "I", 1),
    (84, "i", 2),
    (86, "I", 49),
    (138, "I", 1),
    (139, "I", 2),
    (141, "I", 1),
    (142, "I", 3),
    (145, "i", 1),
    ("resource1", "8s", 1),
    ("resource2", "8s", 1),
    (147, "i", 1),
    (148, "I", 3),
    (188, "I", 1),
    (151, "h", 1),
    ("bonus_counter", "h", 23),
    (152, "I", 1),
    (153, "I", 1),
    (154, "I", 1),
    (155, "I", 1),
    (156, "I", 13),
    (169, "I", 1),
    (170, "I", 2),
    (172, "I", 2),
    (174, "I", 2),
    (176, "I", 7),
    (183, "I", 1),
    (184, "I", 1),
    (185, "I", 3),
    (189, "I", 1),
    (190, "I", 4),
    (194, "I", 1),
    (195, "I", 4),
    (199, "I", 2),
    (201, "I", 1),
    (202, "I", 1),
]

SIZE = 760


def layout():
    """The struct format with natural-alignment padding made explicit, and the key of each value."""
    fmt = "<"
    keys = []
    offset = 0
    for key, code, count in TABLE:
        size = 8 if code == "8s" else struct.calcsize("<" + code)
        align = 1 if code == "8s" else size
        if offset % align:
            pad = align - offset % align
            fmt += "%dx" % pad
            offset += pad
        for i in range(count):
            fmt += code
            offset += size
            if isinstance(key, list):
                keys.append(str(key[i]))
            elif isinstance(key, int):
                keys.append(str(key + i))
            else:
                keys.append(key if count == 1 else "%s%d" % (key, i))
    return fmt, keys, offset


def main():
    fmt, keys, size = layout()
    assert size == SIZE, "layout is %d bytes" % size
    data = open(sys.argv[1], "rb").read()
    if len(data) != SIZE:
        print("size %d" % len(data))
        return 1
    for key, value in zip(keys, struct.unpack(fmt, data)):
        if isinstance(value, bytes):
            value = value.rstrip(b"\0").decode("ascii")
        print(key, value)
    return 0


if __name__ == "__main__":
    sys.exit(main())
