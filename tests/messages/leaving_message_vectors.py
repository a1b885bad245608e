#!/usr/bin/env python3
"""Independent encoder of the two leaving-flag messages, written from their wire table: each payload
is the target reference alone (owner player id, remote object id; 4 bytes each), (0, -1) for a
creature that is gone. Subtypes 0x45 (the flag set) and 0x52 (the flag cleared), route 5.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder, writes each vector there as a whole packet, its target the reference (2, 7)
that the packet fuzz target maps to a creature, as fuzz seeds.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, target_ref

TARGET = target_ref(OWNER, REMOTE)

VECTORS = [
    ('set_leaving', 0x45, TARGET),
    ('set_leaving_gone', 0x45, NO_OBJECT),
    ('clear_leaving_flag', 0x52, TARGET),
]

assert all(len(payload) == 8 for _, _, payload in VECTORS)

if __name__ == '__main__':
    if len(sys.argv) > 1:
        mapped = target_ref(2, 7)
        for name, subtype, payload in VECTORS:
            seed = mapped if payload == TARGET else payload
            with open(os.path.join(sys.argv[1], 'leaving_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + seed)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
