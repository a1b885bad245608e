#!/usr/bin/env python3
"""Reads an animation description with Python's own INI parser and prints every pair as
section.key=value, one a line, in file order.

With --typed, the sections whose layout is known here are checked and decoded: their keys must be
exactly those their writer puts, in that order, and each value is printed decoded (numbers as
numbers, resource names quoted). A section that breaks its layout ends the run with status 1."""
import configparser
import re
import sys


def number(text):
    return int(text, 10)


def resref(text):
    # A resource name: at most eight characters, no path separators or blanks.
    if len(text) > 8 or not re.fullmatch(r"[A-Za-z0-9_#!$%&'()@^`{}~-]*", text):
        raise ValueError(f"not a resource name: {text!r}")
    return text


def parts(text):
    # A part count: a byte that is not 0.
    value = int(text, 10)
    if not 1 <= value <= 255:
        raise ValueError(f"not a part count: {text!r}")
    return value


# The scenery and multi-part monster sections, in their writers' order.
TYPED = {
    "ambient": [("false_color", number), ("invulnerable", number), ("list_type", number),
                ("path_smooth", number), ("resref", resref)],
    "ambient_static": [("false_color", number), ("invulnerable", number), ("resref", resref)],
    "flying": [("false_color", number), ("resref", resref)],
    "town_static": [("can_lie_down", number), ("false_color", number), ("resref", resref)],
    "monster_multi": [("double_blit", number), ("quadrants", parts), ("resref", resref), ("split_bams", number)],
    "multi_new": [("can_lie_down", number), ("detected_by_infravision", number), ("false_color", number),
                  ("path_smooth", number), ("quadrants", parts), ("resref", resref), ("split_bams", number),
                  ("translucent", number)],
    "monster_quadrant": [("caster", number), ("extend_direction", number), ("extend_direction_test", number),
                         ("false_color", number), ("path_smooth", number), ("quadrants", parts),
                         ("resref", resref)],
}

# Keys a typed section may end with, all of them or none (the replacement palettes of each file).
TYPED_TAIL = {
    "monster_multi": [(f"palette{k}", resref) for k in range(1, 6)],
}


# The monster types' sections: the keys their writers write, in order (palette1 and palette2 only
# with file palettes); the flags are numbers. Anything else is reported and fails the run.
MONSTER_KEYS = {
    "monster": ["can_lie_down", "detected_by_infravision", "false_color", "path_smooth", "resref",
                "split_bams", "translucent"],
    "monster_old": ["detected_by_infravision", "false_color", "resref", "translucent"],
}


def check_monster_section(parser, name, expected):
    keys = [key for key, _ in parser.items(name, raw=True)]
    allowed = [expected]
    if name == "monster":
        allowed.append(expected + ["palette1", "palette2"])
    if keys not in allowed:
        return f"error: [{name}] keys {keys}"
    for key, value in parser.items(name, raw=True):
        if key not in ("resref", "palette1", "palette2") and not value.lstrip("-").isdigit():
            return f"error: [{name}] {key}={value} is not a number"
    return None


def check_section(parser, errors, name, numbers, texts):
    """A written section holds exactly these keys; the numbers are whole numbers and the texts fit a
    resource name."""
    if not parser.has_section(name):
        return
    keys = [key for key, _ in parser.items(name, raw=True)]
    if sorted(keys) != sorted(numbers + texts):
        errors.append(f"{name}: keys {keys}")
    for key in numbers:
        value = parser.get(name, key, raw=True, fallback="0")
        try:
            int(value)
        except ValueError:
            errors.append(f"{name}.{key}: not a number: {value}")
    for key in texts:
        value = parser.get(name, key, raw=True, fallback="")
        if len(value) > 8:
            errors.append(f"{name}.{key}: longer than a resource name: {value}")


# The layered monsters' sections: exactly these keys, whole numbers, texts that fit a resource name.
LAYERED = {
    "monster_layered": ([], ["resref", "resref_weapon1", "resref_weapon2"]),
    "monster_layered_spell": (["dual_attack", "false_color", "invulnerable"],
                              ["resref", "resref_weapon1", "resref_weapon2"]),
}


def main(argv):
    typed = "--typed" in argv
    paths = [a for a in argv if a != "--typed"]
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    with open(paths[0], encoding="ascii") as f:
        parser.read_file(f)
    for section in parser.sections():
        pairs = parser.items(section, raw=True)
        layout = TYPED.get(section) if typed else None
        if layout is None:
            for key, value in pairs:
                print(f"{section}.{key}={value}")
            continue
        keys = [key for key, _ in pairs]
        wanted = [key for key, _ in layout]
        tail = TYPED_TAIL.get(section, [])
        if tail and keys == wanted + [key for key, _ in tail]:
            layout = layout + tail
            wanted = keys
        if keys != wanted:
            print(f"[{section}] has keys {keys}, not {wanted}", file=sys.stderr)
            return 1
        for (key, value), (_, decode) in zip(pairs, layout):
            try:
                decoded = decode(value)
            except ValueError as e:
                print(f"[{section}] {key}: {e}", file=sys.stderr)
                return 1
            print(f"{section}.{key}={decoded!r}")
    failures = [message for name, keys in MONSTER_KEYS.items() if parser.has_section(name)
                for message in [check_monster_section(parser, name, keys)] if message]
    errors = []
    for name, (numbers, texts) in LAYERED.items():
        check_section(parser, errors, name, numbers, texts)
    failures += [f"error: {error}" for error in errors]
    for message in failures:
        print(message)
    return 1 if failures else 0


sys.exit(main(sys.argv[1:]))
