#pragma once
#include <vector>

#include "platform/fx/ParticleSystem.h"
#include "platform/fx/TrailRenderer.h"
#include "platform/scene/Scene.h"

namespace gf {

// Step 5 of the frame for particles and trails, after tweens and animators so that trails
// see where those left their nodes.
class FxSystem : public SceneSystem {
 public:
  void Add(ParticleSystem* p) { particles_.emplace_back(p); }
  void Add(TrailRenderer* t) { trails_.emplace_back(t); }
  void Frame(float dt) override;
  void SceneUnloaded() override;
  int order() const override { return 30; }
  size_t ParticleSystemCount() const;
  size_t TrailCount() const;

 private:
  std::vector<Ref<ParticleSystem>> particles_;
  std::vector<Ref<TrailRenderer>> trails_;
};

// Registers "ParticleSystem" and "TrailRenderer" for the loader.
void RegisterFxTypes();

}  // namespace gf
