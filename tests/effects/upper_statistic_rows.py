#!/usr/bin/env python3
"""Independent table of the statistic and flag effects of opcodes 130-383 (the once-per-pass
bonuses, button locks, casting-time pair and plain rows of 130-239; the statistic modifiers of
240-383), written from the rows themselves, checked against the engine's dump of one apply a line:

  opcode mode timing special amount engine_mode before first | key=value ...

Each key=value is something the apply changed, and nothing else may change:
  dN / bN       derived / bonus statistic N as the block reads it (16-bit ones signed)
  sN            the stored record's field of statistic N; morale the stored morale byte
  dflags        the derived block's state word; dbitsW word W of its 256 state bits
  keptN         the derived block's button-disable flag N; cm its casting-time mode word
  bbcN          the bonus block's damage-percentage entry N
  dssN / bssN   the derived / bonus block's save bonus of school N
  r done rerun first timing   the apply's answer and the effect's flags and timing

Before the apply the creature (class 2, level 3, EA 128) holds `before` in the derived and the
previous block's statistics SEEDED, in the stored saves 9-13 and stored 135-137, and its low byte
in the morale; its state word and bits are clear, its bonus block empty; the effect's remove flag
is set, its rerun flag clear and its first-apply flag `first`. The glow of 130 (engine mode 3 on a
first apply) adds an effect to the creature and is left to the engine's own tests: the dump runs
130 in engine mode 3 with `first` 0.

One result follows a mended rule: 130 adds the amount's low byte to the morale as a signed value
and keeps the byte within 0..255 instead of wrapping.

usage: upper_statistic_rows.py DUMP     prints "agree N", or each disagreement and exits 1
"""
import sys

SEEDED = [9, 10, 11, 12, 13, 18, 32, 36, 40, 41, 50, 55, 56, 72, 74, 77, 135, 136, 137, 145, 147, 151, 154,
          166, 167, 168, 170, 171, 172, 173, 84, 85]
STORED_SEEDED = [9, 10, 11, 12, 13, 135, 136, 137]
HIGHEST_LEVEL = 3
EA = 128

# The statistics held in 16 bits with their sign; every other one is 32 bits, read as signed.
SIXTEEN = set(range(1, 34)) | {35, 36, 37, 38, 39, 40, 41, 42, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 60, 71,
                                72, 73, 74, 77, 78, 79, 80, 151}


def wrap(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >= 1 << (bits - 1) else v


def s8(v): return wrap(v, 8)
def s16(v): return wrap(v, 16)
def s32(v): return wrap(v, 32)
def clamp(v, lo, hi): return max(lo, min(hi, v))


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def width(n, v): return s16(v) if n in SIXTEEN else s32(v)


class Creature:
    def __init__(self, before, first):
        self.values = {}
        for n in SEEDED:
            self.values['d%d' % n] = width(n, before)
            self.values['p%d' % n] = width(n, before)
        for n in STORED_SEEDED:
            self.values['s%d' % n] = before & 0xFF
        self.values.update({'morale': before & 0xFF, 'dflags': 0, 'cm': 0, 'r': 1, 'done': 1, 'rerun': 0,
                            'first': first})
        self.start = dict(self.values)

    def get(self, key): return self.values.get(key, 0)
    def put(self, key, v): self.values[key] = v
    def d(self, n): return self.get('d%d' % n)
    def p(self, n): return self.get('p%d' % n)
    def b(self, n): return self.get('b%d' % n)
    def s(self, n): return self.get('s%d' % n)
    def set_d(self, n, v): self.put('d%d' % n, width(n, v))
    def set_b(self, n, v): self.put('b%d' % n, width(n, v))
    def add_d(self, n, v): self.set_d(n, self.d(n) + v)
    def add_b(self, n, v): self.set_b(n, self.b(n) + v)

    def changes(self, timing):
        out = {}
        for key, v in self.values.items():
            if key.startswith('p'):
                continue
            if key == 'timing':
                if v != timing:
                    out[key] = v
            elif self.start.get(key, 0) != v:
                out[key] = v
        return out

    def once(self, flag):
        if self.get('dflags') & flag:
            return False
        self.put('dflags', self.get('dflags') | flag)
        return True


ONCE = {131: (0x1000000, (32,), 1, False), 132: (0x2000000, (36, 41, 40), 1, True),
        133: (0x4000000, (32,), 1, False), 137: (0x10000000, (32,), -1, False)}
SET_PARAM2 = {184: 75, 188: 76, 193: 81, 194: 82, 280: 153}
DERIVED_MODES = {284: 166, 285: 167, 286: 168, 288: 170, 289: 171}
STORED_BASE = {275: (135, 180), 276: (136, 181), 277: (137, 182)}
TO_HIT = {305: 85, 306: 84}


def apply(op, mode, timing, special, p1, engine_mode, c):
    a8, u8, a16 = s8(p1), p1 & 0xFF, s16(p1)
    p2 = mode
    if op == 130:
        if not c.once(0x800000):
            return
        c.add_d(50, a8)
        c.add_d(151, a8)
        if not (engine_mode == 3 and EA == 2):
            c.put('morale', clamp(c.get('morale') + a8, 0, 255))
        if engine_mode == 3:
            for n in range(9, 14):
                c.add_d(n, -a8)
        return
    if op in ONCE:
        flag, stats, sign, unsigned = ONCE[op]
        if c.once(flag):
            for n in stats:
                c.add_d(n, sign * (u8 if unsigned else a8))
        return
    if op == 379:
        if c.get('dbits3') & 0x80000000:
            return
        c.put('dbits3', c.get('dbits3') | 0x80000000)
        c.add_d(50, -a8)
        c.add_d(151, -a8)
        for n in range(9, 14):
            c.add_d(n, a8)
        return
    if op == 144:
        if 0 <= p2 < 16:
            c.put('kept%d' % p2, 1)
        return
    if op == 165:
        c.set_d(70, 1)
        return
    if op == 166:
        if mode == 0:
            c.add_d(18, u8)
        elif mode == 1:
            c.set_d(18, u8)
        return
    if op == 167:
        if mode == 0:
            c.add_d(72, a16)
        elif mode == 1:
            c.set_d(72, a16)
        elif mode == 2:
            c.set_d(72, tdiv(c.p(72) * a16, 100))
        return
    if op == 173:
        c.set_d(74, min(c.d(74) + a16, 100))
        return
    if op in SET_PARAM2:
        c.set_d(SET_PARAM2[op], p2)
        if op == 280:
            c.put('done', 0)
        return
    if op == 189:
        if mode == 1:
            if c.get('cm') != 2:
                c.set_d(77, a16)
                c.put('cm', 1)
        elif mode == 2:
            c.set_d(77, a16)
            c.put('cm', 2)
        elif c.get('cm') == 0:
            c.add_d(77, a16)
        return
    if op == 190:
        c.set_d(78, a8)
        return
    if op == 191:
        if p2 in (0, 1):
            c.set_d(79 + p2, a8)
        return
    if op == 208:
        c.set_d(83, p1)
        return
    if op == 250:
        c.add_d(145, p1)
        return
    if op == 262:
        if mode == 0:
            c.add_b(147, p1)
            c.put('done', 0)
        elif mode == 1:
            c.set_d(147, p1)
        return
    if op == 263:
        if timing == 1:
            c.put('timing', 9)
        if mode == 0:
            c.add_b(56, a16)
            c.put('done', 0)
        elif mode == 1:
            c.set_d(56, a16)
        elif mode == 2:
            c.set_d(56, tdiv(a16 * c.d(56), 100))
        return
    if op in STORED_BASE:
        n, t9 = STORED_BASE[op]
        if mode == 0:
            if timing == 9:
                c.add_b(t9, p1)
            else:
                c.add_b(n, a16)
        elif mode == 1:
            c.set_d(n, u8)
        elif mode == 2:
            c.set_d(n, tdiv(a16 * c.s(n), 100))
        return
    if op in (278, 281):
        n = 151 if op == 278 else 154
        if mode == 0:
            c.add_b(n, a16)
        elif mode == 1:
            c.set_d(n, a16 if op == 278 else u8)
        elif mode == 2:
            c.set_d(n, tdiv(a16 * c.p(n), 100))
        c.put('done', 0)
        return
    if op == 282:
        c.put('done', 0)
        if 0 <= p2 <= 31:
            c.set_d(156 + p2, p1)
        elif 32 <= p2 <= 44:
            c.set_d(189 + p2 - 32, p1)
        return
    if op in DERIVED_MODES:
        n = DERIVED_MODES[op]
        if mode == 0:
            c.add_d(n, p1)
        elif mode == 1:
            c.set_d(n, p1)
        elif mode == 2:
            c.set_d(n, tdiv(p1 * c.p(n), 100))
        return
    if op == 290:
        if p2 in (0, 1):
            c.set_d(172 + p2, p1)
        return
    if op in TO_HIT:
        n = TO_HIT[op]
        if mode == 0:
            c.add_b(n, p1)
        elif mode == 1:
            c.set_d(n, p1)
        elif mode == 2:
            c.set_d(n, tdiv(p1 * c.p(n), 100))
        else:
            return
        c.put('done', 0)
        return
    if op == 323:
        value = p1
        if special != 0:
            c.put('first', 0)
            value += HIGHEST_LEVEL
        if mode == 0:
            c.add_b(55, value)
        elif mode == 1:
            c.set_b(55, value)
        else:
            return
        c.put('done', 0)
        return
    if op == 325:
        if mode == 3:
            if c.get('first'):
                c.put('first', 0)
                for n in range(9, 14):
                    c.add_d(n, -a16)
            mode = 0
        if mode not in (0, 1, 2):
            return
        for n in range(9, 14):
            stored = c.s(n)
            if timing == 1:
                value = stored - a16 if mode == 0 else a16 if mode == 1 else tdiv(a16 * stored, 100)
                c.put('s%d' % n, clamp(value, 0, 20))
            elif mode == 0:
                c.add_b(n, -a16)
            elif mode == 1:
                c.set_d(n, clamp(a16, 0, 20))
            else:
                c.set_d(n, clamp(tdiv(a16 * stored, 100), 0, 20))
        if timing == 1:
            c.put('rerun', 1)
            c.put('done', 1)
        else:
            c.put('done', 0)
        return
    if op == 332:
        if 0 <= p2 <= 10:
            key = 'bbc%d' % p2
            c.put(key, s16(c.get(key) + a16))
        return
    if op == 346:
        if not 0 <= special <= 11:
            c.put('r', 0)
            return
        if mode == 0:
            key = 'bss%d' % special
            c.put(key, s16(c.get(key) + a16))
        elif mode == 1:
            c.put('dss%d' % special, a16)
        return
    raise ValueError('no row for opcode %d' % op)


def main(path):
    bad, count = [], 0
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            case, rest = line.split(' |', 1)
            op, mode, timing, special, amount, engine_mode, before, first = (int(x) for x in case.split())
            c = Creature(before, first)
            c.put('timing', timing)
            apply(op, mode, timing, special, amount, engine_mode, c)
            want = c.changes(timing)
            got = {}
            for item in rest.split():
                key, value = item.split('=')
                got[key] = int(value)
            if got != want:
                keys = sorted(set(got) | set(want))
                diff = ', '.join('%s engine %s table %s' % (k, got.get(k), want.get(k)) for k in keys
                                 if got.get(k) != want.get(k))
                bad.append('%s: %s' % (case, diff))
            count += 1
    if bad:
        print('\n'.join(bad[:40]))
        print('%d of %d disagree' % (len(bad), count))
        return 1
    print('agree %d' % count)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
