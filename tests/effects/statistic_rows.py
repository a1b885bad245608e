#!/usr/bin/env python3
"""Independent table of the statistic modifier rows of opcodes 20-129, written from the rows
themselves, checked against the engine's dump of one apply a line:

  opcode mode timing special amount engine_mode before | stored derived bonus done rerun | extras

The creature starts with `before` in the row's stored field (when it has one) and in its derived
and previous statistic (0 in the statistics 176-179 and 196), 0 in the bonus block and the stored
luck, no state flags, statistic 202 set in engine mode 3; the effect starts with the remove flag
set, the rerun flag clear, the first-apply flag set and no dice; the target is no party member.
`extras` are `dN=value bN=value` (derived and bonus of statistic N), `s32=value` (stored luck) and
`w206=value` (the block word at offset 206).

Two results follow the mended rules rather than the arithmetic of the stored byte: a permanent
change of a field saturates at what the field holds (a signed byte at -128..127) instead of
keeping the low bits, and the morale byte is computed whole and bounded to 0..20. A creature's own
gold stops at 0 when lowered.

usage: statistic_rows.py DUMP     prints "agree N", or each disagreement and exits 1
"""
import sys

U8, S8, U32 = 'u8', 's8', 'u32'
FIELD_RANGE = {U8: (0, 255), S8: (-128, 127), U32: (-(1 << 31), (1 << 32) - 1)}


def wrap(v, bits, signed=True):
    v &= (1 << bits) - 1
    if signed and v >= 1 << (bits - 1):
        v -= 1 << bits
    return v


def s8(v): return wrap(v, 8)
def s16(v): return wrap(v, 16)
def s32(v): return wrap(v, 32)


def clamp(v, lo, hi): return max(lo, min(hi, v))


def tdiv(a, b):
    """Integer division truncated toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def read_field(kind, v):
    """A stored field as the engine reads it back (the record's width and sign, then 32 bits)."""
    if kind == U8:
        return v & 0xFF
    if kind == S8:
        return s8(v)
    return s32(v)


# The rows of the common rule: statistic, stored field kind, bounds, whole 32-bit amount, the
# statistic a timing-9 add goes to, the bonus cap of 86-89, whether the statistic is 32-bit.
RULE = {
    21: (25, U8, 0, 100), 27: (17, S8, -150, 150), 28: (15, S8, -150, 150), 29: (16, S8, -150, 150),
    30: (14, S8, -150, 150), 84: (19, S8, -150, 150), 85: (20, S8, -150, 150),
    86: (21, S8, -150, 150), 87: (22, S8, -150, 150), 88: (23, S8, -150, 150), 89: (24, S8, -150, 150),
    59: (27, U8, 0, 125), 90: (26, U8, 0, 125), 91: (28, U8, 0, 125), 92: (29, U8, 0, 125),
    93: (30, U8, 0, 100), 94: (31, U8, 0, 100), 97: (37, U8, 0, 100), 106: (46, U8, 0, 20),
}
TIMING9 = {59: 177, 90: 176, 91: 178, 92: 179}
CAPPED = {86, 87, 88, 89}
WIDE_STATS = {45, 46, 61, 176, 177, 178, 179, 194, 196}
SUBTRACTING = {33: 9, 34: 10, 35: 11, 36: 12, 37: 13}


class State:
    def __init__(self, stat, kind, before, engine_mode):
        self.stat = stat
        self.kind = kind
        self.stored = before if kind else None
        self.derived = {}
        self.previous = {}
        self.bonus = {}
        self.luck = 0
        self.word206 = before
        self.done = 1
        self.rerun = 0
        self.engine_mode = engine_mode
        self.before = before

    def d(self, n): return self.derived.get(n, 0 if n == 196 or 176 <= n <= 179 else self.before)
    def p(self, n): return self.previous.get(n, 0 if n == 196 or 176 <= n <= 179 else self.before)
    def b(self, n): return self.bonus.get(n, 0)

    def width(self, n, v): return s32(v) if n in WIDE_STATS else s16(v)
    def set_d(self, n, v): self.derived[n] = self.width(n, v)
    def set_b(self, n, v): self.bonus[n] = self.width(n, v)

    def store(self, v, lo, hi):
        flo, fhi = FIELD_RANGE[self.kind]
        self.stored = read_field(self.kind, clamp(clamp(v, lo, hi), flo, fhi))

    def permanent(self):
        self.done = 1
        self.rerun = 1


def rule(st, mode, timing, amount, lo, hi):
    """The common modifier rule."""
    n = st.stat
    if mode not in (0, 1, 2):
        return
    if timing == 1:
        value = st.stored + amount if mode == 0 else amount if mode == 1 else tdiv(st.stored * amount, 100)
        st.store(value, lo, hi)
        st.permanent()
        return
    if mode == 0:
        st.set_b(n, st.b(n) + amount)
    elif mode == 1:
        st.set_d(n, clamp(amount, lo, hi))
    else:
        st.set_d(n, clamp(tdiv(st.stored * amount, 100), lo, hi))
    st.done = 0


def band(score): return 0 if score < 15 else 1 if score < 18 else 2 if score < 25 else 3


def apply(op, mode, timing, special, param1, st):
    a16 = s16(param1)
    em = st.engine_mode
    if op in RULE:
        n, kind, lo, hi = RULE[op]
        if op in TIMING9 and mode == 0 and timing == 9:
            t = TIMING9[op]
            st.set_b(t, st.b(t) + param1)
            st.done = 0
            return
        rule(st, mode, timing, param1 if op == 106 else a16, lo, hi)
        if op in CAPPED and mode == 0 and timing != 1 and em != 3:
            st.set_b(n, min(st.b(n), 150))
        return
    if op == 22:
        if mode == 1 and timing != 1:
            st.set_d(32, clamp(s8(param1), -20, 20))
            st.done = 0
            return
        rule(st, mode, timing, a16, -20, 20)
        return
    if op == 23:
        if special == 0:
            param1, mode = 10, 1
            st.done = 1
        morale = st.stored
        if mode == 0:
            value = morale + param1
        elif mode == 1:
            value = param1
        elif mode == 2:
            value = tdiv(morale * param1, 100)
        else:
            return
        st.stored = clamp(value, 0, 20)
        return
    if op == 31:
        if mode == 0:
            if em != 3 and a16 < 0 and st.p(73) == 100:
                return
            st.set_b(73, st.b(73) + a16)
        elif mode == 1:
            st.set_d(73, clamp(a16, -150, 150))
        elif mode == 2:
            st.set_d(73, clamp(tdiv(a16 * st.p(73), 100), -150, 150))
        else:
            return
        st.done = 0
        return
    if op in SUBTRACTING or op == 54:
        n = st.stat
        lo, hi = (0, 20) if op != 54 else (1 if em == 3 else 0, 25)
        if mode == 3 and op != 54:
            st.set_d(n, st.d(n) - a16)  # the first pass
            mode = 0
        if mode != 0:
            rule(st, mode, timing, a16, lo, hi)
        elif timing == 1:
            st.store(st.stored - a16, lo, hi)
            st.permanent()
        else:
            st.set_b(n, st.b(n) - a16)
            st.done = 0
        return
    if op in (44, 49):
        low = 1 if em == 3 else 0
        if op == 44 and mode == 3:
            if st.stored > 18:
                st.done = 1
            return
        old = st.stored
        if mode == 0:
            if timing == 1:
                st.store(st.stored + a16, low, 25)
                st.permanent()
            else:
                st.set_b(st.stat, st.b(st.stat) + a16)
                st.done = 0
        else:
            rule(st, mode, timing, a16, low, 25)
        if op == 49 and band(st.stored) != band(old):
            st.luck = s8(clamp(st.luck + band(st.stored) - band(old), -128, 127))
        return
    if op == 60:
        if mode < 0 or mode > 5:
            return
        n = (51, 52, 194)[mode % 3]
        if mode >= 3:
            st.set_d(196, 1)
        if em == 3:
            st.set_d(n, 0)
        st.set_d(n, st.d(n) + (param1 & 0xFF))
        return
    if op == 73:
        if em == 3:
            st.set_d(50, clamp(a16, -20, 20))
            st.done = 0
        elif mode == 0:
            st.set_b(50, st.b(50) + a16)
        elif mode == 1:
            st.set_d(50, a16)
        elif mode == 2:
            st.set_d(50, tdiv(a16 * st.p(50), 100))
        return
    if op == 95:
        if mode not in (0, 1, 2):
            return
        stored = st.stored
        if timing == 1:
            value = stored + a16 if mode == 0 else a16 if mode == 1 else tdiv(stored * a16, 100)
            st.stored = value & 0xFF
            st.permanent()
            return
        if mode == 0:
            st.set_b(33, st.b(33) + a16)
        elif mode == 1:
            st.set_d(33, param1 & 0xFF)
        else:
            st.set_d(33, max(0, tdiv(stored * a16, 100)))
        st.done = 0
        return
    if op == 99:
        if mode == 0:
            st.set_d(53, param1)
        elif mode == 1:
            st.set_d(54, param1)
        elif mode == 2:
            st.word206 = s16(param1)
        return
    if op == 105:
        gold = st.stored & 0xFFFFFFFF
        if mode == 0:
            if timing == 1:
                st.stored = s32(clamp(gold + a16, 0, 0xFFFFFFFF))
            else:
                st.set_b(45, st.b(45) + a16)
        elif mode == 1:
            value = param1 & 0xFF
        elif mode == 2:
            value = ((param1 & 0xFFFFFFFF) * gold // 100) & 0xFFFFFFFF
        else:
            return
        if mode != 0:
            if timing == 1:
                st.stored = s32(value)
            else:
                st.set_d(45, value)
        if timing == 1:
            st.permanent()
        else:
            st.done = 0
        return
    if op == 114:
        st.set_d(61, 1)
        return
    raise ValueError('no row for opcode %d' % op)


STORED_KIND = {op: row[1] for op, row in RULE.items()}
STORED_KIND.update({22: S8, 23: U8, 33: U8, 34: U8, 35: U8, 36: U8, 37: U8, 44: U8, 49: U8, 54: S8, 95: U8,
                    105: U32})
STAT = {op: row[0] for op, row in RULE.items()}
STAT.update({22: 32, 23: None, 31: 73, 44: 36, 49: 39, 54: 7, 60: 51, 73: 50, 95: 33, 99: 53, 105: 45, 114: 61})
STAT.update(SUBTRACTING)


def expected(op, mode, timing, special, amount, engine_mode, before, extras):
    st = State(STAT[op], STORED_KIND.get(op), before, engine_mode)
    apply(op, mode, timing, special, amount, st)
    stored = '-' if st.stored is None else str(st.stored)
    if st.stat is None:
        main = '%s - -' % stored
    else:
        main = '%s %d %d' % (stored, st.d(st.stat), st.b(st.stat))
    fields = []
    for name in extras:
        if name.startswith('d'):
            fields.append('%s=%d' % (name, st.d(int(name[1:]))))
        elif name.startswith('b'):
            fields.append('%s=%d' % (name, st.b(int(name[1:]))))
        elif name == 's32':
            fields.append('s32=%d' % st.luck)
        elif name == 'w206':
            fields.append('w206=%d' % st.word206)
    return ' '.join(('%s %d %d' % (main, st.done, st.rerun)).split() + ['|'] + fields)


def main(path):
    bad, count = [], 0
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            case, rest = line.split(' | ', 1)
            result, extras = rest.split(' |', 1)
            op, mode, timing, special, amount, engine_mode, before = (int(x) for x in case.split())
            names = [e.split('=')[0] for e in extras.split()]
            want = expected(op, mode, timing, special, amount, engine_mode, before, names)
            got = ' '.join(result.split() + ['|'] + extras.split())
            if got != want:
                bad.append('%s: engine %s, table %s' % (case, got, want))
            count += 1
    if bad:
        print('\n'.join(bad[:40]))
        print('%d of %d disagree' % (len(bad), count))
        return 1
    print('agree %d' % count)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
