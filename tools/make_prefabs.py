#!/usr/bin/env python3
"""Writes the cannon models, projectile templates and effects to assets/Prefabs/.

Cannon i fires Prefabs/Projectiles/Ball_Cannon<i>; boosters fire Ball_<BoosterType name>.
Deterministic; run it again after changing it. See docs/layouts.md for the node format.
"""
import json
import math
import os

from game_layers import BALL_LAYER

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets", "Prefabs")
BOOSTERS = ["Normal", "Magnet", "Bomb", "MachineGun", "BallSize", "Lives"]

# (body colour, barrel colour, ball colour, ball radius) for the 17 cannons.
CANNONS = [
    ("#3d7dc2", "#1d3557", "#ffffff", 0.20), ("#e63946", "#1d3557", "#ffd166", 0.16),
    ("#2a9d8f", "#264653", "#e9f5db", 0.16), ("#f4a261", "#6d3b12", "#ffffff", 0.20),
    ("#8338ec", "#3a0ca3", "#ffbe0b", 0.26), ("#06d6a0", "#073b4c", "#ffffff", 0.18),
    ("#ffb703", "#8c5a00", "#fb8500", 0.20), ("#ef476f", "#5c0f24", "#ffd6e0", 0.26),
    ("#118ab2", "#073b4c", "#caf0f8", 0.18), ("#9b5de5", "#3c096c", "#f15bb5", 0.16),
    ("#00bbf9", "#023e8a", "#fee440", 0.20), ("#ff6d00", "#3d1c00", "#ffffff", 0.16),
    ("#43aa8b", "#1b4332", "#f9c74f", 0.17), ("#f94144", "#370617", "#f8961e", 0.24),
    ("#577590", "#1d2d44", "#90e0ef", 0.20), ("#b5179e", "#480ca8", "#4cc9f0", 0.24),
    ("#d4a373", "#3e2723", "#fefae0", 0.18),
]
TWO_VERTICAL = {1, 11, 15}
TWO_BARRELS = {10}

# Height over the flight, 0 at the cannon and 1 at the far end; 0.8 is the spawn height.
HEIGHT_CURVE = [[0, 0.8], [0.25, 0.9], [0.5, 0.84], [0.75, 0.72], [1, 0.5]]


def mesh(m, size, color, gloss=0.5, offset=None, emission=None, glass=False):
    c = {"type": "MeshRenderer", "mesh": m, "size": size, "color": color, "gloss": gloss}
    if offset:
        c["offset"] = offset
    if emission:
        c["emission"] = emission
    if glass:
        c["glass"] = True
    return c


def ps(look, count, life, speed, size, colour, *, rate=0, duration=0.2, looping=False, gravity=0, drag=0,
       shape="sphere", radius=0.05, angle=25, rot=None, spin=0, start_rot=(0, 360), fade=0.5, grow=None,
       colours=None, additive=False, max_particles=None, play_on_awake=True, end_colour=None):
    """A one-shot (or, with a rate, looping) world-space particle system."""
    c = {"type": "ParticleSystem", "duration": duration, "looping": looping, "playOnAwake": play_on_awake,
         "maxParticles": max_particles or max(count * 2, int(rate * (life[1] if isinstance(life, list) else life)) + 8),
         "rateOverTime": rate, "bursts": [{"time": 0, "count": count}] if count else [],
         "startLifetime": life, "startSpeed": speed, "startSize": size, "startRotation": list(start_rot),
         "spin": spin, "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": fade, "color": [1, 1, 1, 1]},
                                             {"time": 1, "color": end_colour or [1, 1, 1, 0]}],
         "gravity": [0, gravity, 0], "drag": drag, "shape": shape, "radius": radius, "angle": angle,
         "simulationSpace": "world", "additive": additive, "look": look}
    if colours:
        c["startColors"] = colours
    else:
        c["startColor"] = colour
    if grow:
        c["sizeOverLifetime"] = [[0, grow[0]], [1, grow[1]]]
    if rot:
        c["shapeRotation"] = rot
    return c


def flash(colour, size=1.3, life=0.12):
    # The bright flash at the point of impact: one glow that swells and fades fast.
    return ps("glow", 1, life, 0, size, colour, additive=True, shape="point", grow=(0.5, 1.3), fade=0.2, start_rot=(0, 0))


def node(name, *comps, children=None):
    n = {"name": name, "components": list(comps)}
    if children:
        n["children"] = children
    return n


UP = [-90, 0, 0]  # turns a cone's +Z axis upwards

# Nine hit effects, in the hit-effect shop's order. Each is a flash on the root (what the cannon
# plays) and bursts below it that differ in shape, colour and motion. Nothing lives past 1 s: the
# level pools four of each, and a pooled effect still playing does not burst again.
HITS = [
    ("Glass", "#ffffff", [  # white shards that spin and fall, and a crack ring
        ps("shard", 22, [0.5, 0.8], [3, 7], [0.1, 0.22], "#ffffff", colours=["#ffffff", "#bde0fe", "#a2d2ff"],
           gravity=-9, drag=1, spin=[-900, 900]),
        ps("ring", 1, 0.25, 0, 0.5, "#ffffffe0", shape="point", grow=(0.4, 2.6), fade=0.3, start_rot=(0, 0))]),
    ("Gold dust", "#ffd60a", [  # gold sparkles that hang and twinkle, with falling dust
        ps("sparkle", 14, [0.6, 1.0], [1.5, 3], [0.2, 0.36], "#ffd60a", drag=3, gravity=-0.6, spin=[-220, 220]),
        ps("glow", 24, [0.4, 0.7], [2, 4], [0.05, 0.09], "#ffc300", gravity=-4, drag=1)]),
    ("Frost", "#48cae4", [  # a wide cold shock wave, and slivers that drift without falling
        ps("ring", 1, 0.45, 0, 0.3, "#90e0ef", shape="point", grow=(0.3, 3.4), fade=0.2, start_rot=(0, 0)),
        ps("ring", 1, 0.3, 0, 0.3, "#caf0f8", shape="point", grow=(0.2, 1.8), fade=0.2, start_rot=(0, 0)),
        ps("shard", 14, [0.6, 0.9], [1, 2.5], [0.08, 0.16], "#48cae4", drag=1, spin=[-120, 120])]),
    ("Candy", "#ff4fa3", [  # pink confetti thrown up that flutters down
        ps("square", 26, [0.7, 1.0], [3.5, 6], [0.08, 0.14], "#ff4fa3",
           colours=["#ff4fa3", "#ff99c8", "#ffffff", "#c9184a"], gravity=-7, drag=2.5, spin=[-600, 600],
           shape="cone", radius=0.05, angle=50, rot=UP)]),
    ("Bubbles", "#2dc653", [  # green bubbles that rise and swell
        ps("ring", 14, [0.6, 1.0], [0.6, 1.6], [0.12, 0.3], "#52b788", gravity=2.5, drag=1.5, grow=(0.5, 1.4),
           shape="sphere", radius=0.2),
        ps("circle", 6, [0.3, 0.5], [0.5, 1], [0.25, 0.4], "#b7efc5a0", drag=2, grow=(0.6, 1.5))]),
    ("Fire", "#ff7b00", [  # embers flung out fast that drop, and dark smoke that rises
        ps("glow", 32, [0.3, 0.6], [4, 9], [0.06, 0.13], "#ff7b00", colours=["#ff7b00", "#ffb700", "#ff4800"],
           gravity=-9, drag=1.5),
        ps("circle", 7, [0.6, 0.9], [0.4, 1.0], [0.25, 0.4], "#5a5a5a80", gravity=1.5, drag=1.5, grow=(0.8, 2.2),
           fade=0.3, radius=0.25)]),
    ("Spark", "#4361ee", [  # electric sparks that snap outwards and stop, round a star
        ps("glow", 40, [0.3, 0.55], [9, 15], [0.1, 0.16], "#4361ee", colours=["#4361ee", "#3a0ca3", "#4cc9f0"],
           drag=9),
        ps("sparkle", 1, 0.22, 0, 1.6, "#a0c4ff", shape="point", grow=(1, 0.3), fade=0.3, start_rot=(0, 0))]),
    ("Amethyst", "#9d4edd", [  # a few big violet slabs that tumble slowly down
        ps("shard", 9, [0.7, 1.0], [1.5, 3], [0.28, 0.46], "#9d4edd", colours=["#9d4edd", "#c77dff", "#5a189a"],
           gravity=-4, drag=0.5, spin=[-160, 160]),
        ps("ring", 1, 0.3, 0, 0.4, "#c77dff", shape="point", grow=(0.5, 2), start_rot=(0, 0))]),
    ("Ruby", "#e5383b", [  # a turning star burst and heavy red drops
        ps("sparkle", 1, 0.3, 0, 0.6, "#ff4d6d", shape="point", grow=(0.5, 3.4), spin=240, start_rot=(0, 0),
           fade=0.3),
        ps("circle", 20, [0.5, 0.8], [3, 6], [0.07, 0.13], "#e5383b", colours=["#e5383b", "#a4161a"],
           gravity=-14, drag=0.5, fade=0.7)]),
]


def scaled(c, k):
    # The same motion k times larger: sizes, speeds, gravity and radius scale alike.
    c = json.loads(json.dumps(c))
    for f in ("startSize", "startSpeed", "radius"):
        c[f] = [v * k for v in c[f]] if isinstance(c[f], list) else c[f] * k
    c["gravity"] = [v * k for v in c["gravity"]]
    return c


HIT_SCALE = 1.6  # the cylinders are 12-20 m from the camera


# Every hit breaks glass: a few clear shards besides the effect's own bursts.
GLASS_BITS = ps("shard", 8, [0.4, 0.7], [2.5, 5], [0.08, 0.16], "#ffffffd0", colours=["#ffffffd0", "#e0f4ffd0"],
                gravity=-9, drag=1, spin=[-900, 900])


def hit_effect(i, k=HIT_SCALE, prefix="Hit"):
    name, colour, bursts = HITS[i]
    if i != 0:  # the glass effect is all shards already
        bursts = bursts + [GLASS_BITS]
    return {"name": f"{prefix}{i}", "comment": f"Hit effect {i}: {name}",
            "components": [scaled(flash(colour), k), {"type": "HitAnimCallback"}],
            "children": [node(f"Burst{n}", scaled(b, k)) for n, b in enumerate(bursts)]}


# The coin pusher's reveal shows items a tenth as far from its camera as the shops do.
REVEAL_SCALE = 0.16


def cylinder_pop():
    # Shown where a cylinder that has left the level vanishes; the game tints it the cylinder's colour.
    k = 1.8
    return {"name": "CylinderPop", "components": [scaled(flash("#ffffff", 1.0, 0.12), k)], "children": [
        node("Ring", scaled(ps("ring", 1, 0.25, 0, 0.3, "#ffffff", shape="point", grow=(0.3, 2.4), start_rot=(0, 0)), k)),
        node("Bits", scaled(ps("circle", 12, [0.3, 0.5], [2, 3.5], [0.14, 0.26], "#ffffff", drag=4, grow=(1, 0.3)), k))]}


# Nine ball trails, in the trail shop's order, one colour family and one shape each.
def ribbon(start, end, width, seconds, **extra):
    c = {"type": "TrailRenderer", "time": seconds, "minVertexDistance": 0.08, "widthStart": width, "widthEnd": 0,
         "colorStart": start, "colorEnd": end}
    c.update(extra)
    return c


TRAILS = [
    ("White streak", [ribbon("#ffffffcc", "#ffffff00", 0.16, 0.25)], []),
    ("Fire", [ribbon("#ff8800ff", "#e6394600", 0.2, 0.22)],
     [ps("glow", 0, [0.25, 0.45], [0.3, 1], [0.1, 0.2], "#ff8800", rate=90, looping=True, duration=1,
         colours=["#ff8800", "#ffb703", "#ff5400"], gravity=2, grow=(1, 0.2), radius=0.08)]),
    ("Ice sparkles", [ribbon("#00b4d8ff", "#0077b600", 0.38, 0.45, style="sparkles", spacing=0.45)],
     []),
    ("Candy dashes", [ribbon("#ff4fa3ff", "#ff99c800", 0.24, 0.45, style="dashes", spacing=0.6, dashLength=0.55)],
     []),
    ("Gold beads", [ribbon("#ffd60aff", "#ffc30000", 0.26, 0.4, style="dots", spacing=0.4)], []),
    ("Bubbles", [ribbon("#52b78860", "#52b78800", 0.06, 0.3)],
     [ps("ring", 0, [0.5, 0.8], [0.2, 0.6], [0.12, 0.24], "#2dc653", rate=45, looping=True, duration=1,
         gravity=1.5, drag=1, grow=(0.6, 1.3), radius=0.12)]),
    ("Purple smoke",
     [ps("circle", 0, [0.5, 0.7], [0.1, 0.4], [0.2, 0.32], "#7b2cbfa0", rate=70, looping=True, duration=1,
         colours=["#7b2cbfa0", "#9d4edda0", "#5a189aa0"], drag=1, grow=(0.8, 2), fade=0.2, radius=0.08)], []),
    ("Blue glow", [ribbon("#3a86ffa0", "#3a0ca300", 0.55, 0.5)],
     [ribbon("#4cc9f0ff", "#3a86ff00", 0.12, 0.35)]),
    ("Rainbow confetti",
     [ps("square", 0, [0.5, 0.8], [0.3, 1.2], [0.08, 0.13], "#ffffff", rate=60, looping=True, duration=1,
         colours=["#ff595e", "#ffca3a", "#8ac926", "#1982c4", "#6a4c93", "#ff924c"], gravity=-3, drag=1,
         spin=[-540, 540], radius=0.1)], []),
]


def trails():
    out = []
    for i, (name, comps, children) in enumerate(TRAILS):
        kids = [node(f"Part{k}", c) for k, c in enumerate(children)]
        t = {"name": f"Trail{i}", "comment": name, "active": False, "components": comps + [{"type": "BallTrail"}]}
        if kids:
            t["children"] = kids
        out.append(t)
    return out


def ball(name, color, radius, kind=0, extra=None):
    comps = [
        {"type": "Rigidbody", "driven": True, "useGravity": False, "mass": 1},
        {"type": "SphereCollider", "radius": radius},
        mesh("sphere", [2 * radius] * 3, color, 0.85),
        {"type": "Ball", "MyType": kind, "DestroyPS": "Prefabs/Effects/BallLeave", "AC": HEIGHT_CURVE,
         "Trails": "@Trails", "ExplosionPrefab": "Prefabs/Effects/Explosion"},
    ]
    children = [{"name": "Trails", "children": trails()}]
    if extra:
        children += extra
    return {"name": name, "tag": "Ball", "layer": BALL_LAYER, "components": comps, "children": children}


def barrel(name, pos, body, barrel_colour, length=1.1, radius=0.2):
    # A barrel lies along +Z; the cylinder primitive stands along Y, so it is turned 90° about X.
    return {"name": name, "position": pos, "rotation": [90, 0, 0], "children": [
        {"name": "Tube", "components": [mesh("cylinder", [2 * radius, length, 2 * radius], barrel_colour, 0.7)]},
        {"name": "Muzzle", "position": [0, length / 2, 0], "components": [
            mesh("torus", [2 * radius + 0.12, 0.12, 2 * radius + 0.12], body, 0.8)]}]}


def barrel_recoil(z):
    # Each barrel of a two-barrel cannon kicks back on its own shot ("Shoot") and settles.
    return {"type": "Animator", "controller": {
        "name": "Barrel",
        "states": [{"name": "Idle"},
                   {"name": "Shoot", "clip": {"length": 0.2, "curves": {
                       "posZ": [[0, z], [0.05, z - 0.16], [0.2, z]]}}}],
        "transitions": [{"from": "Shoot", "to": "Idle", "exitTime": 1}]}}


def muzzle_flash(name, pos):
    # A puff from the barrel's mouth along +Z, played by the cannon after a shot.
    return {"name": name, "position": pos, "components": [{
        "type": "ParticleSystem", "duration": 0.2, "looping": False, "playOnAwake": False,
        "maxParticles": 24, "rateOverTime": 0, "bursts": [{"time": 0, "count": 10}],
        "startLifetime": [0.15, 0.3], "startSpeed": [0.6, 1.6], "startSize": [0.1, 0.22],
        "startColor": "#ffffff",
        "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 0.9]}, {"time": 1, "color": [1, 1, 1, 0]}],
        "sizeOverLifetime": [[0, 1], [1, 1.8]], "drag": 3,
        "shape": "cone", "radius": 0.05, "angle": 25, "simulationSpace": "world"}]}


DARK = "#2b2d42"


def part(name, m, pos, size, colour, rot=None, gloss=0.5, emission=None):
    n = {"name": name, "position": pos, "components": [mesh(m, size, colour, gloss, emission=emission)]}
    if rot:
        n["rotation"] = rot
    return n


def wheels(d=0.7, x=0.62, z=-0.2, w=0.16, colour=DARK):
    return [part(f"Wheel{s}", "cylinder", [sx * x, -0.5, z], [d, w, d], colour, [0, 0, 90], 0.3)
            for s, sx in (("L", -1), ("R", 1))]


def tracks(x=0.62, length=1.5, colour=DARK):
    return [part(f"Track{s}", "rounded_box", [sx * x, -0.55, -0.25], [0.3, 0.4, length], colour, gloss=0.3)
            for s, sx in (("L", -1), ("R", 1))]


def base_box(body, size=(1.1, 0.35, 1.3), y=-0.55, z=-0.2, m="box"):
    return part("Base", m, [0, y, z], list(size), body, gloss=0.4)


def dome(body, d=0.8, y=-0.2, z=-0.45):
    return part("Dome", "sphere", [0, y, z], [d, d, d], body, gloss=0.6)


def cannon_parts(i, body, tube):
    """Each cannon's own silhouette from the level camera, behind and above it: the barrel runs
    up the screen, so its length, girth, muzzle and count show, as do the parts beside and on
    top of the body."""
    b = lambda length=1.1, r=0.2, pos=(0, 0, -0.35), name="Barrel": barrel(name, list(pos), body, tube, length, r)
    if i == 0:  # field gun: two wheels, one plain barrel
        return [base_box(body), *wheels(), dome(body), b()]
    if i == 1:  # double decker on wheels: two barrels stacked
        return [base_box(body), *wheels(0.8), dome(body),
                b(name="BarrelLow"), b(0.9, 0.16, (0, 0.5, -1.2), "BarrelHigh"),
                part("Strut", "box", [0, 0.25, -0.9], [0.14, 0.6, 0.14], tube),
                part("CrateL", "box", [-0.8, -0.15, -0.7], [0.35, 0.45, 0.55], tube, gloss=0.3),
                part("CrateR", "box", [0.8, -0.15, -0.7], [0.35, 0.45, 0.55], tube, gloss=0.3)]
    if i == 2:  # mortar: a short fat tube on a round turntable, no wheels
        return [part("Base", "cylinder", [0, -0.6, -0.3], [1.5, 0.3, 1.5], body, gloss=0.4),
                part("Ring", "torus", [0, -0.45, -0.3], [1.6, 0.2, 1.6], tube, gloss=0.7),
                dome(body, 0.9, -0.25, -0.35), b(0.7, 0.36, (0, 0.05, -0.1))]
    if i == 3:  # long gun: a thin barrel twice the usual length with a scope on top
        return [base_box(body, (0.8, 0.3, 1.2)), *wheels(0.55, 0.5), dome(body, 0.6),
                b(2.2, 0.12, (0, 0, 0.2)),
                part("Scope", "cylinder", [0, 0.25, -0.3], [0.16, 0.7, 0.16], tube, [90, 0, 0], 0.8),
                part("ScopeMount", "box", [0, 0.14, -0.3], [0.06, 0.16, 0.1], tube)]
    if i == 4:  # blunderbuss: a bell-mouthed barrel that flares at the front
        return [base_box(body), *wheels(0.6), dome(body),
                barrel("Barrel", [0, 0, -0.45], body, tube, 0.9, 0.16),
                part("Bell", "cone", [0, 0, 0.25], [0.9, 0.6, 0.9], tube, [-90, 0, 0], 0.7)]
    if i == 5:  # gatling: six thin barrels round a hub
        ring = [part(f"Tube{k}", "cylinder", [0.2 * math.cos(k * math.pi / 3), 0.2 * math.sin(k * math.pi / 3), -0.3],
                     [0.1, 1.3, 0.1], tube, [90, 0, 0], 0.7) for k in range(6)]
        return [base_box(body, (1.0, 0.3, 1.2)), *wheels(0.6, 0.58), dome(body, 0.7),
                part("Hub", "cylinder", [0, 0, -0.5], [0.62, 0.5, 0.62], body, [90, 0, 0], 0.6),
                part("Collar", "torus", [0, 0, 0.2], [0.7, 0.16, 0.7], body, [90, 0, 0], 0.8), *ring]
    if i == 6:  # triple loader: three balls wait in a rack on top
        rack = [part(f"Shot{k}", "sphere", [0, 0.45, -0.95 + 0.32 * k], [0.3, 0.3, 0.3], "#ffd166", gloss=0.9)
                for k in range(3)]
        return [base_box(body, (1.1, 0.35, 1.5)), *wheels(), dome(body), b(1.2, 0.2),
                part("Rack", "box", [0, 0.28, -0.63], [0.2, 0.08, 1.1], tube), *rack]
    if i == 7:  # tank: tracks and a big round turret with a short barrel
        return [base_box(body, (1.0, 0.3, 1.5)), *tracks(0.65, 1.7),
                part("Turret", "sphere", [0, -0.05, -0.45], [1.2, 0.9, 1.2], body, gloss=0.6),
                b(1.0, 0.18, (0, 0.1, 0.05)),
                part("Hatch", "cylinder", [0.2, 0.4, -0.6], [0.35, 0.1, 0.35], tube)]
    if i == 8:  # jet: long swept wings out to the sides and a tail fin
        return [base_box(body, (0.7, 0.35, 1.4)), dome(body, 0.7), b(1.3, 0.17),
                part("WingL", "box", [-0.85, -0.35, -0.55], [1.1, 0.06, 0.5], tube, [0, -25, 0]),
                part("WingR", "box", [0.85, -0.35, -0.55], [1.1, 0.06, 0.5], tube, [0, 25, 0]),
                part("Fin", "box", [0, 0.25, -0.95], [0.06, 0.6, 0.45], tube, [20, 0, 0])]
    if i == 9:  # star: spikes all round the body
        spikes = [part(f"Spike{k}", "cone", [0.62 * math.cos(a), -0.25, -0.45 + 0.62 * math.sin(a)], [0.22, 0.5, 0.22],
                       tube, [0, -math.degrees(a), -90])
                  for k, a in enumerate(math.pi * 0.25 * k for k in range(8))]
        return [part("Base", "cylinder", [0, -0.55, -0.45], [1.0, 0.35, 1.0], body, gloss=0.4), dome(body, 0.85),
                b(1.1, 0.18), *spikes]
    if i == 10:  # two barrels side by side (the two-barrel cannon)
        return [base_box(body, (1.3, 0.35, 1.3)), *wheels(0.7, 0.72), dome(body, 0.85)]
    if i == 11:  # tower: stacked barrels on a tall column with tracks
        return [base_box(body, (1.0, 0.3, 1.4)), *tracks(0.6, 1.5),
                part("Column", "box", [0, 0.1, -1.0], [0.6, 1.1, 0.5], body, gloss=0.5),
                b(name="BarrelLow"), b(0.9, 0.16, (0, 0.5, -1.2), "BarrelHigh"),
                part("Cap", "box", [0, 0.75, -1.0], [0.7, 0.1, 0.6], tube)]
    if i == 12:  # rocket pod: a flat launcher with three rockets lying on top
        rockets = []
        for k in range(3):
            x = 0.34 * (k - 1)
            rockets += [part(f"Tube{k}", "cylinder", [x, 0.32, -0.45], [0.26, 1.1, 0.26], tube, [90, 0, 0], 0.7),
                        part(f"Tip{k}", "cone", [x, 0.32, 0.25], [0.26, 0.35, 0.26], "#ef233c", [90, 0, 0], 0.6)]
        return [base_box(body, (1.1, 0.3, 1.2)), *wheels(0.55, 0.6),
                part("Pivot", "cylinder", [0, -0.35, -0.4], [0.3, 0.4, 0.3], tube),
                part("Pod", "rounded_box", [0, -0.02, -0.55], [1.15, 0.45, 1.0], body, gloss=0.5), *rockets]
    if i == 13:  # siege gun: huge wheels and a very thick banded barrel
        bands = [part(f"Hoop{k}", "torus", [0, 0, -0.4 + 0.35 * k], [0.8, 0.2, 0.8], body, [90, 0, 0], 0.8)
                 for k in range(3)]
        return [base_box(body, (1.0, 0.35, 1.4)), *wheels(1.3, 0.7, -0.35, 0.2, "#3e2723"), dome(body, 0.9),
                b(1.2, 0.32, (0, 0.05, -0.25)), *bands]
    if i == 14:  # coil gun: the barrel runs through three wide rings
        coils = [part(f"Coil{k}", "torus", [0, 0, -0.6 + 0.45 * k], [1.0 - 0.15 * k, 0.14, 1.0 - 0.15 * k], "#90e0ef",
                      [90, 0, 0], 0.9, emission=[0.2, 0.6, 0.8]) for k in range(3)]
        return [base_box(body, (0.9, 0.3, 1.3)), *wheels(0.55, 0.52), b(1.5, 0.13, (0, 0, -0.2)), *coils]
    if i == 15:  # winged double decker: stacked barrels between two upright fins
        return [base_box(body), *wheels(), dome(body),
                b(name="BarrelLow"), b(0.9, 0.16, (0, 0.5, -1.2), "BarrelHigh"),
                part("FinL", "box", [-0.55, 0.2, -0.7], [0.08, 0.9, 0.9], tube, [0, 0, 20]),
                part("FinR", "box", [0.55, 0.2, -0.7], [0.08, 0.9, 0.9], tube, [0, 0, -20])]
    if i == 16:  # crossbow: a wide bow across the front and a stock behind
        return [part("Stock", "box", [0, -0.3, -0.6], [0.35, 0.3, 1.6], body, gloss=0.4),
                part("Legs", "box", [0, -0.6, -0.6], [1.0, 0.12, 0.3], tube),
                b(1.2, 0.14, (0, 0, -0.1)),
                part("BowL", "box", [-0.6, 0, 0.05], [1.1, 0.12, 0.12], tube, [0, 22, 0], 0.6),
                part("BowR", "box", [0.6, 0, 0.05], [1.1, 0.12, 0.12], tube, [0, -22, 0], 0.6),
                part("String", "box", [0, 0, -0.2], [2.0, 0.03, 0.03], "#fefae0")]
    raise ValueError(i)


def cannon(i):
    body, tube, _, _ = CANNONS[i]
    parts = cannon_parts(i, body, tube)
    comps = []
    if i in TWO_BARRELS:
        for side, x in (("L", -0.3), ("R", 0.3)):
            b = barrel(f"Barrel{side}", [x, 0, -0.35], body, tube, 1.0, 0.15)
            b["components"] = [barrel_recoil(-0.35)]
            parts.append(b)
            parts.append(muzzle_flash(f"Flash{side}", [x, 0, 0.15]))
        comps.append({"type": "TwoBarrelsCannon", "CannonBall": f"Prefabs/Projectiles/Ball_Cannon{i}",
                      "BarrelsPS": ["@FlashL", "@FlashR"],
                      "BarrelsAnims": ["@BarrelL", "@BarrelR"]})
    return {"name": f"Cannon_{i}", "comment": f"Cannon {i}", "components": comps, "children": parts}


# Where the balls of one volley start (world space, in firing order), written into the cannon
# templates: the cannons with a second, higher barrel, and the left and right barrels of the
# two-barrel cannon. Every other cannon fires from its own position.
SPAWN_POINTS = {1: [[0, 0.862, -6.216], [0, 1.377, -7.602]],
                11: [[0, 0.8, -6.95], [0, 1.3, -8]],
                15: [[0, 0.7, -6.95], [0, 1.2, -8]]}
TWO_BARREL_POINTS = [[-0.3, 0.8, -6.95], [0.3, 0.8, -6.95]]


def with_spawn_points(template, i):
    assert set(SPAWN_POINTS) == TWO_VERTICAL, "a cannon with a second barrel needs its two points"
    if i in SPAWN_POINTS:
        template["components"].append({"type": "CannonSpawnPoints", "Points": SPAWN_POINTS[i]})
    for c in template["components"]:
        if c["type"] == "TwoBarrelsCannon":
            c["shootPositions"] = TWO_BARREL_POINTS
    return template


MAGNET_REACH = 2.6  # radius of the magnet's catch volume


def magnet_parts(radius):
    # A horseshoe look (two red poles with silver tips) and the catch volume; a slowly turning
    # ring at the reach shows the pull on screen.
    return [
        {"name": "Poles", "components": [], "children": [
            part("PoleL", "box", [-radius * 0.55, radius * 0.9, 0], [radius * 0.5, radius * 0.9, radius * 0.5], "#e63946"),
            part("PoleR", "box", [radius * 0.55, radius * 0.9, 0], [radius * 0.5, radius * 0.9, radius * 0.5], "#e63946"),
            part("TipL", "box", [-radius * 0.55, radius * 1.45, 0], [radius * 0.52, radius * 0.25, radius * 0.52], "#e9ecef",
                 gloss=0.9),
            part("TipR", "box", [radius * 0.55, radius * 1.45, 0], [radius * 0.52, radius * 0.25, radius * 0.52], "#e9ecef",
                 gloss=0.9)]},
        {"name": "Field", "components": [
            {"type": "SphereCollider", "radius": MAGNET_REACH, "isTrigger": True},
            {"type": "Object_Magnet"}]},
        {"name": "PullRing", "rotation": [90, 0, 0], "components": [
            mesh("torus", [MAGNET_REACH * 0.9, 0.04, MAGNET_REACH * 0.9], "#ff758f80", 0.2, emission=[0.9, 0.2, 0.3]),
            ps("ring", 0, [0.5, 0.5], 0, 1.2, "#ff4d6d90", rate=6, duration=1, looping=True, shape="point",
               grow=(2.2, 0.2), fade=0.1, start_rot=(0, 0))]},
    ]


def spray_ball():
    # What a multiplier gate sprays: a light ball that only pushes by contact.
    return {"name": "Ball_Spray", "tag": "Ball", "layer": BALL_LAYER, "components": [
        {"type": "Rigidbody", "driven": True, "useGravity": False, "mass": 1},
        {"type": "SphereCollider", "radius": 0.18},
        mesh("sphere", [0.36] * 3, "#c77dff", 0.85, emission=[0.35, 0.1, 0.5])],
        "children": [node("Trail", {"type": "TrailRenderer", "time": 0.2, "minVertexDistance": 0.08,
                                    "widthStart": 0.2, "widthEnd": 0, "colorStart": "#e0aaffd0",
                                    "colorEnd": "#e0aaff00"})]}


def tnt_block():
    # A red crate with yellow hazard signs over it. Every ball contact sets off a blast; the end
    # of the blast's effect removes the block.
    blast = [ps("glow", 40, [0.4, 0.8], [5, 11], [0.2, 0.5], "#ff7b00", colours=["#ff7b00", "#ffb700", "#ff4800"],
                gravity=-6, drag=2, play_on_awake=False),
             ps("ring", 1, 0.45, 0, 1.0, "#ffd166", shape="point", grow=(0.5, 6), fade=0.2, start_rot=(0, 0),
                play_on_awake=False),
             ps("circle", 10, [0.8, 1.2], [0.8, 2], [0.6, 1.1], "#4a4a4a90", gravity=1.5, drag=1.5, grow=(0.8, 2.4),
                radius=0.4, play_on_awake=False)]
    return {"name": "Tnt", "components": [
        {"type": "BoxCollider", "size": [1, 1, 1]},
        {"type": "TntBlock", "explionRadius": 3.5, "explionForce": 3000, "explosionPS": "@Blast",
         "modelGO": "@Model", "signsGO": "@Signs"}],
        "children": [
            {"name": "Model", "components": [mesh("rounded_box", [1, 1, 1], "#d62828", 0.4)], "children": [
                part("BandTop", "box", [0, 0.28, 0], [1.02, 0.12, 1.02], "#3d0c02"),
                part("BandLow", "box", [0, -0.28, 0], [1.02, 0.12, 1.02], "#3d0c02"),
                part("Label", "box", [0, 0, -0.51], [0.7, 0.3, 0.02], "#ffd166", emission=[0.5, 0.4, 0.05])]},
            {"name": "Signs", "components": [], "children": [
                part("SignL", "box", [-0.42, 0.95, 0], [0.34, 0.34, 0.04], "#ffd60a", rot=[0, 0, 45],
                     emission=[0.8, 0.7, 0.05]),
                part("MarkL", "box", [-0.42, 0.95, -0.03], [0.06, 0.2, 0.02], "#1d1d1d"),
                part("SignR", "box", [0.42, 0.95, 0], [0.34, 0.34, 0.04], "#ffd60a", rot=[0, 0, 45],
                     emission=[0.8, 0.7, 0.05]),
                part("MarkR", "box", [0.42, 0.95, -0.03], [0.06, 0.2, 0.02], "#1d1d1d")]},
            {"name": "Blast", "components": [blast[0], {"type": "ParticleSystemCallback", "callbackEvent": [
                {"target": "@", "component": "TntBlock", "operation": "DestroyGO"}]}],
             "children": [node("Ring", blast[1]), node("Smoke", blast[2])]}]}


def shard_block():
    # Sixteen loose glass pieces in a 4 x 4 slab; a ball passing through bursts them apart.
    pieces = []
    for k in range(16):
        x, y = k % 4, k // 4
        pieces.append({"name": f"Piece{k}", "position": [-0.45 + 0.3 * x, -0.45 + 0.3 * y, 0], "components": [
            {"type": "Rigidbody", "isKinematic": True, "mass": 0.2},
            {"type": "BoxCollider", "size": [0.28, 0.28, 0.12]},
            {"type": "MeshRenderer", "mesh": "box", "size": [0.28, 0.28, 0.12],
             "color": ["#a2d2ffd0", "#bde0fed0", "#cdb4dbd0", "#ffffffd0"][(x + y) % 4], "gloss": 0.9, "glass": True}]})
    return {"name": "Shard", "components": [
        {"type": "BoxCollider", "size": [1.3, 1.3, 0.5], "isTrigger": True},
        {"type": "Shard", "pieces": [f"@Piece{k}" for k in range(16)]}], "children": pieces}


def gate_block():
    # A violet ring the ball flies through; it sprays four balls forwards and outwards.
    dirs = [[-14, -14, 0], [-14, 14, 0], [14, -14, 0], [14, 14, 0]]
    pts = [{"name": f"Spawn{k}", "position": [0, 0, 0.6], "rotation": d} for k, d in enumerate(dirs)]
    return {"name": "Gate", "components": [
        {"type": "BoxCollider", "size": [1.2, 1.2, 0.2]},
        {"type": "Multiply", "SpawnPoints": [f"@Spawn{k}" for k in range(4)],
         "Ball": "Prefabs/Projectiles/Ball_Spray"}],
        "children": [
            node("Frame", mesh("torus", [1.3, 0.2, 1.3], "#7b2cbf", 0.6, emission=[0.25, 0.05, 0.4]))
            | {"rotation": [90, 0, 0]},
            node("Glow", mesh("plane", [1.0, 1, 1.0], "#e0aaff50", 0.1, emission=[0.4, 0.2, 0.6]))
            | {"rotation": [-90, 0, 0]},
            node("Mark", mesh("box", [0.5, 0.12, 0.02], "#ffffff", 0.3, emission=[0.6, 0.6, 0.6])),
            node("Mark2", mesh("box", [0.12, 0.5, 0.02], "#ffffff", 0.3, emission=[0.6, 0.6, 0.6])),
        ] + pts}


def mover_block():
    # Two lime halves that spring apart along the block's Y axis when a ball strikes it (no
    # platform, glass or obstacle is lime); a white stripe
    # shows red while it is open.
    return {"name": "Mover", "components": [
        {"type": "BoxCollider", "size": [1.4, 0.6, 0.6]},
        {"type": "Mover", "Mover1": "@Top", "Mover2": "@Bottom", "meshRenderer": "@Stripe",
         "StdRed": {"color": "#f8f9fa", "gloss": 0.4},
         "ActiveRed": {"color": "#ff1744", "gloss": 0.6, "emission": [0.8, 0.05, 0.1]}}],
        "children": [
            {"name": "Top", "components": [], "children": [
                node("TopPart", {"type": "BoxCollider", "size": [1.4, 0.3, 0.6]},
                     mesh("rounded_box", [1.4, 0.3, 0.6], "#7cc626", 0.5)) | {"position": [0, 0.15, 0]}]},
            {"name": "Bottom", "components": [], "children": [
                node("BottomPart", {"type": "BoxCollider", "size": [1.4, 0.3, 0.6]},
                     mesh("rounded_box", [1.4, 0.3, 0.6], "#7cc626", 0.5)) | {"position": [0, -0.15, 0]}]},
            node("Stripe", mesh("box", [1.44, 0.1, 0.64], "#f8f9fa", 0.4))]}


def creative_cube():
    # One cube of a generator's grid; its scale is the grid's spacing.
    return {"name": "Creative_Cube", "scale": 0.5, "components": [
        {"type": "Rigidbody", "mass": 0.4},
        {"type": "BoxCollider", "size": [0.96, 0.96, 0.96]},
        # The first block skin's look (the player's chosen skin replaces it at level start): never
        # the obstacles' amber.
        mesh("rounded_box", [0.96, 0.96, 0.96], "#8d99ae", 0.4),
        {"type": "Cube"}]}


def scaled_trail_part(c, k):
    if c["type"] == "ParticleSystem":
        return scaled(c, k)
    c = dict(c)
    for f in ("widthStart", "widthEnd", "minVertexDistance", "spacing", "dashLength"):
        if f in c:
            c[f] = c[f] * k
    return c


def trail_preview(i, k=1.0, prefix="TrailPreview"):
    """Trail i drawn by a small ball going round and round, for the trail shop and (k times the
    size) the coin pusher's reveal: the trail's own parts, without the ball's behaviour."""
    _, comps, children = TRAILS[i]
    kids = [node(f"Part{n}", scaled_trail_part(c, k)) for n, c in enumerate(children)]
    head = {"name": "Head", "position": [1.0 * k, 0, 0],
            "components": [mesh("sphere", [0.42 * k] * 3, "#ffffff", 0.85)] + [scaled_trail_part(c, k) for c in comps]}
    if kids:
        head["children"] = kids
    spin = {"name": "TrailSpin", "defaultState": "Spin", "states": [
        {"name": "Spin", "clip": {"length": 1.2, "loop": True, "curves": {"rotZ": [[0, 0], [0.3, -90], [0.6, -180], [0.9, -270], [1.2, -360]]}}}]}
    return {"name": f"{prefix}{i}", "comment": f"Trail {i} going round", "components": [{"type": "Animator", "controller": spin}],
            "children": [head]}


def main():
    os.makedirs(os.path.join(ROOT, "Projectiles"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "Cannons"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "Effects"), exist_ok=True)

    def write(rel, data):
        with open(os.path.join(ROOT, rel), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")

    for i, (_, _, colour, radius) in enumerate(CANNONS):
        write(f"Projectiles/Ball_Cannon{i}.json", ball(f"Ball_Cannon{i}", colour, radius))
        write(f"Cannons/Cannon_{i}.json", with_spawn_points(cannon(i), i))
    looks = {"Normal": ("#ffffff", 0.2), "Magnet": ("#e63946", 0.22), "Bomb": ("#2b2d42", 0.24),
             "MachineGun": ("#ffd166", 0.15), "BallSize": ("#06d6a0", 0.34), "Lives": ("#ff4d6d", 0.2)}
    for k, n in enumerate(BOOSTERS):
        colour, radius = looks[n]
        extra = None
        if n == "Bomb":
            extra = [{"name": "Fuse", "position": [0, radius, 0],
                      "components": [mesh("cylinder", [0.06, 0.14, 0.06], "#ffb703", 0.4, emission=[1, 0.6, 0.1])]}]
        elif n == "Magnet":
            extra = magnet_parts(radius)
        elif n == "BallSize":
            extra = [{"name": "Size", "components": [{"type": "Object_Size", "delay": 0.15}]}]
        write(f"Projectiles/Ball_{n}.json", ball(f"Ball_{n}", colour, radius, k, extra))
    write("Projectiles/Ball_Spray.json", spray_ball())
    os.makedirs(os.path.join(ROOT, "Blocks"), exist_ok=True)
    write("Blocks/Tnt.json", tnt_block())
    write("Blocks/Shard.json", shard_block())
    write("Blocks/Gate.json", gate_block())
    write("Blocks/Mover.json", mover_block())
    write("Creative_Cube.json", creative_cube())
    for i in range(len(HITS)):
        write(f"Effects/Hit{i}.json", hit_effect(i))
    write("Effects/CylinderPop.json", cylinder_pop())
    for i in range(len(TRAILS)):
        write(f"Effects/TrailPreview{i}.json", trail_preview(i))
        write(f"Effects/RevealTrail{i}.json", trail_preview(i, REVEAL_SCALE, "RevealTrail"))
    for i in range(len(HITS)):
        write(f"Effects/RevealHit{i}.json", hit_effect(i, HIT_SCALE * REVEAL_SCALE, "RevealHit"))
    print("wrote prefabs to", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
