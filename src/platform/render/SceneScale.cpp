#include "platform/render/SceneScale.h"

#include <algorithm>
#include <cmath>

namespace gf::render {

SceneScale::SceneScale(float minScale) : min_(std::clamp(minScale, 0.1f, 1.f)) {}

void SceneScale::SetMinScale(float minScale) {
  min_ = std::clamp(minScale, 0.1f, 1.f);
  scale_ = std::max(scale_, min_);
}

void SceneScale::SetTarget(double seconds) {
  if (seconds > 0) target_ = std::clamp(seconds, 1.0 / 240, 1.0 / 24);
}

float SceneScale::Update(double frameSeconds, bool uiRedrawn) {
  // A stall far beyond a frame (a tab switch, a load) says nothing of the drawing.
  if (!(frameSeconds > 0) || frameSeconds > 0.25) return scale_;
  // A UI drawn again costs its frame and the next (a browser's GPU work lags a frame behind)
  // whatever the 3D view's share: stepping down for it loses sharpness for nothing, and a
  // step up then would be judged by the UI. A UI redrawn for longer than a window is part
  // of what frames cost, though, and counts.
  uiRun_ = uiRedrawn ? uiRun_ + 1 : 0;
  if (uiRedrawn && uiRun_ <= kWindow) {
    skip_ = 2;
    windowUi_ = true;
  }
  if (skip_ > 0) {
    --skip_;
    return scale_;
  }
  sum_ += frameSeconds;
  // A window is kWindow frames, or half a second when frames are that slow.
  if (++frames_ < kWindow && sum_ < 0.5) return scale_;
  double mean = sum_ / frames_;
  sum_ = 0;
  frames_ = 0;
  if (holdWindows_ > 0 && --holdWindows_ == 0) failedAt_ = 2.f;
  const bool hadUi = windowUi_;
  windowUi_ = false;
  const float before = scale_;
  Decide(mean, hadUi);
  // The new size's first frame pays for the change (targets and canvas made again).
  if (scale_ != before) skip_ = 2;
  return scale_;
}

void SceneScale::Decide(double mean, bool hadUi) {
  if (mean > target_ * kSlowBy) {
    if (justRose_) {
      // The last step up cost the frame rate: stay below it for longer each time.
      failedAt_ = scale_;
      holdWindows_ = nextHold_;
      nextHold_ = std::min(nextHold_ * 2, 512);
    }
    // The pixels drawn go with the share squared: far too slow steps down as far as needed.
    scale_ = std::max(min_, scale_ * std::min(kDown, float(std::sqrt(target_ / mean) * 0.95)));
    good_ = 0;
    justRose_ = false;
    return;
  }
  justRose_ = false;
  if (mean < target_ * kGoodBy && scale_ < 1.f && !hadUi) {
    if (++good_ >= kGoodWindows) {
      float up = std::min(1.f, scale_ * kUp);
      if (up < failedAt_ * 0.999f) {
        scale_ = up;
        justRose_ = true;
      }
      good_ = 0;
    }
  } else {
    good_ = 0;
  }
}

}  // namespace gf::render
