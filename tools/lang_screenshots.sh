#!/usr/bin/env bash
# Renders the play, win, wheel and cannon shop screens headless in German and Russian into
# docs/lang-<code>-<screen>.png (after a build; GLASSFALL=path picks the binary).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${GLASSFALL:-./build/src/game/glassfall}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/assets/Levels"
# Level 5 with nothing to knock off wins at once.
echo '{"name": "Level_4", "children": []}' > "$tmp/assets/Levels/Level_4.json"
printf 'wait-frames 5\npress TapToStart\nwait-seconds 1.2\ntap 270 600\nwait-seconds 0.45\nscreenshot %s\n' '$OUT' > "$tmp/play.txt"
printf 'set-pref CurLevel int 5\nload-scene 0\nwait-frames 3\npress TapToStart\nwait-seconds 5\nscreenshot %s\n' '$OUT' > "$tmp/win.txt"
printf 'wait-frames 5\npress TapToStart\npress ShowSpinWheelButGO\nwait-seconds 2\nscreenshot %s\n' '$OUT' > "$tmp/wheel.txt"
printf 'set-pref OpenedCannons int 3\nset-pref CurCannon int 7\nset-pref Gems int 280\nload-scene CannonShop\nwait-frames 5\nscreenshot %s\n' '$OUT' > "$tmp/shop.txt"
for code in de ru; do
  for screen in play win wheel shop; do
    out="docs/lang-$code-$screen.png"
    sed "s|\$OUT|$out|" "$tmp/$screen.txt" > "$tmp/run.txt"
    "$bin" --headless --seed 1 --lang "$code" --data-dir "$tmp/data-$code-$screen" --assets "$tmp/assets" --script "$tmp/run.txt"
  done
done
echo "wrote docs/lang-{de,ru}-{play,win,wheel,shop}.png"
# The same four screens at a phone's and a tablet's size, from the screen checker's pictures.
shots="$tmp/checked"
"$bin" --check-screens "$shots" --languages de,ru --screens "play,win,wheel,cannon shop" > /dev/null
for code in de ru; do
  for size in 390x844 768x1024; do
    cp "$shots/play-playing-$code-$size.png" "docs/lang-$code-play-$size.png"
    cp "$shots/win-without_x3-$code-$size.png" "docs/lang-$code-win-$size.png"
    cp "$shots/wheel-before_a_spin-$code-$size.png" "docs/lang-$code-wheel-$size.png"
    cp "$shots/cannon_shop-first_page-$code-$size.png" "docs/lang-$code-shop-$size.png"
  done
done
echo "wrote docs/lang-{de,ru}-{play,win,wheel,shop}-{390x844,768x1024}.png"
