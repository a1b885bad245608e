#!/usr/bin/env python3
"""Independent encoder of the payloads of the item, inventory and equipment messages and of the
store-markups message, written from their wire tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, item, resname_field, target_ref

CREATURE = target_ref(OWNER, REMOTE)


def replace_item(target, new_name, old_name):
    # Target, one unused byte, a 20-byte item block whose bytes 8-15 hold the new name, the old name.
    block = bytes(8) + resname_field(new_name) + bytes(4)
    return target + b'\0' + block + resname_field(old_name)


def sprite_equipment(target, selected_slot, selected_ability, slots):
    out = target + struct.pack('<HBh', len(slots), selected_slot, selected_ability)
    for slot, record in slots:
        out += struct.pack('<H', slot) + record
    return out


VECTORS = [
    ('give_item', 2, CREATURE + item(b'TOKEN2', [1, 0, 0], 0, 1)),
    ('set_container_item', 12, CREATURE + struct.pack('<hB', 0x7FFF, 1) + item(b'MISC07', [500, 0, 0], 0, 0)),
    ('set_item_charges', 88, CREATURE + struct.pack('<3h', 11, 2, 1)),
    ('substitute_item', 99, CREATURE + item(b'TOKEN2', [3, 0, 0], 0, 0x9) + resname_field(b'TOKEN1')),
    ('replace_item', 130, replace_item(CREATURE, b'TOKEN2', b'TOKEN1')),
    ('set_store_markups', 134, resname_field(b'LEDGER') + struct.pack('<ii', 150, 40)),
    ('remove_slot_item', 34, CREATURE + struct.pack('<h', 11)),
    # Weapon slot 3 selected with ability 0; an item in 3, a stack of 20 in 7.
    ('sprite_equipment', 55, sprite_equipment(CREATURE, 3, 0, [
        (3, item(b'TOKEN2', [0, 0, 0], 0, 1)), (7, item(b'TOKEN1', [20, 1, 1], 0, 1))])),
    ('sprite_equipment_empty', 55, sprite_equipment(CREATURE, 15, 0, [])),
]

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['set_store_markups'] == 16
assert _sizes['replace_item'] == 37
assert _sizes['remove_slot_item'] == 10 and _sizes['set_item_charges'] == 14
assert _sizes['give_item'] == 6 + 21
assert _sizes['set_container_item'] == 6 + 24
assert _sizes['substitute_item'] == 6 + 29
assert _sizes['sprite_equipment_empty'] == 13
assert _sizes['sprite_equipment'] == 13 + (15 + 6) * 2

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], 'inventory_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps a creature of the other player as (2, 7) and a container as
            # (2, 8): their runs are reached.
            if payload.startswith(CREATURE):
                mapped = target_ref(2, 8) if subtype == 12 else target_ref(2, 7)
                with open(os.path.join(sys.argv[1], 'inventory_' + name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + mapped + payload[len(CREATURE):])
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
