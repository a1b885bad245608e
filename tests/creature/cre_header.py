#!/usr/bin/env python3
"""Creature files, read and written with struct from the format's own tables.

  cre_header.py decode FILE   prints one "key value" line per field: the header, then every
                              table at its offset (known spells, memorization records, memorized
                              spells, the item-slot table, items, effect bodies)
  cre_header.py actor FILE    the 272-byte area actor record and the creature image it carries
  cre_header.py identity FILE the identity record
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
    ("general_script", 0x260, "8s"), ("default_script", 0x268, "8s"), ("xp", 0x018, "I"), ("gold", 0x01C, "I"),
    ("thac0", 0x052, "b"), ("attacks", 0x053, "B"), ("save_death", 0x054, "B"), ("save_spell", 0x058, "B"),
    ("difficulty_applied", 0x07D, "B"), ("level2", 0x235, "B"), ("level3", 0x236, "B"), ("team", 0x090, "B"),
    ("kept_6e", 0x06E, "13s"), ("kept_9a", 0x09A, "10s"),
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
    decode_tables(data, out)
    return out


def table(data, offset, count, size, what):
    if count and offset + count * size > len(data):
        raise SystemExit("%s at %d (%d x %d) outside %d bytes" % (what, offset, count, size, len(data)))
    return [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]


def decode_tables(data, out):
    for i, rec in enumerate(table(data, out["known_offset"], out["known_count"], 12, "known spells")):
        name, level, kind = struct.unpack("<8sHH", rec)
        out["known_%d" % i] = "%s %d %d" % (text(name), level, kind)
    for i, rec in enumerate(table(data, out["memorization_offset"], out["memorization_count"], 16, "memorization")):
        out["memorization_%d" % i] = " ".join(str(x) for x in struct.unpack("<4H2I", rec))
    for i, rec in enumerate(table(data, out["memorized_offset"], out["memorized_count"], 12, "memorized")):
        name, flags = struct.unpack("<8sI", rec)
        out["memorized_%d" % i] = "%s %d" % (text(name), flags)
    n = out["item_slot_count"] or 39
    (slots,) = table(data, out["item_slots_offset"], 1, 2 * (n - 1) + 4, "item-slot table")
    entries = struct.unpack("<%dH" % (n + 1), slots)
    out["slot_entries"] = n - 1
    for position, entry in enumerate(entries[:n - 1]):
        if entry != 0xFFFF:
            out["slot_%d" % position] = entry
    out["selected_weapon"], out["selected_ability"] = entries[n - 1], entries[n]
    for i, rec in enumerate(table(data, out["items_offset"], out["items_count"], 20, "items")):
        name, expiry, u0, u1, u2, flags = struct.unpack("<8s4HI", rec)
        out["item_%d" % i] = "%s %d %d %d %d %d" % (text(name), expiry, u0, u1, u2, flags)
    size = 264 if out["effect_version"] else 48
    for i, rec in enumerate(table(data, out["effects_offset"], out["effects_count"], size, "effects")):
        if size == 264:
            sig, opcode, target, power, p1, p2, timing = struct.unpack_from("<8s6i", rec)
            out["effect_%d" % i] = "%s %d %d %d %d" % (text(sig), opcode, p1, p2, timing)
    out["end_of_tables"] = max([724] + [out[k + "_offset"] + out[k + "_count"] * s for k, s in
                                        (("known", 12), ("memorization", 16), ("memorized", 12), ("items", 20),
                                         ("effects", size))] + [out["item_slots_offset"] + 2 * (n - 1) + 4])


def actor(data):
    if len(data) < 272:
        raise SystemExit("short actor record: %d bytes" % len(data))
    out = {"name": text(data[0:32])}
    out["x"], out["y"], out["dest_x"], out["dest_y"] = struct.unpack_from("<4H", data, 0x20)
    (out["area_count_flag"],) = struct.unpack_from("<H", data, 0x2C)
    out["letter"] = chr(data[0x2E])
    (out["facing"],) = struct.unpack_from("<H", data, 0x34)
    (out["removal_seconds"],) = struct.unpack_from("<i", data, 0x38)
    out["move_limit"], out["move_limit_object"] = struct.unpack_from("<2H", data, 0x3C)
    (out["hours"],) = struct.unpack_from("<I", data, 0x40)
    (out["talk_count"],) = struct.unpack_from("<I", data, 0x44)
    out["specifics"] = text(data[0x78:0x80])
    out["resource"] = text(data[0x80:0x88])
    out["image_offset"], out["image_size"] = struct.unpack_from("<2I", data, 0x88)
    if out["image_size"]:
        image = data[out["image_offset"]:out["image_offset"] + out["image_size"]]
        out["image_signature"] = text(image[0:8])
        out["image_bytes"] = len(image)
    return out


def identity(data):
    out = {}
    length = data[0]
    if length == 0xFF:
        out["owner"], out["remote"] = struct.unpack_from("<iI", data, 1)
        at = 9
    else:
        out["name"] = data[1:1 + length].decode("latin-1")
        at = 1 + length
    area = data[at]
    out["area"] = data[at + 1:at + 1 + area].decode("latin-1")
    at += 1 + area
    out["x"], out["y"], out["ea"] = struct.unpack_from("<iiB", data, at)
    out["length"] = len(data)
    out["expected_length"] = at + 9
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
    out = {}
    v = HEADER.unpack_from(data)
    for key, offset, fmt in STORED:
        (value,) = struct.unpack_from("<" + fmt, data, offset)
        out[key] = text(value) if isinstance(value, bytes) else value
    for key, value in zip(["ea", "general", "race", "class", "specific", "gender"], v[3:9]):
        out[key] = value
    out["alignment"] = v[10]
    out["instance_id"] = v[11]
    out["script_name"] = text(v[12])
    for key, value in zip(TABLES, v[13:24]):
        out[key] = value
    out["dialogue"] = text(v[24])
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("decode", "write", "actor", "identity"):
        raise SystemExit(__doc__)
    if sys.argv[1] != "write":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        fields = {"decode": decode, "actor": actor, "identity": identity}[sys.argv[1]](data)
    else:
        fields = write(sys.argv[2])
    for key, value in fields.items():
        print(key, value)


if __name__ == "__main__":
    main()
