#!/usr/bin/env python3
"""Writes the cannon models and projectile templates to assets/Prefabs/.

Cannon i fires Prefabs/Projectiles/Ball_Cannon<i>; boosters fire Ball_<BoosterType name>.
Deterministic; run it again after changing it. See docs/layouts.md for the node format.
"""
import json
import os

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

# Nine ball trails, in the trail shop's order: (start colour, end colour, width, seconds).
TRAILS = [
    ("#ffffffcc", "#ffffff00", 0.16, 0.25), ("#ffb703ff", "#e6394600", 0.22, 0.30),
    ("#90e0efff", "#00b4d800", 0.20, 0.30), ("#f15bb5ff", "#00bbf900", 0.24, 0.35),
    ("#ffd166ff", "#ff9f1c00", 0.20, 0.30), ("#b8f35aff", "#38b00000", 0.22, 0.30),
    ("#7209b7ff", "#3a0ca300", 0.26, 0.40), ("#ffffffff", "#caf0f800", 0.12, 0.55),
    ("#ff8fabff", "#fb6f9200", 0.30, 0.30),
]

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


def trails():
    out = []
    for i, (a, b, w, t) in enumerate(TRAILS):
        out.append({"name": f"Trail{i}", "active": False, "components": [
            {"type": "TrailRenderer", "time": t, "minVertexDistance": 0.08, "widthStart": w, "widthEnd": 0,
             "colorStart": a, "colorEnd": b},
            {"type": "BallTrail"}]})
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
    return {"name": name, "tag": "Ball", "layer": 8, "components": comps, "children": children}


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


def cannon(i):
    body, tube, _, _ = CANNONS[i]
    parts = [
        {"name": "Base", "position": [0, -0.55, -0.2], "components": [mesh("box", [1.1, 0.35, 1.3], body, 0.4)]},
        {"name": "WheelL", "position": [-0.62, -0.5, -0.2], "rotation": [0, 0, 90],
         "components": [mesh("cylinder", [0.7, 0.16, 0.7], "#2b2d42", 0.3)]},
        {"name": "WheelR", "position": [0.62, -0.5, -0.2], "rotation": [0, 0, 90],
         "components": [mesh("cylinder", [0.7, 0.16, 0.7], "#2b2d42", 0.3)]},
        {"name": "Dome", "position": [0, -0.2, -0.45], "components": [mesh("sphere", [0.8, 0.8, 0.8], body, 0.6)]},
    ]
    comps = []
    if i in TWO_VERTICAL:
        parts.append(barrel("BarrelLow", [0, 0, -0.35], body, tube))
        parts.append(barrel("BarrelHigh", [0, 0.5, -1.2], body, tube, 0.9, 0.16))
    elif i in TWO_BARRELS:
        for side, x in (("L", -0.3), ("R", 0.3)):
            b = barrel(f"Barrel{side}", [x, 0, -0.35], body, tube, 1.0, 0.15)
            b["components"] = [barrel_recoil(-0.35)]
            parts.append(b)
            parts.append(muzzle_flash(f"Flash{side}", [x, 0, 0.15]))
        comps.append({"type": "TwoBarrelsCannon", "CannonBall": f"Prefabs/Projectiles/Ball_Cannon{i}",
                      "BarrelsPS": ["@FlashL", "@FlashR"],
                      "BarrelsAnims": ["@BarrelL", "@BarrelR"]})
    else:
        r = 0.24 if i in (4, 7, 13, 15) else 0.2
        parts.append(barrel("Barrel", [0, 0, -0.35], body, tube, 1.1, r))
    # Rings and fins tell the cannons apart at a glance.
    for k in range(i % 4):
        parts.append({"name": f"Band{k}", "position": [0, -0.38 + 0.06 * k, -0.2 - 0.3 * k],
                      "components": [mesh("box", [1.14, 0.05, 0.08], tube, 0.7)]})
    return {"name": f"Cannon_{i}", "comment": f"Cannon {i}", "components": comps, "children": parts}


def main():
    os.makedirs(os.path.join(ROOT, "Projectiles"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "Cannons"), exist_ok=True)

    def write(rel, data):
        with open(os.path.join(ROOT, rel), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")

    for i, (_, _, colour, radius) in enumerate(CANNONS):
        write(f"Projectiles/Ball_Cannon{i}.json", ball(f"Ball_Cannon{i}", colour, radius))
        write(f"Cannons/Cannon_{i}.json", cannon(i))
    looks = {"Normal": ("#ffffff", 0.2), "Magnet": ("#e63946", 0.22), "Bomb": ("#2b2d42", 0.24),
             "MachineGun": ("#ffd166", 0.15), "BallSize": ("#06d6a0", 0.34), "Lives": ("#ff4d6d", 0.2)}
    for k, n in enumerate(BOOSTERS):
        colour, radius = looks[n]
        extra = None
        if n == "Bomb":
            extra = [{"name": "Fuse", "position": [0, radius, 0],
                      "components": [mesh("cylinder", [0.06, 0.14, 0.06], "#ffb703", 0.4, emission=[1, 0.6, 0.1])]}]
        write(f"Projectiles/Ball_{n}.json", ball(f"Ball_{n}", colour, radius, k, extra))
    print("wrote prefabs to", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
