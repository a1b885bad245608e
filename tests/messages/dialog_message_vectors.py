#!/usr/bin/env python3
"""Independent encoder of the payloads of the text, conversation and store-screen messages, written
from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder argument it writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, NO_OBJECT, short_text, target_ref, specifier, text

SPEAKER = target_ref(OWNER, REMOTE)
CUSTOMER = target_ref(OWNER, REMOTE + 1)

# The proprietor names nobody in particular; the customer is the creature of REMOTE + 1.
PROPRIETOR_SPEC = specifier(b'Vendor', [128, 1, 2, 3, 0, 1, 0x22], NO_OBJECT, [0, 0, 0, 0, 0])
CUSTOMER_SPEC = specifier(b'', [2, 1, 1, 2, 0, 2, 0x11], CUSTOMER, [1, 0, 0, 0, 0])


def display_string_ref(target, speaker, text_ref, name_colour, text_colour, string_ref, flag, float_mode,
                       play_sound, show_in_private):
    # The float mode travels as its low byte; play-sound comes before show-in-private.
    return target + struct.pack('<iiIIiBBBB', speaker, text_ref, name_colour, text_colour, string_ref, flag,
                                float_mode & 0xFF, play_sound, show_in_private)


def display_text(target, name, line, name_colour, text_colour, string_ref, flag, over_object, show_in_private):
    return target + text(name) + text(line) + struct.pack('<IIiBBB', name_colour, text_colour, string_ref, flag,
                                                          over_object, show_in_private)


VECTORS = [
    ('display_text', 16, display_text(SPEAKER, b'Maren', b'Well met.', 0x4F7DA2, 0xD7C8A0, -1, 0, 1, 1)),
    ('display_strref', 17, display_string_ref(SPEAKER, -3, 700, 0x00FCFF, 0xD7C8A0, -1, 0, 1, 0, 1)),
    ('display_strref_gone', 17, display_string_ref(NO_OBJECT, 0x00F00010, 12, 0xFFFFFF, 0xFFB4B4, 5, 1, 2, 1, 0)),
    ('dialog_choices', 21, SPEAKER + struct.pack('<iBii', 3, 1, 1, 0)),
    ('enter_dialog_mode', 22, SPEAKER),
    ('end_dialog', 24, NO_OBJECT + struct.pack('<B', 1)),
    ('end_store', 25, NO_OBJECT),
    ('start_store', 23, CUSTOMER + short_text(b'STO4101') + PROPRIETOR_SPEC + CUSTOMER_SPEC),
    ('start_store_gone', 23, NO_OBJECT + short_text(b'') + PROPRIETOR_SPEC + PROPRIETOR_SPEC),
]

_BY_NAME = dict((n, p) for n, _, p in VECTORS)
assert len(_BY_NAME['display_strref']) == 32
assert len(_BY_NAME['display_text']) == len(b'Maren') + len(b'Well met.') + 27
assert len(_BY_NAME['dialog_choices']) == 21
assert len(_BY_NAME['enter_dialog_mode']) == 8
assert len(_BY_NAME['end_dialog']) == 9
assert len(_BY_NAME['end_store']) == 8
# n + 9 + (k1 + 22) + (k2 + 22)
assert len(_BY_NAME['start_store']) == 7 + 9 + (6 + 22) + (0 + 22)

if __name__ == '__main__':
    if len(sys.argv) > 1:
        # The seeds' references are the two the packet fuzz target maps to creatures, so that the
        # runs are reached.
        for name, subtype, payload in VECTORS:
            seed = payload.replace(SPEAKER, target_ref(2, 7)).replace(CUSTOMER, target_ref(1, 1))
            with open(os.path.join(sys.argv[1], 'dialog_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + seed)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
