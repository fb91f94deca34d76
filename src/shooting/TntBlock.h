#pragma once
#include "platform/scene/Behaviour.h"

// An explosive block: every ball contact sets off a blast that throws the bodies around it,
// until its template's wiring (the end of the explosion effect) removes it.
class TntBlock : public gf::Behaviour {
 public:
  float explionRadius = 3.f;
  float explionForce = 3000.f;
  gf::Ref<gf::GameObject> explosionPS;
  gf::Ref<gf::GameObject> modelGO;
  gf::Ref<gf::GameObject> signsGO;

  void OnCollisionEnter(const gf::Collision& c) override;
  void DestroyGO();
  int blasts() const { return blasts_; }
  static void Describe();

 private:
  int blasts_ = 0;
};
