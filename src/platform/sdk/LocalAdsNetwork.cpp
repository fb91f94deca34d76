/*
 * Plays the life of a rewarded ad with timers instead of a vendor. Each unit goes from Idle
 * through Loading to Ready, and showing it returns it to Idle, so every show needs its own load.
 * Outcomes reach the handlers from steps posted through Later, which keeps a caller from being
 * re-entered by its own call. One ad shows at a time, tracked by showingUnit_ and the show_
 * counter.
 */
#include "platform/sdk/LocalAdsNetwork.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/time/Time.h"

namespace gf {

// Leaves `out` untouched when no name matches, so the caller's default survives.
bool ParseAdFill(const std::string& text, AdFill& out) {
  for (AdFill f : {AdFill::Fill, AdFill::None, AdFill::FailShow, AdFill::Slow})
    if (text == ToString(f)) {
      out = f;
      return true;
    }
  return false;
}

const char* ToString(AdFill f) {
  switch (f) {
    case AdFill::Fill: return "fill";
    case AdFill::None: return "none";
    case AdFill::FailShow: return "fail-show";
    case AdFill::Slow: return "slow";
  }
  return "?";
}

void LocalAdsNetwork::Later(std::function<void()> fn, double delaySeconds) {
  MainThread::Post(
      [alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
        // The weak pointer expires with the network, so a step that outlives it never touches the
        // dead `this`.
        if (alive.lock()) fn();
      },
      delaySeconds);
}

void LocalAdsNetwork::Initialize(std::function<void()> done) {
  // A repeated call, or one without a key, returns without ever running its `done`.
  if (initialized_ || initializing_) return;
  if (key_.empty()) {
    log::Error("ads: initialised without an SDK key; no ads this run");
    return;
  }
  initializing_ = true;
  Later(
      [this, done = std::move(done)] {
        initializing_ = false;
        initialized_ = true;
        if (done) done();
      },
      settings_.initSeconds);
}

void LocalAdsNetwork::LoadRewardedAd(const std::string& adUnit) {
  if (!initialized_) {
    Later([this, adUnit] {
      if (handlers_.loadFailed) handlers_.loadFailed(adUnit, kNotInitialized);
    });
    return;
  }
  // A unit seen for the first time is created as Idle. A load refused on the next line sends no
  // notification.
  UnitState& st = units_[adUnit];
  if (st != UnitState::Idle) return;  // one load at a time; a ready ad stays ready
  st = UnitState::Loading;
  double wait = settings_.fill == AdFill::Slow ? kSlowLoadSeconds : settings_.loadSeconds;
  Later(
      [this, adUnit] {
        if (settings_.fill == AdFill::None) {
          units_[adUnit] = UnitState::Idle;
          if (handlers_.loadFailed) handlers_.loadFailed(adUnit, kNoFill);
          return;
        }
        // The state changes before the handler runs, so a handler may show the ad at once.
        units_[adUnit] = UnitState::Ready;
        if (handlers_.loaded) handlers_.loaded(adUnit);
      },
      wait);
}

bool LocalAdsNetwork::IsRewardedAdReady(const std::string& adUnit) const {
  auto it = units_.find(adUnit);
  return initialized_ && it != units_.end() && it->second == UnitState::Ready;
}

void LocalAdsNetwork::ShowRewardedAd(const std::string& adUnit) {
  if (!IsRewardedAdReady(adUnit) || Showing()) {
    Later([this, adUnit] {
      if (handlers_.displayFailed) handlers_.displayFailed(adUnit, kNotReady);
    });
    return;
  }
  units_[adUnit] = UnitState::Idle;  // a shown ad is used up
  if (settings_.fill == AdFill::FailShow) {
    Later([this, adUnit] {
      if (handlers_.displayFailed) handlers_.displayFailed(adUnit, kDisplayFailed);
    });
    return;
  }
  showingUnit_ = adUnit;
  // Finish gets this number. If show 1 is closed, show_ becomes 2 and the next ad is 3, so the
  // late Finish(1) cannot end it.
  long show = ++show_;
  showEnd_ = Time::unscaledTime + settings_.adSeconds;
  Later([this, adUnit] {
    if (handlers_.displayed) handlers_.displayed(adUnit);
  });
  Later([this, show] { Finish(show); }, settings_.adSeconds);
}

void LocalAdsNetwork::Finish(long show) {
  if (show != show_ || !Showing()) return;  // closed before the end
  // Copied and cleared before the handlers run, so they already see no ad showing. The reward is
  // reported ahead of hidden.
  std::string unit = showingUnit_;
  showingUnit_.clear();
  ++show_;
  if (handlers_.rewardReceived) handlers_.rewardReceived(unit, "reward", 1);
  if (handlers_.hidden) handlers_.hidden(unit);
}

double LocalAdsNetwork::SecondsLeft() const {
  return Showing() ? std::max(0.0, showEnd_ - Time::unscaledTime) : 0.0;
}

void LocalAdsNetwork::Close() {
  if (!Showing()) return;
  std::string unit = showingUnit_;
  showingUnit_.clear();
  ++show_;  // the end of the ad will not come
  Later([this, unit] {
    if (handlers_.hidden) handlers_.hidden(unit);
  });
}

// The ad plays on after a click, and its countdown is unaffected.
void LocalAdsNetwork::Click() {
  if (!Showing()) return;
  std::string unit = showingUnit_;
  Later([this, unit] {
    if (handlers_.clicked) handlers_.clicked(unit);
  });
}

}  // namespace gf
