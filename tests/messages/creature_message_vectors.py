#!/usr/bin/env python3
"""Independent encoder of the payloads of the creature-look, facing, colour-list, visual-effect, creature-field, item-removal, effect-expiry and
equipment messages, of the dialogue interrupt and of the projectile launch, written from their wire tables
with the element encoder beside it.

Prints one line per vector: its name, the subtype and the payload (after the three envelope bytes)
in hex. With a folder, writes each vector there as a whole packet, its target the reference (2, 7)
that the packet fuzz target maps to a creature, as fuzz seeds.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from element_vectors import NO_OBJECT, OWNER, REMOTE, item, short_text, target_ref

TARGET = target_ref(OWNER, REMOTE)

VECTORS = [
    ('set_animation', 3, TARGET + struct.pack('<H', 0xF032)),
    # The seven colour bytes in the creature's order, then the apply flag.
    ('set_colors', 9, TARGET + bytes([0, 20, 21, 13, 9, 8, 79]) + b'\x01'),
    ('interrupt_dialog', 92, TARGET + struct.pack('<B', 1)),
    ('set_small_portrait', 117, TARGET + short_text(b'PORTS')),
    ('set_large_portrait', 118, TARGET + short_text(b'PORTLRG8')),
    # A portrait for a creature that is gone still travels, with no object.
    ('set_small_portrait_gone', 117, NO_OBJECT + short_text(b'PORTS')),
    # Two occupied slots in slot order after the count, the selected slot byte and the ability.
    ('sprite_equipment', 55, TARGET + struct.pack('<HBh', 2, 4, 1)
     + struct.pack('<H', 3) + item(b'SWORD', (1, 2, 3), 0, 1)
     + struct.pack('<H', 16) + item(b'FIST', (1, 0, 0), 0x200, 1)),
    # Projectile id 7 travels as its number 8; at an object, or at a point with no object.
    ('launch_projectile', 26, TARGET + struct.pack('<H', 8) + TARGET + struct.pack('<iii', 320, -12, 30)),
    ('launch_projectile_at_point', 26, TARGET + struct.pack('<H', 8) + NO_OBJECT + struct.pack('<iii', 320, -12, 30)),
    # One creature value each: a 16-bit slot, the 32-bit talk count, the interaction byte, the
    # 32-bit ticks ahead, the dialogue name as a short text.
    ('remove_slot_item', 34, TARGET + struct.pack('<h', 12)),
    ('set_talk_count', 48, TARGET + struct.pack('<i', -70000)),
    ('set_interaction_flag', 121, TARGET + struct.pack('<B', 0xA5)),
    ('expire_effects', 113, TARGET + struct.pack('<i', 450)),
    ('set_dialog_name', 68, TARGET + short_text(b'MULTIG')),
    # Each colour list as its byte length and its records: two ranges (range, colour), then one
    # colour effect (kind, range, two zero bytes, colour 0x00RRGGBB, amount, three zero bytes).
    ('color_overrides', 11, TARGET + struct.pack('<i', 4) + bytes([3, 12, 0x13, 40])
     + struct.pack('<i', 12) + struct.pack('<BBxxIBxxx', 1, 3, 0xB87333, 1)),
    ('color_overrides_empty', 11, TARGET + struct.pack('<ii', 0, 0)),
    # The area as an 8-byte name field, then the point.
    ('move_to_area', 72, TARGET + short_text(b'SMPLYARD') + struct.pack('<ii', 608, 96)),
    # The facing shares the animation's form: the reference and a 16-bit value.
    ('set_facing', 4, TARGET + struct.pack('<h', 11)),
    ('refresh_colors', 10, TARGET),
    # Two overrides of one range: the later one is the colour the range keeps.
    ('color_overrides_same_range', 11, TARGET + struct.pack('<i', 4) + bytes([3, 12, 3, 40]) + struct.pack('<i', 0)),
    # The effect and area names as short texts, the point, the second point, the options.
    ('play_visual_effect', 86, TARGET + short_text(b'SPDIMNDR') + short_text(b'SAMPLE')
     + struct.pack('<iiiih', 400, 300, 400, 300, 0)),
    # A target that is gone travels as no object; the effect still plays.
    ('play_visual_effect_gone', 86, NO_OBJECT + short_text(b'SPGFLSH1') + short_text(b'SMPLYARD')
     + struct.pack('<iiiih', 608, -96, -1, -1, 32)),
]

assert len(dict((n, p) for n, _, p in VECTORS)['color_overrides_empty']) == 16
assert len(dict((n, p) for n, _, p in VECTORS)['refresh_colors']) == 8
assert len(dict((n, p) for n, _, p in VECTORS)['set_facing']) == 10
assert len(dict((n, p) for n, _, p in VECTORS)['play_visual_effect']) == 28 + 8 + 6
assert len(dict((n, p) for n, _, p in VECTORS)['move_to_area']) == 17 + 8

assert len(dict((n, p) for n, _, p in VECTORS)['remove_slot_item']) == 10
assert struct.calcsize('<BBxxIBxxx') == 12
assert len(dict((n, p) for n, _, p in VECTORS)['set_talk_count']) == 12
assert len(dict((n, p) for n, _, p in VECTORS)['set_interaction_flag']) == 9

if __name__ == '__main__':
    if len(sys.argv) > 1:
        mapped = target_ref(2, 7)
        for name, subtype, payload in VECTORS:
            seed = mapped + payload[len(TARGET):] if payload.startswith(TARGET) else payload
            with open(os.path.join(sys.argv[1], 'creature_' + name), 'wb') as f:
                f.write(bytes([0xFF, ord('C'), subtype]) + seed)
    else:
        for name, subtype, payload in VECTORS:
            print(name, subtype, payload.hex())
