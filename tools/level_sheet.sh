#!/usr/bin/env bash
# Renders a contact sheet of levels (after a build), each shot twice: 1 s after the start, and
# again after the script steps given as BETWEEN (one per line), so a sheet shows what changes.
#   bash tools/level_sheet.sh OUT.png BETWEEN LEVEL...   (level numbers are layout + 1)
# tools/world_sheet.sh and tools/blocks_sheet.sh use it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1 between=$2
shift 2
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
shots=()
for l in "$@"; do
  a=$(printf '%s/l%03d_a.png' "$tmp" "$l") b=$(printf '%s/l%03d_b.png' "$tmp" "$l")
  printf 'set-pref CurLevel int %d\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 1.0\nscreenshot %s\n%s\nscreenshot %s\n' \
    "$l" "$a" "$between" "$b"
  shots+=("$a" "$b")
done > "$tmp/sheet.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data" --script "$tmp/sheet.txt" > "$tmp/sheet.log" 2>&1
python3 tools/contact_sheet.py "$out" --crop 20 170 500 520 --columns 4 --per-label 2 "${shots[@]}"
