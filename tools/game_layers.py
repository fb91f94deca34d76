"""The game's physics layers, read from src/base/Layers.h so the content tools write the same
numbers the game's collision matrix uses."""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "base", "Layers.h")


def _read():
    with open(_HEADER, encoding="utf-8") as f:
        found = dict(re.findall(r"constexpr\s+int\s+k(\w+)Layer\s*=\s*(\d+)\s*;", f.read()))
    for name in ("Default", "Ball", "NoBall", "Catch"):
        if name not in found:
            raise SystemExit(f"{_HEADER}: no k{name}Layer")
    return {k: int(v) for k, v in found.items()}


LAYERS = _read()
BALL_LAYER = LAYERS["Ball"]
CATCH_LAYER = LAYERS["Catch"]
