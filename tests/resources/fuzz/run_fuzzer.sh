#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_MAKER TARGET SECONDS: fuzzes for a bounded time from a fresh seed corpus;
# any finding (a crash, a sanitizer report, a leak) fails the test.
set -euo pipefail
fuzzer=$1 seeds=$2 target=$3 seconds=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
"$seeds" "$target" "$work/corpus"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
