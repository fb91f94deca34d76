#pragma once
#include <vector>

namespace gf {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key, value per second
  float outTangent = 0;  // slope leaving the key
  bool operator==(const Keyframe&) const = default;
};

// A value over time: cubic Hermite between neighbouring keys using the out tangent of the
// first and the in tangent of the second; held flat before the first key and after the last.
// An infinite tangent on either side makes that span a step (it holds the earlier value).
class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys may come in any order. Throws std::invalid_argument naming the key for a time or
  // value that is not finite, a NaN tangent, or two keys at the same time.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Straight line from (t0, v0) to (t1, v1); t1 must be after t0.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends, S-shaped between.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float value);

  float Evaluate(float time) const;  // 0 for a curve without keys

  const std::vector<Keyframe>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }
  float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace gf
