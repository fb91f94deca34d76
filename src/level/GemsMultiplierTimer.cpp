/*
 * Sells multiplier time for rewarded ads and counts it down. The reward callbacks only write the
 * stored time; `Update` picks it up on a later pass, takes the frame's time off and tells the
 * panel which state to show.
 */
#include "level/GemsMultiplierTimer.h"

#include "base/PrefsKeys.h"
#include "platform/time/Time.h"
#include "services/AdManager.h"

using namespace gf;

void GemsMultiplierTimer::Update() { UpdateGemsMultButtons(); }

// The reward outlives the screen that asked for it: a multiplier bought is a multiplier had.
void GemsMultiplierTimer::GemsMult5Mins() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "GemsMultiplier-5 mins"}}, [] { GemsMult5MinsReward(); });
}

void GemsMultiplierTimer::GemsMult15Mins() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "GemsMultiplier-15 mins"}}, [] { GemsMult15MinsReward(); });
}

// Sets the time where the 15-minute reward adds to it: 40 seconds still left become 300, not 340.
void GemsMultiplierTimer::GemsMult5MinsReward() { prefs::Set(keys::MultiplierTime, 300.f); }
void GemsMultiplierTimer::GemsMult15MinsReward() {
  prefs::Set(keys::MultiplierTime, prefs::Get(keys::MultiplierTime) + 900.f);
}

void GemsMultiplierTimer::UpdateGemsMultButtons() {
  float t = prefs::Get(keys::MultiplierTime);
  if (t > 0) {
    float left = t - Time::deltaTime;
    // The last step may store a little less than zero; the `t > 0` test then sends the next frame
    // to `ShowIdle`.
    prefs::Set(keys::MultiplierTime, left);
    // The 15-minute control shows for the last 300 seconds, so a fresh 5-minute reward offers it
    // at once, while 1200 seconds hide it until 900 have run.
    if (Multiplier) Multiplier->ShowRunning(t, left <= 300.f);
  } else if (Multiplier) {
    Multiplier->ShowIdle();
  }
}

void GemsMultiplierTimer::Describe() {
  RegisterType<GemsMultiplierTimer>("GemsMultiplierTimer")
      .Field("Multiplier", &GemsMultiplierTimer::Multiplier)
      .Op("GemsMult5Mins", &GemsMultiplierTimer::GemsMult5Mins)
      .Op("GemsMult15Mins", &GemsMultiplierTimer::GemsMult15Mins);
}
