#!/usr/bin/env python3
"""Writes the 295 level layouts to assets/Levels/Level_<n>.json.

The first twelve are designed one by one; the rest come from a seeded generator that raises
the difficulty with the layout index. Run it again after changing it; the output is
deterministic. See docs/layouts.md for the format.
"""
import json
import math
import os
import random
import sys

from game_layers import CATCH_LAYER

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "Levels")
LEVELS = 295

GLASS = ["#7fd8ff", "#a0f0c8", "#ffd28a", "#ff9ec7", "#c3a6ff", "#9ef0ff", "#ffb3a0", "#d2ff8a"]
PLATFORM = ["#3a5ba0", "#2f8f83", "#8e4fa8", "#c2553d", "#3d7dc2", "#4a4f8c"]
OBSTACLE = "#ff5a4f"
CYL_RADIUS = 0.25
CYL_HEIGHT = 1.0
PLATFORM_TOP = 0.2
GLASS_ALPHA = "a8"  # of a glass cylinder


def r3(v):
    return [round(x, 4) for x in v]


def cylinder(name, pos, color, watching=False):
    node = {"name": name, "tag": "Cylinder", "position": r3(pos),
            "components": [
                {"type": "Rigidbody", "mass": 20, "angularDrag": 0.2, "friction": 0.6},
                {"type": "CylinderCollider", "radius": CYL_RADIUS, "height": CYL_HEIGHT},
            ]}
    # Two thirds opaque: the colour still reads at a distance, the platform shows through.
    model = {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.5, 1.0, 0.5], "color": color + GLASS_ALPHA,
             "glass": True, "gloss": 0.9}
    if watching:
        node["components"].append({"type": "CylinderWatching"})
        # The model turns to face the ball: a glass body with a face plate towards +Z.
        node["children"] = [{"name": "Model", "components": [model], "children": [
            {"name": "Face", "position": [0, 0.22, 0.24],
             "components": [{"type": "MeshRenderer", "mesh": "box", "size": [0.22, 0.12, 0.04],
                             "color": "#1d3557", "gloss": 0.6}]}]}]
    else:
        node["components"].append({"type": "Cylinder"})
        node["components"].append(model)
    return node


def platform(radius, color):
    return {"name": "Platform", "tag": "Platform",
            "components": [
                {"type": "Platform"},
                {"type": "CylinderCollider", "radius": radius, "height": 0.4},
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [2 * radius, 0.4, 2 * radius],
                 "color": color, "gloss": 0.4},
            ],
            "children": [{"name": "Rim", "position": [0, -0.25, 0], "components": [
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [2 * radius + 0.2, 0.12, 2 * radius + 0.2],
                 "color": "#ffffff", "gloss": 0.6}]}]}


def group(name, centre, radius, cylinders, color):
    """A platform and the cylinders beside it; the cylinders ride the platform once started."""
    return {"name": name, "position": r3(centre), "children": [platform(radius, color)] + cylinders}


def ring(prefix, count, r, rng, watching_every=0, start=None, levels=1):
    out = []
    start = rng.uniform(0, 360) if start is None else start
    for i in range(count):
        a = math.radians(start + 360.0 * i / count)
        for h in range(levels):
            y = PLATFORM_TOP + CYL_HEIGHT / 2 + h * (CYL_HEIGHT + 0.02)
            watching = watching_every and (i % watching_every == watching_every - 1) and h == levels - 1
            out.append(cylinder(f"{prefix}{i}_{h}", (r * math.sin(a), y, r * math.cos(a)),
                                GLASS[(i + h) % len(GLASS)], bool(watching)))
    return out


def spinner(name, pos, arm, speed, arms=2, by_angle=True, by_z=False, side=1):
    """Bars turning about the vertical; the obstacle node's local Z points up. The hub stands
    beside the line of fire, so only the bar ends sweep across it and there are gaps."""
    pos = (pos[0] + side * arm * 0.8, pos[1], pos[2])
    if arms > 1 and not by_angle:
        arms = 1  # a cross that always collides would leave no gap in the line of fire
    children = []
    for k in range(arms):
        ang = 180.0 * k / arms
        children.append({"name": f"Arm{k}", "tag": "Obstacle", "rotation": [0, 0, ang],
                         "components": [
                             {"type": "BoxCollider", "size": [arm * 2, 0.28, 0.28]},
                             {"type": "MeshRenderer", "mesh": "box", "size": [arm * 2, 0.28, 0.28],
                              "color": OBSTACLE, "gloss": 0.5}]})
    children.append({"name": "Hub", "components": [
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.45, 0.45, 0.45], "offset": [0, 0, 0],
         "color": "#ffd166", "gloss": 0.6}]})
    return {"name": name, "position": r3(pos), "rotation": [-90, 0, 0],
            "components": [{"type": "Obstacle", "RotationSpeed": speed,
                            "DisableColliderByAngle": by_angle, "DisableColliderByZ": by_z}],
            "children": children}


def post(name, pos, by_z=True):
    """A standing post that rides a platform; with the depth rule it only counts in front."""
    return {"name": name, "position": r3(pos), "rotation": [-90, 0, 0],
            "components": [{"type": "Obstacle", "RotationSpeed": 0,
                            "DisableColliderByAngle": False, "DisableColliderByZ": by_z}],
            "children": [{"name": "Post", "tag": "Obstacle", "rotation": [90, 0, 0], "components": [
                {"type": "CylinderCollider", "radius": 0.18, "height": 1.2},
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.36, 1.2, 0.36], "color": OBSTACLE,
                 "gloss": 0.5}]}]}


def mover(name, centre, rx, rz, speed=0.02):
    """A block gliding along a closed loop that crosses the line of fire."""
    pts = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        pts.append(r3((rx * math.sin(a), 0.2, rz * math.cos(a))))
    return {"name": name, "position": r3(centre), "components": [
        {"type": "LoopingPath", "points": pts},
        {"type": "Obstacle_Mover", "_root": "@./Body", "_moveSpeed": speed}],
        "children": [{"name": "Body", "tag": "Obstacle", "components": [
            {"type": "BoxCollider", "size": [0.7, 0.7, 0.35]},
            {"type": "MeshRenderer", "mesh": "box", "size": [0.7, 0.7, 0.35], "color": OBSTACLE, "gloss": 0.5}]}]}


def sweeper(name, pos, span, period):
    """An animated wall that slides left and right once the level starts."""
    half = period / 2
    controller = {
        "parameters": [{"name": "Active", "type": "bool"}],
        "defaultState": "Idle",
        "states": [
            {"name": "Idle", "clip": {"length": 1, "loop": True, "curves": {}}},
            {"name": "Sweep", "clip": {"length": period, "loop": True, "curves": {
                "posX": [[0, pos[0] - span, 0, 0], [half, pos[0] + span, 0, 0], [period, pos[0] - span, 0, 0]]}}},
        ],
        "transitions": [{"from": "Idle", "to": "Sweep", "conditions": [{"bool": "Active", "value": True}]}],
    }
    return {"name": name, "tag": "Obstacle", "position": r3(pos), "components": [
        {"type": "OutObstacle"},
        {"type": "Animator", "controller": controller},
        {"type": "BoxCollider", "size": [0.9, 1.2, 0.3]},
        {"type": "MeshRenderer", "mesh": "box", "size": [0.9, 1.2, 0.3], "color": OBSTACLE, "gloss": 0.5}]}


def catch_volumes():
    """Everything that leaves a platform falls into these: a wide floor and far walls."""
    vols = [("CatchFloor", (0, -3.5, 8), (90, 5, 90))]
    for i, (pos, size) in enumerate([((0, 2, 45), (90, 20, 4)), ((0, 2, -26), (90, 20, 4)),
                                    ((45, 2, 8), (4, 20, 90)), ((-45, 2, 8), (4, 20, 90))]):
        vols.append((f"CatchWall{i}", pos, size))
    return [{"name": n, "tag": "UnparentTrigger", "layer": CATCH_LAYER, "position": r3(p),
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": list(s)}]} for n, p, s in vols]


def layout(index, parts, note):
    return {"name": f"Level_{index}", "comment": note, "children": parts + catch_volumes()}


def designed(i, rng):
    """The first twelve layouts, one idea each."""
    c = PLATFORM[i % len(PLATFORM)]
    if i == 0:
        return layout(i, [group("Group0", (0, 0, 8), 2.2, ring("C", 4, 1.4, rng, start=0), c)],
                      "Four cylinders on one platform.")
    if i == 1:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 6, 1.8, rng), c)],
                      "Six cylinders in a ring.")
    if i == 2:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 5, 1.8, rng, watching_every=2), c)],
                      "Watching cylinders turn to face the ball.")
    if i == 3:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 6, 1.8, rng), c),
                          spinner("Spinner", (0, 0.8, 3.6), 1.1, 90, arms=1)],
                      "A single bar spins in front; it only blocks on half its turn.")
    if i == 4:
        return layout(i, [group("Group0", (0, 0, 8), 2.8, ring("C", 8, 2.0, rng) + ring("D", 1, 0.0, rng), c)],
                      "A ring of eight with one in the middle.")
    if i == 5:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 6, 1.8, rng), c),
                          mover("Mover", (0, 0, 3.8), 2.2, 0.8)],
                      "A block glides around a loop in the line of fire.")
    if i == 6:
        return layout(i, [group("Group0", (-1.2, 0, 7), 2.0, ring("C", 4, 1.3, rng), c),
                          group("Group1", (1.2, 0, 12), 2.2, ring("D", 5, 1.5, rng, watching_every=3),
                                PLATFORM[(i + 1) % len(PLATFORM)])],
                      "Two platforms, one behind the other.")
    if i == 7:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 6, 1.8, rng, levels=2), c),
                          sweeper("Sweeper", (0, 0.33, 4.0), 2.0, 3.0)],
                      "Stacked cylinders behind an animated sliding wall.")
    if i == 8:
        grp = group("Group0", (0, 0, 2.2), 2.6, ring("C", 6, 1.7, rng, start=30), c)
        plat = grp["children"][0]
        plat["children"] = plat.get("children", []) + [post("Post0", (2.35, 0.8, 0)), post("Post1", (-2.35, 0.8, 0))]
        return layout(i, [grp], "Posts ride the platform and only count while in front (z < 0).")
    if i == 9:
        return layout(i, [group("Group0", (0, 0, 8), 2.6, ring("C", 6, 1.8, rng), c),
                          spinner("Spinner", (0, 0.8, 3.6), 1.2, -120, arms=1, by_angle=False)],
                      "A bar that always collides: time the gaps.")
    if i == 10:
        return layout(i, [group("Group0", (-1.3, 0, 6.5), 1.9, ring("C", 4, 1.2, rng), c),
                          group("Group1", (1.3, 0, 10.5), 1.9, ring("D", 4, 1.2, rng), PLATFORM[2]),
                          group("Group2", (0, 0, 15), 2.4, ring("E", 6, 1.6, rng, watching_every=2), PLATFORM[3]),
                          spinner("Spinner", (0, 0.8, 3.3), 0.9, 80, arms=1)],
                      "Three platforms and a spinner.")
    if i == 11:
        return layout(i, [group("Group0", (0, 0, 8.5), 2.8, ring("C", 8, 2.0, rng, levels=2, watching_every=4), c),
                          mover("Mover", (0, 0, 4.2), 2.4, 0.7, 0.025),
                          sweeper("Sweeper", (0, 0.33, 2.0), 1.8, 2.6)],
                      "Everything at once.")
    raise ValueError(i)


def generated(i, rng):
    tier = min(1.0, i / 200.0)
    n_groups = 1 if i < 40 else rng.choice([1, 2, 2, 3] if i > 120 else [1, 1, 2])
    parts = []
    zs = {1: [8.5], 2: [7.0, 12.0], 3: [6.5, 10.5, 15.0]}[n_groups]
    for g, z in enumerate(zs):
        radius = rng.uniform(1.9, 2.8) if n_groups > 1 else rng.uniform(2.3, 2.9)
        count = rng.randint(4, 6 + int(4 * tier))
        x = 0 if n_groups == 1 else rng.choice([-1.2, 0, 1.2])
        levels = 2 if rng.random() < 0.15 + 0.35 * tier else 1
        watching = rng.choice([0, 0, 2, 3])
        cyl = ring(f"C{g}_", count, radius - rng.uniform(0.5, 0.8), rng, watching, levels=levels)
        parts.append(group(f"Group{g}", (x, 0, z), radius, cyl, PLATFORM[(i + g) % len(PLATFORM)]))
    n_obst = min(3, int(rng.random() * (1 + 3 * tier) + (0.3 if i > 20 else 0)))
    front = zs[0] - 3.2
    slots = [front - 0.4, front - 2.2, front - 4.0]
    for k in range(n_obst):
        z = slots[k]
        kind = rng.choice(["spinner", "spinner", "mover", "sweeper"])
        if kind == "spinner":
            speed = rng.choice([-1, 1]) * rng.uniform(60, 80 + 60 * tier)
            parts.append(spinner(f"Spinner{k}", (0, 0.8, z), rng.uniform(0.9, 1.3), speed,
                                 arms=rng.choice([1, 1, 2]), by_angle=rng.random() < 0.7,
                                 side=rng.choice([-1, 1])))
        elif kind == "mover":
            parts.append(mover(f"Mover{k}", (0, 0, z), rng.uniform(1.6, 2.4), 0.6,
                               rng.uniform(0.015, 0.02 + 0.015 * tier)))
        else:
            parts.append(sweeper(f"Sweeper{k}", (0, 0.33, z), rng.uniform(1.4, 2.2), rng.uniform(2.4, 3.4)))
    return layout(i, parts, "Generated.")


def main():
    os.makedirs(OUT, exist_ok=True)
    for i in range(LEVELS):
        rng = random.Random(1000 + i)
        data = designed(i, rng) if i < 12 else generated(i, rng)
        with open(os.path.join(OUT, f"Level_{i}.json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
    print(f"wrote {LEVELS} layouts to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    sys.exit(main())
