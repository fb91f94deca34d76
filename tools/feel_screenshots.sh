#!/usr/bin/env bash
# Renders the feedback of play headless into docs/ (after a build): the first second of a win
# (confetti from both sides), the level-1 hand, a combo counter over the platform and the
# progress bar filling, each as a contact sheet of frames.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${GF_BIN:-./build/src/game/glassfall}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/assets/Levels"
# Level 1 with nothing to knock off: won at the one-second mark.
echo '{"name": "Level_0", "children": []}' > "$tmp/assets/Levels/Level_0.json"
# A crowded level 1 for the play frames: glass all round the platform, so that quick shots each
# find some and make a combo.
mkdir -p "$tmp/crowd/Levels"
python3 - "$tmp/crowd/Levels/Level_0.json" <<'PY'
import copy, json, math, sys
d = json.load(open("assets/Levels/Level_0.json"))
group = d["children"][0]
glass = [c for c in group["children"] if c.get("tag") == "Cylinder"]
group["children"] = [c for c in group["children"] if c.get("tag") != "Cylinder"]
for k, (r, n) in enumerate([(1.4, 10), (0.7, 5)]):
    for i in range(n):
        c = copy.deepcopy(glass[i % len(glass)])
        a = 2 * math.pi * i / n
        c["name"] = f"C{k}_{i}"
        c["position"] = [round(r * math.sin(a), 3), 0.7, round(r * math.cos(a), 3)]
        group["children"].append(c)
json.dump(d, open(sys.argv[1], "w"))
PY
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}"
shots() {  # shots PREFIX COUNT SECONDS: COUNT screenshots SECONDS of unscaled time apart
  local i
  for ((i = 0; i < $2; i++)); do printf 'wait-seconds %s\nscreenshot %s/%s-%d.png\n' "$3" "$tmp" "$1" "$i"; done
}
# The win: six frames 0.15 s apart from the win on (the first second of the win screen).
{ printf 'wait-frames 3\npress TapToStart\nwait-seconds 0.95\n'; shots win 6 0.15; } > "$tmp/win.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data-win" --assets "$tmp/assets" --script "$tmp/win.txt" >/dev/null
# The hand of level 1, pressing, until the first shot.
{ printf 'wait-frames 3\npress TapToStart\n'; shots hand 3 0.2; } > "$tmp/hand.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data-hand" --script "$tmp/hand.txt" >/dev/null
# Level 1 played: quick shots make a combo; the bar under the label fills as glass leaves.
{ printf 'wait-frames 3\npress TapToStart\nwait-seconds 1.2\n'
  for i in 0 1 2 3 4 5; do printf 'tap 270 600\nwait-seconds 0.13\nscreenshot %s/play-%d.png\nwait-seconds 0.13\n' "$tmp" "$i"; done
  shots play-late 2 0.3; } > "$tmp/play.txt"
"$bin" --headless --seed 1 --data-dir "$tmp/data-play" --assets "$tmp/crowd" --script "$tmp/play.txt" >/dev/null
sheet() { python3 tools/contact_sheet.py "$@"; }
sheet docs/sheet-feel-win.png --crop 0 0 540 960 --columns 3 --label-prefix "t=" "$tmp"/win-{0..5}.png
sheet docs/sheet-feel-hand.png --crop 0 500 540 460 --columns 3 "$tmp"/hand-{0..2}.png
sheet docs/sheet-feel-play.png --crop 0 0 540 700 --columns 4 "$tmp"/play-{0..5}.png "$tmp"/play-late-{0..1}.png
