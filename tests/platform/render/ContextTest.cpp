// Contexts: offscreen sizes, and a real SDL window through SDL's offscreen video driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/core/Log.h"
#include "platform/render/Context.h"
#include "platform/render/GL.h"
#include "platform/render/Renderer.h"

namespace gf::render {
namespace {

TEST(ContextTest, OffscreenRefusesBadSizesAndResizes) {
  log::SetQuiet(true);
  EXPECT_THROW(Context::CreateOffscreen(0, 100), ContextError);
  auto c = Context::CreateOffscreen(320, 200);
  EXPECT_FALSE(c->HasWindow());
  EXPECT_EQ(c->DrawableSize(), glm::ivec2(320, 200));
  c->Resize(64, 48);
  EXPECT_EQ(c->DrawableSize(), glm::ivec2(64, 48));
  EXPECT_THROW(c->Resize(-1, 5), ContextError);
  EXPECT_NE(c->Description().find("OpenGL"), std::string::npos);
}

TEST(ContextTest, WindowDrawsTheSameFrameAsOffscreen) {
  log::SetQuiet(true);
#if defined(__SANITIZE_ADDRESS__)
  // SDL's offscreen driver and Mesa leak a few kilobytes when an EGL window context is torn
  // down (a bare SDL program shows the same); that is not ours to report.
  __lsan::ScopedDisabler thirdPartyLeaks;
#endif
  // SDL's offscreen driver gives a real SDL window and GL context without a display.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  WindowOptions o;
  o.width = 960;
  o.height = 540;
  o.vsync = false;
  auto c = Context::CreateWindow(o);
  ASSERT_TRUE(c->HasWindow());
  EXPECT_EQ(c->DrawableSize(), glm::ivec2(960, 540));
  {
    RendererOptions ro;
    ro.msaaSamples = 4;
    Renderer r(*c, ro);
    Frame f;
    f.sky.colors = {glm::vec4(0.2f, 0.6f, 0.9f, 1.f)};
    f.ui.Panel({{0, 0}, input::Letterbox::Fit(960, 540).uiSize}, {glm::vec4(1.f, 0.f, 0.f, 0.5f)});
    r.Render(f);
    c->Present();
    PixelImage img = r.ReadPixels();
    ASSERT_EQ(img.width, 960);
    for (glm::ivec2 at : {glm::ivec2(480, 270), glm::ivec2(5, 270)}) {  // the edge too: no bars
      glm::u8vec4 px = img.At(at.x, at.y);
      EXPECT_NEAR(px.r, 0.5 * 255 + 0.5 * 0.2 * 255, 3) << at.x;
      EXPECT_NEAR(px.b, 0.5 * 0.9 * 255, 3) << at.x;
    }
    EXPECT_EQ(r.Letterbox().viewSize, glm::ivec2(960, 540));
  }
  {
    // A scaled 3D view goes straight to the window: the same picture over what was there
    // before, and a screenshot draws the frame again into a target it can read.
    RendererOptions ro;
    ro.msaaSamples = 0;
    Renderer r(*c, ro);
    r.SetSceneScale(0.5f);
    Frame f;
    f.sky.colors = {glm::vec4(0.2f, 0.6f, 0.9f, 1.f)};
    f.ui.Panel({{0, 0}, input::Letterbox::Fit(960, 540).uiSize}, {glm::vec4(1.f, 0.f, 0.f, 0.5f)});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);  // what the frame must cover
    r.Render(f);
    glm::u8vec4 window[2];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(480, 270, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window[0]);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window[1]);
    for (glm::u8vec4 px : window) {
      EXPECT_NEAR(px.r, 0.5 * 255 + 0.5 * 0.2 * 255, 3);
      EXPECT_NEAR(px.b, 0.5 * 0.9 * 255, 3);
    }
    c->Present();
    EXPECT_TRUE(r.ReadPixels().rgba.empty()) << "a frame that went to the window read back from a stale target";
    r.KeepNextFrame();
    r.Render(f);
    PixelImage img = r.ReadPixels();
    ASSERT_EQ(img.width, 960);
    EXPECT_NEAR(img.At(480, 270).r, window[0].r, 2);
    EXPECT_NEAR(img.At(480, 270).b, window[0].b, 2);
  }
  c.reset();
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

TEST(ContextTest, NoDisplayFallsBackToOffscreen) {
  log::Capture cap;
  WindowOptions o;
  o.width = 200;
  o.height = 300;
  // Without a display (and without asking for it) SDL's fallback driver is no window.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is present";
  // The test command asks for SDL's offscreen driver; this test is about not asking.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  std::string saved = driver ? driver : "";
  ::unsetenv("SDL_VIDEODRIVER");
  auto c = Context::CreateWindowOrOffscreen(o);
  if (!saved.empty()) ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  EXPECT_FALSE(c->HasWindow());
  EXPECT_EQ(c->DrawableSize(), glm::ivec2(200, 300));
  EXPECT_TRUE(cap.Contains("drawing offscreen instead"));
}

}  // namespace
}  // namespace gf::render
