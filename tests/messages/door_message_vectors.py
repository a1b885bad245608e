#!/usr/bin/env python3
"""Independent encoder of the payloads of the door messages and the least world-object messages they
send, written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, target_ref

DOOR = target_ref(OWNER, REMOTE)
ACTOR = target_ref(OWNER, REMOTE + 1)

VECTORS = [
    ('open_door', 18, DOOR + ACTOR + struct.pack('<B', 1)),
    ('door_state', 19, DOOR + struct.pack('<BIhh', 1, 0x0105, 2, 1)),
    ('set_flash_timer', 42, DOOR + struct.pack('<h', 7)),
    ('set_item_charges', 88, ACTOR + struct.pack('<3h', 4, 1, 0)),
    ('display_strref_sound', 70, ACTOR + struct.pack('<iiIIiBB', -1, 0xF0072C, 0, 0xBED7D7, -1, 0, 0)),
]

assert len(dict((n, p) for n, _, p in VECTORS)['open_door']) == 17
assert len(dict((n, p) for n, _, p in VECTORS)['door_state']) == 17
assert len(dict((n, p) for n, _, p in VECTORS)['display_strref_sound']) == 30

if __name__ == '__main__':
    if len(sys.argv) > 1:
        # Writes each vector as a packet 0xFF 'C' <subtype> + payload into the folder, as fuzz seeds.
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
