#!/usr/bin/env python3
"""Independent encoder of the shared message payload elements, written from their record tables.

Prints one line per vector: its name and its bytes in hex. The C++ tests build the same values,
read these bytes with the engine's readers and compare the engine's writers with them.
"""
import struct

OWNER = 5
REMOTE = 0x00030001


def target_ref(owner, remote):
    return struct.pack('<Ii', owner, remote)


NO_OBJECT = target_ref(0, -1)


def short_text(data):
    return struct.pack('<B', len(data)) + data


def text(data):
    return struct.pack('<h', len(data)) + data


def resname_field(data):
    return data.ljust(8, b'\0')


def specifier(name, ids, ref, functions):
    # EA, General, Race, Class, Specific, Gender, Alignment
    return text(name) + struct.pack('<7B', *ids) + ref + struct.pack('<5B', *functions)


EMPTY_SPECIFIER = specifier(b'', [0] * 7, NO_OBJECT, [0] * 5)
GUARD = specifier(b'Guard', [2, 1, 3, 4, 5, 1, 0x11], target_ref(OWNER, REMOTE), [1, 2, 0, 0, 0])


def action(action_id, specifiers, params, text1, text2, point):
    out = struct.pack('<h', action_id)
    for s in specifiers:
        out += s
    out += struct.pack('<3i', *params)
    out += text(text1) + text(text2)
    out += struct.pack('<2i', *point)
    return out


def item(name, usages, expiry, flags):
    return short_text(name) + struct.pack('<3HHI', *usages, expiry, flags)


VECTORS = [
    ('target_ref', target_ref(OWNER, REMOTE)),
    ('target_none', NO_OBJECT),
    ('short_text', short_text(b'Hello')),
    ('short_text_empty', short_text(b'')),
    ('resname_text', short_text(b'SWORD1')),
    ('resname_field', resname_field(b'SWORD1')),
    ('text', text(b'A line of text')),
    ('specifier', GUARD),
    ('specifier_none', EMPTY_SPECIFIER),
    ('action_empty', action(0, [EMPTY_SPECIFIER] * 3, [0, 0, 0], b'', b'', [0, 0])),
    ('action', action(7, [GUARD, EMPTY_SPECIFIER, EMPTY_SPECIFIER], [1, -2, 3], b'GLOBAL', b'Var', [100, -50])),
    ('item', item(b'SWORD1', [3, 0, 1], 0x100, 5)),
    ('item_empty', item(b'', [0, 0, 0], 0, 1)),
]

assert len(EMPTY_SPECIFIER) == 22 and len(GUARD) == 5 + 22
assert len(dict(VECTORS)['action_empty']) == 92
assert len(dict(VECTORS)['item']) == 6 + 13

if __name__ == '__main__':
    import sys
    if len(sys.argv) > 1:
        # Writes each vector as a packet 0xFF 'C' <subtype> + bytes into the folder, as fuzz seeds.
        import os
        for n, (name, data) in enumerate(VECTORS):
            with open(os.path.join(sys.argv[1], name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), int(sys.argv[2]) if len(sys.argv) > 2 else n]) + data)
    else:
        for name, data in VECTORS:
            print(name, data.hex())
