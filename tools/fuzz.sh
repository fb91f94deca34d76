#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (ASan and UBSan) and runs each for a while.
#   tools/fuzz.sh [SECONDS]     default 10 s each; crashes are left in build-fuzz/crashes/
#   tools/fuzz.sh build         only build them
# The targets run side by side, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
dir=build-fuzz
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 is missing (tools/test.sh installs it)" >&2
  exit 1
fi
# -O1 and line tables only, as fuzzers are usually built: symbolised stack traces at a third
# of the compile time of -O2 -g.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DGF_FUZZ=ON -DGF_TESTS=OFF -DGF_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only -DNDEBUG" \
  "-DGF_SKIP=render;present" >/dev/null
targets=(layout store script remote coins settings template sharecode)
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
[ "$secs" = build ] && exit 0
# Seed corpora from the real assets, scripts and a real store.
corp="$dir/corpus"
mkdir -p "$corp/layout" "$corp/store" "$corp/script" "$corp/remote" "$corp/coins" "$corp/settings" "$corp/template" \
  "$corp/sharecode" "$dir/crashes"
find assets -name '*.json' -exec cp -n -t "$corp/layout/" {} + 2>/dev/null || true
cp -n fuzz/corpus/script/* docs/*.md "$corp/script/" 2>/dev/null || true
cp -n fuzz/corpus/remote/* "$corp/remote/" 2>/dev/null || true
cp -n fuzz/corpus/coins/* "$corp/coins/" 2>/dev/null || true
cp -n fuzz/corpus/sharecode/* "$corp/sharecode/" 2>/dev/null || true
cp -n assets/settings.ini "$corp/settings/" 2>/dev/null || true
find assets/Prefabs assets/Tools -name '*.json' -exec cp -n -t "$corp/template/" {} + 2>/dev/null || true
if [ ! -f "$corp/store/seed.db" ]; then
  rm -rf "$dir/seed-data"
  game=build-test/src/game/glassfall  # tools/test.sh's build, else tools/play.sh's
  [ -x "$game" ] || game=build/src/game/glassfall
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --headless --data-dir "$dir/seed-data" \
    --seconds 2 >/dev/null 2>&1 || true
  [ -f "$dir/seed-data/prefs.db" ] && cp "$dir/seed-data/prefs.db" "$corp/store/seed.db"
  printf 'SQLite format 3\0' >"$corp/store/header.db"
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# One target: its stats line on success; on a fault, its log's tail and status 1.
run() {
  local t=$1
  # -rss_limit_mb: the layout limits keep any one input far below it.
  if ! "$dir/fuzz/fuzz_$t" -max_total_time="$secs" -seed="${GF_FUZZ_SEED:-1}" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$dir/crashes/$t-" -print_final_stats=1 "$corp/$t" 2>"$dir/fuzz_$t.log"; then
    echo "fuzz_$t found a fault; see $dir/fuzz_$t.log and $dir/crashes/" >&2
    tail -40 "$dir/fuzz_$t.log" >&2
    return 1
  fi
  echo "fuzz_$t: ${secs}s $(grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/fuzz_$t.log" | tr -s ' \n' ' ')"
}
status=0
pids=()
for t in "${targets[@]}"; do
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
  run "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
