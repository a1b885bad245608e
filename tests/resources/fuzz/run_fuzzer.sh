#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_MAKER TARGET SECONDS: fuzzes for a bounded time from a fresh seed corpus;
# any finding (a crash, a sanitizer report, a leak, a hang) fails the test. Findings are kept in
# fuzz-findings/ beside the fuzzer, and the whole log is printed, so a failure can be reproduced with
# `FUZZER fuzz-findings/<file>`.
set -uo pipefail
fuzzer=$1 seeds=$2 target=$3 seconds=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$(dirname "$fuzzer")/fuzz-findings"
mkdir -p "$work/corpus" "$findings"
# The seed makers run the system's python3 (packages.txt), as the test programs do, rather than a
# version manager's shim in front of it on the PATH, which starts some forty processes a call.
export PATH="/usr/bin:/bin${PATH:+:$PATH}"
"$seeds" "$target" "$work/corpus" || exit 1
cd "$work"
# A generous per-input limit: a loaded machine must not turn a slow input into a false hang.
# A fixed mutation seed (FUZZ_SEED picks another) with address randomisation off (compared pointers
# join the mutation dictionary) makes a run the prefix of any longer run with that seed: a finding
# here shows again in a rerun, and a slower machine explores no new inputs.
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
"${fixed[@]}" "$fuzzer" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$findings/$target-" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/log"
  echo "fuzz target $target failed; findings are in $findings"
else
  tail -n 25 "$work/log"
fi
exit "$status"
