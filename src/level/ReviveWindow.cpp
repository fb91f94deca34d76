/*
 * Runs one revive offer from opening to its answer. Show stores the callback and starts the ring
 * routine; the offer then ends through the ring running out, NoThanks, a paid ad by way of Revive,
 * or ForceHide, which drops the callback. counting_ tells whether the ring routine is live, and
 * the paths that end it early go through StopCountdown so that the ring does not answer
 * afterwards.
 */
#include "level/ReviveWindow.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "services/AdManager.h"

using namespace gf;

void ReviveWindow::OnDestroy() {
  // A newer window may already have taken Instance, so a window clears only its own entry.
  if (Instance.Get() == this) Instance.Reset();
}

void ReviveWindow::Show(std::function<void(bool)> callback) {
  Showed = true;
  _lastCallback = std::move(callback);
  StopCountdown();
  counting_ = true;
  _coroutineShow = StartRoutine(Coroutine_Show());
}

Routine ReviveWindow::Coroutine_Show() {
  if (_timerValue) _timerValue->fillAmount = 1.f;
  if (_noThanksButton) _noThanksButton->gameObject()->SetActive(false);
  if (_root) _root->SetActive(true);
  Invoke("ActivateNoThanks", kNoThanksDelay);
  float fill = 1.f;
  while (fill > 0.f) {
    co_await NextFixedStep{};
    // At a fixed step of 0.02 s the ring loses 0.001 a step, so it takes about 1000 steps.
    fill -= kFillPerSecond * Time::fixedDeltaTime;
    if (_timerValue) _timerValue->fillAmount = std::max(fill, 0.f);
  }
  // Cleared before the answer, so that a StopCountdown reached from the callback does not stop the
  // routine that is still running it.
  counting_ = false;
  Callback_Revive(false);
}

void ReviveWindow::StopCountdown() {
  if (counting_) StopRoutine(_coroutineShow);
  counting_ = false;
}

void ReviveWindow::ActivateNoThanks() {
  CanvasGroup* g = _noThanksButton.Get();
  if (!g || !Opened()) return;
  g->gameObject()->SetActive(true);
  g->alpha = 0.f;
  // The fade may outlive the button, so the tween holds a Ref and looks it up at each step.
  Ref<CanvasGroup> ref = g;
  tween::Value(g->gameObject(), 0.f, 1.f, 1.f, [ref](float a) {
    if (CanvasGroup* c = ref.Get()) c->alpha = a;
  }).SetEase(Ease::Linear);
}

void ReviveWindow::NoThanks() {
  StopCountdown();
  CancelInvoke();
  if (_lastCallback) _lastCallback(false);
  if (_root) _root->SetActive(false);
}

void ReviveWindow::Revive() {
  AdManager* ad = AdManager::instance.Get();
  if (!ad || !ad->RewardedVideoLoaded()) return;
  StopCountdown();
  // The window may be gone (a win, a reload) by the time the ad pays.
  ad->ShowRewardedVideo({{"placement", "Revive"}}, [self = Ref<ReviveWindow>(this)] {
    if (ReviveWindow* w = self.Get()) w->Callback_Revive(true);
  });
}

void ReviveWindow::Callback_Revive(bool revive) {
  log::Trace("Callback_Revive");
  CancelInvoke();
  // Taken before the call: the callback may restart the level.
  auto callback = _lastCallback;
  if (_root) _root->SetActive(false);
  if (callback) callback(revive);
}

void ReviveWindow::ForceHide() {
  StopCountdown();
  CancelInvoke();
  _lastCallback = nullptr;
  if (_root) _root->SetActive(false);
}

void ReviveWindow::Describe() {
  RegisterType<ReviveWindow>("ReviveWindow")
      .Field("_root", &ReviveWindow::_root)
      .Field("_timerValue", &ReviveWindow::_timerValue)
      .Field("_noThanksButton", &ReviveWindow::_noThanksButton)
      .Op("ActivateNoThanks", &ReviveWindow::ActivateNoThanks)
      .Op("NoThanks", &ReviveWindow::NoThanks)
      .Op("Revive", &ReviveWindow::Revive)
      .Op("ForceHide", &ReviveWindow::ForceHide);
}
