#!/usr/bin/env bash
# Builds the game and starts it: a window when there is a display, otherwise a headless run
# that prints its progress. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target glassfall
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/src/game/glassfall "$@"
else
  echo "No display: the bot plays five levels headless."
  exec ./build/src/game/glassfall --headless --autoplay --levels 5 "$@"
fi
