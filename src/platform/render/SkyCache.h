#pragma once
#include <vector>

#include "platform/input/Letterbox.h"
#include "platform/render/Frame.h"
#include "platform/render/GL.h"
#include "platform/render/RenderTargets.h"
#include "platform/render/Shader.h"

namespace gf::render {

// The sky gradient behind the solids, and a copy of the bars and the sky as drawn last: a
// frame with the same sky starts from the copy, which costs far less than shading most of the
// view again (single-sampled targets only).
struct SkyCache {
  static constexpr int kMaxStops = 8;

  explicit SkyCache(FrameStats& s) : stats(s) {}
  void Init();
  void Destroy();
  // Forgets the copy (the targets changed size).
  void Reset();

  // Into the bound target, behind what is drawn (depth LEQUAL, no depth writes).
  void Draw(const Frame& f, const glm::vec4& barColor);
  // Starts `targets.fbo` from the copy, drawing the copy first if the sky changed; false when
  // the targets are multisampled and the sky has to be drawn in the frame.
  bool Copy(const Frame& f, const RenderTargets& targets, const input::Letterbox& letterbox, const glm::vec4& barColor);

  FrameStats& stats;
  Program program;
  GLuint emptyVao = 0;
  GLuint fbo = 0, color = 0;
  std::vector<glm::vec4> drawn;
  bool reported = false;
};

}  // namespace gf::render
