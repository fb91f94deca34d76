#!/usr/bin/env python3
"""Writes the coin-pusher scene (assets/Scenes/CoinPusher.json) and its templates
(assets/Prefabs/CoinPusher/). Run from the repository root after changing the machine."""
import json
import random
from pathlib import Path

from item_names import CANNONS, HITS, TRAILS
from ui_nodes import rect, text

ROOT = Path(__file__).resolve().parent.parent
rng = random.Random(5)

def button(target, op, arg=None):
    b = {"target": target, "operation": op}
    if arg is not None: b["argument"] = arg
    return {"type": "Button", "onClick": [b]}

def box(name, pos, size, color="#8d99ae", **extra):
    n = {"name": name, "position": list(pos),
         "components": [{"type": "BoxCollider", "size": list(size)},
                        {"type": "MeshRenderer", "mesh": "rounded_box", "size": list(size), "color": color, "gloss": 0.4}]}
    n.update(extra)
    return n

# The machine, in world units: the bed's top at y 0.5 from the front edge (z FRONT) to the back
# wall; the plate rides on the bed between z 1.85 and 2.8 (its centre), so its front sweeps
# z 1.05..2 where the gift balls are dropped; the posts stir the coins in front of it, and what
# falls over the front edge drops through the finish volume. The shelf in front of the plate is
# short so that a gift ball reaches the edge in some tens of coins (docs/coin-pusher.md).
FRONT = -0.12
SCENE_COINS = 30
# A coin collides as a thin square box a little inside its disc: box against box is several times
# cheaper in the physics engine than cylinder against cylinder, and 300 coins fit a frame.
COIN = {
    "name": "Coin", "tag": "Coin", "position": [0, 1.6, 0.9],
    "components": [
        {"type": "Rigidbody", "mass": 1, "friction": 0.55, "restitution": 0.05, "angularDrag": 0.3},
        {"type": "BoxCollider", "size": [0.29, 0.05, 0.29]},
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.32, 0.05, 0.32], "color": "#ffc300", "gloss": 0.9},
    ],
}

# Once at the camera the gift ball swells while the backdrop grows behind it (1 s), shows its
# item as it bursts (to a speck: a collider scaled to nothing is refused), and is gone with the
# collect button.
REVEAL = {
    "name": "GiftBallReveal", "defaultState": "Idle",
    "states": [
        {"name": "Idle"},
        {"name": "Reveal", "clip": {
            "length": 1.3, "loop": False,
            "curves": {"scale": [[0, 1], [0.9, 1.35], [1.0, 1.5], [1.15, 0.01]]},
            "events": [{"time": 1.0, "name": "ShowGift"}, {"time": 1.3, "name": "DestroyGO"}]}},
    ],
}

def gift(name, kind, color):
    return {
        "name": name, "tag": "GiftBall", "rotation": [0, 0, 0],
        "components": [
            {"type": "Rigidbody", "mass": 2, "friction": 0.4, "angularDrag": 0.99},
            {"type": "SphereCollider", "radius": 0.13},
            {"type": "MeshRenderer", "mesh": "sphere", "size": [0.26, 0.26, 0.26], "color": color, "gloss": 0.95},
            {"type": "GiftBall", "ballType": kind},
            {"type": "Animator", "controller": REVEAL},
        ],
        "children": [
            {"name": "Ribbon", "components": [{"type": "MeshRenderer", "mesh": "torus", "size": [0.28, 0.28, 0.28], "color": "#ffffff", "gloss": 0.6}]},
        ],
    }

PLUS = {
    "name": "PlusCoin", "rotation": [0, 0, 0],
    "components": [{"type": "ParticleSystem", "duration": 0.6, "looping": False, "playOnAwake": True, "maxParticles": 12,
                    "rateOverTime": 0, "bursts": [{"time": 0, "count": 10}], "startLifetime": [0.5, 0.8],
                    "startSpeed": [0.8, 1.6], "startSize": [0.08, 0.14], "gravity": [0, -1, 0], "shape": "sphere",
                    "radius": 0.05, "look": "glow", "startColors": ["#4dd9ff", "#ffffff"]}],
    "children": [{"name": "Gem", "position": [0, 0.3, 0],
                  "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.14, 0.14, 0.14], "color": "#4dd9ff", "emission": [0.2, 0.6, 0.8]}]}],
}

def scene_coins():
    coins = []
    for i in range(SCENE_COINS):
        x = rng.uniform(-0.95, 0.95)
        z = rng.uniform(FRONT + 0.25, 0.95)
        y = 0.53 if i < 44 else 0.6
        coins.append({"template": "Prefabs/CoinPusher/Coin", "name": "Coin", "position": [round(x, 3), y, round(z, 3)],
                      "rotation": [0, round(rng.uniform(0, 360), 1), 0]})
    return coins

def previews():
    """The reveal's 30 items: the item itself (cannon model, hit effect playing, trail going
    round) through a window in its tile, with its name, as the shops show them."""
    kids = []
    for i in range(30):
        if i < 12: name, color, face = CANNONS[i], "#ff9f1c", {"Model": f"Prefabs/Cannons/Cannon_{i}", "Size": 68, "Rotation": [18, 150, 0]}
        elif i < 21: name, color, face = HITS[i - 12], "#e63946", {"Model": f"Prefabs/Effects/RevealHit{i - 12}", "Size": 0, "Replay": 1.4}
        else: name, color, face = TRAILS[i - 21], "#2ec4b6", {"Model": f"Prefabs/Effects/RevealTrail{i - 21}", "Size": 0}
        kids.append({"name": f"Preview{i}", "active": False,
                     "components": [rect((220, 220)), {"type": "Image", "color": color, "picture": "window", "raycastTarget": False}],
                     "children": [
                         {"name": "Face", "components": [rect((180, 150), (0, -14)), {"type": "UiModel", "Depth": REVEAL_DEPTH, **face}]},
                         {"name": "LabelPill", "components": [rect((200, 44), (0, 76)), {"type": "Image", "color": ["#1d3557", 0.75], "cornerRadius": 22, "raycastTarget": False}],
                          "children": [{"name": "Label", "components": [rect((196, 40)), text(name, 26, bold=True)]}]}]})
    return kids

def round_button(name, pos, size, color, icon, op, arg=None, amin=(0.5, 0.5), label=None, active=True):
    n = {"name": name, "components": [rect(size, pos, amin), {"type": "Image", "color": color, "cornerRadius": size[1] * 0.3, "shadow": 6}, button("@/CoinPusher", op, arg)],
         "children": []}
    if icon:
        n["children"].append({"name": name + "Icon", "components": [rect((size[1] * 0.6, size[1] * 0.6), (0, -10 if label else 0)), {"type": "Image", "color": "#ffffff", "picture": icon, "raycastTarget": False}]})
    if label:
        n["children"].append({"name": name + "Label", "components": [rect((size[0], 30), (0, size[1] * 0.32)), text(label, 22, bold=True)]})
    if not active: n["active"] = False
    return n

def canvas():
    top = {"name": "TopBar", "components": [rect((540, 150), amin=(0.5, 0), pivot=(0.5, 0))], "children": [
        round_button("BackBut", (50, 50), (72, 72), ["#1d3557", 0.6], "home", "ChangeScene", 0, amin=(0, 0)),
        {"name": "GemsPanel", "components": [rect((170, 54), (-96, 50), (1, 0)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 27, "raycastTarget": False}],
         "children": [{"name": "GemIcon", "components": [rect((40, 40), (28, 0), (0, 0.5)), {"type": "Image", "color": "#4dd9ff", "picture": "gem", "raycastTarget": False}]},
                      {"name": "TotalGems", "components": [rect((110, 44), (20, 0)), text("0", 32)]}]},
        {"name": "Title", "components": [rect((300, 50), (0, 122), (0.5, 0)), text("COIN PUSHER", 34, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
    ]}
    play = {"name": "PlayBut", "components": [rect((540, 230), amin=(0.5, 1), pivot=(0.5, 1))], "children": [
        {"name": "InsertCoinBut", "components": [rect((128, 128), (0, -130), (0.5, 1)), {"type": "Image", "color": "#ffffff", "picture": "coin"}, button("@/CoinPusher", "InsertCoin")]},
        {"name": "InsertCoinPriceText", "components": [rect((260, 40), (0, -44), (0.5, 1)), text("INSERT 40", 30, bold=True, outlineColor=["#1d3557", 0.7], outlineWidth=2)]},
        round_button("ShakeBut", (-80, -120), (110, 110), "#3a86ff", "lightning", "Shake", amin=(1, 1), label="SHAKE"),
        round_button("ShakeRVBut", (-80, -120), (110, 110), "#8338ec", "video", "GetShakes", amin=(1, 1), label="SHAKE", active=False),
        {"name": "ShakesCounter", "components": [rect((110, 36), (-80, -192), (1, 1)), text("0x", 28, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
    ]}
    reveal = [
        {"name": "RewardsAnimGO", "active": False, "components": [rect((300, 300))], "children": [
            {"name": "NewItem", "components": [rect((400, 60), (0, -170)), text("NEW ITEM!", 48, bold=True, outlineColor=["#1d3557", 0.7], outlineWidth=3)]},
            {"name": "RewardsParent", "components": [rect((220, 220))], "children": previews()}]},
        round_button("GetBut", (0, 230), (240, 86), "#2ec4b6", None, "GetReward", label=None, active=False),
    ]
    reveal[-1]["children"] = [{"name": "GetButLabel", "components": [rect((240, 60)), text("GET", 40, bold=True)]}]
    return {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}, rect((0, 0), amin=(0, 0), amax=(1, 1))],
            "children": [top, play] + reveal}

# Glass side walls without friction: a gift ball the pile rolls against them slides on with it.
def slippery(n):
    n["components"].insert(0, {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "friction": 0})
    return n

def machine():
    walls = [
        box("Bed", (0, 0.4, (FRONT + 3.7) / 2), (2.3, 0.2, 3.7 - FRONT), "#2b2d42"),
        slippery(box("WallLeft", (-1.2, 1.1, (FRONT + 3.7) / 2), (0.1, 1.4, 3.7 - FRONT), ["#8ecae6", 0.35])),
        slippery(box("WallRight", (1.2, 1.1, (FRONT + 3.7) / 2), (0.1, 1.4, 3.7 - FRONT), ["#8ecae6", 0.35])),
        box("WallBack", (0, 1.4, 3.65), (2.3, 1.8, 0.1), "#3d405b"),
        box("Tray", (0, -0.65, FRONT - 0.4), (2.4, 0.1, 0.9), "#14213d"),
    ]
    plate = {"name": "PusherRoot", "position": [0, 0, -0.2], "rotation": [0, -90, 0], "children": [
        {"name": "Pusher", "position": [3, 0.698, 0], "components": [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False, "friction": 0.5},
            {"type": "BoxCollider", "size": [1.6, 0.4, 2.2]},
            {"type": "MeshRenderer", "mesh": "rounded_box", "size": [1.6, 0.4, 2.2], "color": "#ef233c", "gloss": 0.6}]}]}
    posts = {"name": "PostsRoot", "position": [0, 0, round(FRONT + 0.64 - 2.539, 3)], "rotation": [0, -90, 0], "children": [
        {"name": f"Post{i}", "position": [2.539, 0.75, 0.544], "components": [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "CylinderCollider", "radius": 0.08, "height": 0.5},
            {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.16, 0.5, 0.16], "color": "#edf2f4", "gloss": 0.8}]} for i in range(3)]}
    slot = {"name": "Slot", "position": [0, 1.6, 0.9], "components": [
        {"type": "BoxCollider", "size": [0.6, 0.3, 0.6], "isTrigger": True}, {"type": "CoinPusherTrigger"}]}
    finish = {"name": "Finish", "position": [0, -0.1, FRONT - 0.35], "components": [
        {"type": "BoxCollider", "size": [2.6, 0.8, 0.7], "isTrigger": True},
        {"type": "CoinPusherTrigger", "finishTrigger": True, "PlusCoinGO": "Prefabs/CoinPusher/PlusCoin"}]}
    return {"name": "Machine", "children": walls + [plate, posts, slot, finish]}

# The reveal's items stand this far in front of the camera (nearer than the machine), before a
# dark disc that grows behind them: a disc in the world rather than on the canvas, which is
# drawn over the world and would hide them.
REVEAL_DEPTH = 2.4
BACKDROP = {"name": "BallUiBG", "position": [0, 0, 3.0], "rotation": [90, 0, 0], "scale": [0, 0, 0], "components": [
    {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.36, 0.02, 0.36], "color": "#1d3557", "gloss": 0.0, "castShadows": False}]}

def scene():
    cam = {"name": "CameraRig", "position": [1.054, 3.95, round(-5.55 + FRONT + 1.6, 3)], "rotation": [32, -9, 0], "children": [
        {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 52}, {"type": "GradientSky", "colors": ["#3a0ca3", "#7209b7", "#f72585"]}],
         "children": [BACKDROP]}]}
    pusher = {"name": "CoinPusher", "components": [{
        "type": "CoinPusher",
        "Pusher": "@Machine/PusherRoot/Pusher",
        "Cylinders": [f"@Machine/PostsRoot/Post{i}" for i in range(3)],
        "Coin": "Prefabs/CoinPusher/Coin",
        "CoinsParent": "@CoinsParent", "CoinsParent2": "@CoinsParent2",
        "Trigger": "@Machine/Slot",
        "TotalGems": "@Canvas/TopBar/GemsPanel/TotalGems",
        "InsertCoinBut": "@Canvas/PlayBut/InsertCoinBut", "ActiveBut": "coin", "DisabledBut": "lock",
        "InsertCoinPriceText": "@Canvas/PlayBut/InsertCoinPriceText",
        "PlayBut": "@Canvas/PlayBut", "GetBut": "@Canvas/GetBut", "BallUiBG": "@CameraRig/Main Camera/BallUiBG",
        "RewardsAnimGO": "@Canvas/RewardsAnimGO", "RewardsParent": "@Canvas/RewardsAnimGO/RewardsParent",
        "Ball": "Prefabs/CoinPusher/GiftBall_Cannon", "HitEffectBall": "Prefabs/CoinPusher/GiftBall_HitEffect",
        "TrailBall": "Prefabs/CoinPusher/GiftBall_Trail",
        "ShakeBut": "@Canvas/PlayBut/ShakeBut", "ShakeRVBut": "@Canvas/PlayBut/ShakeRVBut",
        "Shaker": "@Shaker", "ShakesCounter": "@Canvas/PlayBut/ShakesCounter"}]}
    shaker = {"name": "Shaker", "active": False, "components": [{"type": "Shaker", "Target": "@CameraRig/Main Camera", "Coins": "@CoinsParent"}]}
    return {"comment": "The coin pusher (build index 5). Written by tools/make_coin_pusher.py.",
            "objects": [cam, {"name": "Directional Light", "rotation": [55, -20, 0], "components": [{"type": "DirectionalLight"}]},
                        machine(), {"name": "CoinsParent", "children": scene_coins()}, {"name": "CoinsParent2"},
                        canvas(), shaker, pusher]}

def write(path, obj):
    p = ROOT / "assets" / path
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_text(json.dumps(obj, indent=1) + "\n")

write("Prefabs/CoinPusher/Coin.json", COIN)
write("Prefabs/CoinPusher/GiftBall_Cannon.json", gift("GiftBall_Cannon", 0, "#ff9f1c"))
write("Prefabs/CoinPusher/GiftBall_HitEffect.json", gift("GiftBall_HitEffect", 1, "#e63946"))
write("Prefabs/CoinPusher/GiftBall_Trail.json", gift("GiftBall_Trail", 2, "#2ec4b6"))
write("Prefabs/CoinPusher/PlusCoin.json", PLUS)
write("Scenes/CoinPusher.json", scene())
