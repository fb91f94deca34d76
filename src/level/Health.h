#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

// The player's lives in a level: one, not shown; three with hearts while a lives booster runs.
class Health : public gf::Behaviour {
 public:
  static inline RunState<int> Value{1};
  static inline RunState<gf::Ref<Health>> Instance;

  gf::Ref<gf::GameObject> _root;
  std::vector<gf::Ref<gf::GameObject>> _hearts;

  static bool BoosterActive();
  void Awake() override { Instance = this; }
  void Start() override { ResetHealth(); }
  void FixedUpdate() override;
  void ResetHealth();
  void ActiveteBooster(bool resetHP);
  void RedrawHearts();
  bool ReduceLives();
  static void Describe();
};
