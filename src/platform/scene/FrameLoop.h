#pragma once
#include <functional>

namespace gf {

class Scene;

// One frame in the engine's order: time, input, fixed steps, starts, per-frame callbacks and
// routines, systems, after-frame callbacks, render, end of frame (destroys, scene load).
class FrameLoop {
 public:
  explicit FrameLoop(Scene& scene) : scene_(scene) {}
  // `unscaledDelta` is the real frame time (already capped) or the fixed headless frame.
  void Step(float unscaledDelta, const std::function<void()>& input = {}, const std::function<void()>& render = {});
  void ResetAccumulator() { accumulator_ = 0; }

 private:
  Scene& scene_;
  double accumulator_ = 0;
};

}  // namespace gf
