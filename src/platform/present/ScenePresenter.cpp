/*
 * Fills a render frame from a scene and draws it, into a window or an offscreen surface.
 * EnsureRenderer makes the context, the renderer and the drawer on first need; Draw then has
 * SceneDrawer::Build empty and refill the shared frame_ and passes it to the renderer. A window
 * run goes through Poll for input and Render for a paced, presented frame. Without a window both
 * return at once, and drawing happens just through Draw or Screenshot. Poll, Draw and
 * SetOffscreenSize also publish the UI size through input::UiScreen, which Draw does before Build.
 */
#include "platform/present/ScenePresenter.h"

#include <algorithm>
#include <chrono>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/TrailRenderer.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace gf {

// The id is cached under the name asked for, also when it is the box's. The warning therefore
// comes once per name, and a mesh registered under that name later is not picked up by this
// drawer.
render::MeshId SceneDrawer::MeshFor(const std::string& name) {
  auto it = meshes_.find(name);
  if (it != meshes_.end()) return it->second;
  render::MeshId id = renderer_.FindMesh(name);
  if (!id) log::Warn("no mesh named '", name, "'; drawing a box");
  if (!id) id = renderer_.FindMesh("box");
  meshes_[name] = id;
  return id;
}

// Fits in unscaled units, so the line breaks and size do not depend on how large the element is on
// screen. AddUi multiplies the result by the element's scale.
render::FittedText FitTextOf(render::FontAtlas& fonts, const Text& t, glm::vec2 box) {
  return render::FitText(fonts, t.Shown(), t.fontSize, t.FloorSize(), t.bold, t.wrap, box);
}

namespace {

// Both casts go by number: the scene's and the renderer's enums must list the same values in the
// same order. A value inserted in one of them alone would still compile and draw the wrong thing.
render::Fill ToFill(Image::Fill f) { return static_cast<render::Fill>(static_cast<int>(f)); }
render::Align ToAlign(Text::Align a) { return static_cast<render::Align>(static_cast<int>(a)); }

// Auto has no shape of its own and ends as a circle; Build passes the system's ResolvedLook.
render::ParticleShape ShapeOf(ParticleLook look) {
  switch (look) {
    case ParticleLook::Square: return render::ParticleShape::Square;
    case ParticleLook::Glow: return render::ParticleShape::Glow;
    case ParticleLook::Sparkle: return render::ParticleShape::Sparkle;
    case ParticleLook::Shard: return render::ParticleShape::Shard;
    case ParticleLook::Ring: return render::ParticleShape::Ring;
    case ParticleLook::Auto:
    case ParticleLook::Circle: break;
  }
  return render::ParticleShape::Circle;
}

// Elements are added in DrawOrder's sequence. Those without a RectTransform, nearly transparent or
// with next to no area are skipped before any style is built.
void AddUi(Scene& scene, render::UiList& ui, render::FontAtlas& fonts) {
  for (Graphic* g : UiInput::DrawOrder(scene)) {
    auto* rt = g->gameObject()->GetComponent<RectTransform>();
    if (!rt) continue;
    float alpha = g->EffectiveAlpha();
    // 0.002 of 255 colour levels is about half a level, too faint to see.
    if (alpha <= 0.002f) continue;
    UiRect r = rt->ScreenRect();
    if (r.size().x <= 0.01f || r.size().y <= 0.01f) continue;
    render::Rect rect{r.min, r.max};
    float rot = rt->ScreenRotationDegrees();
    if (auto* img = dynamic_cast<Image*>(g)) {
      if (img->picture.empty()) {
        render::PanelStyle s;
        // The colour's own alpha is replaced by 1 here; the opacity travels apart from it, in
        // alpha.
        s.color = glm::vec4(glm::vec3(img->color), 1.f);
        s.alpha = alpha;
        // Corners shrink with a panel drawn narrower than its sizeDelta but never grow. A radius
        // of 20 on a width of 200 drawn at 100 becomes 10; drawn at 400 it stays 20. The inner max
        // keeps a zero or negative sizeDelta from upsetting the division.
        s.cornerRadius = img->cornerRadius * std::min(r.size().x / std::max(rt->sizeDelta.x, 1.f), 1.f);
        s.outlineColor = img->outlineColor;
        s.outlineWidth = img->outlineWidth;
        s.shadow = img->shadow;
        s.fill = ToFill(img->fillMethod);
        s.fillAmount = img->fillAmount;
        s.rotation = rot;
        ui.Panel(rect, s);
      } else {
        render::PictureStyle s;
        s.color = glm::vec4(glm::vec3(img->color), 1.f);
        s.alpha = alpha;
        s.fill = ToFill(img->fillMethod);
        s.fillAmount = img->fillAmount;
        s.rotation = rot;
        s.shadowColor = glm::vec4(0, 0, 0, 0.18f);
        ui.Picture(rect, img->picture, s);
      }
    } else if (auto* t = dynamic_cast<Text*>(g)) {
      if (t->text.empty()) continue;
      render::TextStyle s;
      UiRect local = rt->LocalRect();
      // Screen height over local height. A rect 50 high drawn 75 high gives 1.5, so a fitted size
      // of 20 becomes 30 and the shadow drops 3 instead of 2. The max guards against a flat local
      // rect.
      float scale = r.size().y / std::max(local.size().y, 1e-3f);
      render::FittedText fit = FitTextOf(fonts, *t, local.size());
      s.size = fit.size * scale;
      s.color = glm::vec4(glm::vec3(t->color), 1.f);
      s.alpha = alpha;
      s.align = ToAlign(t->alignment);
      s.bold = t->bold;
      s.wrap = t->wrap;
      s.outlineColor = t->outlineColor;
      s.outlineWidth = t->outlineWidth * scale;
      s.shadowColor = glm::vec4(0, 0, 0, 0.25f);
      s.shadowOffset = {0.f, 2.f * scale};
      s.rotation = rot;
      ui.Text(rect, std::move(fit.text), s);
    }
  }
}

}  // namespace

void SceneDrawer::Build(Scene& scene, render::Frame& frame) {
  frame.Clear();
  // The camera, the sky and the light are each optional: where one is missing, the frame keeps
  // what Clear left.
  if (Camera* cam = Camera::Main()) {
    const Transform& t = cam->transform();
    // The offset is turned by the camera's rotation, so it runs along the camera's own axes.
    frame.camera.position = t.position() + t.rotation() * cam->viewOffset;
    frame.camera.rotation = t.rotation();
    frame.camera.fieldOfView = cam->fieldOfView;
    frame.camera.nearClip = cam->nearClip;
    frame.camera.farClip = cam->farClip;
  }
  if (GradientSky* sky = scene.FindComponent<GradientSky>()) frame.sky.colors = sky->gradient.colors;
  if (DirectionalLight* l = scene.FindComponent<DirectionalLight>()) {
    frame.light.direction = l->transform().forward();
    frame.light.color = l->color;
    frame.light.intensity = l->intensity;
    frame.light.ambient = l->ambient;
    frame.light.shadows = l->shadows;
  }
  for (MeshRenderer* m : scene.FindComponents<MeshRenderer>()) {
    if (!m->enabled()) continue;
    render::DrawItem d;
    d.mesh = MeshFor(m->mesh);
    // Read from the right: size first, then offset, then the object's transform. With size 2 and
    // offset 1 along x, a vertex at 0.5 goes to 1 and then to 2, so the offset is not multiplied
    // by the size.
    d.transform = m->transform().localToWorld() * glm::translate(glm::mat4(1.f), m->offset) *
                  glm::scale(glm::mat4(1.f), m->size);
    d.material.color = m->material.color;
    d.material.gloss = m->material.gloss;
    d.material.emission = m->material.emission;
    d.material.glass = m->material.glass;
    d.castShadows = m->castShadows;
    frame.items.push_back(d);
  }
  for (ParticleSystem* ps : scene.FindComponents<ParticleSystem>()) {
    if (ps->particles().empty()) continue;
    glm::mat4 toWorld = ps->SimulationToWorld();
    render::ParticleShape shape = ShapeOf(ps->ResolvedLook());
    for (const Particle& p : ps->particles()) {
      render::Particle rp;
      // Only the position goes through the matrix; size and rotation are passed on as stored.
      rp.position = glm::vec3(toWorld * glm::vec4(p.position, 1.f));
      rp.size = p.size;
      rp.color = p.color;
      rp.rotation = p.rotation;
      rp.shape = shape;
      rp.additive = ps->additive;
      frame.particles.push_back(rp);
    }
  }
  for (TrailRenderer* tr : scene.FindComponents<TrailRenderer>()) {
    for (auto& verts : tr->Ribbons()) {
      // One point makes no segment to draw.
      if (verts.size() < 2) continue;
      render::Trail trail;
      trail.additive = tr->additive;
      trail.points.reserve(verts.size());
      // The renderer wants the oldest point first.
      for (auto it = verts.rbegin(); it != verts.rend(); ++it) trail.points.push_back({it->position, it->width, it->color});
      frame.trails.push_back(std::move(trail));
    }
    render::ParticleShape markShape =
        tr->style == TrailStyle::Sparkles ? render::ParticleShape::Sparkle : render::ParticleShape::Circle;
    // Marks are single spots, so they join the frame's particles instead of its trails.
    for (const TrailVertex& m : tr->Marks()) {
      render::Particle rp;
      rp.position = m.position;
      rp.size = m.width;
      rp.color = m.color;
      rp.rotation = m.rotation;
      rp.shape = markShape;
      rp.additive = tr->additive;
      frame.particles.push_back(rp);
    }
  }
  AddUi(scene, frame.ui, renderer_.Fonts());
}

ScenePresenter::ScenePresenter(bool window, bool smoothOffscreen) : smoothOffscreen_(smoothOffscreen) {
  if (!window) return;  // made on the first draw
  render::WindowOptions o;
  // This may come back without a window, so later code asks HasWindow and not what was requested.
  // Its size then comes from the window options, not from offscreenSize_.
  context_ = render::Context::CreateWindowOrOffscreen(o);
  EnsureRenderer();
}

ScenePresenter::~ScenePresenter() {
  // The reverse of the order they were made in: the drawer refers to the renderer, and the
  // renderer to the context.
  drawer_.reset();
  renderer_.reset();
  context_.reset();
}

void ScenePresenter::EnsureRenderer() {
  // Tests the renderer and not the context: if making the renderer throws, the context stays and
  // the next call tries again with it.
  if (renderer_) return;
  if (!context_) context_ = render::Context::CreateOffscreen(offscreenSize_.x, offscreenSize_.y);
  // The renderer's OpenGL calls need a current context, so this comes before its constructor.
  context_->MakeCurrent();
  render::RendererOptions options;
  // Offscreen runs draw only for screenshots, so they can afford smooth edges.
  if (!context_->HasWindow() && smoothOffscreen_) options.msaaSamples = 4;
  renderer_ = std::make_unique<render::Renderer>(*context_, options);
  drawer_ = std::make_unique<SceneDrawer>(*renderer_);
  log::Info("renderer: ", context_->Description(), context_->HasWindow() ? " (window)" : " (offscreen)");
}

void ScenePresenter::SetOffscreenSize(int width, int height) {
  if (HasWindow() || width <= 0 || height <= 0) return;
  offscreenSize_ = {width, height};
  // Before the first draw there is no context yet; the stored size is then used when
  // EnsureRenderer makes it.
  if (context_) context_->Resize(width, height);
  input::UiScreen::Set(input::Letterbox::Fit(width, height).uiSize);
}

render::Renderer& ScenePresenter::renderer() {
  EnsureRenderer();
  return *renderer_;
}

const render::FrameStats& ScenePresenter::Stats() { return renderer().Stats(); }

bool ScenePresenter::HasWindow() const { return context_ && context_->HasWindow(); }

bool ScenePresenter::Poll(input::PointerState& pointer, Events& ev) {
  if (!HasWindow()) return false;
  glm::ivec2 size = context_->DrawableSize();
  input::Letterbox lb = input::Letterbox::Fit(size.x, size.y);
  // The letterbox is fitted anew on each poll, before the events are pumped, so a resize since the
  // last one counts for this frame's input.
  input_.SetLetterbox(lb);
  if (!lb.Empty()) input::UiScreen::Set(lb.uiSize);
#ifdef __EMSCRIPTEN__
  if (!lb.Empty()) {
    // The page's safe-area insets in CSS pixels (web/pre.js), over the canvas's CSS width.
    glm::vec4 in(0.f);
    for (int side = 0; side < 4; ++side)
      in[side] = float(EM_ASM_DOUBLE({ return Module.gfSafeInset ? Module.gfSafeInset($0) : 0; }, side));
    float cssWidth = float(EM_ASM_DOUBLE({ return Module.canvas ? Module.canvas.clientWidth : 0; }));
    // CSS pixels to UI units: a UI 540 wide on a canvas 360 CSS pixels wide gives 1.5, so an inset
    // of 20 becomes 30. An unknown canvas width gives no insets.
    input::UiScreen::SetSafeInsets(cssWidth > 0.f ? in * (lb.uiSize.x / cssWidth) : glm::vec4(0.f));
  }
#endif
  // Pump hands the window's events to input_, BeginFrame follows, and the results are read after
  // both.
  sdl_.Pump(context_->Window(), input_);
  input_.BeginFrame();
  const input::WindowEvents& w = input_.Events();
  ev.quit = w.quit;
  ev.paused = input_.Paused();
  ev.escape = w.escape;
  ev.screenshotKey = w.screenshot;
  pointer = input_.Pointer();
  return true;
}

void ScenePresenter::Draw(Scene& scene) {
  EnsureRenderer();
  context_->MakeCurrent();
  glm::ivec2 size = context_->DrawableSize();
  // Fitted again here because the window may have changed size since Poll, and an offscreen run
  // gets no further than Poll's first line.
  input::Letterbox lb = input::Letterbox::Fit(size.x, size.y);
  if (!lb.Empty()) input::UiScreen::Set(lb.uiSize);
  drawer_->Build(scene, frame_);
  renderer_->Render(frame_);
}

void ScenePresenter::Render(Scene& scene) {
  // Offscreen runs draw only for screenshots, so headless play stays fast.
  if (!HasWindow()) return;
  // A steady clock, so a change of the system time cannot distort the frame interval.
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (lastPresent_ > 0) {
    // The lowest share is about half a window point a pixel, whatever the device's ratio.
    glm::ivec2 points = context_->WindowSize(), pixels = context_->DrawableSize();
    float ratio = points.y > 0 ? float(pixels.y) / float(points.y) : 1.f;
    // With 1600 pixels over 800 points the ratio is 2 and the floor 0.25; at a ratio of 1 or less
    // it is 0.5.
    sceneScale_.SetMinScale(0.5f / std::max(ratio, 1.f));
    // A 50 Hz screen's frames are 20 ms apart however little is drawn.
    if (double refresh = context_->RefreshSeconds(); refresh > 0) sceneScale_.SetTarget(refresh);
    // The time since the last frame is that frame's: so is whether it drew the UI again.
    float before = renderer().SceneScale(), scale = sceneScale_.Update(now - lastPresent_, renderer().Stats().uiRedrawn);
    if (scale != before) log::Debug("render: the 3D view at ", scale, " of the drawable");
    renderer().SetSceneScale(scale);
  }
  // Taken before drawing, so the next interval includes this frame's drawing and its wait in
  // Present.
  lastPresent_ = now;
  Draw(scene);
  context_->Present();
}

bool ScenePresenter::Screenshot(Scene& scene, const std::string& path) {
  try {
    // A window's last frame may have gone straight to the window: draw it again, kept.
    EnsureRenderer();
    // Must come before Draw, as it applies to the next frame rendered. Nothing is presented here
    // and lastPresent_ is left alone, so a screenshot's time counts towards the next Render's
    // interval.
    renderer_->KeepNextFrame();
    Draw(scene);
  } catch (const std::exception& e) {
    // Play goes on without pictures.
    log::Error("screenshot ", path, ": no renderer (", e.what(), ")");
    return false;
  }
  return renderer_->SavePng(path);  // which says why it could not
}

}  // namespace gf
