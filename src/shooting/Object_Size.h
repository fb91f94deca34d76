#pragma once
#include "platform/scene/Behaviour.h"

// On a child of the big ball: swells the ball to five times its size, shrinks it away and
// removes it. Its own template wiring starts it `delay` seconds after the ball appears.
class Object_Size : public gf::Behaviour {
 public:
  static constexpr float kGrowTo = 5.f, kGrowSeconds = 0.7f, kShrinkSeconds = 0.4f;
  // The ball's scale `since` seconds after it appeared at scale `from` (0 once it is gone), as
  // the two tweens below make it.
  static float ScaleAt(float since, float delay, float from);
  float delay = 0.f;
  void Start() override;
  void SetActive();
  static void Describe();
};
