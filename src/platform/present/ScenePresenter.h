#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/app/Application.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Context.h"
#include "platform/render/Font.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneScale.h"

namespace gf {

class Text;

// How a text element is drawn in a box of its rect's size (unscaled UI units).
render::FittedText FitTextOf(render::FontAtlas& fonts, const Text& t, glm::vec2 box);

// Turns the scene into what the renderer draws: meshes, particles, trails, sky, light, UI.
class SceneDrawer {
 public:
  explicit SceneDrawer(render::Renderer& r) : renderer_(r) {}
  void Build(Scene& scene, render::Frame& frame);

 private:
  render::MeshId MeshFor(const std::string& name);
  render::Renderer& renderer_;
  std::unordered_map<std::string, render::MeshId> meshes_;
};

// The window (or an offscreen surface) of a run: pointer input, drawing, screenshots.
class ScenePresenter : public Presenter {
 public:
  // A window when asked and possible, else offscreen at 540×960. Offscreen pictures are
  // multisampled unless `smoothOffscreen` is off (then both draw alike, for timing). An
  // offscreen presenter asked for no window makes its context and renderer only when something
  // is first drawn: headless play that takes no picture never pays for them.
  explicit ScenePresenter(bool window, bool smoothOffscreen = true);
  ~ScenePresenter() override;

  bool Poll(input::PointerState& pointer, Events& ev) override;
  void Render(Scene& scene) override;
  bool Screenshot(Scene& scene, const std::string& path) override;
  bool HasWindow() const override;

  // Both make the renderer if it is not there yet (throws render::ContextError and the
  // renderer's errors when that fails).
  render::Renderer& renderer();
  const render::FrameStats& Stats();
  // An offscreen presenter's picture size in pixels (the UI screen follows it at once); a
  // window's size is the player's.
  void SetOffscreenSize(int width, int height);
  // Draws the scene now (offscreen runs draw only when asked).
  void Draw(Scene& scene);

 private:
  void EnsureRenderer();
  bool smoothOffscreen_ = true;
  glm::ivec2 offscreenSize_{540, 960};
  std::unique_ptr<render::Context> context_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<SceneDrawer> drawer_;
  input::InputState input_;
  input::SdlInput sdl_;
  render::Frame frame_;
  // A window's 3D view follows the frame rate (SceneScale); offscreen pictures are always full.
  render::SceneScale sceneScale_;
  double lastPresent_ = 0;
};

}  // namespace gf
