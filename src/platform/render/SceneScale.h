#pragma once

namespace gf::render {

// Picks the share of the drawable's resolution the 3D view renders at from the measured time
// between frames, so a slow device holds 60 frames a second (the UI is always drawn in full).
// It steps down as soon as frames run long and steps up only after a good spell; a step up
// that made frames slow again is not retried for twice as long as the last time. Frames that
// drew the UI again, and those right after a change of share, are not the 3D view's measure.
class SceneScale {
 public:
  // minScale: the lowest share (about half a CSS pixel of the device's ratio).
  explicit SceneScale(float minScale = 0.5f);
  // One frame's wall time in seconds, and whether the frame it timed drew the UI again (a
  // screen changing, pictures baked); returns the share to draw the next frame at.
  float Update(double frameSeconds, bool uiRedrawn = false);
  float Scale() const { return scale_; }
  void SetMinScale(float minScale);
  // The display's frame time (a 50 Hz screen's 20 ms): frames cannot come faster than it, so
  // it, not 60 a second, is what a frame is measured against. Held within 1/240 to 1/24 s.
  void SetTarget(double seconds);
  double Target() const { return target_; }

  static constexpr double kTarget = 1.0 / 60.0;
  // Frames come at the display's pace: a mean 8 % over it is a frame in twelve missed.
  static constexpr double kSlowBy = 1.08;   // a window's mean above target × this steps down
  static constexpr double kGoodBy = 1.03;   // below target × this counts towards a step up
  static constexpr double kSlow = kTarget * kSlowBy;  // at 60 a second
  static constexpr double kGood = kTarget * kGoodBy;
  static constexpr int kWindow = 30;                // frames a mean is taken over
  static constexpr int kGoodWindows = 4;            // good windows in a row before a step up
  static constexpr float kDown = 0.8f, kUp = 1.12f;

 private:
  void Decide(double mean, bool hadUi);  // a window's mean frame time: step or stay

  float scale_ = 1.f, min_;
  double target_ = kTarget;
  double sum_ = 0;
  int frames_ = 0, good_ = 0;
  float failedAt_ = 2.f;     // the share a step up last failed at
  int holdWindows_ = 0;      // windows left before failedAt_ may be tried again
  int nextHold_ = 8;
  bool justRose_ = false;
  int skip_ = 0;             // frames still not counted after a UI redraw or a change
  int uiRun_ = 0;            // UI redraws in a row
  bool windowUi_ = false;    // the window being taken had UI redraws: no step up after it
};

}  // namespace gf::render
