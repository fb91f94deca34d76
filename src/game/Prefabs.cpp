// Templates built in C++ and registered under their resource paths: the particle effects made
// from presets. Callers instantiate them like any JSON template.
#include "game/Scenes.h"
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

}  // namespace

void RegisterTemplates() {
  Resources::RegisterBuilder("Prefabs/Effects/BallLeave",
                             [](Scene& s, GameObject* p) { return Effect(s, p, "BallLeave", fx::AddLeavePuff); });
  Resources::RegisterBuilder("Prefabs/Effects/Explosion",
                             [](Scene& s, GameObject* p) { return Effect(s, p, "Explosion", fx::AddGrenadeExplosion); });
  Resources::RegisterBuilder("Prefabs/Effects/Confetti",
                             [](Scene& s, GameObject* p) { return Effect(s, p, "Confetti", fx::AddConfetti); });
  Resources::RegisterBuilder("Prefabs/Effects/MuzzleFlash", BuildMuzzleFlash);
  Resources::RegisterBuilder("Prefabs/Effects/ShieldSafe", BuildShieldSafe);
}
