#!/usr/bin/env python3
"""Independent encoder of the payloads of the messages that stage scenes on every player's screen
(fade, chapter text, time stop, shake, the chatter and world-mode gates, the hidden interface) and
of the area song messages (battle song, song slot, song kind), written from their wire tables with
the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds, a target
reference turned into (2, 7), which the packet fuzz target maps to a creature.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, resname_field, short_text, target_ref

ACTOR = target_ref(OWNER, REMOTE)

VECTORS = [
    # Direction, step count, then the two bytes the run leaves alone.
    ('fade_out', 73, struct.pack('<BBBB', 1, 9, 44, 3)),
    ('fade_in', 73, struct.pack('<BBBB', 0, 0, 0, 0)),
    ('show_chapter_text', 74, ACTOR + short_text(b'VMTXTSCR')),
    # A gone target still travels, as no object.
    ('show_chapter_text_gone', 74, NO_OBJECT + short_text(b'')),
    # The second-kind flag stays on the sender.
    ('time_stop', 85, ACTOR + struct.pack('<i', 90)),
    ('time_stop_negative', 85, ACTOR + struct.pack('<i', -5)),
    # Duration, amplitudes (signed), force.
    ('shake_screen', 89, struct.pack('<hbbB', 30, 6, -4, 1)),
    ('chatter_timer', 104, ACTOR + struct.pack('<i', 5)),
    ('chatter_block', 105, ACTOR + struct.pack('<B', 1)),
    ('world_mode_timer', 106, ACTOR + struct.pack('<i', -1)),
    ('world_mode', 107, ACTOR + struct.pack('<B', 200)),
    ('interface_hidden', 123, ACTOR + struct.pack('<B', 1)),
    ('play_battle_song', 97, ACTOR),
    ('set_area_song', 133, resname_field(b'SMPLYARD') + struct.pack('<iB', 7, 3)),
    ('set_area_song_short_name', 133, resname_field(b'SAMPLE') + struct.pack('<iB', -1, 9)),
    # Transition, kind, eight reserved bytes of 0.
    ('play_song', 144, struct.pack('<iB', 3, 0) + bytes(8)),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
for _name, _size in {'fade_out': 4, 'show_chapter_text': 9 + 8, 'time_stop': 12, 'shake_screen': 5,
                     'chatter_timer': 12, 'chatter_block': 9, 'world_mode_timer': 12, 'world_mode': 9,
                     'interface_hidden': 9, 'play_battle_song': 8, 'set_area_song': 13, 'play_song': 13}.items():
    assert _sizes[_name] == _size, _name

if __name__ == '__main__':
    if len(sys.argv) > 1:
        mapped = target_ref(2, 7)
        for name, subtype, payload in VECTORS:
            seed = mapped + payload[len(ACTOR):] if payload.startswith(ACTOR) else payload
            with open(os.path.join(sys.argv[1], 'scene_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + seed)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
