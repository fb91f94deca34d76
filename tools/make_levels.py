#!/usr/bin/env python3
"""Writes the 295 level layouts to assets/Levels/Level_<n>.json.

The first sixteen are designed one by one and bring in the parts of the world one at a time;
the rest come from a seeded generator that aims each layout at a point of the difficulty curve
(see target()) and builds it from the parts brought in before it. Every layout keeps these
rules, checked here before anything is written:

- a cylinder can never come to rest out of reach: each platform crosses the line of fire, a
  platform off to the side has a hub over the dead middle that no shot reaches (and a catch
  volume on the hub's top), and platforms stand far enough apart that nothing bridges the gap;
- platforms and obstacles never cut into each other;
- no two layouts share a signature (the one `glassfall --check-layouts` prints).

Run it again after changing it; the output is deterministic. See docs/layouts.md.
"""
import json
import math
import os
import random
import sys

from game_layers import CATCH_LAYER

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "Levels")
LEVELS = 295

# Glass: light pastels. Platforms: deep blues, teals and violets. Obstacles own the amber and
# near-black of hazard bands, which neither of the others comes near, in colour or in grey.
GLASS = ["#7fd8ff", "#a0f0c8", "#ff9ec7", "#c3a6ff", "#9ef0ff", "#b8f5a0", "#f0b8ff", "#a8c8ff"]
PLATFORM = ["#3a5ba0", "#2f8f83", "#6a4fa8", "#3d7dc2", "#4a4f8c", "#2a6f9a"]
HAZARD = "#ffb000"
HAZARD_DARK = "#1c1c22"
HUB = "#e8ecf5"
GLASS_ALPHA = "a8"

CYL_RADIUS = 0.25
CYL_HEIGHT = 1.0
PLATFORM_TOP = 0.2
STACK_STEP = CYL_HEIGHT + 0.02
FIRE_X = 0.0          # balls of the first cannon fly along x = 0
REACH = 0.45          # a cylinder whose centre comes this close to the line of fire is hit
PLATFORM_GAP = 1.2    # between platform edges: a cylinder lying across would fall through
BACK_LIMIT = 17.5     # platforms end before this depth (balls leave at 20)
FRONT_LIMIT = -4.8    # obstacles stay behind this depth (the cannon fires from -6.95)


def r3(v):
    return [round(x, 4) for x in v]


def cround(v, step):
    """Rounds like C++ std::round: halves away from zero."""
    q = abs(v) / step
    r = math.floor(q + 0.5) * step
    return math.copysign(r, v) if r else 0.0


def num(v, step):
    r = cround(v, step)
    if abs(r) < 1e-9:
        r = 0.0
    s = "%g" % r
    return s


# --- Parts of the world -------------------------------------------------------------------

class Plat:
    """A platform with its cylinders: (distance from the centre, angle in degrees, level, watching)."""

    def __init__(self, x, z, radius, colour):
        self.x, self.z, self.r, self.colour = x, z, radius, colour
        self.cyls = []
        self.posts = []  # angles of posts riding the rim
        self.spread = "tight"

    @property
    def hub(self):
        """Radius of the hub over the middle that the line of fire never reaches, or 0."""
        off = abs(self.x - FIRE_X) - REACH
        return 0.0 if off <= 0 else max(0.3, off + 0.05)

    def inner(self):
        """The smallest distance from the centre at which a cylinder may stand."""
        return self.hub + CYL_RADIUS + 0.12 if self.hub else 0.0

    def outer(self):
        return self.r - CYL_RADIUS - 0.1

    def ring(self, n, d, start, levels=1, watching_every=0, towers_every=1):
        for i in range(n):
            a = start + 360.0 * i / n
            h = levels if i % towers_every == 0 else 1
            for lv in range(h):
                w = bool(watching_every) and i % watching_every == watching_every - 1 and lv == h - 1
                self.cyls.append((d, a, lv, w))

    def centre(self, levels=1, watching=False):
        for lv in range(levels):
            self.cyls.append((0.0, 0.0, lv, watching and lv == levels - 1))

    def front(self):
        return self.z - self.r - 0.1  # the rim


def ring_capacity(d, half=0.33):
    """How many cylinders stand on a ring of radius d, their centres 2 * half apart or more."""
    if d <= 0:
        return 1
    return max(1, int(math.pi / math.asin(min(1.0, half / d))))


PLATFORM_TURN = 360.0 / 56.0  # seconds a platform takes to turn once


class Obst:
    """An obstacle: its kind, where it is and how it moves, and the depth band it takes."""

    def __init__(self, kind, z, **kw):
        self.kind, self.z = kind, z
        self.__dict__.update(kw)

    def period(self):
        """Seconds after which it blocks the line of fire the same way again."""
        if self.kind in ("spinner", "bar", "cross"):
            return 360.0 / abs(self.speed)
        if self.kind == "mover":
            # The loop's length, near enough, over the distance of 50 fixed steps a second.
            a, b = self.rx, self.rz
            h = ((a - b) / (a + b)) ** 2
            return math.pi * (a + b) * (1 + 3 * h / (10 + math.sqrt(4 - 3 * h))) / (self.speed * 50)
        return self.period_s

    def in_step(self):
        """True when its turn and the platforms' keep in step, so that a cylinder comes by while
        the obstacle blocks its way turn after turn: the ratio of the periods must stay clear of
        whole numbers."""
        r = PLATFORM_TURN / self.period()
        return abs(r - round(r)) < 0.2

    def band(self):
        """(nearest, farthest) depth swept."""
        if self.kind in ("spinner", "bar", "cross"):
            return (self.z - self.arm - 0.15, self.z + self.arm + 0.15)
        if self.kind == "mover":
            return (self.z - self.rz - 0.3, self.z + self.rz + 0.3)
        if self.kind == "sweeper":
            return (self.z - 0.3, self.z + 0.3)
        raise ValueError(self.kind)


BLOCK_Y = 0.85  # the height balls fly at over the front of the layout
CUBE = 0.5      # the spacing of a cube grid (the cube template's scale)
FLOOR_TOP = 0.35


class Block:
    """A block on the line of fire in front of the platforms: a TNT block, a shard block, a
    multiplier gate, a mover or a cube grid on a floor. Balls fly through all of them."""

    DEPTH = {"tnt": 1.0, "shard": 0.5, "gate": 0.2, "spring": 0.6}

    def __init__(self, kind, z, nx=3, ny=2, nz=2):
        self.kind, self.z = kind, z
        self.nx, self.ny, self.nz = nx, ny, nz

    def depth(self):
        # The gate sprays from 0.6 in front of its ring.
        if self.kind == "cubes":
            return self.nz * CUBE + 0.2
        return self.DEPTH[self.kind] + (0.6 if self.kind == "gate" else 0.0)

    def band(self):
        return (self.z - self.depth() / 2 - 0.15, self.z + self.depth() / 2 + 0.15)

    def grid_origin(self):
        """The first cube's centre: the grid stands centred on the line of fire."""
        return (FIRE_X - (self.nx - 1) * CUBE / 2, FLOOR_TOP + CUBE * 0.48, self.z - (self.nz - 1) * CUBE / 2)


# --- Nodes --------------------------------------------------------------------------------

def cylinder(name, pos, colour, watching=False):
    node = {"name": name, "tag": "Cylinder", "position": r3(pos),
            "components": [
                {"type": "Rigidbody", "mass": 20, "angularDrag": 0.2, "friction": 0.6},
                {"type": "CylinderCollider", "radius": CYL_RADIUS, "height": CYL_HEIGHT},
            ]}
    # Two thirds opaque: the colour still reads at a distance, the platform shows through.
    body = {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.5, 1.0, 0.5], "color": colour + GLASS_ALPHA,
            "glass": True, "gloss": 0.9}
    if watching:
        node["components"].append({"type": "CylinderWatching"})
        # The model turns to face the ball: a glass body with two eyes on its +Z side.
        eyes = []
        for side in (-1, 1):
            eyes.append({"name": "Eye" if side < 0 else "Eye1", "position": [side * 0.095, 0.2, 0.2],
                         "components": [{"type": "MeshRenderer", "mesh": "sphere", "size": [0.15, 0.17, 0.1],
                                         "color": "#ffffff", "gloss": 0.7}],
                         "children": [{"name": "Pupil", "position": [0, -0.01, 0.045], "components": [
                             {"type": "MeshRenderer", "mesh": "sphere", "size": [0.075, 0.085, 0.05],
                              "color": "#14141c", "gloss": 0.9}]}]})
        node["children"] = [{"name": "Model", "components": [body], "children": eyes}]
    else:
        node["components"].append({"type": "Cylinder"})
        node["components"].append(body)
    return node


def hazard_bar(name, length, thick, rotation=None, tag=True):
    """A bar in amber and black bands, its collider the whole bar."""
    bands = max(3, int(round(length / 0.3)) | 1)
    w = length / bands
    children = []
    for k in range(bands):
        x = -length / 2 + w * (k + 0.5)
        children.append({"name": f"Band{k}", "position": [round(x, 4), 0, 0], "components": [
            {"type": "MeshRenderer", "mesh": "box", "size": [round(w * 1.001, 4), thick, thick],
             "color": HAZARD if k % 2 == 0 else HAZARD_DARK, "gloss": 0.5}]})
    node = {"name": name, "components": [{"type": "BoxCollider", "size": [length, thick, thick]}], "children": children}
    if tag:
        node["tag"] = "Obstacle"
    if rotation is not None:
        node["rotation"] = rotation
    return node


def platform_nodes(p, idx):
    """The platform, its rim, its hub if it has one, and its cylinders, in one group."""
    plat = {"name": "Platform", "tag": "Platform",
            "components": [
                {"type": "Platform"},
                {"type": "CylinderCollider", "radius": p.r, "height": 0.4},
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [2 * p.r, 0.4, 2 * p.r],
                 "color": p.colour, "gloss": 0.4},
            ],
            "children": [{"name": "Rim", "position": [0, -0.25, 0], "components": [
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [2 * p.r + 0.2, 0.12, 2 * p.r + 0.2],
                 "color": "#ffffff", "gloss": 0.6}]}]}
    for k, a in enumerate(p.posts):
        d = p.r - 0.3
        plat["children"].append(post(f"Post{k}", (d * math.sin(math.radians(a)), 0.8, d * math.cos(math.radians(a)))))
    children = [plat]
    if p.hub:
        # Too far from the line of fire for any shot: nothing may stand there, and whatever
        # lands on top is out.
        top = PLATFORM_TOP + 1.5
        children.append({"name": "Hub", "position": [0, PLATFORM_TOP + 0.75, 0], "components": [
            {"type": "CylinderCollider", "radius": round(p.hub, 4), "height": 1.5},
            {"type": "MeshRenderer", "mesh": "cylinder", "size": [round(2 * p.hub, 4), 1.5, round(2 * p.hub, 4)],
             "color": HUB, "gloss": 0.8}],
            "children": [{"name": "Cap", "position": [0, 0.77, 0], "components": [
                {"type": "MeshRenderer", "mesh": "sphere", "size": [round(2 * p.hub, 4), 0.35, round(2 * p.hub, 4)],
                 "color": HUB, "gloss": 0.8}]}]})
        children.append({"name": "HubCatch", "tag": "UnparentTrigger", "layer": CATCH_LAYER,
                         "position": [0, round(top + 0.9, 4), 0],
                         "components": [{"type": "CylinderCollider", "isTrigger": True,
                                         "radius": round(p.hub + 0.1, 4), "height": 1.6}]})
    for k, (d, a, lv, w) in enumerate(p.cyls):
        y = PLATFORM_TOP + CYL_HEIGHT / 2 + lv * STACK_STEP
        pos = (d * math.sin(math.radians(a)), y, d * math.cos(math.radians(a)))
        children.append(cylinder(f"C{idx}_{k}", pos, GLASS[(k + idx * 3) % len(GLASS)], w))
    return {"name": f"Group{idx}", "position": r3((p.x, 0, p.z)), "children": children}


def post(name, pos):
    """A post riding the rim; by the depth rule it only counts while in front of z 0."""
    return {"name": name, "position": r3(pos), "rotation": [-90, 0, 0],
            "components": [{"type": "Obstacle", "RotationSpeed": 0,
                            "DisableColliderByAngle": False, "DisableColliderByZ": True},
                           {"type": "ObstacleLook"}],
            "children": [{"name": "Post", "tag": "Obstacle", "rotation": [90, 0, 0], "components": [
                {"type": "CylinderCollider", "radius": 0.18, "height": 1.2},
                {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.36, 1.2, 0.36], "color": HAZARD_DARK,
                 "gloss": 0.5}],
                "children": [{"name": f"Band{k}", "position": [0, -0.45 + 0.3 * k, 0], "components": [
                    {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.38, 0.15, 0.38], "color": HAZARD,
                     "gloss": 0.5}]} for k in range(4)] + [
                    {"name": "Spike", "position": [0, 0.75, 0], "components": [
                        {"type": "MeshRenderer", "mesh": "cone", "size": [0.36, 0.3, 0.36], "color": HAZARD,
                         "gloss": 0.5}]}]}]}


def spinner_node(o, name):
    """Bars turning about the vertical; the node's local Z points up. The hub stands beside the
    line of fire, so only the bar ends sweep across it and there are gaps."""
    children = []
    for k in range(o.arms):
        ang = 180.0 * k / o.arms
        children.append(hazard_bar(f"Arm{k}", o.arm * 2, 0.28, rotation=[0, 0, ang]))
    children.append({"name": "Hub", "components": [
        {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.45, 0.45, 0.45], "color": HAZARD_DARK, "gloss": 0.6}],
        "children": [{"name": "Spike", "position": [0, 0.3, 0], "components": [
            {"type": "MeshRenderer", "mesh": "cone", "size": [0.3, 0.25, 0.3], "color": HAZARD, "gloss": 0.5}]}]})
    return {"name": name, "position": r3((o.x, 0.8, o.z)), "rotation": [-90, 0, o.start],
            "components": [{"type": "Obstacle", "RotationSpeed": o.speed,
                            "DisableColliderByAngle": o.kind != "bar", "DisableColliderByZ": False},
                           {"type": "ObstacleLook"}],
            "children": children}


def mover_node(o, name):
    """A block gliding along a closed loop that crosses the line of fire."""
    pts = []
    for i in range(8):
        a = 2 * math.pi * i / 8
        pts.append(r3((o.rx * math.sin(a), 0.2, o.rz * math.cos(a))))
    body = hazard_bar("Body", 0.75, 0.7)
    body["components"][0]["size"] = [0.75, 0.7, 0.35]
    for b in body["children"]:
        b["components"][0]["size"][2] = 0.35
    return {"name": name, "position": r3((o.x, 0, o.z)), "components": [
        {"type": "LoopingPath", "points": pts},
        {"type": "Obstacle_Mover", "_root": "@./Body", "_moveSpeed": round(o.speed, 4)}],
        "children": [body]}


def sweeper_node(o, name):
    """An animated wall that slides left and right once the level starts."""
    half = o.period_s / 2
    x0 = o.x
    controller = {
        "parameters": [{"name": "Active", "type": "bool"}],
        "defaultState": "Idle",
        "states": [
            {"name": "Idle", "clip": {"length": 1, "loop": True, "curves": {}}},
            {"name": "Sweep", "clip": {"length": round(o.period_s, 3), "loop": True, "curves": {
                "posX": [[0, round(x0 - o.span, 3), 0, 0], [round(half, 3), round(x0 + o.span, 3), 0, 0],
                         [round(o.period_s, 3), round(x0 - o.span, 3), 0, 0]]}}},
        ],
        "transitions": [{"from": "Idle", "to": "Sweep", "conditions": [{"bool": "Active", "value": True}]}],
    }
    wall = hazard_bar("Wall", 0.9, 1.2, tag=False)
    wall["components"] = []  # the collider is on the animated node itself
    for b in wall["children"]:
        b["components"][0]["size"] = [b["components"][0]["size"][0], 1.2, 0.3]
    return {"name": name, "tag": "Obstacle", "position": r3((x0, 0.33, o.z)), "components": [
        {"type": "OutObstacle"},
        {"type": "Animator", "controller": controller},
        {"type": "BoxCollider", "size": [0.9, 1.2, 0.3]}],
        "children": [wall]}


def obstacle_node(o, k):
    name = {"spinner": "Spinner", "bar": "Bar", "cross": "Cross", "mover": "Mover", "sweeper": "Sweeper"}[o.kind]
    if o.kind in ("spinner", "bar", "cross"):
        return spinner_node(o, f"{name}{k}")
    if o.kind == "mover":
        return mover_node(o, f"{name}{k}")
    return sweeper_node(o, f"{name}{k}")


BLOCK_TEMPLATE = {"tnt": "Prefabs/Blocks/Tnt", "shard": "Prefabs/Blocks/Shard", "gate": "Prefabs/Blocks/Gate",
                  "spring": "Prefabs/Blocks/Mover"}
BLOCK_NAME = {"tnt": "Tnt", "shard": "Shard", "gate": "Gate", "spring": "MoverBlock", "cubes": "Cubes"}


def block_nodes(b, k):
    name = f"{BLOCK_NAME[b.kind]}{k}"
    if b.kind != "cubes":
        return [{"name": name, "template": BLOCK_TEMPLATE[b.kind], "position": r3((FIRE_X, BLOCK_Y, b.z))}]
    # A grid of loose cubes on a white floor. The floor sits inside a catch volume, so a
    # cylinder that lands on it is out rather than stranded beside the line of fire.
    ox, oy, oz = b.grid_origin()
    w, d = b.nx * CUBE + 0.3, b.nz * CUBE + 0.3
    return [{"name": name, "position": r3((ox, oy, oz)),
             "components": [{"type": "CreativeGenerator", "_x": b.nx, "_y": b.ny, "_z": b.nz}]},
            {"name": f"{name}Floor", "position": r3((FIRE_X, FLOOR_TOP - 0.1, b.z)), "components": [
                {"type": "BoxCollider", "size": [round(w, 4), 0.2, round(d, 4)]},
                {"type": "MeshRenderer", "mesh": "rounded_box", "size": [round(w, 4), 0.2, round(d, 4)], "color": HUB,
                 "gloss": 0.6}]},
            {"name": f"{name}Catch", "tag": "UnparentTrigger", "layer": CATCH_LAYER,
             "position": r3((FIRE_X, FLOOR_TOP + 0.6, b.z)),
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [round(w + 0.4, 4), 1.2, round(d + 0.4, 4)]}]}]


def catch_volumes():
    """Everything that leaves a platform falls into these: a wide floor and far walls. The walls
    reach far up and are thick: a big ball or a blast throws glass high and fast, and a
    cylinder that passed over them would fall for ever, and the level could not be won."""
    vols = [("CatchFloor", (0, -3.5, 8), (90, 5, 90))]
    for i, (pos, size) in enumerate([((0, 192, 48), (100, 400, 10)), ((0, 192, -29), (100, 400, 10)),
                                    ((48, 192, 8), (10, 400, 100)), ((-48, 192, 8), (10, 400, 100))]):
        vols.append((f"CatchWall{i}", pos, size))
    return [{"name": n, "tag": "UnparentTrigger", "layer": CATCH_LAYER, "position": r3(p),
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": list(s)}]} for n, p, s in vols]


# --- A layout -------------------------------------------------------------------------------

class Layout:
    def __init__(self, index, note):
        self.index, self.note = index, note
        self.plats, self.obsts, self.blocks = [], [], []

    def add(self, p):
        self.plats.append(p)
        return p

    def obstacle(self, o):
        self.obsts.append(o)
        return o

    def block(self, b):
        self.blocks.append(b)
        return b

    def check(self):
        """The rules of the module docstring, as far as geometry goes."""
        where = f"layout {self.index}"
        for i, p in enumerate(self.plats):
            if abs(p.x - FIRE_X) > p.outer() - 0.3:
                raise ValueError(f"{where}: platform {i} does not cross the line of fire")
            if p.z + p.r > BACK_LIMIT:
                raise ValueError(f"{where}: platform {i} reaches past {BACK_LIMIT}")
            if not p.cyls:
                raise ValueError(f"{where}: platform {i} has no cylinder")
            spots = {}
            for d, a, lv, _ in p.cyls:
                if d and not (p.inner() - 1e-6 <= d <= p.outer() + 1e-6):
                    raise ValueError(f"{where}: platform {i}: a cylinder at {d:.2f} is off its standing ring")
                if p.hub and d < p.inner() - 1e-6:
                    raise ValueError(f"{where}: platform {i}: a cylinder stands on the hub")
                xy = (d * math.sin(math.radians(a)), d * math.cos(math.radians(a)))
                for (ox, oy), olv in spots.items():
                    if olv == lv and math.hypot(xy[0] - ox, xy[1] - oy) < 2 * CYL_RADIUS + 0.05:
                        raise ValueError(f"{where}: platform {i}: two cylinders cut into each other")
                spots[xy] = lv
                for pa in p.posts:
                    px, py = (p.r - 0.3) * math.sin(math.radians(pa)), (p.r - 0.3) * math.cos(math.radians(pa))
                    if math.hypot(xy[0] - px, xy[1] - py) < CYL_RADIUS + 0.18 + 0.1:
                        raise ValueError(f"{where}: platform {i}: a cylinder stands against a post")
            for j in range(i):
                q = self.plats[j]
                gap = math.hypot(p.x - q.x, p.z - q.z) - p.r - q.r
                if gap < PLATFORM_GAP - 1e-6:
                    raise ValueError(f"{where}: platforms {j} and {i} are {gap:.2f} apart")
        for o in self.obsts:
            if o.in_step():
                raise ValueError(f"{where}: a {o.kind} keeps in step with the platforms (period {o.period():.2f} s)")
        for o in self.obsts:
            k = getattr(o, "between", None)
            if k is None:
                continue
            # Between two platforms: in the gap along the line of fire and clear of both rims
            # wherever it reaches sideways.
            a, b = self.plats[k], self.plats[k + 1]
            lo, hi = o.band()
            if lo < a.z + a.r + 0.25 or hi > b.z - b.r - 0.25:
                raise ValueError(f"{where}: a {o.kind} between platforms {k} and {k + 1} leaves the gap")
            reach = o.span + 0.5 if o.kind == "sweeper" else o.rx + 0.45
            for q in self.plats:
                for z in (lo, hi):
                    for n in range(21):
                        x = o.x - reach + 2 * reach * n / 20
                        if math.hypot(x - q.x, z - q.z) < q.r + 0.25:
                            raise ValueError(f"{where}: a {o.kind} between platforms cuts into a platform")
        front = min(p.front() for p in self.plats)
        bands = sorted([o.band() + ("an obstacle",) for o in self.obsts if getattr(o, "between", None) is None]
                       + [b.band() + ("a block",) for b in self.blocks])
        for k, (a, b, what) in enumerate(bands):
            if a < FRONT_LIMIT or b > front - 0.3:
                raise ValueError(f"{where}: {what} reaches out of its zone ({a:.2f}..{b:.2f}, platforms from {front:.2f})")
            if k and a < bands[k - 1][1]:
                raise ValueError(f"{where}: {what} and {bands[k - 1][2]} take the same depth")

    def node(self):
        parts = [platform_nodes(p, i) for i, p in enumerate(self.plats)]
        parts += [obstacle_node(o, k) for k, o in enumerate(self.obsts)]
        for k, b in enumerate(self.blocks):
            parts += block_nodes(b, k)
        return {"name": f"Level_{self.index}", "comment": self.note, "children": parts + catch_volumes()}

    def signature(self):
        """The description `glassfall --check-layouts` makes of the layout, item for item."""
        items = []
        for p in self.plats:
            stacked = sum(1 for c in p.cyls if c[2] > 0)
            rings = sorted({num(c[0], 0.5) for c in p.cyls}, key=float)
            items.append(f"P {num(p.x, 0.5)} 0 {num(p.z, 0.5)} r{num(p.r, 0.5)} c{len(p.cyls)} s{stacked} d"
                         + ",".join(sorted(rings)))
            for a in p.posts:
                items.append(f"T on {num(p.x, 0.5)} {num(p.z, 0.5)} d{num(p.r - 0.3, 0.25)} n1 e{num(1.2, 0.5)} v0 Z")
        for o in self.obsts:
            if o.kind in ("spinner", "bar", "cross"):
                flags = "-" if o.kind == "bar" else "A"
                items.append(f"S {num(o.x, 0.5)} {num(0.8, 0.5)} {num(o.z, 0.5)} n{o.arms} e{num(o.arm * 2, 0.5)} "
                             f"v{num(o.speed, 30)} {flags}")
            elif o.kind == "mover":
                xs = [o.x + o.rx * math.sin(2 * math.pi * i / 8) for i in range(8)]
                zs = [o.z + o.rz * math.cos(2 * math.pi * i / 8) for i in range(8)]
                items.append(f"M x{num(min(xs), 0.5)}..{num(max(xs), 0.5)} z{num(min(zs), 0.5)}..{num(max(zs), 0.5)} "
                             f"e{num(0.75, 0.5)} v{num(o.speed, 0.0025)}")
            else:
                items.append(f"O z{num(o.z, 0.5)} e{num(1.2, 0.5)} posX {num(round(o.x - o.span, 3), 0.5)}..{num(round(o.x + o.span, 3), 0.5)}"
                             f"/{num(o.period_s, 0.5)}")
        for b in self.blocks:
            if b.kind == "cubes":
                ox, oy, oz = b.grid_origin()
                items.append(f"G {num(ox, 0.5)} {num(oy, 0.5)} {num(oz, 0.5)} {b.nx}x{b.ny}x{b.nz}")
            else:
                kind = {"tnt": "tnt", "shard": "shard", "gate": "gate", "spring": "mover"}[b.kind]
                items.append(f"B {kind} {num(FIRE_X, 0.5)} {num(BLOCK_Y, 0.5)} {num(b.z, 0.5)}")
        return "; ".join(sorted(items))


# --- Difficulty -------------------------------------------------------------------------------

def target(i):
    """The effort the bot should need on layout i: a rise over the 295 in steps of three blocks
    of ten levels (a step, a harder step, a breather), with a gentle climb inside each block."""
    base = 9.0 + 30.0 * (i / (LEVELS - 1)) ** 1.1
    block = i // 10
    step = 1.22 if block == (LEVELS - 1) // 10 else [1.0, 1.18, 0.8][block % 3]  # the last block builds to the finale
    climb = 0.9 + 0.2 * (i % 10) / 9
    return base * step * climb


# When each part of the world first appears. On that layout it comes alone, on the simplest
# ground; later layouts combine it with the others.
INTRO = {
    "ring": 0, "watch": 3, "spinner": 4, "stack": 6, "two": 7, "mover": 8, "sweeper": 11,
    "posts": 12, "side": 13, "bar": 14, "three": 20, "rings2": 26, "cross": 32, "tower": 40,
    "double": 50, "fast": 65, "triple": 110,
    # Combinations, each first alone in a layout of its own (COMBO_INTROS), then mixed in.
    "blockobst": 30, "moverstack": 35, "gatecubes": 45, "between": 55,
    "tnt": 17, "gate": 19, "shard": 22, "spring": 23, "cubes": 27,
}
BLOCK_KINDS = ["gate", "tnt", "cubes", "shard", "spring"]  # nearest the platforms first: a spray spreads fast


def place_blocks(L, kinds, rng=None):
    """Puts the blocks on the line of fire in front of the first platform, nearest it first, each
    in its own band of depth; returns the depth in front of which the obstacles may go."""
    front = min(p.front() for p in L.plats) - 0.35
    order = BLOCK_KINDS
    if "gate" in kinds and "cubes" in kinds and len(kinds) == 2:
        order = ["cubes", "gate"]  # the cube grid behind the gate: the spray ploughs through it
    for kind in sorted(kinds, key=order.index):
        if kind == "cubes" and rng:
            b = Block(kind, 0, nx=rng.choice([2, 3, 3, 4]), ny=rng.choice([2, 2, 3]), nz=rng.choice([1, 2]))
        else:
            b = Block(kind, 0)
        lo, hi = b.band()
        b.z = front - (hi - b.z) - (rng.uniform(0.0, 0.3) if rng else 0.0)
        front = b.band()[0] - 0.35
        L.block(b)
    return front


# The layouts that bring in a combination: the two parts together, on simple ground.
COMBO_INTROS = {
    30: "A TNT block behind a spinner: time the gap, and the blast does the rest.",
    35: "A block on a loop in front of stacked glass.",
    45: "A cube grid behind a gate: the spray ploughs the cubes into the glass.",
    55: "Two platforms with a wall sliding to and fro between them.",
}


def combo_intro(i):
    L = Layout(i, COMBO_INTROS[i])
    c = PLATFORM[i % len(PLATFORM)]
    if i == 30:
        L.add(Plat(0, 8.6, 2.6, c)).ring(7, 1.9, 10)
        front = place_blocks(L, ["tnt"])
        L.obstacle(Obst("spinner", front - 1.4, x=-0.9, arm=1.1, speed=76, arms=1, start=45))
    elif i == 35:
        L.add(Plat(0, 8.6, 2.6, c)).ring(5, 1.8, 20, levels=2)
        L.obstacle(Obst("mover", 3.4, x=0, rx=2.1, rz=0.6, speed=0.018))
    elif i == 45:
        L.add(Plat(0, 8.8, 2.6, c)).ring(8, 1.9, 0)
        place_blocks(L, ["gate", "cubes"])
    elif i == 55:
        a = L.add(Plat(0, 5.6, 1.9, c))
        a.ring(5, 1.3, 0)
        b = L.add(Plat(0.3, 12.4, 2.1, PLATFORM[(i + 1) % len(PLATFORM)]))
        b.ring(6, 1.5, 30)
        o = Obst("sweeper", 9.0, x=0, span=1.5, period_s=5.2)
        o.between = 0
        L.obstacle(o)
    return L


# A boss every 25 levels: bigger, three platforms, a block of each kind brought in so far (the
# first, at level 25, before the cube grid, has four), an obstacle in front and one between
# the platforms.
BOSSES = [i for i in range(24, LEVELS - 1, 25)]


def boss(i, seen):
    k = (i - 49) // 25  # the first boss is -1: the smallest
    kinds = [b for b in BLOCK_KINDS if b in available(i) or INTRO[b] == i]
    for attempt in range(400):
        rng = random.Random(77 * i + attempt)
        L = Layout(i, f"Boss {BOSSES.index(i) + 1}: three platforms, a block of each kind, guards in front and between.")
        r = [rng.uniform(1.45, 1.6) for _ in range(3)]
        xs = [rng.choice([0, -0.3, 0.3]) for _ in range(3)]
        z0 = 4.9 + r[0] + rng.uniform(0, 0.2)
        z1 = z0 + r[0] + r[1] + PLATFORM_GAP + 0.8 + rng.uniform(0, 0.2)
        z2 = z1 + r[1] + r[2] + PLATFORM_GAP + rng.uniform(0.05, 0.3)
        for n, (x, z) in enumerate(zip(xs, (z0, z1, z2))):
            p = L.add(Plat(x, z, r[n], PLATFORM[(i + n) % len(PLATFORM)]))
            p.spread = "sparse" if n else "even"
            d = rng.uniform(p.outer() - 0.3, p.outer())
            levels = 2 + (k >= 4 and n == 0)
            if n == 1:
                p.ring(min(ring_capacity(d, 0.45), 6 + k // 3), d, rng.uniform(0, 360), levels=levels,
                       towers_every=2, watching_every=3)
            else:
                p.ring(min(ring_capacity(d, 0.45), 5 + k // 2), d, rng.uniform(0, 360),
                       levels=levels if n == 0 else 1, towers_every=2)
        front = place_blocks(L, kinds, rng)
        o = obstacle_between(rng, L, 0)
        if not o:
            continue
        L.obstacle(o)
        kind = ["spinner", "bar", "cross"][k % 3] if k >= 0 else "spinner"
        arm = rng.uniform(0.8, 0.9)
        o = Obst(kind, 0, x=rng.choice([-1, 1]) * arm * 0.8, arm=arm, arms=2 if kind == "cross" else 1,
                 speed=rng.choice([-1, 1]) * rng.uniform(66, 76), start=rng.choice([0, 45, 90]))
        o.z = front - arm - 0.15 - rng.uniform(0, 0.2)
        if o.band()[0] < FRONT_LIMIT:
            # No room for a turning guard in front of five blocks: a sliding wall.
            span = rng.uniform(1.3, 1.8)
            o = Obst("sweeper", front - 0.35, x=rng.choice([0, -0.3, 0.3]), span=span,
                     period_s=span * rng.uniform(3.2, 3.8))
        if o.in_step():
            continue
        L.obstacle(o)
        try:
            L.check()
        except ValueError:
            continue
        if L.signature() in seen:
            continue
        return L
    raise SystemExit(f"layout {i}: no boss keeps the rules")


def open_layouts():
    """The layouts from 30 on that are left without an obstacle: two in ten at most, in any
    span of ten, counting the designed ones."""
    fixed_open = {45}
    chosen = set()
    for i in range(30, LEVELS - 1):
        if i in COMBO_INTROS or i in BOSSES or i % 10 not in (2, 7):
            continue
        if all(sum(1 for j in range(s, s + 10) if j in chosen or j in fixed_open or j == i) <= 2
               for s in range(max(30, i - 9), i + 1)):
            chosen.add(i)
    return chosen


OPEN = open_layouts()


def available(i):
    return {k for k, v in INTRO.items() if v < i}


def designed(i):
    """The first sixteen layouts, one idea each."""
    L = Layout(i, "")
    c = PLATFORM[i % len(PLATFORM)]
    if i == 0:
        L.note = "Four cylinders on one platform."
        L.add(Plat(0, 8, 2.2, c)).ring(4, 1.4, 0)
    elif i == 1:
        L.note = "Six cylinders in a ring."
        L.add(Plat(0, 8, 2.6, c)).ring(6, 1.8, 15)
    elif i == 2:
        L.note = "A ring of eight with one in the middle."
        p = L.add(Plat(0, 8.5, 2.8, c))
        p.ring(8, 2.0, 10)
        p.centre()
    elif i == 3:
        L.note = "Watching cylinders turn to face the ball."
        L.add(Plat(0, 8, 2.6, c)).ring(7, 1.8, 40, watching_every=2)
    elif i == 4:
        L.note = "A single bar spins in front; it only blocks on half its turn, and looks solid then."
        L.add(Plat(0, 8, 2.6, c)).ring(5, 1.8, 20)
        L.obstacle(Obst("spinner", 3.6, x=0.9, arm=1.1, speed=80, arms=1, start=0))
    elif i == 5:
        L.note = "A breather: seven on a wide platform."
        L.add(Plat(0, 8.5, 2.9, c)).ring(7, 2.1, 5)
    elif i == 6:
        L.note = "Stacked cylinders: the top one falls when the bottom one goes."
        L.add(Plat(0, 8.5, 2.6, c)).ring(4, 1.8, 45, levels=2)
    elif i == 7:
        L.note = "Two platforms, one behind the other."
        L.add(Plat(0, 6.5, 2.0, c)).ring(4, 1.3, 0)
        L.add(Plat(0.3, 12.0, 2.2, PLATFORM[(i + 1) % len(PLATFORM)])).ring(5, 1.5, 36)
    elif i == 8:
        L.note = "A block glides around a loop in the line of fire."
        L.add(Plat(0, 8.5, 2.6, c)).ring(6, 1.8, 0)
        L.obstacle(Obst("mover", 3.2, x=0, rx=2.2, rz=0.8, speed=0.02))
    elif i == 9:
        L.note = "Stacks behind a spinner."
        L.add(Plat(0, 8.5, 2.6, c)).ring(5, 1.8, 10, levels=2, towers_every=2)
        L.obstacle(Obst("spinner", 3.8, x=-1.0, arm=1.2, speed=-75, arms=1, start=30))
    elif i == 10:
        L.note = "A breather: two rings of glass."
        p = L.add(Plat(0, 8.5, 2.8, c))
        p.ring(8, 2.1, 0)
        p.ring(4, 1.1, 45)
    elif i == 11:
        L.note = "An animated wall slides left and right."
        L.add(Plat(0, 8.5, 2.6, c)).ring(6, 1.8, 30)
        L.obstacle(Obst("sweeper", 3.5, x=0, span=1.45, period_s=4.8))
    elif i == 12:
        L.note = "Posts ride the platform and only count while in front (z < 0)."
        p = L.add(Plat(0, 2.2, 2.6, c))
        p.ring(6, 1.7, 30)
        p.posts = [90, 270]
    elif i == 13:
        L.note = "A platform off to the side: its hub covers the middle no shot reaches."
        L.add(Plat(1.3, 8.5, 2.8, c)).ring(8, 2.05, 0)
    elif i == 14:
        L.note = "A bar that always blocks: time the gaps."
        L.add(Plat(0, 8.5, 2.6, c)).ring(6, 1.8, 0)
        L.obstacle(Obst("bar", 3.6, x=1.0, arm=1.2, speed=-80, arms=1, start=0))
    elif i == 15:
        L.note = "Two platforms and a spinner."
        L.add(Plat(-0.3, 6.8, 2.0, c)).ring(5, 1.35, 0)
        L.add(Plat(0.9, 12.4, 2.3, PLATFORM[2])).ring(6, 1.65, 0, watching_every=3)
        L.obstacle(Obst("spinner", 2.2, x=1.0, arm=1.1, speed=80, arms=1, start=90))
    else:
        raise ValueError(i)
    return L


# The layouts that bring in a block: it comes alone, in front of one plain platform.
BLOCK_INTROS = {
    17: ("tnt", "A TNT block in the line of fire: one shot blasts the glass near it.", 7, 1.9),
    19: ("gate", "A multiplier gate: a ball through it sprays four more across the platform.", 7, 2.0),
    22: ("shard", "A shard block bursts into sixteen pieces when a ball flies through it.", 6, 1.8),
    23: ("spring", "A mover springs open when a ball strikes it, and closes again.", 6, 1.8),
    27: ("cubes", "A grid of loose cubes on a floor; the ball ploughs through them.", 7, 1.9),
}


def block_intro(i):
    kind, note, n, d = BLOCK_INTROS[i]
    L = Layout(i, note)
    L.add(Plat(0, 8.6, 2.6, PLATFORM[i % len(PLATFORM)])).ring(n, d, 10 * (i % 4))
    place_blocks(L, [kind])
    return L


def finale(i):
    """The last layout: every part of the world at once, at its hardest that stays fair."""
    L = Layout(i, "The finale: three platforms, two with hubs, towers and watching glass; a cross, "
                  "a mover and a bar in front.")
    a = L.add(Plat(0, 5.4, 1.8, PLATFORM[0]))
    a.ring(6, 1.3, 0, levels=3, towers_every=2, watching_every=3)
    a.spread = "even"
    b = L.add(Plat(1.1, 10.3, 1.8, PLATFORM[2]))
    b.ring(5, 1.45, 10, levels=2, towers_every=2)
    b.spread = "sparse"
    c = L.add(Plat(-0.9, 15.1, 1.8, PLATFORM[4]))
    c.ring(6, 1.4, 0, watching_every=3)
    c.spread = "sparse"
    L.obstacle(Obst("cross", 1.9, x=0.8, arm=1.0, speed=-72, arms=2, start=0))
    L.obstacle(Obst("mover", -0.4, x=0, rx=2.0, rz=0.6, speed=0.02))
    L.obstacle(Obst("bar", -2.6, x=-0.85, arm=1.05, speed=75, arms=1, start=90))
    return L


def cost(L):
    """The effort the bot is expected to need, by parts (a least-squares fit to the checker's
    figures over the generated layouts: one shot often knocks a row of cylinders off, so each
    cylinder adds about a quarter of a shot, a stacked one almost nothing; a platform behind
    another lines up more cylinders for one shot; a hub makes it wait, and above all a cross,
    which costs it an attempt now and then)."""
    e = 10.5
    for k, p in enumerate(L.plats):
        ground = [c for c in p.cyls if c[2] == 0]
        e += SPREAD_COST[p.spread] * len(ground) + 0.1 * (len(p.cyls) - len(ground))
        e -= 2.25 * (k > 0)
        if p.hub:
            e += 2.0
    weights = {"spinner": 0.5, "cross": 9.0, "bar": 1.0, "mover": 1.2, "sweeper": 1.1}
    for k, o in enumerate(L.obsts):
        e += weights[o.kind]
    # A blast or a spray knocks glass the ball alone would not; cubes and shards get in the way
    # of nothing, but their pieces knock a little.
    blocks = {"tnt": -1.7, "gate": -0.9, "shard": -0.6, "spring": -0.1, "cubes": -1.6}
    for b in L.blocks:
        e += blocks[b.kind]
    return e


# How far apart the cylinders of a ring stand (half the distance of centres) and what each
# then costs the bot: close ones fall in rows.
SPREAD = {"tight": 0.33, "even": 0.45, "sparse": 0.62}
SPREAD_COST = {"tight": 0.27, "even": 0.25, "sparse": 0.3}


def make_platforms(rng, avail, n, gap=0.0):
    """n platforms front to back, kept apart and each across the line of fire."""
    plats = []
    if n == 1:
        side = "side" in avail and rng.random() < 0.35
        r = rng.uniform(2.3, 2.9)
        x = rng.choice([-1, 1]) * rng.uniform(0.9, 1.3) if side else rng.choice([0, 0, -0.3, 0.3])
        plats.append(Plat(x, rng.uniform(7.5, 9.0), r, None))
        return plats
    z = None
    for k in range(n):
        r = rng.uniform(1.8, 2.3) if n == 2 else rng.uniform(1.55, 1.9)
        side = "side" in avail and rng.random() < 0.3
        x = rng.choice([-1, 1]) * rng.uniform(0.8, min(1.2, r - 0.75)) if side else rng.choice([0, -0.3, 0.3])
        if z is None:
            z = (4.4 if n == 3 else 5.6) + r + rng.uniform(0, 0.4)
        else:
            q = plats[-1]
            dx = x - q.x
            need = q.r + r + PLATFORM_GAP + rng.uniform(0.05, 0.5) + (gap if k == 1 else 0.0)
            z = q.z + math.sqrt(max(0.0, need * need - dx * dx))
        plats.append(Plat(x, z, r, None))
    return plats


def fill(rng, p, avail, want, watching, spread, flat=False):
    """Puts about `want` cylinders on the platform, in one of a few arrangements."""
    p.spread = spread
    half = SPREAD[spread]
    lo, hi = p.inner() + (0.05 if p.hub else 0.9), p.outer()
    if p.posts:
        hi = min(hi, p.r - 0.95)  # clear of the posts on the rim
    if p.hub:
        lo = max(lo, abs(p.x - FIRE_X) + 0.3)  # a ring that only grazes the line is hardly ever hit
    if lo > hi:
        lo = hi
    shapes = ["ring"]
    if "stack" in avail and not flat:
        shapes += ["stack", "alt"]
    if "tower" in avail and not flat:
        shapes += ["tower"]
    if "rings2" in avail and hi - max(p.inner(), 0.6) > 0.7:
        shapes += ["rings2"]
    if not p.hub:
        shapes += ["centre"]
    shape = rng.choice(shapes)
    start = rng.uniform(0, 360)
    we = rng.choice([0, 2, 3]) if watching else 0
    if shape == "rings2":
        d2 = hi
        d1 = max(p.inner(), 0.65, d2 - rng.uniform(0.75, 1.0))
        n2 = min(ring_capacity(d2, half), max(3, int(want * 0.6)))
        n1 = min(ring_capacity(d1, half), max(2, want - n2))
        p.ring(n2, d2, start, watching_every=we)
        p.ring(n1, d1, start + 180.0 / n1)
        return
    d = rng.uniform(lo, hi)
    cap = ring_capacity(d, half)
    if shape == "ring":
        p.ring(max(3, min(cap, want)), d, start, watching_every=we)
    elif shape == "centre":
        p.ring(max(3, min(cap, want - 1)), d, start, watching_every=we)
        p.centre(levels=2 if "stack" in avail and not flat and rng.random() < 0.5 else 1)
    elif shape == "stack":
        p.ring(max(2, min(cap, (want + 1) // 2)), d, start, levels=2, watching_every=we)
    elif shape == "alt":
        n = max(4, min(cap, int(want / 1.5)))
        n -= n % 2
        p.ring(n, d, start, levels=2, towers_every=2, watching_every=we)
    else:
        n = max(2, min(cap, (want + 2) // 3))
        p.ring(n, d, start, levels=3, towers_every=1 if n <= 3 else 2, watching_every=we)


def make_obstacles(rng, L, avail, count, front):
    """Obstacles in front of the platforms and blocks, nearest first from `front`. Their speeds
    stay where a ball fired at a gap gets through it: a bar tip or a wall moving at most about
    2 m/s."""
    kinds = ["spinner"]
    for k in ("mover", "sweeper", "bar", "cross"):
        if k in avail:
            kinds.append(k)
    fast = "fast" in avail
    bars = 0
    for k in range(count):
        kind = rng.choice(kinds)
        if kind == "bar":
            bars += 1
            if bars > 1:
                kind = "spinner"
        quick = 1.0 + (rng.uniform(0, 0.2) if fast else 0.0)
        if kind == "cross":
            # Two arms cross the line twice as often: slower, or no gap is wide enough.
            arm = rng.uniform(0.9, 1.05)
            o = Obst(kind, 0, x=rng.choice([-1, 1]) * arm * 0.8, arm=arm,
                     speed=rng.choice([-1, 1]) * rng.uniform(68, 78), arms=2, start=rng.choice([0, 45]))
        elif kind == "bar":
            # Its collider never switches off: the gap is while it lies along the line of fire,
            # so its hub stands clear of the widest ball (a big cannon's with the size perk, or
            # a side barrel's) while the tip still crosses the line.
            arm = rng.uniform(1.05, 1.3)
            o = Obst(kind, 0, x=rng.choice([-1, 1]) * max(arm * 0.8, 0.95), arm=arm,
                     speed=rng.choice([-1, 1]) * min(100.0, rng.uniform(65, 85) * quick),
                     arms=1, start=rng.choice([0, 45, 90, 135]))
        elif kind == "spinner":
            arm = rng.uniform(0.95, 1.25)
            o = Obst(kind, 0, x=rng.choice([-1, 1]) * arm * 0.8, arm=arm,
                     speed=rng.choice([-1, 1]) * min(100.0, rng.uniform(65, 85) * quick),
                     arms=1, start=rng.choice([0, 45, 90, 135]))
        elif kind == "mover":
            o = Obst("mover", 0, x=rng.choice([0, 0, -0.4, 0.4]), rx=rng.uniform(1.6, 2.3), rz=rng.uniform(0.45, 0.7),
                     speed=rng.uniform(0.016, 0.02) * quick)
        else:
            span = rng.uniform(1.4, 2.0)
            o = Obst("sweeper", 0, x=rng.choice([0, 0, -0.3, 0.3]), span=span,
                     period_s=span * rng.uniform(3.2, 3.8) / quick ** 0.5)
        if o.in_step():
            continue
        # Nearest the platforms first, each in its own band of depth.
        a, b = o.band()
        o.z = front - (b - o.z) - rng.uniform(0.0, 0.5)
        front = o.band()[0] - 0.35
        L.obstacle(o)


def obstacle_between(rng, L, k):
    """A moving obstacle in the gap between platforms k and k + 1: a wall sliding to and fro,
    or a block on a loop where the gap is deep enough. None when it does not fit."""
    a, b = L.plats[k], L.plats[k + 1]
    lo, hi = a.z + a.r + 0.3, b.z - b.r - 0.3
    if hi - lo >= 1.6 and rng.random() < 0.5:
        rz = min(0.6, (hi - lo - 0.6) / 2)
        o = Obst("mover", (lo + hi) / 2, x=rng.choice([0, -0.3, 0.3]), rx=rng.uniform(1.6, 2.1), rz=rz,
                 speed=rng.uniform(0.016, 0.02))
    else:
        span = rng.uniform(1.3, 1.8)
        o = Obst("sweeper", (lo + hi) / 2, x=rng.choice([0, -0.3, 0.3]), span=span,
                 period_s=span * rng.uniform(3.2, 3.8))
    o.between = k
    if o.in_step():
        return None
    return o


def candidate(i, rng, goal):
    avail = available(i)
    L = Layout(i, "")
    n_plat = 1
    if "two" in avail and goal > 11 and rng.random() < 0.45:
        n_plat = 2
    if "three" in avail and goal > 16 and rng.random() < 0.4 + 0.3 * i / LEVELS:
        n_plat = 3
    posts = "posts" in avail and n_plat == 1 and rng.random() < 0.12
    max_obst = 1 + ("double" in avail) + ("triple" in avail)
    n_obst = rng.choice(range(0, max_obst + 1)) if i >= 16 else 0
    if i < 24 and n_obst == 0:
        n_obst = rng.choice([0, 1])
    if i >= 30:
        # From here on nearly every layout is guarded; only the few chosen ones are open.
        n_obst = 0 if i in OPEN else max(1, n_obst)
        posts = posts and i in OPEN
    between = "between" in avail and n_plat >= 2 and n_obst and rng.random() < 0.4
    plats = make_platforms(rng, avail, n_plat, gap=1.0 if between else 0.0)
    if posts:
        plats = [Plat(0, rng.uniform(2.1, 2.4), rng.uniform(2.5, 2.7), None)]
        plats[0].posts = [rng.choice([0, 45, 90]), rng.choice([180, 225, 270])]
        n_obst = 0
    for k, p in enumerate(plats):
        p.colour = PLATFORM[(i + k) % len(PLATFORM)]
        L.add(p)
    # Blocks in a fair share of layouts once they have been brought in, now and then two.
    kinds = [k for k in BLOCK_KINDS if k in avail]
    front = min(p.front() for p in L.plats) - 0.35
    if kinds and not posts and rng.random() < 0.5:
        n = 2 if len(kinds) >= 3 and "gatecubes" in avail and rng.random() < 0.35 else 1
        front = place_blocks(L, rng.sample(kinds, n), rng)
        if "blockobst" not in avail:
            n_obst = 0  # blocks and obstacles come together first in a layout of their own
    # What is left of the goal after the obstacles goes to glass.
    if n_obst and not posts:
        if between:
            o = obstacle_between(rng, L, 0)
            if o:
                L.obstacle(o)
                n_obst -= 1
        make_obstacles(rng, L, avail, n_obst, front)
    if i >= 30 and i not in OPEN and not L.obsts:
        raise ValueError(f"layout {i}: no obstacle found a place")
    # Later glass stands further apart, so that it takes a shot a cylinder more often.
    spreads = ["tight", "even"] + (["sparse"] * (1 + 3 * i // LEVELS) if i >= 30 else [])
    spread = rng.choice(spreads)
    rest = goal - cost(L)
    # Movers and stacked glass come together first in a layout of their own.
    flat = "moverstack" not in avail and any(o.kind == "mover" for o in L.obsts)
    # Late glass stands on the ground more often: a stack falls to one shot.
    flat = flat or (i > 120 and rng.random() < 0.25 + 0.5 * (i - 120) / (LEVELS - 120))
    # However much the guards cost, the glass grows with the campaign: each cylinder standing
    # apart takes a shot of its own now and then, where waiting only takes time.
    least = 6 + 34 * (i / (LEVELS - 1)) ** 1.2
    for k, p in enumerate(plats):
        want = int(round(max(3, rest / n_plat / SPREAD_COST[spread], least / n_plat)))
        fill(rng, p, avail, min(want, 16 + 16 * i // LEVELS), "watch" in avail and rng.random() < 0.5, spread,
             flat=flat)
    L.note = f"Generated for an effort of about {goal:.0f}."
    return L


# Layouts whose first draw the checker measured far from their aim (a lost attempt or a long
# wait costs more than the model knows): drawn again from the seeds of another round, so that
# the curve keeps its steps and the finale stays the hardest.
REDRAWN = {116: 1, 125: 1, 158: 1, 218: 1, 260: 1, 286: 2}


def generated(i, seen):
    goal = target(i)
    best = None
    for attempt in range(400):
        rng = random.Random(1000 * i + attempt + 1000000 * REDRAWN.get(i, 0))
        try:
            L = candidate(i, rng, goal)
            L.check()
        except ValueError:
            continue
        if L.signature() in seen:
            continue
        score = abs(cost(L) - goal)
        if best is None or score < best[0]:
            best = (score, L)
        if score < 0.08 * goal:
            break
    if best is None:
        raise SystemExit(f"layout {i}: no candidate keeps the rules")
    return best[1]


def build_all():
    seen = {}
    layouts = []
    for i in range(LEVELS):
        if i < 16:
            L = designed(i)
        elif i in BLOCK_INTROS:
            L = block_intro(i)
        elif i in COMBO_INTROS:
            L = combo_intro(i)
        elif i in BOSSES:
            L = boss(i, seen)
        elif i == LEVELS - 1:
            L = finale(i)
        else:
            L = generated(i, seen)
        L.check()
        sig = L.signature()
        if sig in seen:
            raise SystemExit(f"layout {i} is a near-copy of layout {seen[sig]}: {sig}")
        seen[sig] = i
        layouts.append(L)
    return layouts


def main():
    layouts = build_all()
    if "--signatures" in sys.argv:
        # What the checker must describe each layout as (a test compares the two).
        for L in layouts:
            print(L.index, L.signature())
        return 0
    os.makedirs(OUT, exist_ok=True)
    for L in layouts:
        with open(os.path.join(OUT, f"Level_{L.index}.json"), "w") as f:
            json.dump(L.node(), f, indent=1)
            f.write("\n")
    if "--costs" in sys.argv:
        for L in layouts:
            print(L.index, round(target(L.index), 1), round(cost(L), 1))
    print(f"wrote {LEVELS} layouts to {os.path.normpath(OUT)}")


if __name__ == "__main__":
    sys.exit(main())
