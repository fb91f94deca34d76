#pragma once
#include "base/GiftType.h"
#include "base/RunState.h"
#include "platform/scene/Behaviour.h"

// What a gift ball asks of the coin-pusher scene. The coin pusher implements it; the gift ball
// lives with the other projectiles and needs no header of the scene that shows it.
class CoinPusherHost : public gf::Behaviour {
 public:
  // Set while a gift ball flies to the camera or its reward waits to be collected, so that
  // gift balls reaching the finish together are shown one after another.
  static inline RunState<bool> BallInUse{false};
  static inline RunState<gf::Ref<CoinPusherHost>> instance;

  virtual void ShowBallGetUI() = 0;
  virtual void RemoveBallFromArray(gf::GameObject* ball) = 0;
  virtual void ShowGift(GiftType kind, gf::GameObject* ball) = 0;
  virtual void ShowGetBut() = 0;
};
