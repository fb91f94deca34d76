#pragma once
#include "platform/scene/Behaviour.h"

// On a child of the big ball: swells the ball to five times its size, shrinks it away and
// removes it. Its own template wiring starts it `delay` seconds after the ball appears.
class Object_Size : public gf::Behaviour {
 public:
  float delay = 0.f;
  void Start() override;
  void SetActive();
  static void Describe();
};
