// Templates built in C++ and registered under their resource paths: the particle effects made
// from presets. Callers instantiate them like any JSON template.
#include <memory>

#include "game/Scenes.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/Presets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Ui.h"

using namespace gf;

namespace {

glm::vec4 Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, 1.f};
}

GameObject* Effect(Scene& scene, GameObject* parent, const char* name, ParticleSystem* (*add)(GameObject*)) {
  GameObject* go = scene.CreateObject(name, parent);
  add(go);
  return go;
}

// The cannon's muzzle flash: a small quick puff, played by each volley.
GameObject* BuildMuzzleFlash(Scene& scene, GameObject* parent) {
  GameObject* go = scene.CreateObject("MuzzleFlash", parent);
  ParticleSystem* flash = fx::AddLeavePuff(go);
  flash->playOnAwake = false;
  flash->startSize = FloatRange(0.12f, 0.28f);
  flash->startSpeed = FloatRange(0.6f, 1.6f);
  return go;
}

GameObject* BuildShieldSafe(Scene& scene, GameObject* parent) {
  GameObject* shield = scene.CreateObject("ShieldSafe", parent);
  fx::AddGlassHitSparks(shield)->startColor = Hex(0x4cc9f0);
  shield->SetActive(false);
  return shield;
}

// The win's confetti, thrown up and inwards from both sides of the view and falling through
// it. The root plays its two sides (its own emission is nothing).
GameObject* BuildConfetti(Scene& scene, GameObject* parent) {
  GameObject* root = scene.CreateObject("Confetti", parent);
  ParticleSystem* ps = fx::AddConfetti(root);
  ps->bursts.clear();
  for (int side : {-1, 1}) {
    GameObject* go = scene.CreateObject(side < 0 ? "ConfettiLeft" : "ConfettiRight", root);
    go->transform().SetLocalPosition({1.25f * static_cast<float>(side), 0.f, 0.f});
    ParticleSystem* cannon = fx::AddConfetti(go);
    cannon->bursts = {{0.f, 70}, {0.12f, 35}};
    cannon->maxParticles = 120;
    cannon->radius = 0.15f;
    cannon->angle = 22.f;
    cannon->startSpeed = FloatRange(3.5f, 7.f);
    cannon->gravity = {0.f, -7.f, 0.f};
    cannon->angle = 28.f;
    // Tilted 30 degrees up from level and turned towards the middle of the screen: an arc
    // across the view that falls through it.
    cannon->shapeRotation = {-30.f, -90.f * static_cast<float>(side), 0.f};
  }
  return root;
}

// Pieces of glass knocked off by a ball; the hit sets their speed from the ball's and turns
// the effect along its flight.
GameObject* BuildGlassShards(Scene& scene, GameObject* parent) {
  GameObject* go = scene.CreateObject("GlassShards", parent);
  auto ps = std::make_unique<ParticleSystem>();
  ps->duration = 0.1f;
  ps->looping = false;
  ps->playOnAwake = false;
  ps->rateOverTime = 0;
  ps->simulationSpace = SimulationSpace::World;
  ps->maxParticles = 16;
  ps->bursts = {{0.f, 9}};
  ps->startLifetime = FloatRange(0.35f, 0.65f);
  ps->startSpeed = FloatRange(4.f, 9.f);
  ps->startSize = FloatRange(0.05f, 0.11f);
  ps->startRotation = FloatRange(0.f, 360.f);
  ps->spin = FloatRange(-900.f, 900.f);
  ps->startColors = {{0.92f, 0.98f, 1.f, 0.95f}, {0.7f, 0.9f, 1.f, 0.9f}, {1.f, 1.f, 1.f, 1.f}};
  ps->colorOverLifetime = ColorGradient{{{0.f, glm::vec4(1.f)}, {0.6f, glm::vec4(1.f)}, {1.f, glm::vec4(1.f, 1.f, 1.f, 0.f)}}};
  ps->gravity = {0.f, -12.f, 0.f};
  ps->drag = 1.2f;
  ps->shape = EmitShape::Cone;
  ps->radius = 0.05f;
  ps->angle = 32.f;
  ps->look = ParticleLook::Shard;
  go->AddComponent(std::move(ps), typeid(ParticleSystem));
  return go;
}

}  // namespace

void RegisterTemplates() {
  Resources::RegisterBuilder("Prefabs/Effects/BallLeave",
                             [](Scene& s, GameObject* p) { return Effect(s, p, "BallLeave", fx::AddLeavePuff); });
  Resources::RegisterBuilder("Prefabs/Effects/Explosion",
                             [](Scene& s, GameObject* p) { return Effect(s, p, "Explosion", fx::AddGrenadeExplosion); });
  Resources::RegisterBuilder("Prefabs/Effects/Confetti", BuildConfetti);
  Resources::RegisterBuilder("Prefabs/Effects/GlassShards", BuildGlassShards);
  Resources::RegisterBuilder("Prefabs/Effects/MuzzleFlash", BuildMuzzleFlash);
  Resources::RegisterBuilder("Prefabs/Effects/ShieldSafe", BuildShieldSafe);
}
