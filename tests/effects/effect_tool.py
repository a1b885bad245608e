#!/usr/bin/env python3
"""Writes and decodes effect records (48 bytes) and effect files ("EFF V2.0" and a 264-byte body),
laid out from the effects' own offset tables, independently of the engine.

usage: effect_tool.py record OUT OPCODE TIMING DICE_COUNT DICE_SIDES
       effect_tool.py eff OUT          (every field a distinct value)
       effect_tool.py decode IN        (one name=value line per field of an effect file)
"""
import struct
import sys

# Effect file fields: (name, file offset, struct format).
EFF_FIELDS = [
    ("signature", 0x08, "8s"), ("opcode", 0x10, "<i"), ("target_type", 0x14, "<i"), ("power", 0x18, "<i"),
    ("param1", 0x1C, "<i"), ("param2", 0x20, "<i"), ("timing", 0x24, "<i"), ("duration", 0x28, "<i"),
    ("probability1", 0x2C, "<H"), ("probability2", 0x2E, "<H"), ("resource", 0x30, "8s"),
    ("dice_count", 0x38, "<i"), ("dice_sides", 0x3C, "<i"), ("save_type", 0x40, "<i"), ("save_bonus", 0x44, "<i"),
    ("special", 0x48, "<i"), ("school", 0x4C, "<i"), ("target_role", 0x50, "<i"), ("min_level", 0x54, "<i"),
    ("max_level", 0x58, "<i"), ("resistance", 0x5C, "<i"), ("param3", 0x60, "<i"), ("param4", 0x64, "<i"),
    ("param5", 0x68, "<i"), ("creation_time", 0x6C, "<i"), ("resource2", 0x70, "8s"), ("resource3", 0x78, "8s"),
    ("source_x", 0x80, "<i"), ("source_y", 0x84, "<i"), ("target_x", 0x88, "<i"), ("target_y", 0x8C, "<i"),
    ("source_type", 0x90, "<i"), ("source_resource", 0x94, "8s"), ("source_flags", 0x9C, "<i"),
    ("projectile", 0xA0, "<i"), ("slot", 0xA4, "<i"), ("variable", 0xA8, "32s"), ("caster_level", 0xC8, "<i"),
    ("first_apply", 0xCC, "<i"), ("secondary_type", 0xD0, "<i"), ("reserved", 0xD4, "60s"),
]
EFF_SIZE = 272


def write_record(out, opcode, timing, dice_count, dice_sides):
    rec = bytearray(48)
    struct.pack_into("<HBB", rec, 0x00, opcode, 2, 3)
    struct.pack_into("<ii", rec, 0x04, 11, 22)
    struct.pack_into("<H", rec, 0x0C, timing)
    struct.pack_into("<i", rec, 0x0E, 0x01020304)  # unaligned
    struct.pack_into("<BB", rec, 0x12, 90, 10)
    struct.pack_into("8s", rec, 0x14, b"RECRES")
    struct.pack_into("<iiiii", rec, 0x1C, dice_count, dice_sides, 0x11, -2, 7)
    with open(out, "wb") as f:
        f.write(rec)


def write_eff(out):
    data = bytearray(EFF_SIZE)
    data[0:8] = b"EFF V2.0"
    for i, (name, offset, fmt) in enumerate(EFF_FIELDS):
        if name == "reserved":
            continue
        if fmt.endswith("s"):
            if name == "signature":
                value = b"EFF V2.0"
            elif name == "variable":
                value = b"A_VARIABLE_NAME_FILLING_ITS_32_B"  # no NUL: the field's end ends it
            else:
                value = ("N%d" % i).encode()
        elif fmt == "<H":
            value = 1000 + i
        else:
            value = (i * 0x01010101) ^ (-1 if i % 3 == 0 else 0)
        struct.pack_into(fmt, data, offset, value)
    with open(out, "wb") as f:
        f.write(data)


def decode(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != EFF_SIZE or data[0:8] != b"EFF V2.0":
        sys.exit("%s: not a %d-byte effect file" % (path, EFF_SIZE))
    for name, offset, fmt in EFF_FIELDS:
        (value,) = struct.unpack_from(fmt, data, offset)
        if isinstance(value, bytes):
            value = value.hex() if name == "reserved" else value.split(b"\0", 1)[0].decode("latin-1")
        print("%s=%s" % (name, value))


def main():
    cmd = sys.argv[1]
    if cmd == "record":
        write_record(sys.argv[2], *(int(v, 0) for v in sys.argv[3:7]))
    elif cmd == "eff":
        write_eff(sys.argv[2])
    elif cmd == "decode":
        decode(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
