#!/usr/bin/env python3
"""Independent encoder of the payloads of the world-object and area-object messages, written from
their wire tables with the element encoder beside it: the object-active message, the spawn point and
static animation setters, the area flags, and the region state, which has the container trap
state's wire form.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds, together with
forms about the creature (2, 7) and the container (2, 8) that the fuzz target maps.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, resname_field, target_ref

ANIMATION = target_ref(OWNER, REMOTE)
SPAWN = target_ref(OWNER, REMOTE + 1)
REGION = target_ref(OWNER, REMOTE + 2)
CONTAINER = target_ref(OWNER, REMOTE + 3)
CREATURE = target_ref(OWNER, REMOTE + 4)

# Flag word, trap-active word, trap-detected word: one form for regions and containers.
TRAP_FIELDS = struct.pack('<Ihh', 0x0104, 1, 0)

VECTORS = [
    ('set_object_active', 37, ANIMATION + struct.pack('<i', 0x10001)),
    ('set_spawn_point_enabled', 75, SPAWN + struct.pack('<B', 1)),
    ('spawn_point_spawn', 76, SPAWN + struct.pack('<ii', 300, -2)),
    ('set_static_animation_playing', 77, ANIMATION + struct.pack('<B', 0)),
    ('set_static_animation_sequence', 124, ANIMATION + struct.pack('<H', 3)),
    ('set_static_animation_palette', 125, ANIMATION + resname_field(b'SMPAL01')),
    ('set_area_flags', 142, CREATURE + struct.pack('<IB', 0x30, 1)),
    ('region_state', 62, REGION + TRAP_FIELDS),
    ('container_trap_state', 14, CONTAINER + TRAP_FIELDS),
    ('set_lock_flags', 63, CONTAINER + struct.pack('<I', 0x21)),
]

SIZES = {'set_object_active': 12, 'set_spawn_point_enabled': 9, 'spawn_point_spawn': 16,
         'set_static_animation_playing': 9, 'set_static_animation_sequence': 10,
         'set_static_animation_palette': 16, 'set_area_flags': 13, 'region_state': 16,
         'container_trap_state': 16, 'set_lock_flags': 12}
for name, _, payload in VECTORS:
    assert len(payload) == SIZES[name], name

FUZZ_CREATURE = target_ref(2, 7)
FUZZ_CONTAINER = target_ref(2, 8)
FUZZ_SEEDS = [
    ('object_active_creature', 37, FUZZ_CREATURE + struct.pack('<i', 0)),
    ('area_flags_creature', 142, FUZZ_CREATURE + struct.pack('<IB', 0x30, 2)),
    ('lock_flags_container', 63, FUZZ_CONTAINER + struct.pack('<I', 0x01)),
    ('region_state_unknown', 62, target_ref(2, 99) + TRAP_FIELDS),
]

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS + FUZZ_SEEDS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
