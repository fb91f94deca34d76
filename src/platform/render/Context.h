#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace gf::render {

struct ContextError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Glassfall";
  bool resizable = true;
  bool vsync = true;
  // SDL falls back to its offscreen driver when there is no display; that is no window for a
  // player, so it counts as a failure unless asked for here or through SDL_VIDEODRIVER.
  bool allowHeadlessDriver = false;
};

// An OpenGL 3.3 core context: an SDL window (high-DPI aware, so the drawable may be larger than
// the window) or an offscreen one through EGL's surfaceless platform. The renderer draws the
// same way into both.
class Context {
 public:
  // Throws ContextError saying why when no window can be made.
  static std::unique_ptr<Context> CreateWindow(const WindowOptions& options = {});
  static std::unique_ptr<Context> CreateOffscreen(int width = 540, int height = 960);
  // A window, or an offscreen context of the same size when none can be made (logged).
  static std::unique_ptr<Context> CreateWindowOrOffscreen(const WindowOptions& options = {});

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool HasWindow() const;
  SDL_Window* Window() const;
  glm::ivec2 DrawableSize() const;  // pixels
  glm::ivec2 WindowSize() const;    // window points; the drawable size offscreen
  // Seconds between the refreshes of the display the window is on; 0 when unknown (offscreen,
  // a browser, a driver that does not say).
  double RefreshSeconds() const;
  // Offscreen: the new drawable size. Window: asks the window for that size.
  void Resize(int width, int height);
  void MakeCurrent();

  // A browser's canvas may hold fewer pixels than it shows: its compositor stretches it at no
  // cost to the page, where a stretch drawn by a software rasterizer costs as much as the rest
  // of the frame. A second, transparent canvas over it, at the drawable's full size and with a
  // context of its own, then carries the UI. False for a desktop window and offscreen, and in a
  // browser whose page cannot make the second context.
  bool HasOverlay() const;
  // The window's framebuffer at SIZE pixels (the whole window still showing it); the drawable
  // size gives it its own again. A window outside a browser keeps its size.
  void SetFramebufferSize(glm::ivec2 size);
  glm::ivec2 FramebufferSize() const;
  // The overlay's context current, its framebuffer at the drawable size over the canvas; false
  // (and the main context still current) when there is none. MakeCurrent() goes back.
  bool MakeOverlayCurrent();
  void Present();  // swaps a window's buffers; nothing offscreen
  const std::string& Description() const;  // renderer and version, for the log

 private:
  Context();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gf::render
