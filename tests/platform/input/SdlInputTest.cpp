// SDL events into the pointer, with a window from SDL's offscreen driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/input/SdlInput.h"

namespace gf::input {
namespace {

// Feeds hand-built SDL events through the translator into an input state and checks what the next
// frame reports. The fixture owns a real 960x540 window on the offscreen driver, and its helpers
// fill in one mouse, finger or key event and translate it at once, bypassing SDL's queue. Only the
// last test goes through the queue. The translator and the state live for one test, so the finger
// being followed carries over between calls but not between tests.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hint must be set before the video subsystem starts, since the driver is picked then.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("input", 0, 0, 960, 540, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    state_.SetLetterbox(Letterbox::Fit(960, 540));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may still be
    // null.
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  // SDL_Event is a union, so motion and button events must each fill their own member. The which
  // argument lets a test pose as the mouse events SDL makes from touches.
  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.which = which;
    }
    sdl_.Translate(e, window_, state_);
  }
  // SDL gives touch positions as fractions of the window, 0 to 1, not as pixels.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    sdl_.Translate(e, window_, state_);
  }
  void Key(SDL_Keycode k, int repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = Uint8(repeat);
    sdl_.Translate(e, window_, state_);
  }

  SDL_Window* window_ = nullptr;
  SdlInput sdl_;
  InputState state_;
};

TEST_F(SdlInputTest, LeftMouseButtonDrivesThePointerInUiUnits) {
  Mouse(SDL_MOUSEBUTTONDOWN, 480, 270, SDL_BUTTON_RIGHT);  // other buttons do nothing
  state_.BeginFrame();
  EXPECT_FALSE(state_.Pointer().down);
  Mouse(SDL_MOUSEBUTTONDOWN, 480, 270);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Pointer().down);
  // The scale is 540/960 = 0.5625 pixels a unit, so 480 pixels are 853.3 units.
  EXPECT_NEAR(state_.Pointer().position.x, 853.3f, 1.f);  // the landscape window is all view
  EXPECT_NEAR(state_.Pointer().position.y, 480.f, 0.01f);
  Mouse(SDL_MOUSEMOTION, 0, 0);
  Mouse(SDL_MOUSEBUTTONUP, 0, 0);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Pointer().up);
  EXPECT_NEAR(state_.Pointer().position.x, 0.f, 0.01f);
}

TEST_F(SdlInputTest, FirstTouchWinsAndItsMouseEchoIsIgnored) {
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger
  state_.BeginFrame();
  EXPECT_TRUE(state_.Pointer().down);
  // 0.25 of 540 pixels is 135, or 240 units. The mouse echo at y 10 or the second finger at 0.9
  // would have moved it.
  EXPECT_NEAR(state_.Pointer().position.y, 240.f, 0.01f);
  // Lifting or moving finger 8 must not release or drag the pointer, which belongs to finger 7
  // until that one lifts.
  Finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Pointer().held);
  EXPECT_NEAR(state_.Pointer().position.y, 240.f, 0.01f);
  Finger(SDL_FINGERMOTION, 7, 0.5f, 0.75f);
  Finger(SDL_FINGERUP, 7, 0.5f, 0.75f);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Pointer().up);
  EXPECT_NEAR(state_.Pointer().position.y, 720.f, 0.01f);
}

TEST_F(SdlInputTest, KeysAndWindowEventsBecomeWindowEvents) {
  Key(SDLK_F12);
  Key(SDLK_ESCAPE);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Events().screenshot);
  EXPECT_TRUE(state_.Events().escape);
  Key(SDLK_F12, 1);  // auto-repeat is not another screenshot
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  sdl_.Translate(e, window_, state_);
  state_.BeginFrame();
  EXPECT_FALSE(state_.Events().screenshot);
  EXPECT_TRUE(state_.Events().minimized);
  EXPECT_TRUE(state_.Paused());
  // The same event is reused, as a quit needs nothing but its type.
  e.type = SDL_QUIT;
  sdl_.Translate(e, window_, state_);
  state_.BeginFrame();
  EXPECT_TRUE(state_.Events().quit);
}

TEST_F(SdlInputTest, PumpReadsTheQueueAndLearnsTheWindowSize) {
  // This state gets no letterbox, unlike the fixture's, so the size checked below can only come
  // from Pump.
  InputState fresh;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 480;
  e.button.y = 270;
  e.button.windowID = SDL_GetWindowID(window_);
  SDL_PumpEvents();
  // Pumping first brings the driver's pending events into the queue, so the flush drops those from
  // the window's creation too and no leftover resize can supply the size.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  SdlInput sdl;
  // At least one, because Pump may also pick up events that SDL adds by itself.
  EXPECT_GE(sdl.Pump(window_, fresh), 1);
  fresh.BeginFrame();
  EXPECT_EQ(fresh.letterbox().viewSize, glm::ivec2(960, 540));
  EXPECT_TRUE(fresh.Pointer().down);
  EXPECT_NEAR(fresh.Pointer().position.x, 853.3f, 1.f);
}

}  // namespace
}  // namespace gf::input
