#include "level/LevelProgress.h"

#include <algorithm>

#include "level/UiManager.h"
#include "platform/time/Time.h"

using namespace gf;

void LevelProgress::Update() {
  const int now = UiManager::CylindersCount();
  // Every cylinder registers in its first frame, before any can leave.
  total_ = std::max(total_, now);
  if (total_ > 0 && now < left_) {
    ++pulses_;
    pulseAge_ = 0;
  }
  // A swell that settles back; by hand, not a tween, so it is no part of what the level runs.
  if (pulseAge_ >= 0) {
    pulseAge_ += Time::unscaledDeltaTime;
    float k = std::max(0.f, 1.f - pulseAge_ / kPulseSeconds);
    if (Bar) Bar->transform().SetLocalScale({1.f + 0.12f * k * k, 1.f + 0.6f * k * k, 1.f});
    if (k <= 0) pulseAge_ = -1;
  }
  left_ = now;
  // Unscaled, so the last step still fills at full pace on the half-speed win screen.
  float step = FillSpeed * Time::unscaledDeltaTime;
  float target = Target();
  shown_ = shown_ < target ? std::min(target, shown_ + step) : target;
  if (Fill) Fill->fillAmount = shown_;
}

void LevelProgress::Describe() {
  RegisterType<LevelProgress>("LevelProgress")
      .Field("Fill", &LevelProgress::Fill)
      .Field("Bar", &LevelProgress::Bar)
      .Field("FillSpeed", &LevelProgress::FillSpeed);
}
