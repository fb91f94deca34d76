#!/usr/bin/env bash
# Builds the game, the tests and the fuzz targets and runs every test (the benchmarks build in
# build/). GF_SANITIZE=1 builds with ASan and UBSan instead;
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
  # Optimised, but at -O1 and without debug info or the benchmarks, which compile far slower
  # and prove nothing here (they build in tools/play.sh's build/); a folder of its own, so
  # neither build undoes the other's.
  dir=build-test
  flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" -DGF_BENCH=OFF)
fi
web=0
if [ "${GF_WEB:-0}" = 1 ] || [ -f build-web/CMakeCache.txt ]; then web=1; fi

# Side work at the lowest priority, so it only takes the cores the step in front leaves idle
# (links, waiting tests, the browser): bg NAME CMD... logs to $dir/NAME.log. Each runs in a
# process group of its own (in this session, so that its nice value counts), and a failing
# step ends them all.
bg_pid=() bg_name=()
trap 'for p in "${bg_pid[@]}"; do kill -- -"$p" 2>/dev/null || true; done' EXIT
bg() {
  local name=$1; shift
  mkdir -p "$dir"
  set -m
  nice -n 19 /usr/bin/time -f "step $name (beside the others): %e s wall, %U s user, %S s system" "$@" \
    </dev/null >"$dir/$name.log" 2>&1 &
  set +m
  bg_pid+=($!) bg_name+=("$name")
}
bg_wait() {  # bg_wait NAME: its log, and its status
  local i
  for i in "${!bg_name[@]}"; do
    [ "${bg_name[$i]}" = "$1" ] || continue
    local rc=0
    wait "${bg_pid[$i]}" || rc=$?
    if [ $rc -ne 0 ]; then cat "$dir/$1.log" >&2; else tail -n 1 "$dir/$1.log"; fi
    return $rc
  done
}
# The browser build (always with GF_WEB=1, as in CI; otherwise whenever one is there): its
# libraries from source, its driver and the game, beside the desktop build and its tests.
[ $web = 1 ] && bg web bash tools/web.sh

step configure cmake -S . -B "$dir" -G Ninja -DGF_WERROR=ON "${flags[@]}" >/dev/null
step build cmake --build "$dir" -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}"
# Every screen in every state at the five screen sizes, beside the tests (docs/screen-check.md);
# its pictures stay in $dir/screens for looking at.
bg screens "$dir/src/game/glassfall" --check-screens "$dir/screens"
step ctest ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
bg_wait screens

# The browser test in headless Chromium, with the fuzz targets building beside it.
if [ $web = 1 ]; then
  bg_wait web
  bg fuzz-build bash tools/fuzz.sh build
  step browser-test node tests/web/browser_test.mjs build-web
  bg_wait fuzz-build
fi
# A few seconds of each fuzz target (a longer run by hand: docs/fuzzing.md).
step fuzz bash tools/fuzz.sh "${GF_FUZZ_SECONDS:-5}"
