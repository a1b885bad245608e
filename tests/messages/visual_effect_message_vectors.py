#!/usr/bin/env python3
"""Independent encoder of the payloads of the creature overlay messages: an overlay attached to a
creature (a short text name) and an overlay removed (name length, kind, then the name's bytes),
written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, target_ref

CREATURE = target_ref(OWNER, REMOTE)

VECTORS = [
    ('attach_visual_effect', 0x53, CREATURE + struct.pack('<B', 7) + b'VXBLESS'),
    ('attach_visual_effect_full', 0x53, CREATURE + struct.pack('<B', 8) + b'VXBLESS8'),
    # The kind byte stands between the length and the characters.
    ('remove_visual_effect', 0x54, CREATURE + struct.pack('<BB', 7, 1) + b'VXBLESS'),
    ('remove_visual_animation', 0x54, CREATURE + struct.pack('<BB', 6, 2) + b'VXGLOW'),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['attach_visual_effect'] == 9 + 7 and _sizes['remove_visual_effect'] == 10 + 7

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], 'visual_effect_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps a creature of the other player as (2, 8): its runs are reached.
            with open(os.path.join(sys.argv[1], 'visual_effect_' + name + '_mapped'), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 8) + payload[8:])
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
