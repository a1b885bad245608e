#!/usr/bin/env python3
"""Independent encoder of the payloads of the action-queue, script-state and reported-action messages, written from
their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import (EMPTY_SPECIFIER, GUARD, NO_OBJECT, OWNER, REMOTE, action, resname_field, target_ref,
                             text)

TARGET = target_ref(OWNER, REMOTE)
EMPTY_ACTION = action(0, [EMPTY_SPECIFIER] * 3, [0, 0, 0], b'', b'', [0, 0])
FULL_ACTION = action(7, [GUARD, EMPTY_SPECIFIER, EMPTY_SPECIFIER], [1, -2, 3], b'GLOBAL', b'Var', [100, -50])


def response(check_repeat, clear_first, weight, index, block, slot, actions):
    return (struct.pack('<ii4hh', check_repeat, clear_first, weight, index, block, slot, len(actions)) +
            b''.join(actions))


def trigger_object(name, ids, kind, ref, functions):
    # The kind sits between the type values and the instance reference.
    return text(name) + struct.pack('<7Bh', *ids, kind) + ref + struct.pack('<5B', *functions)


VECTORS = [
    ('insert_action_empty', 0, TARGET + EMPTY_ACTION),
    ('queue_action', 27, TARGET + FULL_ACTION),
    ('clear_action_queue', 5, TARGET),
    ('interrupt_action', 6, TARGET),
    ('clear_triggers', 8, TARGET),
    ('stop_action', 20, TARGET),
    ('queue_response', 28, TARGET + response(1, 0, 100, 2, 3, 1, [FULL_ACTION, EMPTY_ACTION])),
    ('force_script_pass', 43, TARGET + struct.pack('<B', 1)),
    ('suspend_scripts', 45, TARGET + struct.pack('<i', 1)),
    ('set_remembered_object', 46, TARGET + GUARD),
    ('set_trigger_object', 47, TARGET + trigger_object(b'Guard', [2, 1, 3, 4, 5, 1, 0x11], 32, TARGET, [1, 2, 0, 0, 0])),
    ('add_trigger', 52, TARGET + struct.pack('<hi', 32, 7) + GUARD + struct.pack('<3i', 4, 5, -6) + text(b'T1') + text(b'')),
    ('set_reaction_base', 64, TARGET + struct.pack('<i', 11)),
    ('set_script', 122, TARGET + resname_field(b'TESTSCR') + struct.pack('<h', 4)),
    ('set_current_action_id', 71, TARGET + struct.pack('<h', 395)),
]

assert len(dict((n, p) for n, _, p in VECTORS)['insert_action_empty']) == 100
assert NO_OBJECT == target_ref(0, -1)

if __name__ == '__main__':
    for name, subtype, payload in VECTORS:
        print(name, subtype, payload.hex())
