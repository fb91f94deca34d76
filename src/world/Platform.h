#pragma once
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "base/Layers.h"
#include "platform/scene/Behaviour.h"
#include "platform/anim/LoopingPath.h"

// A rotating platform: turns its node about the world vertical, 56 degrees per second of game
// time unless its layout says otherwise, until the level fails.
class Platform : public gf::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 56.f;
  static constexpr float kMaxSpeed = 360.f;
  float speed = kDegreesPerSecond;  // negative turns the other way
  void Start() override;
  void FixedUpdate() override;
  static void Describe();
};

// Spins about its local Z axis and switches its collisions with balls off on part of each turn.
class Obstacle : public gf::Behaviour {
 public:
  static constexpr int kHitLayer = ::kDefaultLayer;     // the layer that meets balls
  static constexpr int kNoBallLayer = ::kNoBallLayer;  // the layer that does not
  float RotationSpeed = 0;
  int CurLayer = 0;
  int PrevLayer = 0;
  bool DisableColliderByZ = false;
  bool DisableColliderByAngle = true;

  void Start() override;
  void Update() override;
  float currentSpeed() const { return _currentSpeed; }
  static float Ease(float current, float target);
  static void Describe();

 private:
  float _currentSpeed = 0;
  float _targetSpeed = 0;
};

// A looping spline authored as points in its node's frame.
class LoopingPathComponent : public gf::Behaviour {
 public:
  std::vector<glm::vec3> points;
  bool centripetal = true;
  glm::vec3 PointAtDistance(float d);
  float Length();
  static void Describe();

 private:
  std::optional<gf::LoopingPath> path_;
  gf::LoopingPath& Path();
};

// An obstacle body that glides along the looping path of its object.
class Obstacle_Mover : public gf::Behaviour {
 public:
  gf::Ref<gf::GameObject> _root;
  glm::vec3 _offset{0.f, -0.57f, 0.f};
  float _moveSpeed = 0.02f;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void Move();
  float pathDistance() const { return _pathDistance; }
  static void Describe();

 private:
  gf::Ref<LoopingPathComponent> _path;
  float _pathDistance = 0;
  float _currentSpeed = 0;
};

// An obstacle moved by an authored animation that starts with the level.
class OutObstacle : public gf::Behaviour {
 public:
  void Awake() override;
  void Start() override;
  static void Describe();
};
