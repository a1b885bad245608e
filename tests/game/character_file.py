#!/usr/bin/env python3
"""Decodes a character file (type 1018) from its table alone, independently of the engine.

Little-endian: "CHR " and the version ("V2.0", "V2.1"; "V1.0" from older games) in 8 bytes; the
character's name in 32 bytes, zero-padded, without a terminator when all 32 are used; the offset
(always 100) and the length of the creature data (32-bit each); four int16 item slots and four
int16 ability indexes of the quick weapons; three 8-byte spell names of the quick spells; three
int16 item slots and three int16 ability indexes of the quick items; then the creature data, and
nothing after it.

Prints one line per field and exits 1 when the file breaks the table.

usage: character_file.py FILE
"""
import struct
import sys


def name(field):
    return field.split(b"\0", 1)[0].decode("latin-1")


def main():
    data = open(sys.argv[1], "rb").read()
    faults = []
    if len(data) < 100:
        print("FAULT %d bytes, shorter than the header" % len(data))
        return 1
    if data[0:4] != b"CHR ":
        faults.append("signature %r" % data[0:4])
    version = data[4:8].decode("latin-1")
    if version not in ("V1.0", "V2.0", "V2.1"):
        faults.append("version %r" % version)
    offset, length = struct.unpack_from("<II", data, 0x28)
    weapons = struct.unpack_from("<4h4h", data, 0x30)
    spells = [name(data[0x40 + 8 * k:0x48 + 8 * k]) for k in range(3)]
    items = struct.unpack_from("<3h3h", data, 0x58)
    print("version %s" % version)
    print("name %r" % name(data[8:40]))
    print("creature %d %d" % (offset, length))
    print("weapons " + " ".join("%d/%d" % (weapons[k], weapons[4 + k]) for k in range(4)))
    print("spells " + " ".join(s or "-" for s in spells))
    print("items " + " ".join("%d/%d" % (items[k], items[3 + k]) for k in range(3)))
    if offset != 100:
        faults.append("creature data at %d" % offset)
    if offset + length != len(data):
        faults.append("creature data of %d bytes from %d in a file of %d" % (length, offset, len(data)))
    elif data[offset:offset + 4] != b"CRE ":
        faults.append("creature data without its signature")
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
