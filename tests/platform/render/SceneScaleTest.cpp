#include "platform/render/SceneScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace gf::render {
namespace {

// Plays `seconds` of frames whose time depends on the share drawn; returns the share at the end
// and counts the steps up.
struct Played {
  float scale;
  int ups;
  float lowest;
};
Played Play(SceneScale& s, double seconds, const std::function<double(float)>& frameTime) {
  Played r{s.Scale(), 0, s.Scale()};
  for (double t = 0; t < seconds;) {
    double dt = frameTime(s.Scale());
    t += dt;
    float before = s.Scale();
    s.Update(dt);
    if (s.Scale() > before) ++r.ups;
    r.lowest = std::min(r.lowest, s.Scale());
  }
  r.scale = s.Scale();
  return r;
}

TEST(SceneScaleTest, FollowsTheDeviceBetweenItsBounds) {
  struct Case {
    const char* name;
    std::function<double(float)> frame;
    float minScale, lo, hi;
  };
  // Cost grows with the pixels, the share squared: the software rasterizer at a ratio of 3
  // takes 70 ms a frame in full.
  const Case cases[] = {
      {"fast device stays full", [](float) { return 1.0 / 60; }, 0.17f, 1.f, 1.f},
      {"phone at ratio 3 drops to what holds 60", [](float s) { return 0.004 + 0.066 * s * s; }, 0.17f, 0.3f, 0.5f},
      {"hopeless device stops at the floor", [](float) { return 0.1; }, 0.5f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneScale s(c.minScale);
    Played r = Play(s, 60, c.frame);
    EXPECT_GE(r.scale, c.lo);
    EXPECT_LE(r.scale, c.hi);
    EXPECT_GE(r.lowest, c.minScale);
    // Where it settles the frames hold 60 (within the margin for a step up).
    if (c.lo < 1.f && c.lo > c.minScale) {
      EXPECT_LE(c.frame(r.scale), SceneScale::kSlow);
    }
  }
}

TEST(SceneScaleTest, ComesBackUpWhenTheLoadGoesAndDoesNotSeesaw) {
  SceneScale s(0.17f);
  bool busy = true;
  // Comfortable up to 0.6 of full, slow from 0.75: each retry that fails waits twice as long.
  auto frame = [&](float sc) { return busy ? 0.05 : 0.008 + 0.008 * sc * sc / 0.36; };
  Play(s, 5, frame);
  EXPECT_LT(s.Scale(), 0.4f);
  busy = false;
  Played r = Play(s, 120, frame);
  EXPECT_GT(r.scale, 0.55f);
  EXPECT_LE(frame(r.scale), SceneScale::kSlow * 1.05);
  EXPECT_LT(r.ups, 25) << "it keeps trying the share that failed";
}

TEST(SceneScaleTest, UiRedrawsAreNotTheViewsMeasure) {
  // The view holds 60 at 0.3 of full and only there (slow above); every second the UI is drawn
  // again for BURST frames that take 35 ms whatever the share.
  auto view = [](float sc) { return sc > 0.31f ? 0.03 : 1.0 / 60; };
  struct Case {
    const char* name;
    int burst;
    float lo, hi;
  };
  const Case cases[] = {
      // A screen change (a panel sliding in, words growing) neither steps it down nor lets a
      // step up through.
      {"short redraws", 12, 0.3f, 0.31f},
      // A UI drawn again every frame is what frames cost: too slow, the view gives way.
      {"a UI redrawn all the time", 60, 0.17f, 0.26f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneScale s(0.17f);
    for (int i = 0; i < 200; ++i) s.Update(view(s.Scale()));  // down to what holds 60
    ASSERT_NEAR(s.Scale(), 0.3f, 0.05f);
    // Settle a while at a share just under what holds.
    float settled = s.Scale();
    float lowest = settled, highest = settled;
    for (int frame = 0; frame < 60 * 40; ++frame) {
      bool ui = frame % 60 < c.burst;
      s.Update(ui ? 0.035 : view(s.Scale()), ui);
      lowest = std::min(lowest, s.Scale());
      highest = std::max(highest, s.Scale());
    }
    EXPECT_GE(lowest, std::min(c.lo, settled));
    EXPECT_LE(s.Scale(), c.hi);
    if (c.burst < 60) {
      EXPECT_EQ(lowest, settled) << "stepped down for the UI";
    }
  }
}

TEST(SceneScaleTest, StallsAndNonsenseTimesAreNotFrames) {
  SceneScale s(0.3f);
  for (double dt : {0.0, -1.0, double(NAN), 0.5, 3.0})
    for (int i = 0; i < 100; ++i) s.Update(dt);
  EXPECT_EQ(s.Scale(), 1.f);
}


// A display that refreshes 50 times a second gives 20 ms frames however little is drawn: with
// that as its target the view keeps its full share; measured against 60 it would fall to its
// floor and stay there.
TEST(SceneScaleTest, FramesAreMeasuredAgainstTheDisplaysOwnPace) {
  SceneScale at50(0.2f);
  at50.SetTarget(1.0 / 50);
  EXPECT_FLOAT_EQ(Play(at50, 20, [](float) { return 0.02; }).scale, 1.f);
  SceneScale at60(0.2f);
  EXPECT_LT(Play(at60, 20, [](float) { return 0.02; }).scale, 0.5f);
  // Still a slow machine on a 50 Hz screen steps down.
  SceneScale slow(0.2f);
  slow.SetTarget(1.0 / 50);
  EXPECT_LT(Play(slow, 20, [](float s) { return 0.02 + 0.03 * s * s; }).scale, 1.f);
  // Out-of-range targets are held within 1/240 to 1/24 s.
  slow.SetTarget(10);
  EXPECT_DOUBLE_EQ(slow.Target(), 1.0 / 24);
  slow.SetTarget(-1);
  EXPECT_DOUBLE_EQ(slow.Target(), 1.0 / 24);
}

}  // namespace
}  // namespace gf::render
