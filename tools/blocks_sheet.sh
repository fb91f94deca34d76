#!/usr/bin/env bash
# Renders docs/sheet-blocks.png (after a build): the layouts that bring in the TNT block, the
# gate, the shard block, the mover and the cube grid, and two that combine blocks with
# obstacles, each before the first shot and just after a ball has met the blocks.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Level numbers (layout + 1): TNT, gate, shard, mover, cubes, then two later layouts.
levels=(18 20 23 25 28 ${BLOCK_SHEET_MORE:-55 105 82})
shots=()
for l in "${levels[@]}"; do
  printf 'set-pref CurLevel int %d\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 1.0\nscreenshot %s/l%03d_a.png\ntap 270 600\nwait-seconds 0.62\nscreenshot %s/l%03d_b.png\n' \
    "$l" "$tmp" "$l" "$tmp" "$l"
  shots+=("$tmp/$(printf 'l%03d_a.png' "$l")" "$tmp/$(printf 'l%03d_b.png' "$l")")
done > "$tmp/blocks.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data" --script "$tmp/blocks.txt" > "$tmp/blocks.log" 2>&1
python3 tools/contact_sheet.py docs/sheet-blocks.png --crop 20 170 500 520 --columns 4 --per-label 2 "${shots[@]}"
