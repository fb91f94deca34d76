/*
 * Builds ready-made one-shot effects on a given object. Each Add function takes a detached system
 * from OneShot, fills in its looks and motion, and passes it to Attach, which moves ownership to
 * the object and returns a plain pointer for the caller. Confetti waits for a Play call; the
 * others keep playOnAwake and start when their component is enabled.
 */
#include "platform/fx/Presets.h"

#include <memory>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace gf::fx {
namespace {

// With a rate of 0 only bursts emit, so a preset must add at least one, timed no later than
// duration. World space leaves the particles behind when the node moves.
std::unique_ptr<ParticleSystem> OneShot(float duration) {
  auto ps = std::make_unique<ParticleSystem>();
  ps->duration = duration;
  ps->looping = false;
  ps->rateOverTime = 0;
  ps->simulationSpace = SimulationSpace::World;
  return ps;
}

// Attached only once configured: outside a batch build the component wakes (and, with
// playOnAwake, plays) inside AddComponent.
ParticleSystem* Attach(GameObject* go, std::unique_ptr<ParticleSystem> ps) {
  ParticleSystem* raw = ps.get();
  go->AddComponent(std::move(ps), typeid(ParticleSystem));
  return raw;
}

// Full colour, holding until `hold` of the life, then fading out.
ColorGradient FadeOut(float hold, glm::vec4 end = glm::vec4(1.f, 1.f, 1.f, 0.f)) {
  // hold must lie within 0..1 to keep the stops in order. With hold 0.8, a particle at 0.9 of its
  // life has half its alpha left.
  return ColorGradient{{{0.f, glm::vec4(1.f)}, {hold, glm::vec4(1.f)}, {1.f, end}}};
}

}  // namespace

ParticleSystem* AddConfetti(GameObject* go) {
  auto ps = OneShot(0.3f);
  ps->playOnAwake = false;
  // The two bursts make 180 particles, so up to 40 left over from a stopped run still fit under
  // the cap.
  ps->maxParticles = 220;
  ps->bursts = {{0.f, 120}, {0.15f, 60}};
  ps->startLifetime = {2.8f, 3.8f};
  ps->startSpeed = {6.f, 11.f};
  ps->startSize = {0.09f, 0.16f};
  ps->startRotation = {0.f, 360.f};
  ps->spin = {-540.f, 540.f};
  ps->startColors = {{0.98f, 0.26f, 0.36f, 1.f}, {1.f, 0.78f, 0.12f, 1.f}, {0.2f, 0.82f, 0.42f, 1.f},
                     {0.2f, 0.6f, 1.f, 1.f},     {0.72f, 0.36f, 0.96f, 1.f}, {1.f, 0.5f, 0.15f, 1.f}};
  ps->colorOverLifetime = FadeOut(0.8f);
  // Against drag 1.4 this settles at a fall of about 5 / 1.4 = 3.6 m/s.
  ps->gravity = {0.f, -5.f, 0.f};
  ps->drag = 1.4f;  // paper flutters: it soon falls at a gentle pace
  ps->shape = EmitShape::Cone;
  ps->radius = 1.2f;
  ps->angle = 40.f;
  ps->shapeRotation = {-90.f, 0.f, 0.f};  // thrown upwards
  return Attach(go, std::move(ps));
}

ParticleSystem* AddGlassHitSparks(GameObject* go) {
  auto ps = OneShot(0.2f);
  ps->maxParticles = 40;
  ps->bursts = {{0.f, 18}};
  ps->startLifetime = {0.25f, 0.45f};
  ps->startSpeed = {3.f, 7.f};
  ps->startSize = {0.03f, 0.07f};
  ps->startRotation = {0.f, 360.f};
  ps->spin = {-720.f, 720.f};
  ps->startColors = {{1.f, 1.f, 1.f, 1.f}, {0.78f, 0.95f, 1.f, 1.f}};
  ps->colorOverLifetime = FadeOut(0.5f, {0.6f, 0.9f, 1.f, 0.f});
  ps->sizeOverLifetime = AnimationCurve::Linear(0.f, 1.f, 1.f, 0.3f);
  ps->gravity = {0.f, -6.f, 0.f};
  ps->drag = 2.f;
  ps->shape = EmitShape::Cone;
  // Radius 0 makes Spawn send the sparks from a single point, within 55 degrees of the node's +Z.
  ps->radius = 0.f;
  ps->angle = 55.f;
  ps->additive = true;
  ps->stretch = 0.04f;
  return Attach(go, std::move(ps));
}

ParticleSystem* AddLeavePuff(GameObject* go) {
  auto ps = OneShot(0.2f);
  ps->maxParticles = 24;
  ps->bursts = {{0.f, 14}};
  ps->startLifetime = {0.4f, 0.7f};
  ps->startSpeed = {0.6f, 1.4f};
  ps->startSize = {0.25f, 0.45f};
  ps->startRotation = {0.f, 360.f};
  ps->spin = {-90.f, 90.f};
  ps->startColor = {1.f, 1.f, 1.f, 0.7f};
  ps->colorOverLifetime = FadeOut(0.3f);
  ps->sizeOverLifetime = AnimationCurve::Linear(0.f, 1.f, 1.f, 1.8f);
  // Upward gravity: the puff rises, and drag 2 holds it near 0.25 m/s.
  ps->gravity = {0.f, 0.5f, 0.f};
  ps->drag = 2.f;
  ps->shape = EmitShape::Sphere;
  ps->radius = 0.2f;
  return Attach(go, std::move(ps));
}

// The flash sits on the object itself, burst and smoke on two new children, so Play() on the
// returned flash restarts the finished parts together. The flash's stopped notification comes
// after about 0.15 s, while smoke can last until 1.65 s; whoever removes the object on that signal
// would cut the smoke short.
ParticleSystem* AddGrenadeExplosion(GameObject* go) {
  auto flash = OneShot(0.15f);
  flash->maxParticles = 2;
  flash->bursts = {{0.f, 1}};
  flash->startLifetime = 0.15f;
  flash->startSpeed = 0.f;
  flash->startSize = 3.5f;
  flash->startColor = {1.f, 0.95f, 0.75f, 1.f};
  flash->colorOverLifetime = ColorGradient{{{0.f, glm::vec4(1.f)}, {1.f, {1.f, 0.6f, 0.2f, 0.f}}}};
  flash->sizeOverLifetime = AnimationCurve::Linear(0.f, 0.6f, 1.f, 1.4f);
  flash->shape = EmitShape::Point;
  flash->additive = true;

  GameObject* burstGo = go->scene().CreateObject("Burst", go);
  auto burst = OneShot(0.1f);
  burst->maxParticles = 80;
  burst->bursts = {{0.f, 45}};
  burst->startLifetime = {0.35f, 0.7f};
  burst->startSpeed = {5.f, 11.f};
  burst->startSize = {0.12f, 0.25f};
  burst->startRotation = {0.f, 360.f};
  burst->startColors = {{1.f, 0.9f, 0.35f, 1.f}, {1.f, 0.55f, 0.12f, 1.f}};
  burst->colorOverLifetime = FadeOut(0.4f, {0.8f, 0.15f, 0.05f, 0.f});
  burst->sizeOverLifetime = AnimationCurve::Linear(0.f, 1.f, 1.f, 0.2f);
  burst->gravity = {0.f, -4.f, 0.f};
  burst->drag = 1.5f;
  burst->shape = EmitShape::Sphere;
  burst->radius = 0.3f;
  burst->additive = true;
  burst->stretch = 0.03f;

  Attach(burstGo, std::move(burst));

  GameObject* smokeGo = go->scene().CreateObject("Smoke", go);
  auto smoke = OneShot(0.2f);
  smoke->maxParticles = 24;
  // Starts 0.05 s after the flash, within the 0.2 s cycle.
  smoke->bursts = {{0.05f, 12}};
  smoke->startLifetime = {1.0f, 1.6f};
  smoke->startSpeed = {0.5f, 1.8f};
  smoke->startSize = {0.8f, 1.3f};
  smoke->startRotation = {0.f, 360.f};
  smoke->spin = {-40.f, 40.f};
  smoke->startColor = {0.45f, 0.45f, 0.45f, 0.6f};
  smoke->colorOverLifetime = FadeOut(0.35f);
  smoke->sizeOverLifetime = AnimationCurve::Linear(0.f, 1.f, 1.f, 2.f);
  smoke->gravity = {0.f, 0.8f, 0.f};
  smoke->drag = 1.2f;
  smoke->shape = EmitShape::Sphere;
  smoke->radius = 0.5f;
  Attach(smokeGo, std::move(smoke));
  return Attach(go, std::move(flash));
}

}  // namespace gf::fx
