#!/usr/bin/env bash
# Renders contact sheets of the 17 cannons, the 9 hit effects and the 9 trails into docs/
# (after a build), each as the player sees it from the level camera.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
run() { "$bin" --headless --seed 1 --data-dir "$tmp/data-$1" --script "$tmp/$1.txt" > "$tmp/$1.log" 2>&1; }

# Cannons: the bottom of the play screen, after TAP TO START.
for i in $(seq 0 16); do
  printf 'set-pref CurCannon int %d\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 0.3\nscreenshot %s/cannon%02d.png\n' \
    "$i" "$tmp" "$i"
done > "$tmp/cannons.txt"
run cannons

# Hit effects and trails: the same shot on layout 1 (the ball meets its first cylinder about
# 32 frames after the tap), taken at three moments.
hit_frames=(34 40 52)
trail_frames=(14 22)
for g in $(seq 0 8); do
  shot="load-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 1.2\ntap 270 600\n"
  printf "set-pref CurHit int $g\nset-pref CurTrail int 0\n$shot" >> "$tmp/hits.txt"
  prev=0
  for f in "${hit_frames[@]}"; do
    printf 'wait-frames %d\nscreenshot %s/hit%d_%d.png\n' $((f - prev)) "$tmp" "$g" "$f" >> "$tmp/hits.txt"
    prev=$f
  done
  printf "set-pref CurHit int 0\nset-pref CurTrail int $g\n$shot" >> "$tmp/trails.txt"
  prev=0
  for f in "${trail_frames[@]}"; do
    printf 'wait-frames %d\nscreenshot %s/trail%d_%d.png\n' $((f - prev)) "$tmp" "$g" "$f" >> "$tmp/trails.txt"
    prev=$f
  done
done
run hits
run trails

sheet=tools/contact_sheet.py
python3 $sheet docs/sheet-cannons.png "$tmp"/cannon*.png --crop 130 780 280 180 --columns 6 --label-prefix C
hits=()
trails=()
for g in $(seq 0 8); do
  for f in "${hit_frames[@]}"; do hits+=("$tmp/hit${g}_$f.png"); done
  for f in "${trail_frames[@]}"; do trails+=("$tmp/trail${g}_$f.png"); done
done
python3 $sheet docs/sheet-hit-effects.png "${hits[@]}" --crop 150 215 180 160 --scale 2 --columns 6 \
  --per-label 3 --label-prefix H
python3 $sheet docs/sheet-trails.png "${trails[@]}" --crop 170 300 200 560 --columns 6 --per-label 2 --label-prefix T
