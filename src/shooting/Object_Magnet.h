#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "shooting/BallTarget.h"

// On the magnet projectile's trigger volume: pulls the cylinders it has caught towards itself.
class Object_Magnet : public gf::Behaviour {
 public:
  static constexpr float POWER = 2000.f;
  std::string _attractionEffect;  // template path; a magnet with one configured never pulls

  bool Active() const { return active_; }
  void Awake() override;
  void OnTriggerEnter(gf::Collider* other) override;
  void FixedUpdate() override;
  size_t caught() const { return _targets.size(); }
  size_t caughtWatching() const { return _targets2.size(); }
  static void Describe();

 private:
  void Pull(const std::vector<gf::Ref<BallTarget>>& list);
  bool active_ = false;
  // In catch order, without repeats; destroyed entries stay and are skipped.
  std::vector<gf::Ref<BallTarget>> _targets;
  std::vector<gf::Ref<BallTarget>> _targets2;
};
