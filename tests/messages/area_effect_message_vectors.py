#!/usr/bin/env python3
"""Independent encoder of the payloads of the lock-flags, region-state and remove-area-effects
messages that effects on doors, containers and regions send, written from their wire tables with
the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, short_text, target_ref

OBJECT = target_ref(OWNER, REMOTE)
REGION = target_ref(OWNER, REMOTE + 1)

VECTORS = [
    # A door's flag word with its lock bit cleared: open and trap detectable.
    ('set_lock_flags', 63, OBJECT + struct.pack('<I', 0x0009)),
    ('region_state', 62, REGION + struct.pack('<Ihh', 0x0008, 1, 1)),
    ('remove_area_effects', 119, short_text(b'AR0100') + short_text(b'CLEARAIR')),
    # An empty table name: the rule book's own table.
    ('remove_area_effects_default', 119, short_text(b'AR0100') + short_text(b'')),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['set_lock_flags'] == 12 and _sizes['region_state'] == 16
assert _sizes['remove_area_effects'] == 16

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
