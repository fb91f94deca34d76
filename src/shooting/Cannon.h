#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

// The player's cannon. Fires volleys of balls on a tap while the level is in play.
class Cannon : public gf::Behaviour {
 public:
  // After-shot notification: every callback runs once per shot.
  static inline gf::Event OnShoot;
  static inline gf::Ref<Cannon> instance;

  // The ball fired last while it exists, otherwise the cannon's own node.
  static gf::GameObject* CurBall() {
    if (GameObject* b = curBall_.Get()) return b;
    return instance ? instance->gameObject() : nullptr;
  }
  static void SetCurBall(gf::GameObject* ball) { curBall_ = ball; }
  static void ResetStatics() {
    OnShoot.Clear();
    instance.Reset();
    curBall_.Reset();
  }

 private:
  using GameObject = gf::GameObject;
  static inline gf::Ref<gf::GameObject> curBall_;
};
