#!/usr/bin/env python3
"""Independent encoder of the payloads of the lock-flags, region-state and remove-area-effects
messages that effects on doors, containers and regions send, and of the add-effect message that
carries such an effect to the object's owner, written from their wire tables with the element
encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, resname_field, short_text, target_ref

OBJECT = target_ref(OWNER, REMOTE)
REGION = target_ref(OWNER, REMOTE + 1)



def add_effect(opcode, target_type, power, timing_word, name, dice, resistance, projectile, caster_level,
               source_resource, add_flag, source_point, source, target_point):
    """The effect's record fields, the body fields the record leaves out, its points and source."""
    return (OBJECT + struct.pack('<HBBiiHiBB', opcode, target_type, power, 0, 0, timing_word, 0, 100, 0) +
            short_text(name) + struct.pack('<8i', dice[0], dice[1], 0, 0, 0, 0, resistance, 0) +
            struct.pack('<HBB', projectile, caster_level, 0) + resname_field(source_resource) +
            struct.pack('<iBii', 0, add_flag, *source_point) + source + struct.pack('<ii', *target_point))


VECTORS = [
    # A door's flag word with its lock bit cleared: open and trap detectable.
    ('set_lock_flags', 63, OBJECT + struct.pack('<I', 0x0009)),
    ('region_state', 62, REGION + struct.pack('<Ihh', 0x0008, 1, 1)),
    ('remove_area_effects', 119, resname_field(b'AR0100') + resname_field(b'CLEARAIR')),
    # An empty table name: the rule book's own table.
    ('remove_area_effects_default', 119, resname_field(b'AR0100') + resname_field(b'')),
    # A knock from a caster the receiver knows (here the region's reference).
    ('add_effect_knock', 1, add_effect(125, 2, 0, 1, b'', (0, 0), 0, 0, 0, b'', 0, (10, 20), REGION, (30, 40))),
    # Find traps with a resource, the resistance bit in the timing word and the flags, two values
    # after the name, the spell's projectile, level and name, the add flag, and a source gone.
    ('add_effect_find_traps', 1, add_effect(150, 2, 1, 0x0101, b'VMTRAPFX', (2, 4), 1, 3, 7, b'VMFINDTR', 1,
                                            (-1, -1), NO_OBJECT, (300, 200))),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['set_lock_flags'] == 12 and _sizes['region_state'] == 16
assert _sizes['remove_area_effects'] == 16 and _sizes['remove_area_effects_default'] == 16
assert _sizes['add_effect_knock'] == 102 and _sizes['add_effect_find_traps'] == 110

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps an object of the other player as (2, 8): its runs are reached.
            if payload.startswith(OBJECT) or payload.startswith(REGION):
                with open(os.path.join(sys.argv[1], name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 8) + payload[8:])
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
