#include "platform/fx/FxSystem.h"

#include <algorithm>

namespace gf {
namespace {
template <class T>
void Compact(std::vector<Ref<T>>& v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const Ref<T>& r) { return !r; }), v.end());
}
template <class T>
size_t Live(const std::vector<Ref<T>>& v) {
  return static_cast<size_t>(std::count_if(v.begin(), v.end(), [](const Ref<T>& r) { return static_cast<bool>(r); }));
}
}  // namespace

void FxSystem::Frame(float dt) {
  // Stopped notifications run game code, which may create or destroy effects: they go out
  // after the walk, and the walk covers only the systems there were at its start.
  std::vector<Ref<ParticleSystem>> stopped;
  bool dead = false;
  const size_t n = particles_.size();
  for (size_t i = 0; i < n; ++i) {
    ParticleSystem* p = particles_[i].Get();
    if (!p) {
      dead = true;
      continue;
    }
    if (p->isActiveAndEnabled() && p->Simulate(dt)) stopped.emplace_back(p);
  }
  const size_t m = trails_.size();
  for (size_t i = 0; i < m; ++i) {
    TrailRenderer* t = trails_[i].Get();
    if (!t) {
      dead = true;
      continue;
    }
    if (t->isActiveAndEnabled()) t->Sample(dt);
  }
  for (auto& r : stopped)
    if (ParticleSystem* p = r.Get()) p->NotifyStopped();
  if (dead) {
    Compact(particles_);
    Compact(trails_);
  }
}

void FxSystem::SceneUnloaded() {
  Compact(particles_);
  Compact(trails_);
}

size_t FxSystem::ParticleSystemCount() const { return Live(particles_); }
size_t FxSystem::TrailCount() const { return Live(trails_); }

void RegisterFxTypes() {
  ParticleSystem::Describe();
  TrailRenderer::Describe();
}

}  // namespace gf
