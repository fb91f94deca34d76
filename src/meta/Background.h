#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "base/RunState.h"

// Chooses the sky gradient of the level scene; a won level moves on to the next one.
class Background : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<Background>> Instance;
  std::vector<gf::SkyGradient> _backgrounds;

  int _backgroundId() const;
  void Set_backgroundId(int v);
  void Awake() override;
  void Start() override;  // the music of this sky
  void ChangeBackground();
  static void Describe();

 private:
  gf::Ref<gf::GradientSky> _sky;
  int theme_ = 0;
};
