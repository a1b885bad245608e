#!/usr/bin/env python3
"""Chi-square check of dumped damage amounts against the exact distribution of 2d6 + 3 with half
of it (rounded toward zero) resisted."""
import sys
from collections import Counter

from scipy.stats import chisquare


def expected_shares():
    shares = Counter()
    for a in range(1, 7):
        for b in range(1, 7):
            rolled = a + b + 3
            shares[rolled - rolled * 50 // 100] += 1
    return {k: v / 36 for k, v in shares.items()}


def main(path):
    amounts = [int(line) for line in open(path) if line.strip()]
    seen = Counter(amounts)
    shares = expected_shares()
    stray = set(seen) - set(shares)
    if stray:
        print("amounts outside the distribution:", sorted(stray))
        return 1
    keys = sorted(shares)
    observed = [seen[k] for k in keys]
    expected = [shares[k] * len(amounts) for k in keys]
    statistic, p = chisquare(observed, expected)
    print(f"chi-square {statistic:.2f} over {len(keys) - 1} degrees of freedom, p = {p:.4f}")
    return 0 if p > 0.001 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
