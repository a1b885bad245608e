#!/usr/bin/env bash
# ./fuzz.sh [TARGET|all] [SECONDS]: builds the fuzz targets of the test build and runs one of them,
# or every one in turn, for SECONDS each (60 unless given) from a fresh seed corpus, as the tests do
# for 4 seconds. FUZZ_SEED picks another mutation seed. Targets are named as the tests name them
# without "Fuzz." (item, messages, image_png ...); ./fuzz.sh list names them all. Findings are kept
# in fuzz-findings/ beside the fuzzer.
set -euo pipefail
cd "$(dirname "$0")"
target=${1:-all}
seconds=${2:-60}
fuzz=$PWD/build/test/tests/resources/fuzz
image=$PWD/build/test/tests/resources/image_fuzz
./tools/test-build.sh >/dev/null
names() {
  ctest --test-dir build/test -N -R '^Fuzz\.' | sed -n 's/.*Test *#[0-9]*: Fuzz\.//p'
}
if [ "$target" = list ]; then
  names
  exit 0
fi
run() {
  local name=$1
  if [[ $name == image_* ]]; then
    tests/resources/fuzz/run_fuzzer.sh "$image/fuzz_${name#image_}" "$image/make_image_fuzz_seeds" "${name#image_}" "$seconds"
  else
    tests/resources/fuzz/run_fuzzer.sh "$fuzz/fuzz_$name" "$fuzz/make_fuzz_seeds" "$name" "$seconds"
  fi
}
if [ "$target" != all ]; then
  names | grep -qx "$target" || { echo "fuzz.sh: no fuzz target '$target' (./fuzz.sh list names them)" >&2; exit 2; }
  run "$target"
  exit
fi
status=0
for name in $(names); do
  echo "== $name"
  run "$name" || status=1
done
exit "$status"
