#pragma once
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"

// The booster overlay: created once per run from "Tools/BoostersCanvas" and kept across every
// scene load; shown only in the level scene.
class Boosters : public gf::Behaviour {
 public:
  static inline gf::Ref<Boosters> Instance;
  gf::Ref<gf::GameObject> _flyBoosterObject;
  gf::Ref<gf::GameObject> _flyBoosterIconRoot;  // set once the offer routine is launched
  gf::Ref<gf::Camera> worldCamera;

  void Awake() override;
  void Launch();
  void CheckForDisable();
  void SetWorldCamera(gf::Camera* c) { worldCamera = c; }
  static void Describe();
};

class BoosterHelper {
 public:
  // Creates the overlay at the first read.
  static Boosters* BoostersObject();
  static void ResetStatics();
};
