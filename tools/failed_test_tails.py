#!/usr/bin/env python3
"""Prints the end of each failed test's output from ctest's last log, so the cause of a failure
stands at the end of a long run's output (where a CI summary shows it), not in its middle."""
import re
import sys

build = sys.argv[1]
lines_per_test = int(sys.argv[2]) if len(sys.argv) > 2 else 60
try:
    with open(f"{build}/Testing/Temporary/LastTestsFailed.log", encoding="utf-8", errors="replace") as f:
        failed = [line.split(":", 1)[1].strip() for line in f if ":" in line]
    with open(f"{build}/Testing/Temporary/LastTest.log", encoding="utf-8", errors="replace") as f:
        log = f.read()
except OSError as error:
    print(f"no ctest log to show: {error}")
    sys.exit(0)
for name in failed:
    # Each test's block: '"NAME" start time: ...', 'Output:', a rule, the output, '<end of output>'.
    match = re.search(r'^"' + re.escape(name) + r'" start time:.*?\nOutput:\n-+\n(.*?)<end of output>', log,
                      re.S | re.M)
    print(f"==== the end of {name}'s output")
    if match is None:
        print("(not in the log)")
        continue
    print("\n".join(match.group(1).rstrip("\n").split("\n")[-lines_per_test:]))
