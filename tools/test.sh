#!/usr/bin/env bash
# Builds everything and runs every test. GF_SANITIZE=1 builds with ASan and UBSan instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
if [ "${GF_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags=(-DGF_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DGF_BENCH=OFF)
else
  dir=build
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S . -B "$dir" -G Ninja -DGF_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}"
(cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
# A few seconds of each fuzz target (a longer run by hand: docs/fuzzing.md).
bash tools/fuzz.sh "${GF_FUZZ_SECONDS:-5}"
