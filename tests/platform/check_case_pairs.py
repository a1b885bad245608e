#!/usr/bin/env python3
"""Checks case pairs against Python's Unicode database.

Reads lines "TABLE LOWER UPPER" (TABLE is "upper" for the pairs used to upper-case, "lower" for the
pairs used to lower-case) and prints one line per pair that Python maps differently, minus the
differences the engine keeps on purpose (below). Exit status 0 when nothing is left.
"""

import sys

# Pairs on which the engine and today's Unicode database disagree, by design:
# - Georgian Mkhedruli 4304-4341 upper-cases to Asomtavruli 4256-4293 (today: Mtavruli 7312..);
#   Python lower-cases Asomtavruli to the Nuskhuri letters 11520.. instead;
# - the dotless i upper-cases to I and the final sigma to Σ, but lower-casing I and Σ gives i and
#   σ (the table used for lower-casing holds those), so these two rows are checked one way only;
# - letters with iota subscript (8064-8103) upper-case to their single title-case letter (8064 ->
#   8072), where Python's full upper-casing spells out two letters.
def upper_expected(lower):
    if 4304 <= lower <= 4341:
        return chr(lower - 48)
    if 8064 <= lower <= 8103:
        return chr(lower).title()
    return chr(lower).upper()


def lower_expected(table, lower, upper):
    if 4304 <= lower <= 4341:
        return chr(lower)
    if table == "upper" and (lower, upper) in ((305, 73), (962, 931)):
        return chr(lower)
    return chr(upper).lower()


def main():
    problems = []
    seen = 0
    for line in sys.stdin:
        table, lower, upper = line.split()
        lower, upper = int(lower), int(upper)
        seen += 1
        if table == "upper" and upper_expected(lower) != chr(upper):
            problems.append(f"upper {lower}: table {upper}, expected {upper_expected(lower)!r}")
        if lower_expected(table, lower, upper) != chr(lower):
            problems.append(f"lower {upper}: table {lower}, expected "
                            f"{lower_expected(table, lower, upper)!r}")
    for p in problems:
        print(p)
    print(f"{seen} pairs checked, {len(problems)} differ")
    return 1 if problems or seen == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
