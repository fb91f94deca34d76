#!/usr/bin/env bash
# Renders docs/sheet-world.png and its greyscale twin docs/sheet-world-grey.png (after a build):
# the layouts that bring in each obstacle, each at two moments, so that an obstacle is seen both
# ghosted (balls pass through it) and solid, and a watching cylinder's eyes.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Level numbers (layout + 1): watching eyes, spinner, mover, sweeper, posts, hub, bar, finale.
levels=(4 5 9 12 13 14 15 295)
shots=()
for l in "${levels[@]}"; do
  printf 'set-pref CurLevel int %d\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 1.0\nscreenshot %s/l%03d_a.png\nwait-seconds 1.4\nscreenshot %s/l%03d_b.png\n' \
    "$l" "$tmp" "$l" "$tmp" "$l"
  shots+=("$tmp/$(printf 'l%03d_a.png' "$l")" "$tmp/$(printf 'l%03d_b.png' "$l")")
done > "$tmp/world.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data" --script "$tmp/world.txt" > "$tmp/world.log" 2>&1
python3 tools/contact_sheet.py docs/sheet-world.png --crop 20 170 500 520 --columns 4 --per-label 2 "${shots[@]}"
python3 - <<'PY'
import sys
sys.path.insert(0, "tools")
from contact_sheet import read_png, write_png
w, h, rows = read_png("docs/sheet-world.png")
grey = []
for r in rows:
    out = bytearray()
    for i in range(0, len(r), 3):
        y = int(0.299 * r[i] + 0.587 * r[i + 1] + 0.114 * r[i + 2] + 0.5)
        out += bytes((y, y, y))
    grey.append(bytes(out))
write_png("docs/sheet-world-grey.png", w, grey)
print("wrote docs/sheet-world-grey.png")
PY
