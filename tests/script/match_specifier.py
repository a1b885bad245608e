#!/usr/bin/env python3
"""Checks the engine's object-specifier matches against a matcher of its own.

Reads lines of tab-separated values: allow-default, refuse-default, EA-253 flag; then the pattern
and then the object, each as EA, General, Race, Class, Specific, Gender, Alignment, instance id,
name; then the engine's answer (1 or 0). Prints "agreed N" when every answer agrees, else the
lines that disagree, and exits 1.
"""
import sys

NOTHING = (255,) * 7 + (-1,)
DEFAULT_TYPES = (127,) + (255,) * 6
ANY = (0,) * 7 + (-1,)

CLASS_GROUPS = {
    202: {1, 7, 10, 13, 14, 17, 19},
    203: {2, 7, 8, 9, 10, 16, 17, 20},
    204: {3, 8, 14, 15, 17, 18},
    205: {4, 9, 10, 13, 15},
    206: {5},
    207: {6},
    208: {11, 16, 21},
    209: {12, 18},
    1: {19},
    2: {20},
    11: {21},
}


def ea_fits(pattern, obj, ea253):
    if ea253 and obj == 253:
        return pattern in (0, 253, 126, 2, 30, 200, 31, 199)
    if pattern in (0, obj, 126):
        return True
    groups = {
        30: obj <= 30,
        200: obj >= 200,
        31: obj >= 31,
        199: obj <= 199,
        198: obj < 31 or obj > 199,
    }
    return groups.get(pattern, False)


def alignment_fits(pattern, obj):
    if pattern in (0, obj):
        return True
    if pattern in (1, 2, 3):
        return obj & 0x0F == pattern
    if pattern in (0x10, 0x20, 0x30):
        return obj & 0xF0 == pattern
    return False


def name_key(name):
    return name.replace(" ", "").upper()


def matches(allow, refuse, ea253, p, o):
    p_types, o_types = tuple(p[:7]), tuple(o[:7])
    if o_types + (o[7],) == NOTHING:
        return p_types + (p[7],) == o_types + (o[7],)
    default = o_types == DEFAULT_TYPES
    if p_types + (p[7],) == ANY and default and not allow:
        return False
    if default and refuse:
        return False
    if not ea_fits(p[0], o[0], ea253):
        return False
    for i in (1, 2, 4, 5):  # general, race, specific, gender
        if p[i] not in (0, o[i]):
            return False
    if p[3] not in (0, o[3]) and o[3] not in CLASS_GROUPS.get(p[3], ()):
        return False
    if not alignment_fits(p[6], o[6]):
        return False
    if p[8] and name_key(p[8]) != name_key(o[8]):
        return False
    return True


def parse(fields):
    return [int(v) for v in fields[:8]] + [fields[8]]


def main():
    agreed, wrong = 0, []
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            allow, refuse, ea253 = (v == "1" for v in fields[:3])
            p, o = parse(fields[3:12]), parse(fields[12:21])
            engine = fields[21] == "1"
            if matches(allow, refuse, ea253, p, o) == engine:
                agreed += 1
            else:
                wrong.append(line.rstrip("\n"))
    if wrong:
        print(f"{len(wrong)} answers differ, for example:")
        for line in wrong[:20]:
            print(line)
        return 1
    print(f"agreed {agreed}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
