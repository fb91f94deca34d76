#pragma once
#include <string>
#include <vector>

#include "base/BoosterType.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "base/RunState.h"

// The booster overlay: created once per run from "Tools/BoostersCanvas" and kept across every
// scene load; shown only in the level scene.
class Boosters : public gf::Behaviour {
 public:
  using BoosterType = ::BoosterType;
  static const char* TypeName(BoosterType t) { return ::TypeName(t); }

  struct BoosterPreset {
    std::string Title;
    BoosterType Type = BoosterType::Normal;
    std::string Icon;
    bool Active = false;
  };

  static inline RunState<gf::Ref<Boosters>> Instance;
  static inline RunState<int> AmmoCount{0};

  std::vector<BoosterPreset> _boosters;
  gf::Ref<gf::GameObject> _flyBoosterObject;
  gf::Ref<gf::GameObject> _flyBoosterIconRoot;  // set once the offer routine is launched
  gf::Ref<gf::Camera> worldCamera;

  // The preset last offered or granted; null until the first offer.
  BoosterPreset* CurrentBooster() { return current_ >= 0 ? &_boosters[static_cast<size_t>(current_)] : nullptr; }
  void SetCurrentBooster(int index) { current_ = index; }
  bool IsRunning(BoosterType t) {
    BoosterPreset* b = CurrentBooster();
    return b && b->Active && b->Type == t;
  }

  void Awake() override;
  void Launch();
  void CheckForDisable();
  void ReduceAmmo(bool isHealthReduce);
  void SetWorldCamera(gf::Camera* c) { worldCamera = c; }
  static void Describe();

 private:
  int current_ = -1;
};

class BoosterHelper {
 public:
  // Creates the overlay at the first read.
  static Boosters* BoostersObject();
};
