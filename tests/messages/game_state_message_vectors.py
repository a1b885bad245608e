#!/usr/bin/env python3
"""Independent encoder of the payloads of the game-state, world-map, cutscene, game-table,
area-state, party and dialogue messages that scripts and conversations send, written from their
wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, resname_field, short_text, target_ref, text

ACTOR = target_ref(OWNER, REMOTE)
PARTNER = target_ref(OWNER, REMOTE + 1)


def variable_record(name, kind, field2, integer, value, real, record_text):
    """The 84-byte record: name (32), two 16-bit fields, two 32-bit fields, a double, text (32)."""
    return (name.ljust(32, b'\0') + struct.pack('<HHiid', kind, field2, integer, value, real) +
            record_text.ljust(32, b'\0'))


def location(area, x, y):
    return resname_field(area) + struct.pack('<HH', x, y)


RESURRECT = variable_record(b'DEATHMATCH_RESURRECT3', 0, 0, 240, 310, 0.0, b'by the well')
# Every field set, the name using all 32 bytes.
FULL = variable_record(b'A' * 32, 0x11, 0x2233, -5, 77, 1.5, b'T' * 32)

VECTORS = [
    ('save_game', 90, struct.pack('<B', 3)),
    ('set_variable_record', 101, ACTOR + text(b'GLOBAL') + RESURRECT),
    ('set_variable_record_full', 101, ACTOR + text(b'SAMPLE') + FULL),
    ('store_party_locations', 120,
     ACTOR + struct.pack('<BB', 2, 0) + location(b'SAMPLE', 400, 300) + location(b'SMPLYARD', 65535, 7)),
    ('store_party_locations_empty', 120, ACTOR + struct.pack('<BB', 0, 1)),
    ('set_travel_destination', 132, resname_field(b'SMPLYARD') + text(b'FromWest')),
    ('load_world_map', 136, resname_field(b'VMWORLD')),
    ('start_campaign', 139, resname_field(b'VMCAMP')),
    ('set_world_map_area_flags', 140, resname_field(b'SMPLYARD') + struct.pack('<Ii', 0x6, 0)),
    ('delete_game_table_entry', 7, struct.pack('<h', 42)),
    ('set_area_value', 109, ACTOR + resname_field(b'SAMPLE') + struct.pack('<BB', 0, 200)),
    ('explore_area', 111, short_text(b'SAMPLE')),
    ('set_area_script', 129, ACTOR + short_text(b'VMHALL') + struct.pack('<h', 3)),
    ('leave_party', 29, ACTOR),
    ('begin_dialogue', 30, ACTOR + text(b'VMWARD1') + struct.pack('<i', 7) + PARTNER),
    ('begin_dialogue_alone', 30, ACTOR + text(b'VMWARD2') + struct.pack('<i', 0) + NO_OBJECT),
    ('dialogue_reply', 35, ACTOR + text(b'Warden') + struct.pack('<iiI', 2, 1, 0xBED7D7)),
    ('change_reputation', 36, ACTOR + struct.pack('<h', -20)),
]

# Checked apart: the cutscene's receiver reads only the flag, and the gold message's route
# depends on the arena flag.
SPECIAL = [
    ('cutscene_mode', 15, ACTOR + struct.pack('<B', 1)),
    ('add_party_gold', 31, struct.pack('<iBB', -80, 1, 1)),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS + SPECIAL)
assert len(RESURRECT) == 84
assert _sizes['set_variable_record'] == 94 + 6
assert _sizes['store_party_locations'] == 10 + 12 * 2
assert _sizes['set_travel_destination'] == 10 + 8
assert _sizes['set_world_map_area_flags'] == 16 and _sizes['load_world_map'] == 8
assert _sizes['set_area_value'] == 18 and _sizes['explore_area'] == 1 + 6
assert _sizes['set_area_script'] == 11 + 6
assert _sizes['begin_dialogue'] == 22 + 7 and _sizes['dialogue_reply'] == 22 + 6
assert _sizes['cutscene_mode'] == 9 and _sizes['add_party_gold'] == 6 and _sizes['change_reputation'] == 10

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS + SPECIAL:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps an object of the other player as (2, 8): its runs are reached.
            if payload.startswith(ACTOR):
                with open(os.path.join(sys.argv[1], name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 8) + payload[8:])
    else:
        for name, subtype, payload in VECTORS + SPECIAL:
            print(name, subtype, payload.hex())
