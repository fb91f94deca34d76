#pragma once
#include "platform/fx/ParticleSystem.h"

namespace gf {
class GameObject;
}

// Ready-made effects of the game. Each adds configured particle systems to the given object
// (and, for composites, to new children of it) and returns the system to Play. All of them
// are one-shot (not looping) and simulate in world space, so they stay put when their node
// is moved or re-used.
namespace gf::fx {

// Many small coloured quads thrown up and fluttering down, spinning. Waits for Play (the win
// sequence plays it); about 4 s from Play to the last one.
ParticleSystem* AddConfetti(GameObject* go);

// A short burst of bright glass shards where a ball hits a cylinder, thrown along the node's
// +Z. Plays when its object is activated (pooled hit effects).
ParticleSystem* AddGlassHitSparks(GameObject* go);

// A soft white puff where a ball leaves the level. Plays when created.
ParticleSystem* AddLeavePuff(GameObject* go);

// A grenade blast: a bright flash on `go`, a larger burst of embers ("Burst" child) and grey
// smoke ("Smoke" child). Plays when created; everything is gone within 2 s, the time after
// which the game destroys the effect.
ParticleSystem* AddGrenadeExplosion(GameObject* go);

}  // namespace gf::fx
