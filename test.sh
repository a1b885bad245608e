#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test. Arguments are passed on to ctest (for example -L core, or -R TextString).
set -euo pipefail
cd "$(dirname "$0")"
./tools/test-build.sh
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  python3 tools/failed_test_tails.py build/test 60
fi
exit "$status"
