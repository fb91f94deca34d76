#pragma once
#include <functional>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// Asks the player to rate the game in its store: counted at every level start, opened on
// every tenth until the player chooses to rate.
class RateUsWindow : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<RateUsWindow>> Instance;
  gf::Ref<gf::GameObject> _window;
  gf::Ref<gf::CanvasGroup> _noThanksButton;

  static bool NeedShow();
  static void SetNeedShow(bool on);
  static int LastShowTime();
  static void SetLastShowTime(int n);

  void Awake() override;
  void OnDestroy() override;
  // A level start: counts it and opens the prompt when one is due.
  void Show();
  void Show(std::function<void()> callback);
  void Rate();
  void Close();
  void Hide();
  static void Describe();

 private:
  std::function<void()> _onHide;
};
