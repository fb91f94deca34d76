/*
 * Counts level starts in the store and opens the rating prompt once the count reaches ten while
 * the need-show flag is 1. Opening sets the count back to zero. Rate clears the flag and Close
 * sets it; both end in Hide, which runs any pending callback once.
 */
#include "level/RateUsWindow.h"

#include <algorithm>

#include "base/PrefsKeys.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/tween/Tween.h"
#include "services/Services.h"

using namespace gf;

bool RateUsWindow::NeedShow() { return prefs::Get(keys::RateUsNeedShow) == 1; }
void RateUsWindow::SetNeedShow(bool on) { prefs::Set(keys::RateUsNeedShow, on ? 1 : 0); }
int RateUsWindow::LastShowTime() { return prefs::Get(keys::RateUsLastShowTime); }
void RateUsWindow::SetLastShowTime(int n) { prefs::Set(keys::RateUsLastShowTime, n); }

void RateUsWindow::Awake() { Instance = this; }

void RateUsWindow::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void RateUsWindow::Show() {
  // A hand-edited count below zero still reaches ten; one at the top cannot wrap round.
  int n = std::max(LastShowTime(), 0);
  if (n < 1000000) ++n;
  SetLastShowTime(n);
  // While the flag is off the count goes on rising, so once it has passed ten, setting the flag
  // opens the prompt at the next start.
  if (NeedShow() && n >= 10) Show(nullptr);
}

void RateUsWindow::Show(std::function<void()> callback) {
  _onHide = std::move(callback);
  SetLastShowTime(0);
  if (_noThanksButton) {
    CanvasGroup* g = _noThanksButton.Get();
    g->alpha = 0.f;
    Ref<CanvasGroup> ref = _noThanksButton;
    // The fade outlives this call by two seconds, so each step looks the button up again through
    // the Ref.
    tween::Value(g->gameObject(), 0.f, 1.f, 0.5f, [ref](float a) {
      if (CanvasGroup* c = ref.Get()) c->alpha = a;
    }).Delay(1.5f);
  }
  if (_window) _window->SetActive(true);
}

void RateUsWindow::Rate() {
  SetNeedShow(false);
  const std::string& url = Services::settings().storeUrl;
  if (url.empty()) log::Warn("RateUsWindow: no store page address is set (store_url)");
  else Services::Opener().Open(url);
  Hide();
}

void RateUsWindow::Close() {
  SetNeedShow(true);
  Hide();
}

void RateUsWindow::Hide() {
  if (_onHide) {
    auto f = std::move(_onHide);
    // Emptied before the call, so a callback that itself reaches Hide is not run twice.
    _onHide = nullptr;
    f();
  }
  if (_window) _window->SetActive(false);
}

void RateUsWindow::Describe() {
  RegisterType<RateUsWindow>("RateUsWindow")
      .Field("_window", &RateUsWindow::_window)
      .Field("_noThanksButton", &RateUsWindow::_noThanksButton)
      .Op("Rate", &RateUsWindow::Rate)
      .Op("Close", &RateUsWindow::Close)
      .Op("Hide", &RateUsWindow::Hide);
}
