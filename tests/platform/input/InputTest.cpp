// Letterbox mapping and the pointer's frame-by-frame state from fed events.
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace gf::input {
namespace {

// Checks the path from raw window coordinates to game input: a letterbox turns drawable pixels
// into UI units, and an input state turns fed events into per-frame pointer flags and window
// events. Events are fed first and show up only after the next BeginFrame, so each step of a
// pointer test feeds, begins a frame and then reads. The mapping tests compare sizes and round
// trips against a 540x960 reference, and the last test drives the same pointer states from plain
// pressed levels, without events.
TEST(LetterboxTest, FillsTheDrawableAndGrowsTheUiAlongTheLongerSide) {
  struct Case {
    glm::ivec2 drawable;
    glm::vec2 ui;
  };
  const Case cases[] = {
      {{540, 960}, {540.f, 960.f}},     // the reference
      {{1080, 1920}, {540.f, 960.f}},   // high DPI
      {{390, 844}, {540.f, 1168.6f}},   // tall phone: more height
      {{360, 640}, {540.f, 960.f}},
      {{768, 1024}, {720.f, 960.f}},    // tablet: more width
      {{1280, 720}, {1706.7f, 960.f}},  // landscape window
  };
  for (const Case& c : cases) {
    // The tighter side sets one scale for both axes and the other side gains units: 390x844 scales
    // by 390/540 = 0.722, so the height is 844/0.722 = 1168.6 units.
    Letterbox lb = Letterbox::Fit(c.drawable.x, c.drawable.y);
    std::string at = std::to_string(c.drawable.x) + "x" + std::to_string(c.drawable.y);
    EXPECT_EQ(lb.viewOrigin, glm::ivec2(0)) << at;
    EXPECT_EQ(lb.viewSize, c.drawable) << at;  // no bars
    EXPECT_NEAR(lb.uiSize.x, c.ui.x, 0.1f) << at;
    EXPECT_NEAR(lb.uiSize.y, c.ui.y, 0.1f) << at;
    EXPECT_NEAR(lb.Scale().x, lb.Scale().y, 1e-4f) << at;  // never stretched
  }
  // A side of zero pixels leaves no scale to derive, so the result must report itself empty.
  EXPECT_TRUE(Letterbox::Fit(0, 100).Empty());
}

TEST(LetterboxTest, MapsDrawablePixelsToUiUnitsAndBack) {
  Letterbox lb = Letterbox::Fit(1280, 720);
  // 1280x720 scales by 720/960 = 0.75 pixels a unit, so pixel (640, 360) is unit (853.3, 480).
  glm::vec2 centre = lb.ToReference({640.f, 360.f});
  EXPECT_NEAR(centre.x, 853.3f, 0.1f);
  EXPECT_NEAR(centre.y, 480.f, 0.01f);
  EXPECT_TRUE(lb.Inside(lb.ToReference({5.f, 5.f})));
  // Pixels left of the drawable map to negative units instead of being clamped, which is what lets
  // Inside refuse them.
  EXPECT_FALSE(lb.Inside(lb.ToReference({-5.f, 5.f})));
  glm::vec2 ui(123.f, 456.f);
  glm::vec2 back = lb.ToReference(lb.FromReference(ui));
  EXPECT_NEAR(back.x, ui.x, 1e-3f);
  EXPECT_NEAR(back.y, ui.y, 1e-3f);
  // Twice the pixels a unit on a high-DPI drawable.
  EXPECT_EQ(Letterbox::Fit(1080, 1920).ToReference({540.f, 960.f}), glm::vec2(270.f, 480.f));
}

// The given angle is vertical. It holds for any aspect from 540/960 = 0.5625 up and opens only
// below that.
TEST(LetterboxTest, NarrowViewsOpenTheFieldOfViewToKeepTheReferenceWidth) {
  EXPECT_FLOAT_EQ(FramedFieldOfView(60.f, 540.f / 960.f), 60.f);
  EXPECT_FLOAT_EQ(FramedFieldOfView(60.f, 1280.f / 720.f), 60.f);  // wider shows more at the sides
  // 390x844: the half width seen at unit depth stays the reference's.
  float aspect = 390.f / 844.f, fov = FramedFieldOfView(60.f, aspect);
  EXPECT_GT(fov, 60.f);
  // Aspect 0.462 needs tan(fov/2) = 0.577 * 0.5625 / 0.462 = 0.703, a field of view of about 70
  // degrees instead of 60.
  EXPECT_NEAR(std::tan(glm::radians(fov) * 0.5f) * aspect, std::tan(glm::radians(30.f)) * 540.f / 960.f, 1e-5f);
}

// The size stays zero here, so a Resized event has to be built by hand.
InputEvent Ev(EventType t, glm::vec2 p = {0.f, 0.f}) { return InputEvent{t, p, {}}; }

struct Flags {
  bool down, held, up;
};
// The checks are non-fatal, so one wrong frame reports all its flags and the later frames still
// run.
void ExpectFlags(const PointerState& s, Flags f, int frame) {
  EXPECT_EQ(s.down, f.down) << "frame " << frame;
  EXPECT_EQ(s.held, f.held) << "frame " << frame;
  EXPECT_EQ(s.up, f.up) << "frame " << frame;
}

TEST(PointerTest, PressHoldReleaseGiveDownHeldUpOncePerFrame) {
  InputState in;
  // No letterbox is set in this test, and positions come through unchanged, one pixel to a unit.
  in.Feed(Ev(EventType::PointerMove, {100.f, 200.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, false}, 0);
  EXPECT_EQ(in.Pointer().position, glm::vec2(100.f, 200.f));

  in.Feed(Ev(EventType::PointerDown, {110.f, 210.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {true, true, false}, 1);
  EXPECT_EQ(in.Pointer().position, glm::vec2(110.f, 210.f));

  in.Feed(Ev(EventType::PointerMove, {150.f, 260.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, true, false}, 2);
  EXPECT_EQ(in.Pointer().position, glm::vec2(150.f, 260.f));

  in.Feed(Ev(EventType::PointerUp, {160.f, 270.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, true}, 3);
  // A frame with no events must still clear the up flag, or one release would be seen twice.
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, false}, 4);
}

TEST(PointerTest, TapInsideOneFrameIsSpreadOverTwo) {
  InputState in;
  in.Feed(Ev(EventType::PointerDown, {50.f, 60.f}));
  in.Feed(Ev(EventType::PointerUp, {52.f, 61.f}));
  in.Feed(Ev(EventType::PointerDown, {300.f, 400.f}));  // and a second tap right after
  in.Feed(Ev(EventType::PointerUp, {300.f, 400.f}));
  // Each press or release takes a frame of its own, so four edges fed at once need four BeginFrame
  // calls and the fifth frame is idle.
  const Flags want[] = {{true, true, false}, {false, false, true}, {true, true, false}, {false, false, true}, {false, false, false}};
  // Positions wait along with their edges: frame 0 reports the press at (50, 60), not the release
  // point already queued behind it.
  const glm::vec2 where[] = {{50.f, 60.f}, {52.f, 61.f}, {300.f, 400.f}, {300.f, 400.f}, {300.f, 400.f}};
  for (int f = 0; f < 5; ++f) {
    in.BeginFrame();
    ExpectFlags(in.Pointer(), want[f], f);
    EXPECT_EQ(in.Pointer().position, where[f]) << "frame " << f;
  }
}

TEST(PointerTest, PressOutsideTheViewIsIgnoredWithItsRelease) {
  InputState in;
  // The scale is 540/960 = 0.5625, which makes the view 1706.7 units wide.
  in.SetLetterbox(Letterbox::Fit(960, 540));
  in.Feed(Ev(EventType::PointerDown, {-3.f, 270.f}));  // past the window's edge
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, false}, 0);
  EXPECT_FALSE(in.Pointer().inside);
  in.Feed(Ev(EventType::PointerMove, {480.f, 270.f}));
  // This release lies inside, yet gives no up flag because its press was never taken. The move
  // before it still updates position and inside.
  in.Feed(Ev(EventType::PointerUp, {480.f, 270.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, false}, 1);
  EXPECT_TRUE(in.Pointer().inside);

  // A press inside that is dragged out of the view stays held, reported outside.
  in.Feed(Ev(EventType::PointerDown, {480.f, 270.f}));
  in.BeginFrame();
  in.Feed(Ev(EventType::PointerMove, {990.f, 270.f}));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, true, false}, 2);
  EXPECT_FALSE(in.Pointer().inside);
  // Pixel 990 is unit 1760, past the view's 1706.7, so the position is not clamped while held.
  EXPECT_GT(in.Pointer().position.x, 960.f);
}

TEST(PointerTest, LosingFocusReleasesAndWindowEventsLastOneFrame) {
  InputState in;
  in.Feed(Ev(EventType::PointerDown, {10.f, 10.f}));
  in.BeginFrame();
  // No PointerUp has been fed at this point: losing focus alone ends the press and gives the up
  // flag.
  in.Feed(Ev(EventType::FocusLost));
  in.Feed(Ev(EventType::Screenshot));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, true}, 1);
  EXPECT_TRUE(in.Events().focusLost);
  EXPECT_TRUE(in.Events().screenshot);
  EXPECT_TRUE(in.Paused());
  in.Feed(Ev(EventType::PointerUp, {10.f, 10.f}));  // the late release changes nothing
  in.Feed(Ev(EventType::FocusGained));
  // Focus and minimizing are tracked apart, so the window can be focused and minimized at once.
  in.Feed(Ev(EventType::Minimized));
  in.BeginFrame();
  ExpectFlags(in.Pointer(), {false, false, false}, 2);
  EXPECT_FALSE(in.Events().screenshot);
  EXPECT_TRUE(in.Focused());
  EXPECT_TRUE(in.Minimized());
  in.Feed(Ev(EventType::Restored));
  in.Feed({EventType::Resized, {}, {1080, 1920}});
  in.Feed(Ev(EventType::Escape));
  in.Feed(Ev(EventType::Quit));
  in.BeginFrame();
  // The pause ends only now that the window is both focused and restored.
  EXPECT_FALSE(in.Paused());
  EXPECT_TRUE(in.Events().resized && in.Events().escape && in.Events().quit && in.Events().restored);
  // The Resized event refits the letterbox by itself, with no SetLetterbox call.
  EXPECT_EQ(in.letterbox().viewSize, glm::ivec2(1080, 1920));
}

TEST(PointerTest, ScriptedLevelsStepTheSameStates) {
  PointerState s;
  const bool pressed[] = {false, true, true, false, false, true};
  const Flags want[] = {{false, false, false}, {true, true, false}, {false, true, false},
                        {false, false, true},  {false, false, false}, {true, true, false}};
  for (int f = 0; f < 6; ++f) {
    // The previous state is passed back in because down and up come from comparing its held flag
    // with the new level.
    s = PointerState::Advance(s, pressed[f], {270.f, 480.f});
    ExpectFlags(s, want[f], f);
    EXPECT_TRUE(s.inside);
  }
  EXPECT_FALSE(PointerState::Advance(s, true, {-5.f, 10.f}).inside);
}

}  // namespace
}  // namespace gf::input
