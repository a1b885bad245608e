#!/usr/bin/env python3
"""Independent encoder of the map-note packets ("A2", "Aa" from the host, "A1", "An" to it) and of
the add-timed-viewer message, written from their wire tables.

Prints one line per vector: its name, the subtype (the timed viewer's engine subtype, or the
packet's second letter for a note) and the payload after the three envelope bytes in hex; with a
folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, target_ref


def note(area, x, y, text, reference, flags):
    """A short name (the area), x and y, a long text, the note word (flags), the text reference."""
    return (bytes([len(area)]) + area + struct.pack('<HHi', x, y, len(text)) + text +
            struct.pack('<Ii', flags, reference))


# (name, envelope letters, payload)
VECTORS = [
    ('note_add', b'A2', note(b'SAMPLE', 720, 980, b'A dry well', 3000004, 2 * 65536 + 1)),
    ('note_change', b'Aa', note(b'SMPLYARD', 65535, 12, b'Two\nlines', 3000005, 0x10070001)),
    # A removal: the empty text, with the note's reference.
    ('note_remove', b'Aa', note(b'SAMPLE', 81, 79, b'', 3000004, 1)),
    ('note_add_request', b'A1', note(b'SAMPLE', 300, 200, b'Cellar', -1, 65536 + 1)),
    ('note_change_request', b'An', note(b'AR0042', 0, 0, b'x', -1, 1)),
    # The timed viewer of the owner's creature: x, y and the duration in ticks.
    ('add_timed_viewer', b'C\x6e', target_ref(OWNER, REMOTE) + struct.pack('<iii', 400, 320, 300)),
]

# Name length + text length + 17.
assert len(VECTORS[0][2]) == 6 + 10 + 17
assert len(VECTORS[-1][2]) == 20

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, letters, payload in VECTORS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(b'\xff' + letters + payload)
            # The fuzz target maps an object of the other player as (2, 8).
            if letters == b'C\x6e':
                with open(os.path.join(sys.argv[1], name + '_mapped'), 'wb') as f:
                    f.write(b'\xff' + letters + target_ref(2, 8) + payload[8:])
    else:
        for name, letters, payload in VECTORS:
            print(name, letters[1], payload.hex())
