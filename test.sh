#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test. Arguments are passed on to ctest (for example -L core, or -R TextString).
set -euo pipefail
cd "$(dirname "$0")"
./tools/test-build.sh
status=0
# A test that fails is run once more before it counts: what moves with the wall clock in a run of
# the sample executable (the view's scrolling, sounds playing out) can still shift it by frames with
# every core busy (docs/architecture.md, "Runs of the sample"), and a second failure is a failure.
# Twice as many tests as cores: the runs of the sample spend most of their frames asleep.
ctest --test-dir build/test --output-on-failure -j "$(( $(nproc) * 2 ))" --timeout 300 --repeat until-pass:2 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  python3 tools/failed_test_tails.py build/test 60
fi
exit "$status"
