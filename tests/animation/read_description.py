#!/usr/bin/env python3
"""Reads an animation description with Python's own INI parser and prints every pair as
section.key=value, one a line, in file order."""
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None, strict=True)
with open(sys.argv[1], encoding="ascii") as f:
    parser.read_file(f)
for section in parser.sections():
    for key, value in parser.items(section, raw=True):
        print(f"{section}.{key}={value}")

# The monster types' sections: the keys their writers write, in order (palette1 and palette2 only
# with file palettes); the flags are numbers. Anything else is reported and fails the run.
MONSTER_KEYS = {
    "monster": ["can_lie_down", "detected_by_infravision", "false_color", "path_smooth", "resref",
                "split_bams", "translucent"],
    "monster_old": ["detected_by_infravision", "false_color", "resref", "translucent"],
}


def check_monster_section(name, expected):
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


failures = [message for name, keys in MONSTER_KEYS.items() if parser.has_section(name)
            for message in [check_monster_section(name, keys)] if message]
for message in failures:
    print(message)
if failures:
    sys.exit(1)
