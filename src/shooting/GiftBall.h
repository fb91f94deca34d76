#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/GiftType.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"

// A coin-pusher ball that, pushed over the finish, flies to the camera and shows the item it
// unlocks. Only one flies at a time: the others wait for the coin pusher's flag.
class GiftBall : public gf::Behaviour {
 public:
  static constexpr float kSpeed = 1.4f;  // of the flight's 0..1 per second
  static inline const glm::vec3 kCameraPosition{1.054f, 3.286f, -4.351f};
  static inline const glm::vec3 kCameraAngles{-36.686f, -86.353f, -35.684f};
  GiftType ballType = GiftType::Cannon;

  void GoToCamera();
  gf::Routine MoveBallToCamera();
  void ShowGift();
  void DestroyGO();
  bool arrived() const { return arrived_; }
  // Once it has met the finish, the ball is out of the machine: where it met the finish is the
  // pose to keep, so that a game closed during its flight brings it back there and it flies
  // again, instead of dropping it from the air.
  bool leftMachine() const { return leftMachine_; }
  const glm::vec3& finishPosition() const { return finishPosition_; }
  const glm::quat& finishRotation() const { return finishRotation_; }
  static void Describe();

 private:
  bool arrived_ = false, leftMachine_ = false;
  glm::vec3 finishPosition_{0.f};
  glm::quat finishRotation_{1.f, 0.f, 0.f, 0.f};
};
