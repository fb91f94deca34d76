#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"

// The gems multiplier's controls: the 5-minute control, the 15-minute one and the countdown.
// `UiManager` counts the time down and says what to show.
class GemsMultiplier : public gf::Behaviour {
 public:
  gf::Ref<gf::GameObject> multiplier5minBut;
  gf::Ref<gf::GameObject> multiplier15minBut;
  gf::Ref<gf::GameObject> multiplierTimerGO;
  gf::Ref<gf::Text> GemsMultiplierTime;

  // A multiplier runs with `secondsLeft` (shown as m:ss); `offerMore` shows the 15-minute control.
  void ShowRunning(float secondsLeft, bool offerMore);
  // None runs: the 5-minute control is offered; the 15-minute one keeps its state.
  void ShowIdle();
  static void Describe();

 private:
  gf::TweenHandle pop_;
};
