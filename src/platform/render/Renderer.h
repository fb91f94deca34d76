#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/input/Letterbox.h"
#include "platform/render/Context.h"
#include "platform/render/Font.h"
#include "platform/render/Frame.h"
#include "platform/render/Image.h"
#include "platform/render/Mesh.h"

namespace gf::render {

struct RendererOptions {
  // Multisampling: -1 picks 4 on a GPU and none on a software rasterizer (llvmpipe), where it
  // would more than double the frame time; 0 or 1 turns it off.
  int msaaSamples = -1;
  int shadowMapSize = 0;  // texels a side; 0 picks 2048 on a GPU, 1024 on a software rasterizer
  std::string fontRegular = kDefaultFontRegular;
  std::string fontBold = kDefaultFontBold;
  glm::vec4 barColor{0.05f, 0.055f, 0.08f, 1.f};  // around the letterboxed view
};

// Draws one Frame a call into the context: solids (instanced per mesh), the sky behind them,
// translucent and glass items back to front, particles, trails, then the UI in a few runs.
// The view keeps the 9:16 reference shape, letterboxed inside the drawable. In a window the
// finished frame is copied to the window's back buffer; call Context::Present() to show it.
class Renderer {
 public:
  // The context must be current and outlive the renderer. Throws std::runtime_error on a
  // missing font or a shader the driver rejects.
  explicit Renderer(Context& context, RendererOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Uploads a mesh; a name makes it findable (the primitives are registered already: box,
  // rounded_box, cylinder, cone, sphere, capsule, torus, plane, cannon, platform; the round
  // ones switch to a lighter version by themselves when small on screen).
  // Throws std::invalid_argument on bad data or a name in use.
  MeshId CreateMesh(const MeshData& data, const std::string& name = "");
  MeshId FindMesh(std::string_view name) const;  // empty when unknown
  MeshId Mesh(std::string_view name) const;      // throws std::invalid_argument naming it

  void Render(const Frame& frame);
  const FrameStats& Stats() const;
  void Finish();  // waits until the frame is fully drawn (for timing)

  // The next frame is drawn into the renderer's own target even when a scaled 3D view could
  // go straight to the window, so that ReadPixels can read it back (screenshots in a window).
  void KeepNextFrame();

  // The last frame as drawn (the whole drawable, bars included); empty when it went straight
  // to the window (see KeepNextFrame).
  PixelImage ReadPixels() const;
  bool SavePng(const std::string& path) const;

  glm::vec2 MeasureText(std::string_view text, const TextStyle& style, float wrapWidth = 0.f);
  bool HasPicture(std::string_view id) const;
  int MsaaSamples() const;     // as chosen (0: off)
  int ShadowMapSize() const;
  const input::Letterbox& Letterbox() const;  // of the last frame
  // The 3D view's share of the drawable's resolution (0.1-1, scaled up into the frame); the UI
  // and text are always drawn at the full resolution. Single-sampled targets only.
  void SetSceneScale(float scale);
  float SceneScale() const;
  FontAtlas& Fonts();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gf::render
