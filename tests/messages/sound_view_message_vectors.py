#!/usr/bin/env python3
"""Independent encoder of the payloads of the sound, text and view messages, written from their
wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder, writes each vector there as a whole packet, its target the reference (2, 7)
that the packet fuzz target maps to a creature, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, short_text, target_ref

TARGET = target_ref(OWNER, REMOTE)

VECTORS = [
    # The line kind, then whether each flag is 1; the extra value does not travel.
    ('play_sound_set_entry', 32, TARGET + struct.pack('<BBB', 40, 1, 0)),
    # The name as a short text, the channel and the reserved byte; no play-here flag.
    ('play_sound', 33, TARGET + short_text(b'BELLTOLL') + struct.pack('<BB', 3, 1)),
    # A gone target is still sent, as no object, with the default channel.
    ('play_sound_gone', 33, NO_OBJECT + short_text(b'CHIME') + struct.pack('<BB', 15, 1)),
    # Area name, view point, scroll point, speed.
    ('pan_view', 59, TARGET + short_text(b'VMGLADE') + struct.pack('<iiiiB', 512, 384, 900, -20, 12)),
    ('pan_view_no_area', 59, TARGET + short_text(b'') + struct.pack('<iiiiB', 0, 0, 640, 480, 0)),
    ('play_creature_sound', 65, TARGET + struct.pack('<iB', 61, 1)),
    ('play_creature_sound_line', 65, TARGET + struct.pack('<iB', 45, 0)),
    # Speaker -2 (portrait slot 0), text, two colours, display value, display byte, float flag.
    ('display_strref_sound_gone', 70, NO_OBJECT + struct.pack('<iiIIiBB', -2, 7, 0x4F7DA2, 0xD7C8A0, -1, 1, 1)),
]

SIZES = {'play_sound_set_entry': 11, 'play_sound': 11 + 8, 'pan_view': 26 + 7, 'pan_view_no_area': 26,
         'play_creature_sound': 13, 'display_strref_sound_gone': 30}
for _name, _size in SIZES.items():
    assert len(dict((n, p) for n, _, p in VECTORS)[_name]) == _size, _name

if __name__ == '__main__':
    if len(sys.argv) > 1:
        mapped = target_ref(2, 7)
        for name, subtype, payload in VECTORS:
            seed = mapped + payload[len(TARGET):] if payload.startswith(TARGET) else payload
            with open(os.path.join(sys.argv[1], 'sound_view_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + seed)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
