#pragma once
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "boosters/Boosters.h"
#include "platform/anim/AnimationCurve.h"
#include "platform/physics/Components.h"
#include "platform/scene/Behaviour.h"

// The flight of a ball fired from the cannon, shared by the ball and the bot's prediction.
namespace BallFlight {
constexpr float kFlightLength = 26.95f;  // spawn depth -6.95 to the removal depth 20
// Units a second along +Z, with the speed perks.
float Speed();
// Height above the start's base along the height curve, after `travelled` units forward.
inline float CurveHeight(const gf::AnimationCurve& curve, float travelled) {
  return curve.Evaluate(travelled / kFlightLength);
}
// The base the curve's height is added to, for a ball that starts at height `startY`.
inline float Base(float startY) { return startY - 0.8f; }
}  // namespace BallFlight

// A projectile: flies forward at a fixed speed along its height curve, pushes the cylinders it
// touches and is thrown back by obstacles, costing a life.
class Ball : public gf::Behaviour {
 public:
  static constexpr float kMaxSpin = 7.f;          // radians per second, a common engine cap

  Boosters::BoosterType MyType = Boosters::BoosterType::Normal;
  std::string DestroyPS;  // template path of the leave effect
  gf::AnimationCurve AC;
  gf::Ref<gf::GameObject> Trails;
  std::string ExplosionPrefab;  // template path

  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const gf::Collision& c) override;
  bool moving() const { return Move; }
  static void Describe();

 private:
  // Where a step of the flight from depth `from` to `to` ends (see Ball.cpp).
  float SweptZ(float from, float to) const;
  void HitObstacle();
  void HitCylinder(const gf::Collision& c);
  void Explode();

  gf::Ref<gf::Rigidbody> RB;
  float YSpeed = 3;
  bool Move = true;
  float Zpos = 0;
  float startZpos = 0;
  float yPosDelta = 0;
  float StartXPos = 0;
  float spin_ = 0;
  bool started_ = false;
  bool gone_ = false;  // left the level or exploded; removed at the end of the frame
};

// Keeps a trail's orientation while its ball spins.
class BallTrail : public gf::Behaviour {
 public:
  void Start() override { StartRotation = transform().rotation(); }
  void LateUpdate() override { transform().SetRotation(StartRotation); }
  static void Describe();

 private:
  glm::quat StartRotation{1, 0, 0, 0};
};
