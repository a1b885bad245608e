#!/usr/bin/env python3
"""Independent encoder of two creature-state messages, written from their wire table: each payload
is the target reference (owner player id, remote object id; 4 bytes each) and then
- subtype 0x43 (the visual state field, route 2): the kind and the value, one byte each;
- subtype 0x38 (stone or its end, route 3): the value, one byte (1 stone, other values its end).

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder, writes each vector there as a whole packet, its target the reference (2, 7)
that the packet fuzz target maps to a creature, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, target_ref


def vectors(target):
    return [
        ('overlay_on', 0x43, target + struct.pack('<BB', 5, 1)),
        ('overlay_off', 0x43, target + struct.pack('<BB', 5, 0)),
        ('stone', 0x38, target + struct.pack('<B', 1)),
        ('stone_ends', 0x38, target + struct.pack('<B', 0)),
    ]


VECTORS = vectors(target_ref(OWNER, REMOTE))

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in vectors(target_ref(2, 7)):
            with open(os.path.join(sys.argv[1], 'state_effect_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
