#pragma once
#include <glm/glm.hpp>

#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"

// Shakes the machine when its object is activated: the view jolts and every coin gets a small
// random kick; then it switches its object off, ready for the next shake.
class Shaker : public gf::Behaviour {
 public:
  gf::Ref<gf::GameObject> Target;  // the view that jolts
  gf::Ref<gf::GameObject> Coins;   // the container of the coins to kick
  float Duration = 0.4f;
  float Amplitude = 0.08f;
  float Kick = 0.6f;  // velocity change, m/s

  void OnEnable() override;
  void OnDisable() override;
  gf::Routine Run();
  static void Describe();

 private:
  glm::vec3 rest_{0.f};
  bool running_ = false;
};
