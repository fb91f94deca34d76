/*
 * Stores keys sorted by time and evaluates the cubic between the two keys around a given moment.
 * The constructor establishes what Evaluate relies on: finite times and values, ascending order
 * and no two equal times. The factory functions only choose tangents and go through the same
 * constructor.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace gf {
namespace {
void CheckSpan(float t0, float t1, const char* who) {
  if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) {
    throw std::invalid_argument(std::string("animation curve ") + who + ": end time " + std::to_string(t1) +
                                " must be a finite time after start time " + std::to_string(t0));
  }
}
}  // namespace

// Checks run before sorting, so the index in a message is the caller's own. Infinite tangents
// pass, since they mark steps.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  for (size_t i = 0; i < keys_.size(); ++i) {
    const Keyframe& k = keys_[i];
    auto where = "animation curve: key " + std::to_string(i);
    if (!std::isfinite(k.time)) throw std::invalid_argument(where + " has a time that is not finite");
    if (!std::isfinite(k.value)) throw std::invalid_argument(where + " has a value that is not finite");
    if (std::isnan(k.inTangent) || std::isnan(k.outTangent)) {
      throw std::invalid_argument(where + " has a tangent that is not a number");
    }
  }
  // Needs the finite check above: a NaN time would break the ordering the sort requires.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  for (size_t i = 1; i < keys_.size(); ++i) {
    if (keys_[i].time == keys_[i - 1].time) {
      throw std::invalid_argument("animation curve: two keys at time " + std::to_string(keys_[i].time));
    }
  }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  CheckSpan(t0, t1, "Linear");
  float slope = (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  CheckSpan(t0, t1, "EaseInOut");
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value, 0, 0}}); }

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // These two exits leave a time strictly inside the keys, so the search below finds a key that
  // also has a predecessor.
  if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // First key after `time`; the span is the one ending there.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  double dt = static_cast<double>(b.time) - a.time;
  // u runs from 0 to 1 across the span, so the per-second tangents are scaled by dt. With flat
  // tangents from 0 to 10 over 2 seconds, time 0.5 gives u = 0.25 and a value of 1.5625.
  double u = (time - a.time) / dt;
  double u2 = u * u, u3 = u2 * u;
  double v = (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * dt * a.outTangent +
             (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * dt * b.inTangent;
  return static_cast<float>(v);
}

}  // namespace gf
