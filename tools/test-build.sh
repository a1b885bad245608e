#!/usr/bin/env bash
# tools/test-build.sh [TARGET...]: installs what is missing, configures the test build (build/test:
# clang, AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets) and builds it, or only
# the given targets. ./test.sh and ./fuzz.sh build through it.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# Objects carry no path of this clone (see CMakeLists.txt), so another clone's build reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# One compiler for the engine, the tests and the fuzz targets: clang, whose libFuzzer links the same
# engine library the tests do. The benchmarks are built by ./bench.sh alone.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DENGINE_SANITIZE=ON -DENGINE_FUZZ=ON -DENGINE_BENCH=OFF >/dev/null
cmake --build build/test -j "$(nproc)" ${1:+--target "$@"}
