#!/usr/bin/env bash
# Renders docs/sheet-blocks.png (after a build): the layouts that bring in the TNT block, the
# gate, the shard block, the mover and the cube grid, and two that combine blocks with
# obstacles, each before the first shot and just after a ball has met the blocks.
set -euo pipefail
cd "$(dirname "$0")/.."
# Level numbers (layout + 1): TNT, gate, shard, mover, cubes, then two later layouts.
# shellcheck disable=SC2086
bash tools/level_sheet.sh docs/sheet-blocks.png $'tap 270 600\nwait-seconds 0.62' 18 20 23 25 28 ${BLOCK_SHEET_MORE:-55 105 82}
