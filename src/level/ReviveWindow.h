#pragma once
#include <functional>

#include "platform/scene/Behaviour.h"
#include "base/RunState.h"
#include "platform/ui/Ui.h"

// The revive offer made when the last life goes, once per level attempt: a ring drains over 20
// seconds of game time while the player may watch a rewarded ad to revive, decline, or wait.
// The window is a scene object of the level scene, so every attempt starts with a new one.
class ReviveWindow : public gf::Behaviour {
 public:
  static constexpr float kFillPerSecond = 0.05f;  // the ring empties in 20 s
  static constexpr float kNoThanksDelay = 1.5f;
  static inline RunState<gf::Ref<ReviveWindow>> Instance;

  gf::Ref<gf::GameObject> _root;
  gf::Ref<gf::Image> _timerValue;
  gf::Ref<gf::CanvasGroup> _noThanksButton;
  bool Showed = false;  // the offer has been made by this window

  bool Opened() const { return _root && _root->activeSelf(); }

  void Awake() override { Instance = this; }
  void OnDestroy() override;
  void Show(std::function<void(bool)> callback);
  void ActivateNoThanks();
  void NoThanks();
  void Revive();
  void Callback_Revive(bool revive);
  void ForceHide();  // closes at once; the callback is never called
  static void Describe();

 private:
  gf::Routine Coroutine_Show();
  void StopCountdown();
  std::function<void(bool)> _lastCallback;
  gf::RoutineHandle _coroutineShow;
  bool counting_ = false;
};
