#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"

// The fail screen's looks: the dimming layer, the caption and the restart control. `UiManager`
// runs the fail sequence; this panel shows its steps.
class FailScreen : public gf::Behaviour {
 public:
  gf::Ref<gf::Image> EndGameBG;
  gf::Ref<gf::GameObject> LevelFailedText;
  gf::Ref<gf::GameObject> RestartBut;

  // Shows the dimming layer and fades it to its shade; the sequence waits for the tween.
  gf::TweenHandle Dim();
  void ShowCaption();
  void ShowRestart(bool on);
  static void Describe();
};
