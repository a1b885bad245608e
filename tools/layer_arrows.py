#!/usr/bin/env python3
"""layer_arrows.py [--files]: lists the include arrows of src/ that run up the engine's layers.

The layers, bottom to top, are the folders of src/ in the order the architecture notes give. An
include from a folder to a folder of a higher layer runs up; the list names each pair of folders
with the number of include lines behind it (with --files, every one of them). It prints and
always exits 0: it is a picture of the tree, not a check."""
import collections
import os
import re
import sys

LAYERS = [["platform"], ["core"], ["resources"], ["media"], ["rules"], ["world"], ["animation"],
          ["creature"], ["effects", "projectiles"], ["messages"], ["script"], ["game"], ["net"], ["ui"],
          ["screens"], ["app"]]
RANK = {folder: i for i, floor in enumerate(LAYERS) for folder in floor}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    show_files = "--files" in sys.argv
    pairs = collections.defaultdict(list)
    every = set()
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            source = os.path.relpath(path, root).split(os.sep)[0]
            if source not in RANK:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m:
                        continue
                    target = m[1].split("/")[0]
                    if target not in RANK or target == source:
                        continue
                    every.add((source, target))
                    if RANK[target] > RANK[source]:
                        pairs[(source, target)].append(f"{os.path.relpath(path, root)}:{number} {m[1]}")
    print(f"{len(every)} arrows between folders, {len(pairs)} of them running up the layers")
    for (source, target), lines in sorted(pairs.items(), key=lambda kv: (RANK[kv[0][0]], RANK[kv[0][1]])):
        print(f"  {source} -> {target}: {len(lines)} include lines")
        if show_files:
            for line in lines:
                print(f"      {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
