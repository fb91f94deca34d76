#!/usr/bin/env bash
# Renders docs/sheet-world.png and its greyscale twin docs/sheet-world-grey.png (after a build):
# the layouts that bring in each obstacle, each at two moments, so that an obstacle is seen both
# ghosted (balls pass through it) and solid, and a watching cylinder's eyes.
set -euo pipefail
cd "$(dirname "$0")/.."
# Level numbers (layout + 1): watching eyes, spinner, mover, sweeper, posts, hub, bar, finale.
bash tools/level_sheet.sh docs/sheet-world.png 'wait-seconds 1.4' 4 5 9 12 13 14 15 295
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
