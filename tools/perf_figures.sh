#!/usr/bin/env bash
# Every speed figure of docs/benchmarks.md in one run, so that they come from one machine state:
#   bash tools/perf_figures.sh [CORES]   (default 0,1; the single-core figures use the first)
# Needs a RelWithDebInfo build in build/ with the benchmarks (the default of tools/test.sh).
# Prints wall and CPU time side by side: on a shared machine CPU time moves less. The drawn
# frame and the physics overhead are also counted in instructions under callgrind (the same
# from run to run, however busy the machine; GF_NO_CALLGRIND=1 skips them, ~2 min).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-0,1}
one=${cores%%,*}
game=build/src/game/glassfall
for f in "$game" build/bench/game/bench_game build/bench/physics/bench_physics; do
  [ -x "$f" ] || { echo "build first: cmake --build build (missing $f)" >&2; exit 1; }
done
bash tools/setup.sh xvfb valgrind
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), cores used $cores"

echo
echo "== drawn frame, layout 205, 540x960, llvmpipe, LP_NUM_THREADS=2 on cores $cores"
SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 taskset -c "$cores" build/bench/game/bench_game \
  --benchmark_filter='BM_DrawnFrame/layout:205' --benchmark_repetitions=5 --benchmark_min_time=2 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/frame.json" 2>/dev/null
python3 - "$work/frame.json" <<'EOF'
import json, sys
runs = {b["aggregate_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "aggregate"}
m = runs["median"]
print(f"median of 5: {m['real_time']:.2f} ms wall, {m['process_cpu_ms']:.2f} ms CPU (all threads), "
      f"{m['draw_calls']:.0f} draw calls, {m['triangles']/1000:.1f}k triangles; "
      f"spread {runs['stddev']['real_time']:.2f} ms   (target <= 8 ms, <= 20 draws)")
EOF

if [ -z "${GF_NO_CALLGRIND:-}" ]; then
  # The benchmark dumps its timed draws on their own (all threads): the second dump file.
  SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 valgrind --tool=callgrind --callgrind-out-file="$work/frame.cg" \
    build/bench/game/bench_game --benchmark_filter='BM_DrawnFrame/layout:205' --benchmark_min_time=0.05 \
    --benchmark_format=json >"$work/frame_cg.json" 2>/dev/null
  python3 - "$work/frame_cg.json" "$work/frame.cg.2" <<'EOF'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
total = next(int(l.split()[1]) for l in open(sys.argv[2]) if l.startswith(("summary:", "totals:")))
print(f"callgrind: {total / b['iterations'] / 1e6:.1f} M instructions a drawn frame (all threads)")
EOF
fi

echo
echo "== pacing, 60 s of bot play in a window under Xvfb on cores $cores"
bash tools/pacing.sh 60 "$cores"
echo "   (target 60 fps, 99th percentile < 17.5 ms)"

echo
echo "== headless start to the first frame (median of 11, core $one)"
for i in $(seq 11); do
  rm -rf "$work/start"
  taskset -c "$one" "$game" --headless --data-dir "$work/start" --seconds 0.016 --verbose 2>&1 |
    sed -n 's/.*first frame done \([0-9]*\) ms.*/\1/p'
done | sort -n | python3 -c 'import sys; v=[int(x) for x in sys.stdin]; print(f"median {v[len(v)//2]} ms, min {v[0]}, max {v[-1]}   (target < 40 ms)")'

echo
echo "== bot campaign, first 100 levels, one core ($one)"
/usr/bin/time -f '%e %U %S' -o "$work/bot.time" taskset -c "$one" "$game" --headless --autoplay \
  --levels 100 --data-dir "$work/bot" --report "$work/bot.json" >/dev/null 2>&1 || true
python3 - "$work/bot.json" "$work/bot.time" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))
att = r["attempts"] if isinstance(r, dict) else r
game = sum(a["gameTime"] for a in att)
wall = sum(a["wallTime"] for a in att)
won = sum(1 for a in att if a.get("result") == "won")
e, u, s = (float(x) for x in open(sys.argv[2]).read().split())
print(f"{len(att)} attempts, {won} won; {game/wall:.0f} sim s per wall s during attempts "
      f"({game/e:.0f} counting start-up and exit; process {e:.1f} s wall, {u+s:.1f} s CPU)   (target >= 200)")
EOF

echo
echo "== physics overhead, stress scene, core $one (ratio = game scene / bare Bullet, target <= 1.05)"
taskset -c "$one" build/bench/physics/bench_physics --benchmark_filter=VsBare --benchmark_min_time=3 \
  --benchmark_format=json >"$work/phys.json" 2>/dev/null
python3 - "$work/phys.json" <<'EOF'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    n, m = (int(p.split(":")[1]) for p in b["name"].split("/")[1:3])
    rows[(n, m)] = b
print("| N / M | " + " | ".join(f"{n}/{m}" for n, m in rows) + " |")
print("|---" * (len(rows) + 1) + "|")
print("| game scene ms | " + " | ".join(f"{b['scene_ms_per_sim_s']:.2f}" for b in rows.values()) + " |")
print("| bare Bullet ms | " + " | ".join(f"{b['bare_ms_per_sim_s']:.2f}" for b in rows.values()) + " |")
print("| ratio | " + " | ".join(f"{b['ratio']:.3f}" for b in rows.values()) + " |")
EOF
echo "(ms of wall time per simulated second)"
if [ -z "${GF_NO_CALLGRIND:-}" ]; then
  echo "callgrind, instructions of 150 steps, game scene / bare Bullet:"
  for nm in 10/0 10/20 10/100 30/0 30/20 30/100 100/0 100/20 100/100; do
    n=${nm%/*} m=${nm#*/}
    for build in Bare Scene; do
      valgrind --tool=callgrind --callgrind-out-file="$work/phys_$build.cg" "--toggle-collect=*RunSteps<gf::bench::${build}Stress>*" \
        build/bench/physics/bench_physics --benchmark_filter="VsBare/cylinders:$n/balls:$m/" --benchmark_min_time=0.01 \
        >/dev/null 2>&1 &
    done
    wait
    python3 - "$nm" "$work/phys_Bare.cg" "$work/phys_Scene.cg" <<'EOF'
import sys
tot = [next(int(l.split()[1]) for l in open(f) if l.startswith(("summary:", "totals:"))) for f in sys.argv[2:]]
print(f"  {sys.argv[1]}: {tot[1] / tot[0]:.3f} ({tot[1] / 1e6:.1f} M / {tot[0] / 1e6:.1f} M)")
EOF
  done
fi
