#!/usr/bin/env python3
"""Independent encoder of the path message's payload (subtype 0x31), written from its wire table:
after the target reference the area name (8-bit length, bytes), the start cell (32-bit), the path
length n (16-bit), the path position (16-bit), the destination x and y (32-bit each) and n cells
(32-bit each); 25 + L + 4n bytes.

Prints one line per vector: its name, the subtype and the payload in hex.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, short_text, target_ref

TARGET = target_ref(OWNER, REMOTE)


def follow_path(area, start, cells, position, x, y):
    payload = TARGET + short_text(area) + struct.pack('<iHhii', start, len(cells), position, x, y)
    payload += b''.join(struct.pack('<I', c) for c in cells)
    assert len(payload) == 25 + len(area) + 4 * len(cells)
    return payload


VECTORS = [
    ('follow_path', 0x31, follow_path(b'NO_AREA', 96009, [96009, 95690, 0xFFFFFFFF], 1, 168, 126)),
    # No cells: no path position either.
    ('follow_path_empty', 0x31, follow_path(b'NO_AREA', 12, [], 0, -5, 7)),
]

if __name__ == '__main__':
    for name, subtype, payload in VECTORS:
        print(name, subtype, payload.hex())
