#!/usr/bin/env python3
"""Independent encoder of the payloads of the container and store messages, written from their wire
tables with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex; with a folder argument writes each as a whole packet there, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import OWNER, REMOTE, item, resname_field, target_ref

CHEST = target_ref(OWNER, REMOTE)
# The creature that gives its items to the chest.
GIVER = target_ref(OWNER, REMOTE + 1)

VECTORS = [
    # Three slots, the middle one empty: slot count, occupied count, then slot index and item.
    ('container_items', 13, CHEST + struct.pack('<Hh', 3, 2) +
     struct.pack('<H', 0) + item(b'SWORD1', [1, 0, 0], 0, 1) +
     struct.pack('<H', 2) + item(b'MISC07', [120, 0, 0], 0, 1)),
    ('container_items_empty', 13, CHEST + struct.pack('<Hh', 0, 0)),
    ('container_trap_state', 14, CHEST + struct.pack('<Ihh', 0x09, 1, 1)),
    ('demand_store', 116, resname_field(b'BAG01')),
    ('release_store', 96, resname_field(b'BAG01')),
    # Store name, the 20-byte stored record (name, expiry, three usages, flags), add options.
    ('store_add_item', 78, resname_field(b'BAG01') + resname_field(b'GEM1') +
     struct.pack('<4HI', 300, 5, 0, 2, 1) + struct.pack('<I', 2)),
    ('store_remove_item', 79, resname_field(b'BAG01') + resname_field(b'SWORD1') + struct.pack('<I', 1)),
    # The giver, the receiver, the kind.
    ('transfer_items', 143, GIVER + CHEST + struct.pack('<i', 2)),
]


def decode_transfer_items(payload):
    """The fields of a transfer-items payload, read from its table; None when it is not exactly one."""
    if len(payload) != 20:
        return None
    giver_owner, giver, receiver_owner, receiver, kind = struct.unpack('<IiIii', payload)
    return {'giver': (giver_owner, giver), 'receiver': (receiver_owner, receiver), 'kind': kind}

_sizes = dict((n, len(p)) for n, _, p in VECTORS)
assert _sizes['container_trap_state'] == 16
assert _sizes['demand_store'] == 8 and _sizes['store_remove_item'] == 20
assert _sizes['store_add_item'] == 32
assert _sizes['container_items_empty'] == 12
assert decode_transfer_items(dict((n, p) for n, _, p in VECTORS)['transfer_items']) == {
    'giver': (OWNER, REMOTE + 1), 'receiver': (OWNER, REMOTE), 'kind': 2}

if __name__ == '__main__':
    if len(sys.argv) > 1:
        for name, subtype, payload in VECTORS:
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + payload)
            # The fuzz target maps a container of the other player as (2, 8): its runs are reached.
            # The creature (2, 7) gives to the container (2, 8), both mapped there.
            if name == 'transfer_items':
                with open(os.path.join(sys.argv[1], name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 7) + target_ref(2, 8) + payload[16:])
            if payload.startswith(CHEST):
                with open(os.path.join(sys.argv[1], name + '_mapped'), 'wb') as f:
                    f.write(bytes([0xFF, ord('C'), subtype]) + target_ref(2, 8) + payload[len(CHEST):])
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
