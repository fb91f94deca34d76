/*
 * Measures the CPU cost of particle systems, trails and animators by stepping a scene at a fixed
 * 60 frames per second with nothing drawn. Each benchmark builds its own World, fills its scene
 * with objects and then times a loop over them. Where the load needs time to build up, untimed
 * frames run first.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/fx/FxSystem.h"
#include "platform/fx/Presets.h"
#include "platform/scene/Scene.h"

using namespace gf;

namespace {
constexpr float kDt = 1.f / 60.f;

// The constructor body runs once `scene` exists, and the destructor body runs before `scene` is
// destroyed, so the current-scene pointer is cleared while its target is still alive. The fixed
// seed gives each benchmark the same random start.
struct World {
  World() {
    log::SetQuiet(true);
    Random::Seed(1);
    Scene::SetCurrent(&scene);
  }
  ~World() { Scene::SetCurrent(nullptr); }
  Scene scene;
};
}  // namespace

// One frame of a looping system holding about `n` live particles.
static void BM_ParticleFrame(benchmark::State& state) {
  World w;
  auto ps = std::make_unique<ParticleSystem>();
  ps->looping = true;
  ps->startLifetime = 1.f;
  // With a lifetime of one second the emission rate equals the live count: 1000 per second for 1 s
  // holds about 1000 particles. The cap of 2000 then leaves headroom, so it doesn't limit the
  // count.
  ps->rateOverTime = static_cast<float>(state.range(0));
  ps->maxParticles = static_cast<int>(state.range(0)) * 2;
  ps->shape = EmitShape::Sphere;
  ps->gravity = {0, -9.81f, 0};
  ps->drag = 0.5f;
  ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
  ps->colorOverLifetime = ColorGradient{{{0.f, glm::vec4(1.f)}, {1.f, glm::vec4(1, 1, 1, 0)}}};
  // Taken before the move, because `ps` is empty once the component has been handed over.
  ParticleSystem* raw = ps.get();
  w.scene.CreateObject("Fx")->AddComponent(std::move(ps), typeid(ParticleSystem));
  // 90 frames are 1.5 s, longer than the 1 s lifetime, so deaths balance births before timing
  // starts.
  for (int i = 0; i < 90; ++i) w.scene.RunSystems(kDt);  // reach the steady count
  for (auto _ : state) w.scene.RunSystems(kDt);
  state.counters["particles"] = static_cast<double>(raw->particleCount());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(raw->particleCount()));
}
BENCHMARK(BM_ParticleFrame)->Arg(100)->Arg(1000)->Arg(10000);

// A whole grenade explosion, from creation until its last particle is gone.
static void BM_ExplosionLifetime(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    GameObject* go = w.scene.CreateObject("Explosion");
    ParticleSystem* ps = fx::AddGrenadeExplosion(go);
    while (ps->isAlive() || ps->isPlaying()) w.scene.RunSystems(kDt);
    // Teardown is inside the timed loop too, so no explosion is left over for the next iteration.
    w.scene.Destroy(go);
    w.scene.RunEndOfFrame();
  }
}
BENCHMARK(BM_ExplosionLifetime);

// One frame of `n` moving trails.
static void BM_TrailFrame(benchmark::State& state) {
  World w;
  std::vector<GameObject*> balls;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* g = w.scene.CreateObject("Ball");
    auto* t = g->AddComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.05f;
    balls.push_back(g);
  }
  for (auto _ : state) {
    // 0.2 units a frame is four times the minimum vertex distance.
    for (GameObject* g : balls) g->transform().Translate({0, 0, 0.2f}, true);
    w.scene.RunSystems(kDt);
  }
}
BENCHMARK(BM_TrailFrame)->Arg(10)->Arg(100);

// What the drawer asks of 100 trails of one style each frame: their ribbons, dashes or marks.
static void BM_TrailPieces(benchmark::State& state) {
  World w;
  std::vector<TrailRenderer*> trails;
  for (int i = 0; i < 100; ++i) {
    GameObject* g = w.scene.CreateObject("Ball");
    auto* t = g->AddComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.05f;
    t->spacing = 0.4f;
    t->style = static_cast<TrailStyle>(state.range(0));
    trails.push_back(t);
  }
  for (int f = 0; f < 60; ++f) {  // a full half-second trail behind each
    // At 0.4 units a frame, the half second a trail lasts spans 30 frames, or about 12 units.
    for (TrailRenderer* t : trails) t->gameObject()->transform().Translate({0, 0, 0.4f}, true);
    w.scene.RunSystems(kDt);
  }
  size_t pieces = 0;
  for (auto _ : state) {
    // The scene isn't stepped here, so each iteration queries the same trails. Both calls are made
    // whatever the style.
    for (TrailRenderer* t : trails) pieces += t->Ribbons().size() + t->Marks().size();
    benchmark::DoNotOptimize(pieces);
  }
}
BENCHMARK(BM_TrailPieces)->Arg(0)->Arg(1)->Arg(2)->Arg(3);  // ribbon, dashes, dots, sparkles

// One frame of `n` animators, each writing position, rotation and scale.
static void BM_AnimatorFrame(benchmark::State& state) {
  World w;
  AnimatorController c;
  c.name = "Bench";
  c.states = {{"Loop",
               {"loop", 1.f, true,
                {{"posY", AnimationCurve::EaseInOut(0, 0, 1, 1)},
                 {"rotY", AnimationCurve::Linear(0, 0, 1, 360)},
                 {"scale", AnimationCurve::EaseInOut(0, 1, 1, 1.2f)}},
                {}}}};
  // One immutable copy of the controller is shared by all the animators.
  auto ctl = std::make_shared<const AnimatorController>(c);
  for (int i = 0; i < state.range(0); ++i) w.scene.CreateObject("A")->AddComponent<AnimatorComponent>(ctl);
  for (auto _ : state) w.scene.RunSystems(kDt);
}
BENCHMARK(BM_AnimatorFrame)->Arg(10)->Arg(100);
