#!/usr/bin/env bash
# Builds everything and runs every test. GF_SANITIZE=1 builds with ASan and UBSan instead;
# GF_WEB=1 also builds the browser version and tests it (tools/web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step prints its wall and CPU time (docs/testing.md, "CI time").
step() {
  local name=$1; shift
  /usr/bin/time -f "step $name: %e s wall, %U s user, %S s system" "$@"
}
step setup bash tools/setup.sh clang-14 libclang-rt-14-dev  # clang only for the fuzz targets; the game builds with g++
jobs=$(nproc)
if [ "${GF_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags=(-DGF_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DGF_BENCH=OFF)
else
  # Optimised as RelWithDebInfo (tools/play.sh's build/), but without debug info, which would
  # double the compile time; a folder of its own, so neither build undoes the other's.
  dir=build-test
  flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
fi
step configure cmake -S . -B "$dir" -G Ninja -DGF_WERROR=ON "${flags[@]}" >/dev/null
step build cmake --build "$dir" -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}"
step ctest ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
# A few seconds of each fuzz target (a longer run by hand: docs/fuzzing.md).
step fuzz bash tools/fuzz.sh "${GF_FUZZ_SECONDS:-5}"
# The browser build and its test in headless Chromium: always with GF_WEB=1 (CI), otherwise
# whenever a browser build is there.
if [ "${GF_WEB:-0}" = 1 ] || [ -f build-web/CMakeCache.txt ]; then
  step web bash tools/web.sh
  step browser-test node tests/web/browser_test.mjs build-web
fi
