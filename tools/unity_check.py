#!/usr/bin/env python3
"""unity_check.py BUILD [GROUP...]: compiles the sources of each unity group as one unit (syntax only)
and prints every error with the note that names the other definition, so that names which would
clash when files share a unit show before a new batching meets them.

BUILD is a build folder configured with -DENGINE_UNITY=OFF (its compile database lists each file).
The groups are the engine's folders (`engine:world`, the files of src/world and its topic folders,
as engine_sources groups them), and each other target by name (`engine_writers`, `test_world`, ...).
With no GROUP it checks them all. The exit status is 1 when any group has an error."""
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    wanted = set(sys.argv[2:])
    root = os.path.dirname(os.path.dirname(build)) + "/"
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    groups = collections.OrderedDict()
    for entry in commands:
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry["command"])
        if not match or not entry["file"].endswith(".cpp") or "/Unity/" in entry["file"]:
            continue
        group = match[1]
        if group == "engine":
            group = "engine:" + entry["file"].split("/src/", 1)[1].split("/")[0]
        groups.setdefault(group, []).append(entry)
    if not groups:
        print("no per-file entries: configure BUILD with -DENGINE_UNITY=OFF")
        return 2
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for group, entries in groups.items():
            if (wanted and group not in wanted) or len(entries) < 2:
                continue
            unit = os.path.join(work, group.replace(":", "_") + ".cpp")
            with open(unit, "w", encoding="utf-8") as f:
                f.writelines(f'#include "{e["file"]}"\n' for e in entries)
            args = shlex.split(entries[0]["command"])
            if os.path.basename(args[0]) == "ccache":
                args = args[1:]
            kept, skip = [], False
            for arg in args:
                if skip:
                    skip = False
                elif arg in ("-o", "-MT", "-MF"):
                    skip = True
                elif arg not in ("-MD", "-c") and arg != entries[0]["file"]:
                    kept.append(arg)
            kept += ["-fsyntax-only", "-ferror-limit=0", "-w", unit]
            result = subprocess.run(kept, cwd=entries[0]["directory"], capture_output=True, text=True)
            lines = result.stderr.replace(root, "").split("\n")
            errors = [i for i, line in enumerate(lines) if " error: " in line]
            print(f"== {group}: {len(entries)} files, {len(errors)} errors")
            for i in errors:
                print("  " + lines[i])
                for note in lines[i + 1:i + 6]:
                    if " note: " in note and "candidate" not in note:
                        print("      " + note)
                        break
            failed = failed or bool(errors) or result.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
