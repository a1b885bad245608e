#!/usr/bin/env python3
"""Independent encoder of the payloads of the messages that scripts send when they change a
creature: a sound-set entry, scripts disabled, the familiar binding, a forced morale failure and
the animation sequence and a spell cast at an object,
written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, target_ref

CREATURE = target_ref(OWNER, REMOTE)

VECTORS = [
    # Entry 5 of the sound set takes an engine string.
    ('set_sound_set_entry', 112, CREATURE + struct.pack('<Bi', 5, 0xF00100)),
    # 256 travels as its low byte.
    ('set_scripts_disabled', 141, CREATURE + struct.pack('<B', 0)),
    ('set_scripts_disabled_on', 141, CREATURE + struct.pack('<B', 1)),
    ('set_familiar', 80, CREATURE + struct.pack('<B', 1)),
    ('release_familiar', 80, CREATURE + struct.pack('<B', 0)),
    # A creature gone at send time travels as the reference of no object.
    ('set_familiar_gone', 80, NO_OBJECT + struct.pack('<B', 1)),
    ('set_morale_failure', 137, CREATURE + struct.pack('<ii', 1, 9)),
    ('end_morale_failure', 137, CREATURE + struct.pack('<ii', 0, -3)),
    ('set_sequence', 50, CREATURE + struct.pack('<B', 8)),
    # The caster, the spell's name with a 16-bit length, the spell target: here the caster itself,
    # then no object.
    ('cast_spell_at_object', 102, CREATURE + struct.pack('<h', 7) + b'VMWI201' + CREATURE),
    ('cast_spell_at_nothing', 102, CREATURE + struct.pack('<h', 7) + b'VMWI201' + NO_OBJECT),
    # No reference: the release flag and the master's party slot.
    ('set_familiar_master', 138, struct.pack('<ii', 0, 3)),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['set_sound_set_entry'] == 13 and _sizes['set_scripts_disabled'] == 9
assert _sizes['set_familiar'] == 9 and _sizes['set_morale_failure'] == 16 and _sizes['set_sequence'] == 9
assert _sizes['cast_spell_at_object'] == 25 and _sizes['set_familiar_master'] == 8

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], 'creature_change_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps a creature of the other player as (2, 8): its runs are reached.
            if payload.startswith(CREATURE):
                with open(os.path.join(sys.argv[1], 'creature_change_' + name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 8) + payload[8:])
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
