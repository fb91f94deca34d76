#!/usr/bin/env bash
# Renders the boosters and level blocks as the player sees them (after a build) into
# docs/sheet-boosters.png: the offer, the ad offer, a running booster's panel, the three hearts,
# the magnet's pull, a big ball, a TNT blast, a shard burst, the gate's spray into a cube grid
# and a sprung mover. Showcase layouts are written to a temporary folder, not to assets/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$tmp/assets/Levels"
python3 - "$tmp/assets/Levels" <<'PY'
import json, sys
out = sys.argv[1]
def cyl(name, pos, colour):
    return {"name": name, "tag": "Cylinder", "position": pos, "components": [
        {"type": "Rigidbody", "mass": 20, "angularDrag": 0.2, "friction": 0.6},
        {"type": "CylinderCollider", "radius": 0.25, "height": 1.0}, {"type": "Cylinder"},
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.5, 1.0, 0.5], "color": colour, "glass": True, "gloss": 0.9}]}
def group(z=8, n=6):
    cols = ["#7fd8ffa8", "#a0f0c8a8", "#ffd28aa8", "#ff9ec7a8"]
    kids = [{"name": "Platform", "tag": "Platform", "components": [
        {"type": "Platform"}, {"type": "CylinderCollider", "radius": 2.2, "height": 0.4},
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [4.4, 0.4, 4.4], "color": "#3a5ba0", "gloss": 0.4}]}]
    import math
    for k in range(n):
        a = 2 * math.pi * k / n
        kids.append(cyl(f"C{k}", [round(1.3 * math.sin(a), 3), 0.7, round(-1.3 * math.cos(a), 3)], cols[k % 4]))
    return {"name": "Group0", "position": [0, 0, z], "children": kids}
floor = {"name": "Floor", "position": [0, -0.1, 4], "components": [
    {"type": "BoxCollider", "size": [9, 0.2, 6]},
    {"type": "MeshRenderer", "mesh": "box", "size": [9, 0.2, 6], "color": "#e9f1ff", "gloss": 0.2}]}
layouts = [
    [group(), {"name": "Tnt", "template": "Prefabs/Blocks/Tnt", "position": [0, 0.9, 4.8]}],
    [group(), {"name": "Shard", "template": "Prefabs/Blocks/Shard", "position": [0, 1.0, 3]}],
    [floor, {"name": "Gate", "template": "Prefabs/Blocks/Gate", "position": [0, 0.85, 0.5]},
     {"name": "Grid", "position": [-1.25, 0.25, 3.5], "components": [{"type": "CreativeGenerator", "_x": 6, "_y": 4, "_z": 5}]},
     group(10, 4)],
    [group(), {"name": "Mover", "template": "Prefabs/Blocks/Mover", "position": [0, 0.85, 3]}],
    [group()],
]
for i, kids in enumerate(layouts):
    with open(f"{out}/Level_{i}.json", "w") as f:
        json.dump({"name": f"Level_{i}", "children": kids}, f)
PY
run() {  # name seed script-lines...
  local name=$1 seed=$2
  shift 2
  # The store is filled by a run of its own first: the offer routine reads its delay when the
  # first level scene starts, before a script's first line.
  rm -rf "$tmp/data-$name"
  printf '%s\n' "set-pref OpenedBonuses int 5" "set-pref BoosterDelay float 0.5" "quit" > "$tmp/$name-prefs.txt"
  "$bin" --headless --seed 1 --data-dir "$tmp/data-$name" --script "$tmp/$name-prefs.txt" > /dev/null 2>&1
  printf '%s\n' "$@" > "$tmp/$name.txt"
  "$bin" --headless --seed "$seed" --assets "$tmp/assets" --data-dir "$tmp/data-$name" --script "$tmp/$name.txt" \
    > "$tmp/$name.log" 2>&1 || { echo "$name failed:"; cat "$tmp/$name.log"; exit 1; }
}
start() {  # layout
  printf '%s\n' "set-pref CurLevel int $(($1 + 1))" "load-scene 0" "wait-frames 3" "press TapToStart"
}
# The seed whose first offer is the booster titled $1.
seed_for() {
  for s in $(seq 1 60); do
    run probe "$s" "${S[@]}" "wait-seconds 1.5" "dump-texts $tmp/texts.json" "quit"
    if grep -q "\"FlyBoosterLabel\": *\"$1\"" "$tmp/texts.json"; then echo "$s"; return; fi
  done
  echo "no seed offers $1" >&2
  exit 1
}
mapfile -t S < <(start 4)
run offer 1 "${S[@]}" "wait-seconds 2.5" "screenshot $tmp/01.png"
run offer_ad 1 "${S[@]}" "set-pref BoosterType string Ads" "wait-seconds 2.5" "screenshot $tmp/02.png"
big=$(seed_for "BIG BALLS")
lives=$(seed_for "3 LIVES")
magnet=$(seed_for "MAGNETS")
run running "$magnet" "${S[@]}" "wait-seconds 1.5" "press FlyBooster" "wait-seconds 0.3" "tap 270 600" \
  "wait-seconds 0.3" "tap 270 600" "wait-seconds 0.32" "screenshot $tmp/03.png"
run lives "$lives" "${S[@]}" "wait-seconds 1.5" "press FlyBooster" "wait-seconds 0.5" "screenshot $tmp/04.png"
run magnet "$magnet" "${S[@]}" "wait-seconds 1.5" "press FlyBooster" "wait-seconds 0.3" "tap 270 600" \
  "wait-seconds 0.62" "screenshot $tmp/05.png"
run bigball "$big" "${S[@]}" "wait-seconds 1.5" "press FlyBooster" "wait-seconds 0.3" "tap 270 600" \
  "wait-seconds 0.7" "screenshot $tmp/06.png"
mapfile -t T < <(start 0)
run tnt 1 "${T[@]}" "wait-seconds 0.5" "tap 270 600" "wait-seconds 0.55" "screenshot $tmp/07.png"
mapfile -t H < <(start 1)
run shard 1 "${H[@]}" "wait-seconds 0.5" "tap 270 600" "wait-seconds 0.6" "screenshot $tmp/08.png"
mapfile -t G < <(start 2)
run gate 1 "${G[@]}" "wait-seconds 0.5" "tap 270 600" "wait-seconds 0.45" "screenshot $tmp/09.png"
mapfile -t M < <(start 3)
run mover 1 "${M[@]}" "wait-seconds 0.5" "tap 270 600" "wait-seconds 0.55" "screenshot $tmp/10.png"
python3 tools/contact_sheet.py docs/sheet-boosters.png "$tmp"/0[1-9].png "$tmp"/10.png --crop 0 0 540 960 \
  --columns 5 --label-prefix ""
echo "wrote docs/sheet-boosters.png"
