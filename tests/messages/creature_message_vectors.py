#!/usr/bin/env python3
"""Independent encoder of the payloads of the creature-look, creature-field and equipment messages, of the
dialogue interrupt and of the projectile launch, written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, item, short_text, target_ref

TARGET = target_ref(OWNER, REMOTE)

VECTORS = [
    ('set_animation', 3, TARGET + struct.pack('<H', 0xF032)),
    # The seven colour bytes in the creature's order, then the apply flag.
    ('set_colors', 9, TARGET + bytes([0, 20, 21, 13, 9, 8, 79]) + b'\x01'),
    ('interrupt_dialog', 92, TARGET + struct.pack('<B', 1)),
    ('set_small_portrait', 117, TARGET + short_text(b'PORTS')),
    ('set_large_portrait', 118, TARGET + short_text(b'PORTLRG8')),
    # A portrait for a creature that is gone still travels, with no object.
    ('set_small_portrait_gone', 117, NO_OBJECT + short_text(b'PORTS')),
    # Two occupied slots in slot order after the count, the selected slot byte and the ability.
    ('sprite_equipment', 55, TARGET + struct.pack('<HBh', 2, 4, 1)
     + struct.pack('<H', 3) + item(b'SWORD', (1, 2, 3), 0, 1)
     + struct.pack('<H', 16) + item(b'FIST', (1, 0, 0), 0x200, 1)),
    # Projectile id 7 travels as its number 8; at an object, or at a point with no object.
    ('launch_projectile', 26, TARGET + struct.pack('<H', 8) + TARGET + struct.pack('<iii', 320, -12, 30)),
    ('launch_projectile_at_point', 26, TARGET + struct.pack('<H', 8) + NO_OBJECT + struct.pack('<iii', 320, -12, 30)),
]

if __name__ == '__main__':
    for name, subtype, payload in VECTORS:
        print(name, subtype, payload.hex())
