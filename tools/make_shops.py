#!/usr/bin/env python3
"""Writes the cannon shop scene (assets/Scenes/CannonShop.json). Run from the repository root."""
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CANNON_COLORS = ["#8d99ae", "#ff9f1c", "#e63946", "#2ec4b6", "#3a86ff", "#8338ec", "#ffbe0b", "#fb5607",
                 "#06d6a0", "#118ab2", "#ef476f", "#073b4c", "#ffd60a", "#c77dff", "#80ed99", "#ff70a6", "#70d6ff"]

def rect(size, pos=(0, 0), amin=(0.5, 0.5), amax=None, pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin), "sizeDelta": list(size)}
    if pos != (0, 0): r["anchoredPosition"] = list(pos)
    if pivot: r["pivot"] = list(pivot)
    return r

def text(s, size, **kw):
    t = {"type": "Text", "text": s, "fontSize": size, "raycastTarget": False}
    t.update(kw)
    return t

def bind(op, arg=None, target="@/Shop"):
    b = {"target": target, "operation": op}
    if arg is not None: b["argument"] = arg
    return b

def cannon_button(c, pos):
    page1 = c >= 12
    op = bind("SelectPremiumCannon", c - 12) if page1 else bind("SellectCannon", c)
    badges = {"name": "Badges", "active": False, "components": [rect((140, 26), (0, 58))],
              "children": [{"name": f"Badge{i}", "active": False,
                            "components": [rect((24, 24), (-60 + 20 * i, 0)), {"type": "Image", "color": "#ffffff", "raycastTarget": False}]}
                           for i in range(7)]}
    return {"name": f"CannonBut{c}", "components": [
        rect((140, 150), pos), {"type": "Image", "color": CANNON_COLORS[c], "picture": "" if page1 else "lock", "cornerRadius": 24, "shadow": 6},
        {"type": "Button", "onClick": [op]}],
        "children": [badges,
                     {"name": "Label", "components": [rect((100, 30), (-14, -52)), text(f"CANNON {c}", 17, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
                     {"name": f"Info{c}", "components": [rect((30, 30), (52, -54)), {"type": "Image", "color": ["#1d3557", 0.7], "picture": "plus", "cornerRadius": 15},
                                                     {"type": "Button", "onClick": [bind("ShowPerksInfo", c)]}]}]}

def page(i, cannons):
    kids = []
    for k, c in enumerate(cannons):
        col, row = k % 3, k // 3
        kids.append(cannon_button(c, (-165 + 165 * col, -255 + 170 * row)))
    return {"name": f"Page{i}", "components": [rect((540, 720))], "children": kids}

def scene():
    top = {"name": "TopBar", "components": [rect((540, 150), amin=(0.5, 0), pivot=(0.5, 0))], "children": [
        {"name": "BackBut", "components": [rect((72, 72), (50, 50), (0, 0)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 22, "shadow": 6},
                                           {"type": "Button", "onClick": [bind("ChangeScene", 0)]}],
         "children": [{"name": "BackButIcon", "components": [rect((44, 44)), {"type": "Image", "color": "#ffffff", "picture": "home", "raycastTarget": False}]}]},
        {"name": "GemsPanel", "components": [rect((170, 54), (-96, 50), (1, 0)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 27, "raycastTarget": False}],
         "children": [{"name": "GemIcon", "components": [rect((40, 40), (28, 0), (0, 0.5)), {"type": "Image", "color": "#4dd9ff", "picture": "gem", "raycastTarget": False}]},
                      {"name": "GemsCount", "components": [rect((110, 44), (20, 0)), text("0", 32)]}]},
        {"name": "Title", "components": [rect((300, 50), (0, 122), (0.5, 0)), text("CANNONS", 38, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
    ]}
    strip = {"name": "MainPages", "components": [rect((540, 720), (0, 30))],
             "children": [page(0, list(range(12))), page(1, list(range(12, 17)))]}
    frame = {"name": "CurPenFrame", "components": [rect((156, 166)), {"type": "Image", "color": ["#ffd60a", 0.25], "cornerRadius": 30, "outlineColor": "#ffd60a", "outlineWidth": 7, "raycastTarget": False}]}
    arrows = [
        {"name": "LeftBut", "components": [rect((64, 64), (36, 30), (0, 0.5)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 32}, {"type": "Button", "onClick": [bind("MovePages", -1)]}],
         "children": [{"name": "LeftButLabel", "components": [rect((64, 64)), text("<", 44, bold=True)]}]},
        {"name": "RightBut", "components": [rect((64, 64), (-36, 30), (1, 0.5)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 32}, {"type": "Button", "onClick": [bind("MovePages", 1)]}],
         "children": [{"name": "RightButLabel", "components": [rect((64, 64)), text(">", 44, bold=True)]}]},
    ]
    bottom = {"name": "BottomBar", "components": [rect((540, 120), amin=(0.5, 1), pivot=(0.5, 1))], "children": [
        {"name": "UnlockButtonGO", "components": [rect((300, 84), (0, -62), (0.5, 1)), {"type": "Image", "color": "#ffbe0b", "cornerRadius": 28, "shadow": 6},
                                                  {"type": "Button", "onClick": [bind("ChangeScene", 5)]}],
         "children": [{"name": "UnlockLabel", "components": [rect((300, 60)), text("WIN MORE", 34, bold=True, outlineColor=["#1d3557", 0.5], outlineWidth=2)]}]}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}, rect((0, 0), amin=(0, 0), amax=(1, 1))],
              "children": [top, strip] + arrows + [bottom, frame, {"template": "UI/PerkPanel"}]}
    shop = {"name": "Shop", "components": [{
        "type": "Shop",
        "CannonButtons": [f"@Canvas/MainPages/Page{c // 12}/CannonBut{c}" for c in range(17)],
        "OpenedCannonButtons": [""] * 17,
        "GemsCount": "@Canvas/TopBar/GemsPanel/GemsCount",
        "UnlockButtonGO": "@Canvas/BottomBar/UnlockButtonGO",
        "CurPenFrame": "@Canvas/CurPenFrame",
        "MainPages": "@Canvas/MainPages",
        "Pages": ["@Canvas/MainPages/Page0", "@Canvas/MainPages/Page1"],
        "LeftBut": "@Canvas/LeftBut", "RightBut": "@Canvas/RightBut",
        "PositivePerks": [f"perk_{k}" for k in range(12)],
        "NegativePerks": [f"perk_{k}_minus" for k in range(12)],
        "PercsInfoBG": "@Canvas/PercsInfoBG"}]}
    cam = {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 50}, {"type": "GradientSky", "colors": ["#1d3557", "#457b9d", "#a8dadc"]}]}
    return {"comment": "The cannon shop (build index 1). Written by tools/make_shops.py.", "objects": [cam, canvas, shop]}

(ROOT / "assets/Scenes/CannonShop.json").write_text(json.dumps(scene(), indent=1) + "\n")
