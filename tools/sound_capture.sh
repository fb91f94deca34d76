#!/usr/bin/env bash
# Records what a player hears, headless and in step with the game's frames, into docs/sound/
# (after a build): level 1 and the first level with a TNT block (18), each played by the bot.
# Each run prints the number of voices started and the peak (always below full scale).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${GF_BIN:-./build/src/game/glassfall}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p docs/sound
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp}"
"$bin" --headless --seed 1 --autoplay --levels 1 --data-dir "$tmp/one" --capture-audio docs/sound/level-1.wav | grep -E "^level|^sound"
printf 'set-pref CurLevel int 18\nload-scene 0\nwait-seconds 6.5\n' > "$tmp/tnt.txt"
"$bin" --headless --seed 1 --autoplay --levels 1 --data-dir "$tmp/tnt" --script "$tmp/tnt.txt" \
  --capture-audio docs/sound/level-18-tnt.wav | grep -E "^level|^sound"
