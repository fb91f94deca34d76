#pragma once
#include <glm/glm.hpp>

namespace gf {
class GameObject;
}

// Where a level goes when a ball meets an obstacle: the decision between going on, the
// revive offer and the fail sequence, so the ball need not know lives, ads or the controller.
class LevelFlow {
 public:
  // An obstacle contact counts only while the level is in play and no revive offer is open.
  static bool ObstacleHitsCount();
  // Where a counting obstacle hit landed, so a fail screen can point at what ended the attempt.
  static void NoteObstacleHit(gf::GameObject* obstacle, glm::vec3 point);
  // A ball's obstacle hit that no shield saved: takes a life; when none is left, opens the
  // revive offer if it has not been made in this attempt and a rewarded ad is ready, and
  // otherwise starts the fail sequence.
  static void LifeLost();
  // The revive offer's answer: true gives one life back, false restarts the level.
  static void Callback_CheckRevive(bool revive);
};
