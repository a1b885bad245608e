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
