#!/usr/bin/env python3
"""Writes the cannon shop scene (assets/Scenes/CannonShop.json). Run from the repository root."""
import json
from pathlib import Path

from item_names import BLOCKS, CANNONS, HITS, TRAILS, block_material
from ui_nodes import rect, text

ROOT = Path(__file__).resolve().parent.parent
CANNON_COLORS = ["#8d99ae", "#ff9f1c", "#e63946", "#2ec4b6", "#3a86ff", "#8338ec", "#ffbe0b", "#fb5607",
                 "#06d6a0", "#118ab2", "#ef476f", "#073b4c", "#ffd60a", "#c77dff", "#80ed99", "#ff70a6", "#70d6ff"]

def bind(op, arg=None, target="@/Shop"):
    b = {"target": target, "operation": op}
    if arg is not None: b["argument"] = arg
    return b

def gems_panel():
    """The gem balance at the top right of every shop."""
    return {"name": "GemsPanel", "components": [rect((170, 54), (-96, 50), (1, 0)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 27, "raycastTarget": False}],
            "children": [{"name": "GemIcon", "components": [rect((40, 40), (28, 0), (0, 0.5)), {"type": "Image", "color": "#4dd9ff", "picture": "gem", "raycastTarget": False}]},
                         {"name": "GemsCount", "components": [rect((110, 44), (20, 0)), text("0", 32)]}]}

def cannon_button(c, pos):
    page1 = c >= 12
    op = bind("SelectPremiumCannon", c - 12) if page1 else bind("SellectCannon", c)
    badges = {"name": "Badges", "active": False, "components": [rect((140, 26), (0, 58))],
              "children": [{"name": f"Badge{i}", "active": False,
                            "components": [rect((24, 24), (-60 + 20 * i, 0)), {"type": "Image", "color": "#ffffff", "raycastTarget": False}]}
                           for i in range(7)]}
    # The tile's own picture is a see-through window once the cannon is open, so its model shows.
    model = {"name": "Model", "active": page1, "components": [rect((120, 84), (0, 4)),
             {"type": "UiModel", "Model": f"Prefabs/Cannons/Cannon_{c}", "Size": 46, "Depth": 20, "Rotation": [18, 150, 0]}]}
    # The info control: a finger-sized area (72 units, about 9 mm) with a small "+" in the
    # corner, clear of the name.
    info = {"name": f"Info{c}", "components": [rect((72, 72), (40, -40)), {"type": "Image", "color": ["#1d3557", 0.0]},
                                               {"type": "Button", "onClick": [bind("ShowPerksInfo", c)]}],
            "children": [{"name": f"Info{c}Badge", "components": [rect((32, 32), (18, -18)), {"type": "Image", "color": ["#1d3557", 0.85], "cornerRadius": 16, "raycastTarget": False}],
                          "children": [{"name": f"Info{c}Icon", "components": [rect((18, 18)), {"type": "Image", "color": "#ffffff", "picture": "plus", "raycastTarget": False}]}]}]}
    return {"name": f"CannonBut{c}", "components": [
        rect((148, 148), pos), {"type": "Image", "color": CANNON_COLORS[c], "picture": "window" if page1 else "lock"},
        {"type": "Button", "onClick": [op]}],
        "children": [badges, model,
                     {"name": "Label", "components": [rect((104, 26), (-14, -54)), text(CANNONS[c], 15, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
                     info]}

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
        gems_panel(),
        {"name": "Title", "components": [rect((300, 44), (0, 100), (0.5, 0)), text("CANNONS", 34, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
    ]}
    strip = {"name": "MainPages", "components": [rect((540, 720), (0, -12))],
             "children": [page(0, list(range(12))), page(1, list(range(12, 17)))]}
    frame = {"name": "CurPenFrame", "components": [rect((162, 162)), {"type": "Image", "color": "#ffd60a", "picture": "window", "raycastTarget": False}]}
    arrows = [
        {"name": "LeftBut", "components": [rect((72, 72), (50, -128), (0, 1)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 36}, {"type": "Button", "onClick": [bind("MovePages", -1)]}],
         "children": [{"name": "LeftButLabel", "components": [rect((72, 72)), text("<", 44, bold=True)]}]},
        {"name": "RightBut", "components": [rect((72, 72), (-50, -128), (1, 1)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 36}, {"type": "Button", "onClick": [bind("MovePages", 1)]}],
         "children": [{"name": "RightButLabel", "components": [rect((72, 72)), text(">", 44, bold=True)]}]},
    ]
    bottom = {"name": "BottomBar", "components": [rect((540, 120), amin=(0.5, 1), pivot=(0.5, 1))], "children": [
        {"name": "UnlockButtonGO", "components": [rect((280, 72), (0, -128), (0.5, 1)), {"type": "Image", "color": "#ffbe0b", "cornerRadius": 28, "shadow": 6},
                                                  {"type": "Button", "onClick": [bind("ChangeScene", 5)]}],
         "children": [{"name": "UnlockLabel", "components": [rect((300, 60)), text("WIN MORE", 34, bold=True, outlineColor=["#1d3557", 0.5], outlineWidth=2)]}]}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}, rect((0, 0), amin=(0, 0), amax=(1, 1))],
              "children": [top, strip] + arrows + [bottom, tabs("@/Shop", 1), frame, {"template": "UI/PerkPanel"}]}
    shop = {"name": "Shop", "components": [{
        "type": "Shop",
        "CannonButtons": [f"@Canvas/MainPages/Page{c // 12}/CannonBut{c}" for c in range(17)],
        "OpenedCannonButtons": ["window"] * 17,
        "CannonModels": [f"@Canvas/MainPages/Page{c // 12}/CannonBut{c}/Model" for c in range(17)],
        "GemsCount": "@Canvas/TopBar/GemsPanel/GemsCount",
        "UnlockButtonGO": "@Canvas/BottomBar/UnlockButtonGO",
        "CurPenFrame": "@Canvas/CurPenFrame",
        "MainPages": "@Canvas/MainPages",
        "Pages": ["@Canvas/MainPages/Page0", "@Canvas/MainPages/Page1"],
        "LeftBut": "@Canvas/LeftBut", "RightBut": "@Canvas/RightBut",
        "PositivePerks": [f"perk_{k}" for k in range(12)],
        "NegativePerks": [f"perk_{k}_minus" for k in range(12)],
        "PercsInfoBG": "@Canvas/PercsInfoBG"}]}
    cam = {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 30}, {"type": "GradientSky", "colors": ["#1d3557", "#457b9d", "#a8dadc"]}]}
    light = {"name": "Directional Light", "rotation": [40, -30, 0], "components": [{"type": "DirectionalLight", "shadows": False}]}
    return {"comment": "The cannon shop (build index 1). Written by tools/make_shops.py.", "objects": [cam, light, canvas, shop]}


def nav_bar(title, target, gems=False):
    """The top bar of the item shops: home, the title and, with `gems`, the gem balance."""
    kids = [
        {"name": "BackBut", "components": [rect((72, 72), (50, 50), (0, 0)), {"type": "Image", "color": ["#1d3557", 0.6], "cornerRadius": 22, "shadow": 6},
                                           {"type": "Button", "onClick": [bind("ChangeScene", 0, target)]}],
         "children": [{"name": "BackButIcon", "components": [rect((44, 44)), {"type": "Image", "color": "#ffffff", "picture": "home", "raycastTarget": False}]}]},
        {"name": "Title", "components": [rect((320, 50), (0, 122), (0.5, 0)), text(title, 38, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=2)]},
    ]
    if gems: kids.append(gems_panel())
    return {"name": "TopBar", "components": [rect((540, 150), amin=(0.5, 0), pivot=(0.5, 0))], "children": kids}

def tab_look(idx, active):
    """The open shop's tab is light with dark letters and a rim; the others dark (the pusher orange)."""
    if idx == active:
        return {"type": "Image", "color": "#ffffff", "cornerRadius": 18, "shadow": 4, "outlineColor": "#ffd60a", "outlineWidth": 4}, "#1d3557"
    return {"type": "Image", "color": "#ff9f1c" if idx == 5 else ["#1d3557", 0.7], "cornerRadius": 18, "shadow": 4}, "#ffffff"

def tabs(target, active):
    """Buttons to every shop and the coin pusher, along the bottom; `active` marks the open one."""
    entries = [("CANNONS", 1), ("HITS", 2), ("TRAILS", 3), ("BLOCKS", 4), ("PUSHER", 5)]
    kids = []
    for k, (label, idx) in enumerate(entries):
        look, ink = tab_look(idx, active)
        kids.append({"name": f"Tab{label.title()}", "components": [rect((98, 72), (-212 + 106 * k, -50), (0.5, 1)), look,
                                                                   {"type": "Button", "onClick": [bind("ChangeScene", idx, target)]}],
                     "children": [{"name": f"Tab{label.title()}Label", "components": [rect((98, 40)), text(label, 16, bold=True, color=ink)]}]})
    return {"name": "Tabs", "components": [rect((540, 100), amin=(0.5, 1), pivot=(0.5, 1))], "children": kids}

def grid_button(name, i, pos, color, label, op, target, picture):
    return {"name": name, "components": [rect((150, 150), pos), {"type": "Image", "color": color, "picture": picture, "cornerRadius": 26, "shadow": 6},
                                         {"type": "Button", "onClick": [bind(op, i, target)]}],
            # The name on a dark pill, readable on the lightest tile, wide enough for the longest.
            "children": [{"name": name + "LabelPill", "components": [rect((134, 30), (0, -52)), {"type": "Image", "color": ["#1d3557", 0.55], "cornerRadius": 15, "raycastTarget": False}],
                          "children": [{"name": name + "Label", "components": [rect((128, 30)), text(label, 16, bold=True)]}]}]}

ITEM_COLORS = ["#ffffff", "#ff8800", "#00b4d8", "#ff4fa3", "#ffd60a", "#52b788", "#9d4edd", "#3a86ff", "#ff595e"]

def item_shop(kind, title, names, index, sky, effects=None, replay=1.4):
    """`effects`: the template of item i's effect, played again and again behind its open tile
    (every `replay` seconds; 0 for one that never stops)."""
    target = "@/" + kind
    open_picture = "window" if effects else ""
    buttons = [grid_button(f"ItemBut{i}", i, (-170 + 170 * (i % 3), -200 + 180 * (i // 3)), ITEM_COLORS[i], names[i], "SellectCannon", target,
                           open_picture if i == 0 else "lock") for i in range(9)]
    if effects:
        for i, b in enumerate(buttons):
            b["children"].insert(0, {"name": "Model", "active": False, "components": [rect((130, 110), (0, 12)),
                                     {"type": "UiModel", "Model": effects(i), "Size": 0, "Depth": 24, "Replay": replay}]})
    frame = {"name": "CurPenFrame", "components": [rect((168, 168)), {"type": "Image", "color": "#ffd60a", "picture": "window", "raycastTarget": False}]}
    grid = {"name": "Grid", "components": [rect((540, 600), (0, 20))], "children": buttons + [frame]}
    unlock = {"name": "UnlockButtonGO", "components": [rect((300, 76), (0, -140), (0.5, 1)), {"type": "Image", "color": "#ffbe0b", "cornerRadius": 26, "shadow": 6},
                                                       {"type": "Button", "onClick": [bind("ChangeScene", 5, target)]}],
              "children": [{"name": "UnlockLabel", "components": [rect((300, 56)), text("WIN MORE", 32, bold=True, outlineColor=["#1d3557", 0.5], outlineWidth=2)]}]}
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}, rect((0, 0), amin=(0, 0), amax=(1, 1))],
              "children": [nav_bar(title, target, gems=True), grid, unlock, tabs(target, index)]}
    shop = {"name": kind, "components": [{"type": kind,
            "CannonButtons": [f"@Canvas/Grid/ItemBut{i}" for i in range(9)], "OpenedCannonButtons": [open_picture] * 9,
            **({"CannonModels": [f"@Canvas/Grid/ItemBut{i}/Model" for i in range(9)]} if effects else {}),
            "UnlockButtonGO": "@Canvas/UnlockButtonGO", "CurPenFrame": "@Canvas/Grid/CurPenFrame",
            "GemsCount": "@Canvas/TopBar/GemsPanel/GemsCount"}]}
    cam = {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 50}, {"type": "GradientSky", "colors": sky}]}
    return {"comment": f"The {title.lower()} shop (build index {index}). Written by tools/make_shops.py.", "objects": [cam, canvas, shop]}

BLOCK_COLORS = [colour for _, _, colour, _, _ in BLOCKS]

def block_shop():
    target = "@/CubesShop"
    # The frame's grid (CubesShop::FramePosition): column c%3 at x 95*col - 95, row c/3 at
    # 291 + 110*row below the top of the page.
    buttons = [{"name": f"BlockBut{c}", "components": [rect((88, 100), ((c % 3) * 95 - 95, (c // 3) * 110 + 291), (0.5, 0)),
                {"type": "Image", "color": BLOCK_COLORS[c], "picture": "" if c == 0 else "lock", "cornerRadius": 18, "shadow": 5},
                {"type": "Button", "onClick": [bind("SellectCannon", c, target)]}],
                "children": [{"name": f"BlockBut{c}Label", "components": [rect((92, 22), (0, -40)), text(BLOCKS[c][0], 14, bold=True, outlineColor=["#1d3557", 0.7], outlineWidth=2)]}]}
               for c in range(9)]
    frame = {"name": "CurPenFrame", "components": [rect((112, 112), (-95, 291), (0.5, 0)), {"type": "Image", "color": "#ffd60a", "picture": "window", "raycastTarget": False}]}
    page = {"name": "Page0", "components": [rect((540, 800), (0, 0), (0.5, 0), pivot=(0.5, 0))], "children": buttons + [frame]}
    # The buy control: its own picture (a cart, or a lock while the gems fall short) at the left,
    # the price in a pill beside it, so neither picture covers the price.
    buy = {"name": "UnlockButtonGO", "components": [rect((84, 84), (-108, -150), (0.5, 1)), {"type": "Image", "color": "#ffbe0b", "picture": "cart"},
                                                    {"type": "Button", "onClick": [bind("UnlockButton", None, target)]}],
           "children": [{"name": "UnlockPill", "components": [rect((200, 80), (150, 0)), {"type": "Image", "color": "#ffbe0b", "cornerRadius": 28, "shadow": 6}],
                         "children": [{"name": "UnlockGem", "components": [rect((40, 40), (-62, 0)), {"type": "Image", "color": "#4dd9ff", "picture": "gem", "raycastTarget": False}]},
                                      {"name": "UnlockPrice", "components": [rect((130, 56), (26, 0)), text("100", 36, bold=True, outlineColor=["#1d3557", 0.5], outlineWidth=2)]}]}]}
    win = {"name": "WinAnimRT", "components": [rect((400, 80), (0, -260)), text("NEW BLOCK!", 46, bold=True, outlineColor=["#1d3557", 0.6], outlineWidth=3),
            {"type": "Animator", "controller": {"name": "BlockWin", "parameters": [{"name": "PlayAnim", "type": "trigger"}], "defaultState": "Idle",
             "states": [{"name": "Idle", "clip": {"length": 0.1, "curves": {"scaleX": [[0, 0]], "scaleY": [[0, 0]]}}},
                        {"name": "Play", "clip": {"length": 1.2, "curves": {"scaleX": [[0, 0], [0.2, 1.2], [0.35, 1], [1, 1], [1.2, 0]], "scaleY": [[0, 0], [0.2, 1.2], [0.35, 1], [1, 1], [1.2, 0]]}}}],
             "transitions": [{"from": "Any State", "to": "Play", "conditions": [{"trigger": "PlayAnim"}], "canTransitionToSelf": True},
                             {"from": "Play", "to": "Idle", "exitTime": 1}]}}]}
    top = nav_bar("BLOCKS", target)
    top["children"].append(gems_panel())
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}, rect((0, 0), amin=(0, 0), amax=(1, 1))],
              "children": [top, page, buy, win, tabs(target, 4)]}
    shop = {"name": "CubesShop", "components": [{"type": "CubesShop",
            "CannonButtons": [f"@Canvas/Page0/BlockBut{c}" for c in range(9)], "OpenedCannonButtons": [""] * 9,
            "LockedCannonsButton": "lock", "RandomUnlockImage": "star", "WinAnimRT": "@Canvas/WinAnimRT",
            "GemsCount": "@Canvas/TopBar/GemsPanel/GemsCount", "UnlockPrice": "@Canvas/UnlockButtonGO/UnlockPill/UnlockPrice",
            "UnlockButtonGO": "@Canvas/UnlockButtonGO", "UnlockButtonGOActive": "cart", "UnlockButtonGOInactive": "lock",
            "CurPenFrame": "@Canvas/Page0/CurPenFrame", "Pages": ["@Canvas/Page0"]}]}
    cam = {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 50}, {"type": "GradientSky", "colors": ["#264653", "#2a9d8f", "#e9c46a"]}]}
    return {"comment": "The block shop (build index 4). Written by tools/make_shops.py.", "objects": [cam, canvas, shop]}

def write(name, obj):
    (ROOT / "assets/Scenes" / (name + ".json")).write_text(json.dumps(obj, indent=1) + "\n")

write("CannonShop", scene())
write("HitShop", item_shop("ShopHits", "HIT EFFECTS", HITS, 2, ["#3d0000", "#9d0208", "#ffba08"], lambda i: f"Prefabs/Effects/Hit{i}"))
write("TrailShop", item_shop("ShopTrails", "TRAILS", TRAILS, 3, ["#03045e", "#0077b6", "#90e0ef"],
                             lambda i: f"Prefabs/Effects/TrailPreview{i}", replay=0))
write("BlockShop", block_shop())


def level_block_skins():
    """The level controller's block skins, from the same table as the block shop's tiles. The
    level scene is written by hand: only its two skin lines are rewritten."""
    import re
    path = ROOT / "assets/Scenes/Level.json"
    text_ = path.read_text()
    meshes = json.dumps([mesh for _, mesh, _, _, _ in BLOCKS])
    materials = json.dumps([block_material(i) for i in range(len(BLOCKS))])
    line = re.search(r'^( *)"BlockMeshes": [^\n]*?(,?)\n(?: *"BlockMaterials": [^\n]*?(,?)\n)?', text_, re.M)
    if not line:
        raise SystemExit("no BlockMeshes in Level.json")
    pad = line.group(1)
    end = line.group(3) if line.group(3) is not None else line.group(2)  # the last field's comma, if any
    text_ = text_[:line.start()] + f'{pad}"BlockMeshes": {meshes},\n{pad}"BlockMaterials": {materials}{end}\n' + text_[line.end():]
    path.write_text(text_)


level_block_skins()
