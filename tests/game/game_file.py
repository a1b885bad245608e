#!/usr/bin/env python3
"""An independent reader of the game file, and a maker of damaged copies of one.

  game_file.py dump FILE          prints every field, one "name=value" line each
  game_file.py hostile FILE DIR   writes damaged copies of FILE into DIR, one per case, and prints
                                  "case offset" lines: the byte offset the refusal must name
"""
import os
import struct
import sys

HEADER = 180
RECORD = 352
VARIABLE = 84
JOURNAL = 12
FAMILIAR = 400
LOCATION = 12


def name(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def header(data):
    fields = struct.unpack_from("<4s4sIH5HiHHII8xIIII8siIIi8sIIIIIIIII8s8s8si20s", data, 0)
    keys = ["signature", "version", "game_seconds", "formation", "q0", "q1", "q2", "q3", "q4", "gold",
            "visible_member", "weather", "party_offset", "party_count", "nonparty_offset", "nonparty_count",
            "variables_offset", "variable_count", "worldmap_area", "worldmap_entry", "journal_count",
            "journal_offset", "reputation", "visible_area", "interface", "campaign_state", "familiar_offset",
            "stored_offset", "stored_count", "real_time", "pocket_offset", "pocket_count", "zoom",
            "forced_destination", "worldmap", "campaign", "familiar_owner", "forced_entrance"]
    return dict(zip(keys, fields))


def record(data, at):
    r = {}
    (r["flags"], r["portrait"], r["cre_offset"], r["cre_size"], r["resref"], r["facing"], r["area"], r["x"], r["y"],
     r["view_x"], r["view_y"], r["modal"], r["happiness"]) = struct.unpack_from("<HHII8sI8sHHHHHh", data, at)
    r["counters"] = struct.unpack_from("<22I", data, at + 0x2C)
    r["qi45_slots"] = struct.unpack_from("<2H", data, at + 0x84)
    r["qi45_abilities"] = struct.unpack_from("<2H", data, at + 0x88)
    r["qw_slots"] = struct.unpack_from("<4H", data, at + 0x8C)
    r["qw_abilities"] = struct.unpack_from("<4H", data, at + 0x94)
    r["quick_spells"] = [name(s) for s in struct.unpack_from("<8s8s8s", data, at + 0x9C)]
    r["qi_slots"] = struct.unpack_from("<3H", data, at + 0xB4)
    r["qi_abilities"] = struct.unpack_from("<3H", data, at + 0xBA)
    r["name"] = name(data[at + 0xC0:at + 0xE0])
    (r["talk"], r["foe"], r["foe_xp"], r["time_in_party"], r["join_time"], r["in_party"], zero,
     r["letter"]) = struct.unpack_from("<IiIIIB2sB", data, at + 0xE0)
    assert zero == b"\0\0"
    r["kills"] = struct.unpack_from("<4I", data, at + 0xF8)
    r["fav_spells"] = [name(s) for s in struct.unpack_from("<8s8s8s8s", data, at + 0x108)]
    r["fav_spell_counts"] = struct.unpack_from("<4H", data, at + 0x128)
    r["fav_weapons"] = [name(s) for s in struct.unpack_from("<8s8s8s8s", data, at + 0x130)]
    r["fav_weapon_counts"] = struct.unpack_from("<4H", data, at + 0x150)
    r["soundset"] = name(data[at + 0x158:at + 0x160])
    r["resref"] = name(r["resref"])
    r["area"] = name(r["area"])
    return r


def show(value):
    if isinstance(value, bytes):
        return name(value)
    if isinstance(value, (list, tuple)):
        return ",".join(show(v) for v in value)
    return str(value)


def dump(data):
    out = []
    h = header(data)
    assert struct.unpack_from("<8s", data, 0x28)[0] == b"\0" * 8
    for key, value in h.items():
        out.append("header.%s=%s" % (key, show(value)))
    for kind, offset, count in (("party", h["party_offset"], h["party_count"]),
                                ("nonparty", h["nonparty_offset"], h["nonparty_count"])):
        for i in range(count):
            r = record(data, offset + i * RECORD)
            for key, value in r.items():
                out.append("%s%d.%s=%s" % (kind, i, key, show(value)))
            blob = data[r["cre_offset"]:r["cre_offset"] + r["cre_size"]] if r["cre_offset"] else b""
            out.append("%s%d.creature=%s" % (kind, i, blob.hex()))
    for i in range(h["variable_count"]):
        at = h["variables_offset"] + i * VARIABLE
        vname, vtype, vfield2, vinteger, vvalue, vreal, vtext = struct.unpack_from("<32sHHiiQ32s", data, at)
        out.append("variable%d=%s,%d,%d,%d,%d,%x,%s" % (i, name(vname), vtype, vfield2, vinteger, vvalue, vreal,
                                                      name(vtext)))
    for i in range(h["journal_count"]):
        text, time, chapter, mask, kind, state = struct.unpack_from("<IIBBBB", data, h["journal_offset"] + i * JOURNAL)
        out.append("journal%d=%d,%d,%d,%d,%d,%d" % (i, text, time, chapter, mask, kind, state))
    if h["familiar_offset"]:
        at = h["familiar_offset"]
        defaults = [name(data[at + 8 * i:at + 8 * i + 8]) for i in range(9)]
        extras_offset = struct.unpack_from("<I", data, at + 0x48)[0]
        counts = struct.unpack_from("<81I", data, at + 0x4C)
        out.append("familiars.defaults=%s" % ",".join(defaults))
        at = extras_offset
        for i, count in enumerate(counts):
            names = [name(data[at + 8 * k:at + 8 * k + 8]) for k in range(count)]
            at += 8 * count
            if names:
                out.append("familiars.list%d=%s" % (i, ",".join(names)))
    for kind, offset, count in (("stored", h["stored_offset"], h["stored_count"]),
                                ("pocket", h["pocket_offset"], h["pocket_count"])):
        for i in range(count):
            area, x, y = struct.unpack_from("<8sHH", data, offset + i * LOCATION)
            out.append("%s%d=%s,%d,%d" % (kind, i, name(area), x, y))
    return out


def hostile(data, folder):
    """Damaged copies: each is (case, bytes, offset the refusal names)."""
    h = header(data)
    cases = []

    def patched(at, fmt, value):
        copy = bytearray(data)
        struct.pack_into(fmt, copy, at, value)
        return bytes(copy)

    cases.append(("cut_header", data[:HEADER - 1], None))
    sections = [("party", h["party_offset"]), ("nonparty", h["nonparty_offset"]),
                ("variables", h["variables_offset"]), ("journal", h["journal_offset"]),
                ("familiars", h["familiar_offset"]), ("stored", h["stored_offset"]),
                ("pocket", h["pocket_offset"])]
    party0 = record(data, h["party_offset"])
    sections.append(("creature", party0["cre_offset"]))
    for section, offset in sections:
        # A cut a few bytes into the section leaves the rest of it outside.
        cases.append(("cut_" + section, data[:offset + 5], offset))
    size = len(data)
    for field, at in (("party", 0x20), ("nonparty", 0x30), ("variables", 0x38), ("journal", 0x50),
                      ("familiars", 0x68), ("stored", 0x6C), ("pocket", 0x78)):
        cases.append(("offset_past_end_" + field, patched(at, "<I", size + 16), size + 16))
    # Counts whose product with the record size wraps a 32-bit (or 64-bit) size.
    cases.append(("count_overflow_party", patched(0x24, "<I", 0xFFFFFFFF), h["party_offset"]))
    cases.append(("count_overflow_variables", patched(0x3C, "<I", 0x0C30C30D), h["variables_offset"]))
    cases.append(("count_overflow_journal", patched(0x4C, "<I", 0x15555556), h["journal_offset"]))
    copy = bytearray(data)
    for i in range(81):
        struct.pack_into("<I", copy, h["familiar_offset"] + 0x4C + 4 * i, 0xFFFFFFFF)
    extras = struct.unpack_from("<I", data, h["familiar_offset"] + 0x48)[0]
    cases.append(("count_overflow_familiars", bytes(copy), extras))
    cases.append(("chapter_30", patched(h["journal_offset"] + 8, "<B", 30), h["journal_offset"] + 8))
    cases.append(("portrait_slot_6", patched(h["party_offset"] + 2, "<H", 6), h["party_offset"] + 2))
    cases.append(("huge_creature_size", patched(h["party_offset"] + 8, "<I", 0x7FFFFFF0), party0["cre_offset"]))
    cases.append(("creature_offset_past_end", patched(h["party_offset"] + 4, "<I", size + 1), size + 1))
    for case, image, offset in cases:
        with open(os.path.join(folder, case + ".gam"), "wb") as out:
            out.write(image)
        print(case, "-" if offset is None else offset)


def main():
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    if sys.argv[1] == "dump":
        print("\n".join(dump(data)))
    else:
        hostile(data, sys.argv[3])


if __name__ == "__main__":
    main()
