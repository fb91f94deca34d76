#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/GL.h"
#include "platform/render/RenderTargets.h"
#include "platform/render/ScenePass.h"
#include "platform/render/ShadowPass.h"
#include "platform/render/SkyCache.h"
#include "platform/render/UiPass.h"

namespace gf::render {

// A frame in passes, each in its own file: the shadow map, the sky (or its copy), the scene,
// particles and trails, the UI; then the targets resolve.
struct Renderer::Impl {
  Context& context;
  RendererOptions options;
  FrameStats stats;
  input::Letterbox letterbox;
  RenderTargets targets;
  ShadowPass shadow;
  SkyCache sky{stats};
  ScenePass scene{stats};
  UiPass ui{stats, options.fontRegular, options.fontBold};
  bool drawn = false;
  int shadowFull = 0;  // the shadow map's texels for a full-size view
  int glErrorsReported = 0;
  unsigned framesDrawn = 0;
  // The 3D view at a share of the drawable (sceneScale < 1), stretched into the frame before
  // the UI, which is always drawn at the frame's own resolution.
  float sceneScale = 1.f;
  GLuint lowFbo = 0, lowColor = 0, lowDepth = 0;
  glm::ivec2 lowSize{0};
  // A scaled frame in a window skips the full-size target: the stretch and the UI go straight
  // into the window's framebuffer. Each full-size pass costs a software rasterizer as much as
  // the whole small 3D view, and the browser composites the canvas once more besides.
  bool keepNext = false;
  bool inTargets = false;  // the last frame is in targets.fbo (ReadPixels)
  // In a browser the scaled view fills a canvas of its own size that the page's compositor
  // stretches, and the UI goes to the overlay canvas (Context::HasOverlay) at full size, drawn
  // only when it changed: of the frame's full-size passes none is left to the game.
  std::unique_ptr<UiPass> overlayUi;

  Impl(Context& c, RendererOptions o) : context(c), options(std::move(o)) {}
  void Init();
  void Destroy();
  void EnsureLowTarget(glm::ivec2 size);
  // The 3D view into the small target, as if that were the whole view.
  void DrawLow(const Frame& f, glm::ivec2 low, const glm::mat4& viewProj, const glm::mat4& lightVP, float texelWorld,
               bool shadows, const glm::vec4& bar);
};

namespace {
// The drawable's parts outside the view (x, y, width, height; GL's origin), none when it fills it.
std::vector<glm::ivec4> Bars(glm::ivec2 size, glm::ivec2 origin, glm::ivec2 view) {
  std::vector<glm::ivec4> bars;
  if (origin.x > 0) bars.emplace_back(0, 0, origin.x, size.y);
  if (origin.x + view.x < size.x) bars.emplace_back(origin.x + view.x, 0, size.x - origin.x - view.x, size.y);
  if (origin.y > 0) bars.emplace_back(0, 0, size.x, origin.y);
  if (origin.y + view.y < size.y) bars.emplace_back(0, origin.y + view.y, size.x, size.y - origin.y - view.y);
  return bars;
}
}  // namespace

void Renderer::Impl::DrawLow(const Frame& f, glm::ivec2 low, const glm::mat4& viewProj, const glm::mat4& lightVP,
                             float texelWorld, bool shadows, const glm::vec4& bar) {
  EnsureLowTarget(low);
  glBindFramebuffer(GL_FRAMEBUFFER, lowFbo);
  glViewport(0, 0, low.x, low.y);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene.Draw(f, viewProj, lightVP, texelWorld, shadows, shadow, sky, false, bar);
  scene.DrawParticles(f, viewProj);
  scene.DrawTrails(f, viewProj);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::Impl::EnsureLowTarget(glm::ivec2 size) {
  if (size == lowSize && lowFbo) return;
  if (!lowFbo) {
    glGenFramebuffers(1, &lowFbo);
    glGenRenderbuffers(1, &lowColor);
    glGenRenderbuffers(1, &lowDepth);
  }
  lowSize = size;
  glBindRenderbuffer(GL_RENDERBUFFER, lowColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, lowDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, lowFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, lowColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, lowDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::Init() {
  ui.Init();
  sky.Init();
  scene.Init();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#ifdef __EMSCRIPTEN__
  // A browser names only itself there; the context (Context.cpp) unmasks the real renderer.
  if (const char* u = reinterpret_cast<const char*>(glGetString(0x9246 /* UNMASKED_RENDERER_WEBGL */))) r = u;
  glGetError();  // the name may be refused; that is no error of the frame
#endif
  std::string name = r ? r : "";
  bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                  name.find("swrast") != std::string::npos || name.find("SwiftShader") != std::string::npos;
  int want = options.msaaSamples < 0 ? (software ? 0 : 4) : options.msaaSamples;
  int shadowSize = std::clamp(options.shadowMapSize > 0 ? options.shadowMapSize : (software ? 1024 : 2048), 256, 8192);
  int samples = want > 1 ? std::min(want, int(maxSamples)) : 0;
  targets.samples = samples < 2 ? 0 : samples;
  shadow.Init(shadowSize);
  shadowFull = shadowSize;
}

void Renderer::Impl::Destroy() {
  if (overlayUi && context.MakeOverlayCurrent()) {
    overlayUi->Destroy();
    context.MakeCurrent();
  }
  overlayUi.reset();
  glDeleteFramebuffers(1, &lowFbo);
  GLuint rbs[] = {lowColor, lowDepth};
  glDeleteRenderbuffers(2, rbs);
  lowFbo = lowColor = lowDepth = 0;
  targets.Destroy();
  sky.Destroy();
  ui.Destroy();
  scene.Destroy();
  shadow.Destroy();
}

Renderer::Renderer(Context& context, RendererOptions options) : impl_(std::make_unique<Impl>(context, std::move(options))) {
  impl_->Init();
}

// Deleting acts on the current context, which may be another one by now.
Renderer::~Renderer() {
  impl_->context.MakeCurrent();
  impl_->Destroy();
}

MeshId Renderer::CreateMesh(const MeshData& data, const std::string& name) { return MeshId{impl_->scene.Upload(data, name)}; }

MeshId Renderer::FindMesh(std::string_view name) const {
  auto it = impl_->scene.meshNames.find(std::string(name));
  return it == impl_->scene.meshNames.end() ? MeshId{} : MeshId{it->second};
}

// Like FindMesh, but an unknown name throws, so the caller always gets a usable id.
MeshId Renderer::Mesh(std::string_view name) const {
  MeshId id = FindMesh(name);
  if (!id) throw std::invalid_argument("mesh '" + std::string(name) + "' is not defined");
  return id;
}

void Renderer::Render(const Frame& f) {
  Impl& im = *impl_;
  im.stats = FrameStats{};
  glm::ivec2 size = glm::max(im.context.DrawableSize(), glm::ivec2(1));
  if (im.targets.Ensure(size)) {
    // What was cached at the old size.
    im.sky.Reset();
    im.ui.DestroyLayer();
  }
  im.letterbox = input::Letterbox::Fit(size.x, size.y);
  const input::Letterbox& lb = im.letterbox;
  glm::ivec2 vo = lb.GlViewportOrigin();
  float aspect = float(lb.viewSize.x) / float(lb.viewSize.y);
  glm::mat4 viewProj = f.camera.Projection(aspect) * f.camera.View();

  // A scaled 3D view is drawn into a smaller target of its own, as if that were the whole view,
  // and stretched into the frame; the UI then goes on top at the frame's resolution.
  glm::ivec2 low = glm::max(glm::ivec2(glm::round(glm::vec2(lb.viewSize) * im.sceneScale)), glm::ivec2(1));
  bool scaled = im.sceneScale < 1.f && !im.targets.samples && low != lb.viewSize;

  im.scene.Collect(f, lb);
  bool shadows = f.light.shadows && f.light.intensity > 0.f && !im.scene.shadowBatches.empty();
  glm::mat4 lightVP(1.f);
  float texelWorld = 0.f;
  // The shadow map no finer than the view it falls in: drawing it costs a software rasterizer
  // as much as the small view itself.
  int shadowSize = im.shadowFull;
  if (scaled) {
    // A texel for about two of the view's pixels along its longer side: the filtered edges hide
    // the difference, and the next size up costs four times a small view's own pixels.
    int fit = 256;
    while (fit * 2 < std::max(low.x, low.y)) fit *= 2;
    shadowSize = std::min(shadowSize, fit);
  }
  if (shadowSize != im.shadow.size) {
    im.shadow.Destroy();
    im.shadow.size = shadowSize;
  }
  im.shadow.Ensure();
  if (shadows) {
    lightVP = im.shadow.Matrix(f, im.scene, texelWorld);
    im.shadow.Draw(lightVP, im.scene);
  }

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const glm::vec4& bar = im.options.barColor;
  glClearColor(bar.r, bar.g, bar.b, 1.f);
  glClearDepth(1.0);
  glDisable(GL_SCISSOR_TEST);
  bool direct = scaled && im.context.HasWindow() && !im.keepNext;
  im.keepNext = false;
  bool overlay = false;
  if (im.context.HasOverlay() && (direct || (im.overlayUi && im.overlayUi->OverlayShown()))) {
    overlay = direct && im.context.MakeOverlayCurrent();
    if (overlay && !im.overlayUi) {
      im.overlayUi = std::make_unique<UiPass>(im.stats, im.options.fontRegular, im.options.fontBold);
      im.overlayUi->Init();
    } else if (!overlay && im.overlayUi && im.context.MakeOverlayCurrent()) {
      im.overlayUi->ClearOverlay();  // this frame's UI is in the frame
    }
    im.context.MakeCurrent();
  }
  // The window's framebuffer: the small view's scale of the drawable with an overlay.
  glm::vec2 shrink = overlay ? glm::vec2(low) / glm::vec2(lb.viewSize) : glm::vec2(1.f);
  glm::ivec2 fbSize = overlay ? glm::max(glm::ivec2(glm::round(glm::vec2(size) * shrink)), glm::ivec2(1)) : size;
  glm::ivec2 lowOrigin = glm::ivec2(glm::round(glm::vec2(vo) * shrink));
  im.context.SetFramebufferSize(fbSize);
  GLuint into = direct ? 0 : im.targets.fbo;
  if (overlay) {
    im.DrawLow(f, low, viewProj, lightVP, texelWorld, shadows, bar);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    for (glm::ivec4 b : Bars(fbSize, lowOrigin, low)) {
      glScissor(b.x, b.y, b.z, b.w);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    // One to one: the window's framebuffer has no depth to draw the scene into.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.lowFbo);
    glBlitFramebuffer(0, 0, low.x, low.y, lowOrigin.x, lowOrigin.y, lowOrigin.x + low.x, lowOrigin.y + low.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (im.context.MakeOverlayCurrent()) {
      im.overlayUi->DrawOverlay(f, lb, size);
      im.context.MakeCurrent();
      if (!im.overlayUi->Dim().empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(lowOrigin.x, lowOrigin.y, low.x, low.y);
        glEnable(GL_SCISSOR_TEST);
        glScissor(lowOrigin.x, lowOrigin.y, low.x, low.y);
        im.ui.DrawDim(im.overlayUi->Dim(), lb, lb.Scale().x * shrink.x);
      }
    }
  } else if (scaled) {
    im.DrawLow(f, low, viewProj, lightVP, texelWorld, shadows, bar);
    glBindFramebuffer(GL_FRAMEBUFFER, into);
    if (direct) {
      // Only the bars: the stretch covers the view, and the UI needs no depth.
      glEnable(GL_SCISSOR_TEST);
      for (glm::ivec4 bar : Bars(size, vo, lb.viewSize)) {
        glScissor(bar.x, bar.y, bar.z, bar.w);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glDisable(GL_SCISSOR_TEST);
    } else {
      glViewport(0, 0, size.x, size.y);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.lowFbo);
    glBlitFramebuffer(0, 0, low.x, low.y, vo.x, vo.y, vo.x + lb.viewSize.x, vo.y + lb.viewSize.y, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, into);
    glViewport(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, im.targets.DrawFbo());
    glViewport(0, 0, size.x, size.y);
    bool skyCopied = im.sky.Copy(f, im.targets, lb, bar);
    glClear(skyCopied ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, lb.viewSize.x, lb.viewSize.y);
    im.scene.Draw(f, viewProj, lightVP, texelWorld, shadows, im.shadow, im.sky, skyCopied, bar);
    im.scene.DrawParticles(f, viewProj);
    im.scene.DrawTrails(f, viewProj);
  }
  if (!overlay) im.ui.Draw(f, lb, im.targets, into);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  if (direct) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  } else {
    im.targets.Resolve(im.context.HasWindow());
  }
  im.inTargets = !direct;
  im.drawn = true;
  // Reading the error waits for the GPU (a browser's WebGL makes it a round trip to its GPU
  // process), so only every 64th frame; GL keeps the flag set until it is read.
  if ((im.framesDrawn++ & 63) == 0 || !im.context.HasWindow()) {
    if (GLenum e = glGetError(); e != GL_NO_ERROR && im.glErrorsReported < 3) {
      ++im.glErrorsReported;
      log::Error("render: OpenGL error 0x", std::hex, e, " during the last frames");
    }
  }
}

const FrameStats& Renderer::Stats() const { return impl_->stats; }

void Renderer::Finish() { glFinish(); }

void Renderer::KeepNextFrame() { impl_->keepNext = true; }

PixelImage Renderer::ReadPixels() const {
  const Impl& im = *impl_;
  PixelImage img;
  if (!im.drawn || !im.inTargets || !im.targets.fbo) return img;
  img.width = im.targets.size.x;
  img.height = im.targets.size.y;
  img.rgba.resize(size_t(img.width) * img.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, im.targets.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL's rows run bottom to top.
  size_t row = size_t(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = img.rgba.data() + y * row;
    uint8_t* b = img.rgba.data() + (img.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

bool Renderer::SavePng(const std::string& path) const {
  PixelImage img = ReadPixels();
  return img.SavePng(path);
}

glm::vec2 Renderer::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
  return render::MeasureText(impl_->ui.fonts, text, style.size, style.bold, wrapWidth, style.lineSpacing);
}

bool Renderer::HasPicture(std::string_view id) const { return impl_->ui.pictureData.Find(id) >= 0; }
int Renderer::MsaaSamples() const { return impl_->targets.samples; }
int Renderer::ShadowMapSize() const { return impl_->shadowFull; }
const input::Letterbox& Renderer::Letterbox() const { return impl_->letterbox; }
FontAtlas& Renderer::Fonts() { return impl_->ui.fonts; }

void Renderer::SetSceneScale(float scale) { impl_->sceneScale = std::clamp(scale, 0.1f, 1.f); }

float Renderer::SceneScale() const { return impl_->sceneScale; }

}  // namespace gf::render
