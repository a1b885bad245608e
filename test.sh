#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test. Arguments are passed on to ctest (for example -L core, or -R TextString).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)
# Objects carry no path of this clone (see CMakeLists.txt), so another clone's build reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# One compiler for the engine, the tests and the fuzz targets: clang, whose libFuzzer links the same
# engine library the tests do. The benchmarks are built by ./bench.sh alone.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=OFF >/dev/null
cmake --build build/test -j "$jobs"
status=0
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  python3 tools/failed_test_tails.py build/test 60
fi
exit "$status"
