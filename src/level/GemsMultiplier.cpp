/*
 * Switches the multiplier's controls between a running and an idle look, and turns the seconds it
 * is given into the countdown label; it keeps no time itself.
 */
#include "level/GemsMultiplier.h"

#include <cmath>
#include <cstdio>

using namespace gf;

void GemsMultiplier::ShowRunning(float t, bool offerMore) {
  SetActive(multiplier5minBut, false);
  SetActive(multiplierTimerGO, true);
  if (multiplier15minBut) {
    // The 15-minute control pops up the moment it is offered.
    if (offerMore && !multiplier15minBut->activeSelf()) {
      multiplier15minBut->SetActive(true);
      pop_ = tween::ScaleFrom(multiplier15minBut.Get(), glm::vec3(0.6f), glm::vec3(1.f), 0.2f).SetEase(Ease::OutBack);
    } else if (!offerMore) {
      // The pop is stopped before the scale is put back to 1; a tween still running would go on
      // writing its own scale over it.
      pop_.Kill();
      multiplier15minBut->transform().SetLocalScale(glm::vec3(1.f));
      multiplier15minBut->SetActive(false);
    }
  }
  // For t = 125.4 this gives m = 2 and sec = 125 - 120 = 5, shown as 2:05 since the seconds are
  // padded to two digits.
  int m = static_cast<int>(std::floor(t / 60.f));
  int sec = static_cast<int>(std::floor(t)) - 60 * m;
  if (GemsMultiplierTime) GemsMultiplierTime->Set(lang::Fmt("{0}:{1}", m, lang::Arg::Padded(sec, 2)));
}

void GemsMultiplier::ShowIdle() {
  SetActive(multiplier5minBut, true);
  SetActive(multiplierTimerGO, false);
}

void GemsMultiplier::Describe() {
  RegisterType<GemsMultiplier>("GemsMultiplier")
      .Field("multiplier5minBut", &GemsMultiplier::multiplier5minBut)
      .Field("multiplier15minBut", &GemsMultiplier::multiplier15minBut)
      .Field("multiplierTimerGO", &GemsMultiplier::multiplierTimerGO)
      .Field("GemsMultiplierTime", &GemsMultiplier::GemsMultiplierTime);
}
