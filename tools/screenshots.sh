#!/usr/bin/env bash
# Renders the play, win, fail, revive and ad screens, the coin pusher with a reveal and the shops
# headless into docs/ (after a build), in English whatever the system says.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=./build/src/game/glassfall
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/assets/Levels"
# Level 5 with nothing to knock off wins at once and shows the new-booster panel.
echo '{"name": "Level_4", "children": []}' > "$tmp/assets/Levels/Level_4.json"
# Layout 1 with a wall across the line of fire: the first shot fails the level.
python3 - "$tmp/assets/Levels/Level_120.json" <<'PY'
import json, sys
d = json.load(open("assets/Levels/Level_1.json"))
d["name"] = "Level_120"
d["children"].insert(1, {"name": "Wall", "tag": "Obstacle", "position": [0, 0.8, 3.2], "components": [
    {"type": "BoxCollider", "size": [1.6, 1.4, 0.35]},
    {"type": "MeshRenderer", "mesh": "rounded_box", "size": [1.6, 1.4, 0.35], "color": "#ff5a4f", "gloss": 0.5}]})
json.dump(d, open(sys.argv[1], "w"))
PY
run() { local n=$1; shift; "$bin" --headless --lang en --data-dir "$tmp/data-$n" --assets "$tmp/assets" --script "$tmp/$n.txt" "$@"; }
printf 'wait-frames 5\npress TapToStart\nwait-seconds 1.2\ntap 270 600\nwait-seconds 0.45\nscreenshot docs/screen-play.png\n' > "$tmp/play.txt"
printf 'set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 5\nscreenshot docs/screen-win.png\n' > "$tmp/win.txt"
printf 'set-pref CurLevel int 121\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 0.6\ntap 270 600\nwait-seconds 2\nscreenshot docs/screen-fail.png\n' > "$tmp/fail.txt"
# The wheel on a new day, the upgrade offer after a one-second delay (on a day already spun),
# the settings panel with the sound off, and the rate-us prompt at the tenth level start.
printf 'wait-frames 5\npress TapToStart\npress ShowSpinWheelButGO\nwait-seconds 2\nscreenshot docs/screen-wheel.png\n' > "$tmp/wheel.txt"
printf 'set-pref CannonUpgDla int 1\nset-pref DateOfPrevSpin int %s\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 4\nscreenshot docs/screen-offer.png\n' \
  "$(date +%-j)" > "$tmp/offer.txt"
printf 'wait-frames 5\npress TapToStart\npress SettingsButGO\nwait-frames 3\npress SoundsBut\nwait-frames 2\nscreenshot docs/screen-settings.png\n' > "$tmp/settings.txt"
printf 'set-pref RateUsLastShowTime int 8\nload-scene 0\nwait-frames 3\nwait-seconds 2.2\nscreenshot docs/screen-rate-us.png\n' > "$tmp/rate.txt"
# The revive offer once an ad is ready, its decline control faded in; the ad over the win screen.
printf 'set-pref CurLevel int 121\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 1\ntap 270 600\nwait-seconds 3.2\nscreenshot docs/screen-revive.png\n' > "$tmp/revive.txt"
printf 'set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 5\npress x3RewardButRT\nwait-seconds 1.5\nscreenshot docs/screen-ad.png\n' > "$tmp/ad.txt"
# The info panel of the first cannon, which has no perks.
printf 'wait-frames 5\npress PerksInfoBut\nwait-seconds 0.5\nscreenshot docs/screen-no-perks.png\n' > "$tmp/perks.txt"
# The coin pusher with coins dropped and a gift ball (the 30th coin) in the machine.
printf 'set-pref Gems int 400\nset-pref CoinsDropped int 27\nload-scene CoinPusher\nwait-frames 3\npress InsertCoinBut\nwait-seconds 0.6\npress InsertCoinBut\nwait-seconds 0.6\npress InsertCoinBut\nwait-seconds 1.5\nscreenshot docs/screen-coin-pusher.png\n' > "$tmp/pusher.txt"
# The cannon shop with three cannons won and cannon 7 chosen.
printf 'set-pref OpenedCannons int 3\nset-pref CurCannon int 7\nset-pref Gems int 280\nload-scene CannonShop\nwait-frames 5\nscreenshot docs/screen-cannon-shop.png\n' > "$tmp/cannons.txt"
# The cannon shop's second page (its five cannons are always open).
printf 'set-pref OpenedCannons int 3\nset-pref CurCannon int 14\nset-pref Gems int 280\nload-scene CannonShop\nwait-frames 5\npress RightBut\nwait-seconds 0.5\nscreenshot docs/screen-cannon-shop-2.png\n' > "$tmp/cannons2.txt"
# The hit-effect shop with four won, and the block shop in the middle of a purchase's roulette.
printf 'set-pref OpenedHits int 4\nset-pref CurHit int 2\nload-scene HitShop\nwait-frames 5\nscreenshot docs/screen-hit-shop.png\n' > "$tmp/hits.txt"
printf 'set-pref OpenedCubes int 3\nset-pref Gems int 1200\nload-scene BlockShop\nwait-frames 5\npress UnlockButtonGO\nwait-seconds 0.3\nscreenshot docs/screen-block-shop.png\n' > "$tmp/blocks.txt"
# A gift ball's reveal: the 30th coin adds a gift ball at the back of the machine, and coins and
# shakes push it to the finish. A first run finds the step at which the reveal hides the play
# controls (the next press fails there); the second stops pressing at that step and takes the
# picture once the item and the collect control show.
reveal_steps() {
  printf 'set-pref Gems int 20000\nset-pref CoinsDropped int 29\nset-pref Shakes int 1000\nset-pref OpenedCannons int 2\nload-scene CoinPusher\nwait-frames 3\npress InsertCoinBut\nwait-seconds 1.5\n'
  for i in $(seq 1 "$1"); do printf 'press InsertCoinBut\nwait-seconds 0.25\nlog reveal step %d\npress ShakeBut\nwait-seconds 0.25\n' "$i"; done
}
reveal_steps 400 > "$tmp/reveal-probe.txt"
"$bin" --headless --lang en --seed 1 --data-dir "$tmp/data-reveal-probe" --assets "$tmp/assets" --script "$tmp/reveal-probe.txt" > "$tmp/reveal-probe.log" 2>&1 || true
steps=$(grep -o 'reveal step [0-9]*' "$tmp/reveal-probe.log" | tail -1 | grep -o '[0-9]*$')
[ -n "$steps" ] && [ "$steps" -lt 400 ] || { echo "screenshots: no gift ball reached the finish in 400 coins" >&2; exit 1; }
{ reveal_steps $((steps - 1)); printf 'press InsertCoinBut\nwait-seconds 0.25\nwait-seconds 1.6\nscreenshot docs/screen-pusher-reveal.png\n'; } > "$tmp/reveal.txt"

# With no ad ever ready the last life fails at once.
"$bin" --headless --lang en --seed 1 --data-dir "$tmp/data-reveal" --assets "$tmp/assets" --script "$tmp/reveal.txt"
run play && run win && run fail --ads none && run revive && run ad && run wheel && run offer && run settings && run rate && run perks && run pusher && run cannons && run cannons2 && run hits && run blocks
echo "wrote docs/screen-{play,win,fail,revive,ad,wheel,offer,settings,rate-us,no-perks,coin-pusher,pusher-reveal,cannon-shop,cannon-shop-2,hit-shop,block-shop}.png"
