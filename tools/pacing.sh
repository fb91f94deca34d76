#!/usr/bin/env bash
# Frame pacing on a virtual display: the bot plays in a window on two cores with the software
# renderer, and the game prints its fps and frame intervals at the end.
#   bash tools/pacing.sh [GAME_SECONDS] [CORES]   (defaults: 60, 0,1; LP_NUM_THREADS=2)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cores=${2:-0,1}
bash tools/setup.sh xvfb
game=build/src/game/glassfall
[ -x "$game" ] || { echo "build first: cmake --build build" >&2; exit 1; }
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$data"' EXIT
data=$(mktemp -d)
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy LP_NUM_THREADS=${LP_NUM_THREADS:-2} \
  taskset -c "$cores" "$game" --autoplay --data-dir "$data" --seconds "$seconds" 2>&1 | grep -E '^pacing:'
