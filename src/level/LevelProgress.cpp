#include "level/LevelProgress.h"

#include <algorithm>

#include "level/UiManager.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

using namespace gf;

void LevelProgress::Update() {
  const int now = UiManager::CylindersCount();
  // Every cylinder registers in its first frame, before any can leave.
  total_ = std::max(total_, now);
  if (total_ > 0 && now < left_) {
    ++pulses_;
    if (Bar) {
      Bar->transform().SetLocalScale(glm::vec3(1.f));
      tween::ScaleFrom(Bar->gameObject(), glm::vec3(1.12f, 1.6f, 1.f), glm::vec3(1.f), 0.25f).SetEase(Ease::OutQuad);
    }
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
