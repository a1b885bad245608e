#!/usr/bin/env python3
"""Reads an animation description with Python's own INI parser and prints every pair as
section.key=value, one a line, in file order. Sections whose layout is known here are checked
too: a key they do not have or a number that is not one prints an "error:" line."""
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None, strict=True)
with open(sys.argv[1], encoding="ascii") as f:
    parser.read_file(f)
for section in parser.sections():
    for key, value in parser.items(section, raw=True):
        print(f"{section}.{key}={value}")

errors = []


def check_section(name, numbers, texts):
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


# The layered monsters' sections.
check_section("monster_layered", [], ["resref", "resref_weapon1", "resref_weapon2"])
check_section("monster_layered_spell", ["dual_attack", "false_color", "invulnerable"],
              ["resref", "resref_weapon1", "resref_weapon2"])

for error in errors:
    print(f"error: {error}")
sys.exit(1 if errors else 0)
