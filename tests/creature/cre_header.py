#!/usr/bin/env python3
"""Creature file header (724 bytes), read and written with struct from the format's own table.

  cre_header.py decode FILE   prints one "key value" line per field
  cre_header.py write FILE    writes a header with distinct values and prints them the same way
"""
import struct
import sys

HEADER = struct.Struct("<4s4s616s6B5sBI32s11I8s")
assert HEADER.size == 724

# Fields of the stored statistics, by file offset.
STORED = [
    ("name_strref", 0x008, "I"), ("tooltip_strref", 0x00C, "I"), ("flags", 0x010, "I"),
    ("xp_value", 0x014, "I"), ("state_flags", 0x020, "I"), ("hit_points", 0x024, "h"),
    ("max_hit_points", 0x026, "h"), ("animation_id", 0x028, "I"), ("color_metal", 0x02C, "B"),
    ("color_hair", 0x032, "B"), ("effect_version", 0x033, "B"), ("small_portrait", 0x034, "8s"),
    ("large_portrait", 0x03C, "8s"), ("luck", 0x06D, "b"), ("item_slot_count", 0x07C, "B"),
    ("facing_test_value", 0x095, "B"), ("extra_flags", 0x096, "I"), ("sound_0", 0x0A4, "I"),
    ("sound_99", 0x0A4 + 99 * 4, "I"), ("level1", 0x234, "B"), ("con", 0x23D, "B"), ("kit", 0x244, "I"),
    ("override_script", 0x248, "8s"), ("class_script", 0x250, "8s"), ("race_script", 0x258, "8s"),
    ("general_script", 0x260, "8s"), ("default_script", 0x268, "8s"),
]
TABLES = ["known_offset", "known_count", "memorization_offset", "memorization_count", "memorized_offset",
          "memorized_count", "item_slots_offset", "items_offset", "items_count", "effects_offset", "effects_count"]


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def decode(data):
    if len(data) < HEADER.size:
        raise SystemExit("short header: %d bytes" % len(data))
    v = HEADER.unpack_from(data)
    out = {"signature": text(v[0]), "version": text(v[1])}
    for key, offset, fmt in STORED:
        (value,) = struct.unpack_from("<" + fmt, data, offset)
        out[key] = text(value) if isinstance(value, bytes) else value
    for key, value in zip(["ea", "general", "race", "class", "specific", "gender"], v[3:9]):
        out[key] = value
    out["functions"] = ",".join(str(b) for b in v[9])
    out["alignment"] = v[10]
    out["instance_id"] = v[11]
    out["script_name"] = text(v[12])
    for key, value in zip(TABLES, v[13:24]):
        out[key] = value
    out["dialogue"] = text(v[24])
    return out


def write(path):
    data = bytearray(HEADER.size)
    stored = bytearray(616)
    values = {"name_strref": 0xF00123, "flags": 0x20400, "state_flags": 0x40, "hit_points": -7,
              "max_hit_points": 31, "animation_id": 0x6211, "color_metal": 17, "color_hair": 42,
              "small_portrait": b"KEWLS", "large_portrait": b"KEWLL", "luck": -3, "item_slot_count": 0,
              "facing_test_value": 9, "extra_flags": 0x202, "sound_0": 77, "sound_99": 99, "level1": 6,
              "con": 17, "kit": 0x40000003, "override_script": b"TOWNOVR", "class_script": b"FIGHTR",
              "race_script": b"ELFRACE", "general_script": b"GENERIC", "default_script": b"WANDER"}
    for key, offset, fmt in STORED:
        if key in values:
            struct.pack_into("<" + fmt, stored, offset - 8, values[key])
    tables = [724, 2, 748, 1, 764, 0, 764, 840, 1, 860, 0]
    HEADER.pack_into(data, 0, b"CRE ", b"V1.0", bytes(stored), 128, 4, 2, 3, 5, 1, bytes([1, 2, 3, 4, 5]),
                     0x11, 0x12345678, b"Keweli Lorn", *tables, b"DKEWELI")
    with open(path, "wb") as f:
        f.write(data)
    return decode(bytes(data))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("decode", "write"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "decode":
        with open(sys.argv[2], "rb") as f:
            fields = decode(f.read())
    else:
        fields = write(sys.argv[2])
    for key, value in fields.items():
        print(key, value)


if __name__ == "__main__":
    main()
