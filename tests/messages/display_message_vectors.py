#!/usr/bin/env python3
"""Independent encoder of the payloads of the display messages that the text actions send,
written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder argument it writes each vector there as a packet, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, target_ref

RUNNER = target_ref(OWNER, REMOTE)

# Target reference, string reference, colour, point x, point y.
VECTORS = [
    ('floating_string', 135, RUNNER + struct.pack('<iIii', 700, 0xFFB4B4, 608, 420)),
    ('floating_string_no_target', 135, NO_OBJECT + struct.pack('<iIii', -1, 0, -3, 0x7FFFFFFF)),
]

for _, _, payload in VECTORS:
    assert len(payload) == 24

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
