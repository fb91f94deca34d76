// A full game frame offscreen at 540×960: glass cylinders on platforms, obstacles, balls with
// trails, particles and a UI screen. Set GF_RENDER_SAMPLE_PNG=path to also save one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Context.h"
#include "platform/render/Renderer.h"

namespace {

using namespace gf::render;

// Takes the colour as 0xRRGGBB, with alpha passed apart: 0xFF7A8A gives red 1, green 122/255 =
// 0.48 and blue 138/255 = 0.54.
glm::vec4 Hex(unsigned rgb, float a = 1.f) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}

// The matrix applies size first, then the turn about Y, then the move, so size follows the mesh's
// own axes and pos is left unscaled.
glm::mat4 Pose(glm::vec3 pos, float yawDeg, glm::vec3 size) {
  glm::mat4 m = glm::translate(glm::mat4(1.f), pos);
  m = glm::rotate(m, glm::radians(yawDeg), {0, 1, 0});
  return glm::scale(m, size);
}

// Appends to the frame's items, trails and particles, so the frame must be cleared first. All
// motion comes from t alone: the same t gives the same scene.
void BuildWorld(Renderer& r, Frame& f, float t) {
  f.camera = Camera::LookAt({0.f, 6.5f, -14.f}, {0.f, 1.f, 5.f}, {0, 1, 0}, 50.f);
  f.light.direction = {0.55f, -1.f, -0.35f};
  f.light.ambient = {0.52f, 0.56f, 0.68f};
  f.sky.colors = {Hex(0x5BB8FF), Hex(0xA8E0FF), Hex(0xFFE9F3)};

  MeshId platform = r.Mesh("platform"), cylinder = r.Mesh("cylinder"), box = r.Mesh("rounded_box");
  MeshId sphere = r.Mesh("sphere"), cannon = r.Mesh("cannon");
  const glm::vec3 platformAt[3] = {{-2.1f, 0.f, 2.5f}, {2.3f, 0.4f, 6.5f}, {0.f, 0.9f, 11.f}};
  const glm::vec4 platformColor[3] = {Hex(0xFF7A8A), Hex(0x7C6CF2), Hex(0x2EC4B6)};
  const glm::vec4 glassColor[4] = {Hex(0x22C8FF, 0.36f), Hex(0xFF4FC8, 0.36f), Hex(0xFFC21F, 0.4f), Hex(0x4CFF5B, 0.36f)};
  int cylinders = 0;
  for (int p = 0; p < 3; ++p) {
    // The outer two platforms turn at 30 degrees a second, the middle one at 25 the other way. At
    // t = 0.5 the angles are 15, 27.5 and 95.
    float spin = t * (p % 2 ? -25.f : 30.f) + p * 40.f;
    f.items.push_back({platform, Pose(platformAt[p] - glm::vec3(0, 0.2f, 0), spin, {4.4f, 1.6f, 4.4f}),
                       {platformColor[p], 0.45f, glm::vec3(0.f), false}, true});
    // Glass cylinders in a ring and a centre stack, riding the platform.
    int n = p == 2 ? 14 : 13;
    // The counts 13 + 13 + 14 come to exactly 40, so raising n on an early platform takes
    // cylinders from the last one. The first n - 3 share the ring evenly, 10, 10 and 11 of them.
    for (int i = 0; i < n && cylinders < 40; ++i, ++cylinders) {
      float a = glm::radians(spin) + i * 6.2831853f / (n - 3);
      glm::vec3 at = platformAt[p] + glm::vec3(std::cos(a) * 1.55f, 0.7f, std::sin(a) * 1.55f);
      // The last three leave the ring for a row along world X at -0.75, 0 and 0.75; the middle one
      // is then lifted by 1.25, just over the 1.2 height scale.
      if (i >= n - 3) at = platformAt[p] + glm::vec3((i - n + 2) * 0.75f, 0.7f, 0.f);
      if (i == n - 2) at.y += 1.25f;
      f.items.push_back({cylinder, Pose(at, 0.f, {0.62f, 1.2f, 0.62f}), {glassColor[(i + p) % 4], 0.85f, glm::vec3(0.f), true}, true});
    }
  }
  for (int i = 0; i < 6; ++i) {
    float side = i % 2 ? 1.f : -1.f;
    // Integer division groups the boxes in pairs, each pair 0.6 further out and 0.35 higher. Box 5
    // lands at x 2.4, y 1.3, z 12.
    glm::vec3 at(side * (1.2f + 0.6f * (i / 2)), 0.6f + 0.35f * (i / 2), 1.f + i * 2.2f);
    f.items.push_back({box, Pose(at, t * 60.f + i * 30.f, {1.7f, 0.5f, 0.5f}), {Hex(0xFF9F1C), 0.5f, glm::vec3(0.f), false}, true});
  }
  f.items.push_back({cannon, Pose({0.f, 0.35f, -7.f}, 0.f, {1.3f, 1.3f, 1.3f}), {Hex(0x5468A8), 0.7f, glm::vec3(0.f), false}, true});

  // Balls in flight from the muzzle, each with its trail.
  for (int b = 0; b < 20; ++b) {
    // Offsets of 0.05 spread the 20 balls evenly over one flight, which lasts 1 / 0.6 = 1.67 s
    // before fmod sends a ball back to the start.
    float phase = std::fmod(t * 0.6f + b * 0.05f, 1.f);
    float lane = (b % 5 - 2) * 0.9f;
    auto at = [&](float s) {
      // s runs from 0 at the muzzle to 1 at the far end: z goes from -5.6 to 16.4, lanes fan out
      // from x = 0, and the height at s = 0.5 is 1 + 1.12 + 0.4 = 2.52.
      return glm::vec3(lane * s, 1.0f + 3.2f * s * (1.f - s) * 1.4f + 0.8f * s, -5.6f + s * 22.f);
    };
    glm::vec3 pos = at(phase);
    glm::vec4 ballColor = b % 3 == 0 ? Hex(0xFF3B6B) : b % 3 == 1 ? Hex(0xFFC93C) : Hex(0x3BA4FF);
    f.items.push_back({sphere, Pose(pos, 0.f, glm::vec3(0.36f)), {ballColor, 0.8f, glm::vec3(0.f), false}, true});
    Trail trail;
    // Points go from the oldest to the ball itself, where k = 0 gives full width and opacity.
    for (int k = 14; k >= 0; --k) {
      float s = phase - k * 0.012f;
      // A ball fresh from the muzzle has a shorter trail: at phase 0.05 only k = 4 to 0 remain.
      // The k = 0 point stays, so no trail is empty.
      if (s < 0.f) continue;
      float fade = 1.f - k / 15.f;
      trail.points.push_back({at(s), 0.3f * fade, glm::vec4(glm::vec3(ballColor) * 0.5f + 0.5f, 0.55f * fade)});
    }
    f.trails.push_back(std::move(trail));
  }

  // Confetti over the far platform, sparks from the near one.
  auto rnd = [](int i, int k) {
    // A repeatable hash instead of a random generator: a particle gets the same values in each
    // frame. Subtracting the floor also brings negative x into the 0 to 1 range.
    float x = std::sin(i * 12.9898f + k * 78.233f) * 43758.5453f;
    return x - std::floor(x);
  };
  for (int i = 0; i < 100; ++i) {
    float u = rnd(i, 1), v = rnd(i, 2);
    Particle p;
    if (i < 70) {
      // A burst: a shell around a point above the far platform, settling downwards.
      float a = u * 6.2831853f, e = (v - 0.3f) * 2.2f, r = 1.2f + 2.2f * rnd(i, 3);
      p.position = platformAt[2] + glm::vec3(std::cos(a) * std::cos(e) * r, 3.f + std::sin(e) * r * 0.8f, std::sin(a) * std::cos(e) * r * 0.6f);
      p.size = 0.2f + 0.1f * rnd(i, 4);
      // Of the confetti's values only the rotation depends on t; position and size stay fixed.
      p.rotation = i * 37.f + t * 200.f;
      p.shape = ParticleShape::Square;
      const unsigned conf[5] = {0xFF4F6D, 0xFFD23F, 0x3BA4FF, 0x7CFF6B, 0xC77DFF};
      p.color = Hex(conf[i % 5]);
    } else {
      p.position = platformAt[0] + glm::vec3((u - 0.5f) * 2.f, 1.2f + v * 1.5f, (v - 0.5f) * 2.f);
      p.size = 0.28f;
      p.shape = i % 2 ? ParticleShape::Glow : ParticleShape::Sparkle;
      p.color = Hex(0xFFE08A, 0.9f);
      p.additive = true;
    }
    f.particles.push_back(p);
  }
}

// Lays the screen out in fixed pixels for 540 x 960, y growing downwards. Each panel is added
// before the pictures and text that sit on it.
void BuildUi(UiList& ui) {
  const glm::vec4 panel = Hex(0x23305A, 0.86f), white(1.f);
  PanelStyle bar{panel, Hex(0x1A2444, 0.9f), 22.f, Hex(0xFFFFFF, 0.18f), 2.f, 10.f};
  TextStyle big{34.f, white, Align::Center, VAlign::Middle, true};
  big.outlineColor = Hex(0x1A2444);
  big.outlineWidth = 3.f;
  big.shadowColor = Hex(0x000000, 0.35f);
  TextStyle small{24.f, white, Align::Left, VAlign::Middle, true};

  // Top: hearts, level and progress, coins, settings.
  ui.Panel({{16, 16}, {170, 70}}, bar);
  for (int i = 0; i < 3; ++i)
    ui.Picture(Rect::FromCenter({45.f + i * 45.f, 43.f}, {40, 40}), "heart", {white, Fill::None, 1.f, 0.f, 1.f, Hex(0, 0.3f)});
  ui.Panel({{376, 16}, {524, 70}}, bar);
  ui.Picture(Rect::FromCenter({404, 43}, {38, 38}), "coin");
  ui.Text({{428, 16}, {518, 70}}, "1,250", small);
  ui.Panel(Rect::FromCenter({270, 112}, {64, 64}), {Hex(0x4C5FD5), Hex(0x3445B0), 32.f, Hex(0xFFFFFF, 0.3f), 2.f, 8.f});
  ui.Picture(Rect::FromCenter({270, 112}, {40, 40}), "settings");
  ui.Text({{170, 20}, {370, 66}}, "LEVEL 12", big);
  ui.Panel({{120, 160}, {420, 184}}, {Hex(0x1A2444, 0.6f), std::nullopt, 12.f});
  // Inset by 2 pixels from the track above; 0.62 goes with the label, as 28 / 45 = 0.622.
  ui.Panel({{122, 162}, {418, 182}}, {Hex(0x7CFF6B), Hex(0x2EB82E), 10.f, glm::vec4(0.f), 0.f, 0.f, glm::vec4(0.f), {0, 0},
                                      Fill::Horizontal, 0.62f});
  ui.Picture(Rect::FromCenter({430, 172}, {44, 44}), "star");
  // A copy, because small is used again below for the ball count.
  TextStyle progress = small;
  progress.align = Align::Center;
  progress.size = 18.f;
  ui.Text({{120, 160}, {420, 184}}, "28 / 45", progress);

  // Bottom: six boosters with counts, and the shot hint.
  const char* boosters[6] = {"magnet", "grenade", "big_ball", "machine_gun", "shield", "lightning"};
  const char* counts[6] = {"3", "1", "x2", "5", "", "2"};
  for (int i = 0; i < 6; ++i) {
    // Centres run from 55 to 485, symmetric about the middle at 270; 74-pixel buttons leave gaps
    // of 12.
    glm::vec2 c(55.f + i * 86.f, 880.f);
    PanelStyle btn{Hex(0xFFFFFF), Hex(0xDCE4F5), 20.f, Hex(0x9AA8D0), 3.f, 8.f};
    if (i == 4) btn.alpha = 0.55f;
    ui.Panel(Rect::FromCenter(c, {74, 74}), btn);
    ui.Picture(Rect::FromCenter(c, {52, 52}), boosters[i]);
    // The locked slot gets a lock in place of a count badge, so its entry in counts is never read.
    if (i == 4) {
      ui.Picture(Rect::FromCenter(c + glm::vec2(22, 22), {26, 26}), "lock", {Hex(0x5A6A8A)});
    } else {
      ui.Panel(Rect::FromCenter(c + glm::vec2(26, -28), {30, 30}), {Hex(0xFF3B6B), std::nullopt, 15.f, white, 2.f});
      TextStyle count{17.f, white};
      ui.Text(Rect::FromCenter(c + glm::vec2(26, -28), {30, 30}), counts[i], count);
    }
  }
  TextStyle hint{30.f, white};
  hint.outlineColor = Hex(0x23305A);
  hint.outlineWidth = 2.5f;
  ui.Text({{0, 780}, {540, 820}}, "TAP TO SHOOT", hint);
  TextStyle balls = small;
  balls.size = 22.f;
  balls.align = Align::Right;
  ui.Panel({{404, 720}, {524, 760}}, {Hex(0x23305A, 0.75f), std::nullopt, 20.f});
  ui.Picture(Rect::FromCenter({428, 740}, {28, 28}), "big_ball");
  ui.Text({{440, 720}, {512, 760}}, "x 24", balls);
  ui.Picture(Rect::FromCenter({500, 112}, {44, 44}), "gem");
  ui.Picture(Rect::FromCenter({40, 112}, {44, 44}), "restart", {Hex(0x23305A)});
}

// The renderer is built on the context, so context must stay declared first: members are destroyed
// in reverse order.
struct Setup {
  std::unique_ptr<Context> context;
  std::unique_ptr<Renderer> renderer;
  Frame frame;
  explicit Setup(int msaa) {
    gf::log::SetQuiet(true);
    context = Context::CreateOffscreen(540, 960);
    RendererOptions o;
    o.msaaSamples = msaa;
    renderer = std::make_unique<Renderer>(*context, o);
  }
  void Build(float t) {
    // Without this each build would add a second scene and UI to the last ones.
    frame.Clear();
    BuildWorld(*renderer, frame, t);
    BuildUi(frame.ui);
  }
};

// Arg: multisampling (-1 is the renderer's own choice: none on llvmpipe).
void BM_GameFrame(benchmark::State& state) {
  Setup s(int(state.range(0)));
  s.Build(0.5f);
  // One frame is drawn before timing starts, which keeps first-draw work out of the loop and gives
  // SavePng a picture at t = 0.5.
  s.renderer->Render(s.frame);
  const char* png = std::getenv("GF_RENDER_SAMPLE_PNG");
  if (png && state.range(0) == 4) s.renderer->SavePng(png);
  float t = 0.5f;
  for (auto _ : state) {
    // Scene time moves by a fixed 1/60 s however long a frame takes, so the content does not
    // depend on the machine's speed.
    t += 1.f / 60.f;
    // Building the scene and UI lists is part of the measured time.
    s.Build(t);
    s.renderer->Render(s.frame);
    s.renderer->Finish();  // the frame is drawn, as a swap would wait for
  }
  state.counters["draw_calls"] = s.renderer->Stats().drawCalls;
  state.counters["triangles"] = double(s.renderer->Stats().triangles);
  state.counters["ui_quads"] = s.renderer->Stats().uiQuads;
  // Reports the renderer's own sample count, since an argument of -1 does not tell it.
  state.counters["msaa"] = s.renderer->MsaaSamples();
}
// Wall time, because CPU time of this thread would miss drawing done on other threads or a GPU.
BENCHMARK(BM_GameFrame)->Arg(-1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
