#!/usr/bin/env python3
"""An independent reader and writer of area files ("AREA" "V1.0"), for cross-checking the engine's.

Layout (little-endian): a 284-byte header whose fields point at sections of fixed-size records;
the song block (144 bytes) and the rest-interruption block (228 bytes); the explored bitmask (one
bit per visibility cell in row order, lowest bit first); creature files embedded by actors and
effect data of projectile traps. Doors, regions, containers and tiled objects name runs of one
vertex pool (4-byte x, y); containers name runs of the item section (20-byte records).

  are_tool.py dump FILE          prints the area as JSON, runs and embedded data gathered
  are_tool.py write JSON OUTPUT  lays an area of that JSON form out as the engine's writer does
  are_tool.py traps FILE         prints each projectile trap's state and its effect bodies

A projectile trap's 14 state bytes: projectile number + 1 (0 keeps the resource's), delay left,
triggers left, x, y, height (2 bytes each), the included EA value and the owner's party slot (one
byte each). Its effect data are whole 264-byte effect bodies: "EFF V2.0"-style 8 bytes, then the
opcode, target type, power, parameters 1 and 2 and timing (4 bytes each).

In the JSON, records given as "raw" (hex) keep those bytes; named fields are laid over them.
"""

import json
import struct
import sys

HEADER_SIZE = 284
SONG_OFFSET = 284
REST_OFFSET = 428
FIXED_SIZE = 656

# name, offset field, count field, count format, record size
SECTIONS = [
    ("actors", 0x54, 0x58, "H", 272),
    ("regions", 0x5C, 0x5A, "H", 196),
    ("spawn_points", 0x60, 0x64, "I", 200),
    ("entrances", 0x68, 0x6C, "I", 104),
    ("containers", 0x70, 0x74, "H", 192),
    ("items", 0x78, 0x76, "H", 20),
    ("vertices", 0x7C, 0x80, "H", 4),
    ("ambient_sounds", 0x84, 0x82, "H", 212),
    ("variables", 0x88, 0x8C, "H", 84),
    ("doors", 0xA8, 0xA4, "I", 200),
    ("static_animations", 0xB0, 0xAC, "I", 76),
    ("tiled_objects", 0xB8, 0xB4, "I", 104),
    ("map_notes", 0xC4, 0xC8, "I", 52),
    ("projectile_traps", 0xCC, 0xD0, "I", 28),
]
SECTION = {s[0]: s for s in SECTIONS}

ACTOR = struct.Struct("<32s4hIHBBIHHiHHII8s40s8s8sII128s")
SONGS = struct.Struct("<10i8s8sI8s8sI64s")
ENTRANCE = struct.Struct("<32s3H66s")
TRAP = struct.Struct("<8sIH14s")
TRAP_STATE = struct.Struct("<HHHHHHBB")
EFFECT_BODY_SIZE = 264
ITEM = struct.Struct("<8s4HI")
VARIABLE = struct.Struct("<32sHHiid32s")
assert ACTOR.size == 272 and SONGS.size == 144 and ENTRANCE.size == 104 and TRAP.size == 28
assert ITEM.size == 20 and VARIABLE.size == 84

# Runs of each kind: (first-index offset, format, count offset, format), in the writer's order.
RUNS = {
    "doors": [(0x2C, "I", 0x30, "H"), (0x34, "I", 0x32, "H"), (0x48, "I", 0x4C, "H"), (0x50, "I", 0x4E, "H")],
    "regions": [(0x2C, "I", 0x2A, "H")],
    "containers": [(0x50, "I", 0x54, "H")],
    "tiled_objects": [(0x2C, "I", 0x30, "H"), (0x34, "I", 0x32, "H")],
}
CONTAINER_ITEMS = (0x40, "I", 0x44, "I")


def text(b):
    return b.split(b"\0", 1)[0].decode("latin-1")


def field(s, size):
    return s.encode("latin-1")[:size].ljust(size, b"\0")


def u(fmt, data, at):
    return struct.unpack_from("<" + fmt, data, at)[0]


def inside(data, offset, size, what):
    if offset + size > len(data):
        raise ValueError("%s (%d bytes at %d) outside the file" % (what, size, offset))


# ---- reading ----

def read(data):
    if len(data) < HEADER_SIZE or data[0:8] != b"AREAV1.0":
        raise ValueError("not an area file")
    sections = {}
    for name, off_field, count_field, fmt, size in SECTIONS:
        offset, count = u("I", data, off_field), u(fmt, data, count_field)
        if count:
            inside(data, offset, count * size, name)
        sections[name] = [offset, count]
    area = {
        "block": data[8:0x54].hex(),
        "tile_map": text(data[8:16]),
        "stored_time": u("I", data, 0x10),
        "area_flags": u("I", data, 0x14),
        "overlay_alpha": data[0x52],
        "area_script": text(data[0x94:0x9C]),
        "rest_movie_day": text(data[0xD4:0xDC]),
        "rest_movie_night": text(data[0xDC:0xE4]),
        "sections": sections,
        "explored_size": u("I", data, 0x9C),
        "explored_offset": u("I", data, 0xA0),
        "song_offset": u("I", data, 0xBC),
        "rest_offset": u("I", data, 0xC0),
    }

    def records(name):
        offset, count = sections[name]
        size = SECTION[name][4]
        return [data[offset + i * size:offset + (i + 1) * size] for i in range(count)]

    song = area["song_offset"]
    if song:
        inside(data, song, 144, "song block")
        f = SONGS.unpack_from(data, song)
        area["songs"] = {"numbers": list(f[0:10]), "kept1": f[10].hex(), "day_ambient": text(f[11]),
                         "day_volume": f[12], "kept2": f[13].hex(), "night_ambient": text(f[14]),
                         "night_volume": f[15], "kept3": f[16].hex()}
    rest = area["rest_offset"]
    if rest:
        inside(data, rest, 228, "rest-interruption block")
        area["rest"] = data[rest:rest + 228].hex()
    size = area["explored_size"]
    if size:
        inside(data, area["explored_offset"], size, "explored bitmask")
        mask = data[area["explored_offset"]:area["explored_offset"] + size]
        area["explored"] = {"size": size, "cells": [i for i in range(size * 8) if mask[i // 8] >> (i % 8) & 1]}

    vertices = [struct.unpack_from("<HH", r) for r in records("vertices")]
    items = records("items")

    def run(raw, run_field, pool, what):
        first, count = u(run_field[1], raw, run_field[0]), u(run_field[3], raw, run_field[2])
        if first + count > len(pool):
            raise ValueError("%s run outside its pool" % what)
        return pool[first:first + count]

    area["actors"] = []
    for raw in records("actors"):
        f = ACTOR.unpack_from(raw)
        actor = {"name": text(f[0]), "x": f[1], "y": f[2], "dest_x": f[3], "dest_y": f[4], "flags": f[5],
                 "area_count": f[6], "letter": f[7], "facing": f[10], "removal_time": f[12],
                 "move_restriction": f[13], "move_restriction_object": f[14], "active_hours": f[15],
                 "talk_count": f[16], "dialog": text(f[17]),
                 "scripts": [text(f[18][i * 8:i * 8 + 8]) for i in range(5)], "sixth_script": text(f[19]),
                 "creature": text(f[20]), "data_offset": f[21], "data_size": f[22]}
        if actor["creature"] == "" or actor["creature"].startswith("*"):
            inside(data, f[21], f[22], "embedded creature data")
            actor["data"] = data[f[21]:f[21] + f[22]].hex()
        area["actors"].append(actor)
    area["traps"] = []
    for raw in records("projectile_traps"):
        name, offset, size, state = TRAP.unpack_from(raw)
        inside(data, offset, size, "trap effect data")
        number, delay, triggers, x, y, height, side, owner = TRAP_STATE.unpack(state)
        area["traps"].append({"projectile": text(name), "state": state.hex(),
                              "data": data[offset:offset + size].hex(),
                              "fields": {"number": number, "delay": delay, "triggers": triggers, "x": x, "y": y,
                                         "height": height, "side": side, "owner": owner}})
    for name in ("doors", "regions", "containers", "tiled_objects"):
        area[name] = []
        for raw in records(name):
            obj = {"raw": raw.hex(), "runs": [[list(v) for v in run(raw, run_field, vertices, name)] for run_field in RUNS[name]]}
            if name in FIELDS:
                obj["fields"] = FIELDS[name](raw)
            if name == "containers":
                obj["items"] = [item_json(i) for i in run(raw, CONTAINER_ITEMS, items, "item")]
            area[name].append(obj)
    area["entrances"] = []
    for raw in records("entrances"):
        n, x, y, facing, kept = ENTRANCE.unpack(raw)
        area["entrances"].append({"name": text(n), "x": x, "y": y, "facing": facing, "kept": kept.hex()})
    area["variables"] = []
    for raw in records("variables"):
        f = VARIABLE.unpack(raw)
        area["variables"].append({"name": text(f[0]), "value": f[4], "raw": raw.hex()})
    for name in ("spawn_points", "ambient_sounds", "static_animations", "map_notes"):
        area[name] = [{"raw": r.hex()} for r in records(name)]
        if name in FIELDS:
            for obj in area[name]:
                obj["fields"] = FIELDS[name](bytes.fromhex(obj["raw"]))
    return area


def box(raw, at):
    return list(struct.unpack_from("<4H", raw, at))


def point(raw, at):
    return list(struct.unpack_from("<2H", raw, at))


# The fields of the three object records, read by their offsets alone.
def door_fields(raw):
    return {"name": text(raw[0:32]), "door_id": text(raw[0x20:0x28]), "flags": u("I", raw, 0x28),
            "open_box": box(raw, 0x38), "closed_box": box(raw, 0x40), "value54": u("h", raw, 0x54),
            "value56": u("h", raw, 0x56), "open_sound": text(raw[0x58:0x60]), "close_sound": text(raw[0x60:0x68]),
            "cursor": u("I", raw, 0x68), "trap": [u("h", raw, 0x6C + 2 * i) for i in range(6)],
            "key": text(raw[0x78:0x80]), "script": text(raw[0x80:0x88]), "detection": u("I", raw, 0x88),
            "lock_difficulty": u("I", raw, 0x8C), "access1": point(raw, 0x90), "access2": point(raw, 0x94),
            "lockpick": u("I", raw, 0x98), "linked_region": text(raw[0x9C:0xB4]), "speaker": u("I", raw, 0xB4),
            "dialogue": text(raw[0xB8:0xC0])}


def region_fields(raw):
    return {"name": text(raw[0:32]), "kind": u("H", raw, 0x20), "box": box(raw, 0x22), "cursor": u("I", raw, 0x34),
            "destination": text(raw[0x38:0x40]), "entrance": text(raw[0x40:0x60]), "flags": u("I", raw, 0x60),
            "info": u("i", raw, 0x64), "trap": [u("h", raw, 0x68 + 2 * i) for i in range(6)],
            "key": text(raw[0x74:0x7C]), "script": text(raw[0x7C:0x84]), "activation": point(raw, 0x84),
            "kept_name": text(raw[0xAC:0xB4]), "speaker": u("I", raw, 0xB8), "dialogue": text(raw[0xBC:0xC4])}


def container_fields(raw):
    return {"name": text(raw[0:32]), "position": point(raw, 0x20), "type": u("H", raw, 0x24),
            "lock_difficulty": u("h", raw, 0x26), "flags": u("I", raw, 0x28),
            "trap": [u("h", raw, 0x2C + 2 * i) for i in range(6)], "box": box(raw, 0x38),
            "script": text(raw[0x48:0x50]), "trigger_range": u("h", raw, 0x56), "owner": text(raw[0x58:0x78]),
            "key": text(raw[0x78:0x80]), "break_difficulty": u("I", raw, 0x80), "lockpick": u("I", raw, 0x84)}


def names(raw, at, count):
    return [text(raw[at + 8 * i:at + 8 * i + 8]) for i in range(count)]


def spawn_point_fields(raw):
    return {"name": text(raw[0:32]), "position": point(raw, 0x20), "entries": names(raw, 0x24, 10),
            "entry_count": u("H", raw, 0x74), "level_factor": u("H", raw, 0x76), "frequency": u("H", raw, 0x78),
            "flags": u("H", raw, 0x7A), "removal_time": u("I", raw, 0x7C), "restriction": u("H", raw, 0x80),
            "restriction_to_object": u("H", raw, 0x82), "creature_count": u("H", raw, 0x84),
            "enabled": u("H", raw, 0x86), "schedule": u("I", raw, 0x88), "day_probability": u("H", raw, 0x8C),
            "night_probability": u("H", raw, 0x8E), "pause_length": u("I", raw, 0x90),
            "pause_countdown": u("I", raw, 0x94), "weights": list(raw[0x98:0xA2]), "reserved": raw[0xA2:0xC8].hex()}


def ambient_sound_fields(raw):
    return {"name": text(raw[0:32]), "position": point(raw, 0x20), "radius": u("H", raw, 0x24),
            "reserved1": u("H", raw, 0x26), "variation1": u("I", raw, 0x28), "variation2": u("H", raw, 0x2C),
            "volume": u("H", raw, 0x2E), "sounds": names(raw, 0x30, 10), "sound_count": u("H", raw, 0x80),
            "reserved2": u("H", raw, 0x82), "interval": u("I", raw, 0x84), "deviation": u("I", raw, 0x88),
            "schedule": u("I", raw, 0x8C), "flags": u("I", raw, 0x90), "reserved3": raw[0x94:0xD4].hex()}


def static_animation_fields(raw):
    return {"name": text(raw[0:32]), "position": point(raw, 0x20), "schedule": u("I", raw, 0x24),
            "animation": text(raw[0x28:0x30]), "sequence": u("H", raw, 0x30), "frame": u("H", raw, 0x32),
            "flags": u("I", raw, 0x34), "height": u("h", raw, 0x38), "transparency": u("H", raw, 0x3A),
            "start_range": u("H", raw, 0x3C), "loop_probability": raw[0x3E], "skip_cycles": raw[0x3F],
            "palette": text(raw[0x40:0x48]), "draw_size": point(raw, 0x48)}


FIELDS = {"doors": door_fields, "regions": region_fields, "containers": container_fields,
          "spawn_points": spawn_point_fields, "ambient_sounds": ambient_sound_fields,
          "static_animations": static_animation_fields}


def item_json(raw):
    name, expiry, u0, u1, u2, flags = ITEM.unpack(raw)
    return {"name": text(name), "expiry": expiry, "usage": [u0, u1, u2], "flags": flags}


# ---- writing ----

def raw_record(obj, size):
    return bytearray(bytes.fromhex(obj["raw"])) if "raw" in obj else bytearray(size)


def write(area):
    out = bytearray(HEADER_SIZE)
    out[0:8] = b"AREAV1.0"
    if "block" in area:
        out[8:0x54] = bytes.fromhex(area["block"])
    if "tile_map" in area:
        out[8:16] = field(area["tile_map"].upper(), 8)
    for name, at in (("stored_time", 0x10), ("area_flags", 0x14)):
        if name in area:
            struct.pack_into("<I", out, at, area[name])
    for name, at in (("area_script", 0x94), ("rest_movie_day", 0xD4), ("rest_movie_night", 0xDC)):
        out[at:at + 8] = field(area.get(name, "").upper(), 8)

    s = area.get("songs", {})
    numbers = (s.get("numbers", []) + [-1] * 10)[:10]
    out += SONGS.pack(*numbers, bytes.fromhex(s.get("kept1", "00" * 8)), field(s.get("day_ambient", ""), 8),
                      s.get("day_volume", 0), bytes.fromhex(s.get("kept2", "00" * 8)),
                      field(s.get("night_ambient", ""), 8), s.get("night_volume", 0),
                      bytes.fromhex(s.get("kept3", "00" * 64)))
    out += bytes.fromhex(area.get("rest", "00" * 228))
    struct.pack_into("<II", out, 0xBC, SONG_OFFSET, REST_OFFSET)

    sections = {}

    def place(name, count):
        sections[name] = [len(out) if count else 0, count]

    explored = area.get("explored")
    if explored and explored["size"]:
        mask = bytearray(explored["size"])
        for c in explored["cells"]:
            mask[c // 8] |= 1 << (c % 8)
        struct.pack_into("<II", out, 0x9C, len(mask), len(out))
        out += mask

    traps = area.get("traps", [])
    trap_records = []
    for t in traps:
        data = bytes.fromhex(t.get("data", ""))
        trap_records.append(TRAP.pack(field(t.get("projectile", "").upper(), 8), len(out), len(data),
                                      bytes.fromhex(t.get("state", "00" * 14))))
        out += data
    place("projectile_traps", len(traps))
    for r in trap_records:
        out += r
    for name in ("static_animations",):
        place(name, len(area.get(name, [])))
        for o in area.get(name, []):
            out += raw_record(o, 76)

    # Vertex runs are numbered in the pool's order (containers, doors, regions, tiled objects), so
    # the records that come before the pool already know their first indexes.
    vertices = []
    objects = {}
    for name in ("containers", "doors", "regions", "tiled_objects"):
        objects[name] = []
        for o in area.get(name, []):
            raw = raw_record(o, SECTION[name][4])
            for run_field, points in zip(RUNS[name], o.get("runs", [])):
                struct.pack_into("<" + run_field[1], raw, run_field[0], len(vertices))
                struct.pack_into("<" + run_field[3], raw, run_field[2], len(points))
                vertices += [tuple(p) for p in points]
            for run_field in RUNS[name][len(o.get("runs", [])):]:
                struct.pack_into("<" + run_field[1], raw, run_field[0], len(vertices))
                struct.pack_into("<" + run_field[3], raw, run_field[2], 0)
            objects[name].append(raw)

    place("tiled_objects", len(objects["tiled_objects"]))
    for raw in objects["tiled_objects"]:
        out += raw
    for name, size in (("ambient_sounds", 212), ("spawn_points", 200)):
        place(name, len(area.get(name, [])))
        for o in area.get(name, []):
            out += raw_record(o, size)

    actors = area.get("actors", [])
    actor_records = []
    for a in actors:
        data = bytes.fromhex(a.get("data", ""))
        creature = a.get("creature", "").upper()
        creature = "*" + creature[1:] if creature else "*"  # always embedded
        scripts = b"".join(field(n.upper(), 8) for n in (a.get("scripts", []) + [""] * 5)[:5])
        actor_records.append(ACTOR.pack(
            field(a.get("name", ""), 32), a.get("x", 0), a.get("y", 0), a.get("dest_x", 0), a.get("dest_y", 0),
            a.get("flags", 0), a.get("area_count", 0), a.get("letter", 42), 0, 0, a.get("facing", 0), 0,
            a.get("removal_time", -1), a.get("move_restriction", 0), a.get("move_restriction_object", 0),
            a.get("active_hours", 0), a.get("talk_count", 0), field(a.get("dialog", "").upper(), 8), scripts,
            field(a.get("sixth_script", "").upper(), 8), field(creature, 8), len(out), len(data), bytes(128)))
        out += data
    place("actors", len(actors))
    for r in actor_records:
        out += r

    place("vertices", len(vertices))
    for x, y in vertices:
        out += struct.pack("<HH", x, y)
    for name in ("doors", "regions"):
        place(name, len(objects[name]))
        for raw in objects[name]:
            out += raw

    items = []
    for raw, o in zip(objects["containers"], area.get("containers", [])):
        struct.pack_into("<II", raw, CONTAINER_ITEMS[0], len(items), len(o.get("items", [])))
        items += o.get("items", [])
    place("items", len(items))
    for i in items:
        usage = (i.get("usage", []) + [0, 0, 0])[:3]
        out += ITEM.pack(field(i["name"].upper(), 8), i.get("expiry", 0), *usage, i.get("flags", 0))
    place("containers", len(objects["containers"]))
    for raw in objects["containers"]:
        out += raw

    place("variables", len(area.get("variables", [])))
    for v in area.get("variables", []):
        raw = raw_record(v, 84)
        if "name" in v:
            raw[0:32] = field(v["name"], 32)
        if "value" in v:
            struct.pack_into("<i", raw, 40, v["value"])
        out += raw
    place("entrances", len(area.get("entrances", [])))
    for e in area.get("entrances", []):
        out += ENTRANCE.pack(field(e.get("name", ""), 32), e.get("x", 0), e.get("y", 0), e.get("facing", 0),
                             bytes.fromhex(e.get("kept", "00" * 66)))
    place("map_notes", len(area.get("map_notes", [])))
    for o in area.get("map_notes", []):
        out += raw_record(o, 52)

    for name, off_field, count_field, fmt, _size in SECTIONS:
        offset, count = sections.get(name, [0, 0])
        struct.pack_into("<I", out, off_field, offset)
        struct.pack_into("<" + fmt, out, count_field, count)
    return bytes(out)


def print_traps(area):
    for t in area["traps"]:
        f = t["fields"]
        print("%s x=%d y=%d height=%d delay=%d triggers=%d side=%d owner=%d number=%d" % (
            t["projectile"], f["x"], f["y"], f["height"], f["delay"], f["triggers"], f["side"], f["owner"],
            f["number"]))
        data = bytes.fromhex(t["data"])
        if len(data) % EFFECT_BODY_SIZE:
            raise ValueError("trap effect data of %d bytes is not whole effect bodies" % len(data))
        for at in range(0, len(data), EFFECT_BODY_SIZE):
            opcode, target, power, p1, p2, timing = struct.unpack_from("<6i", data, at + 8)
            print("effect opcode=%d target=%d power=%d param1=%d param2=%d timing=%d" % (
                opcode, target, power, p1, p2, timing))


def main(argv):
    if len(argv) == 3 and argv[1] == "traps":
        with open(argv[2], "rb") as f:
            print_traps(read(f.read()))
        return 0
    if len(argv) == 3 and argv[1] == "dump":
        with open(argv[2], "rb") as f:
            print(json.dumps(read(f.read()), sort_keys=True))
        return 0
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], encoding="utf-8") as f:
            area = json.load(f)
        with open(argv[3], "wb") as f:
            f.write(write(area))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
