#!/usr/bin/env bash
# Installs what is missing, builds the run build and the sample installation, and starts the engine
# in that installation. Arguments are passed on to the engine.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TESTS=OFF -DENGINE_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)"
cd build/run/sample
# Without a display the engine runs headless.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${SDL_VIDEODRIVER:-}" ]]; then
  export SDL_VIDEODRIVER=offscreen
fi
exec ../velmora "$@"
