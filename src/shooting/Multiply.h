#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

// A gate that sprays four extra balls from its spawn points at every ball contact; each sprayed
// ball flies along its point's forward direction for 2 s and is then removed.
class Multiply : public gf::Behaviour {
 public:
  static constexpr size_t kSpawnPoints = 4;
  static constexpr float kSpeed = 15.f;
  static constexpr double kLife = 2.0;
  std::vector<gf::Ref<gf::GameObject>> SpawnPoints;
  std::string Ball = "Prefabs/Projectiles/Ball_Spray";  // template path

  void OnCollisionEnter(const gf::Collision& c) override;
  void FixedUpdate() override;
  size_t inFlight() const { return SpawnedBalls.size(); }
  static void Describe();

 private:
  std::vector<gf::Ref<gf::GameObject>> SpawnedBalls;
  std::vector<double> SpawnTime;
};
