/*
 * Draws the sky gradient as a strip of colour rows and keeps the result, bars included, in an
 * offscreen colour buffer. Copy redraws that buffer through Draw only when it is missing or the
 * sky's colours differ from those last drawn, then blits it into the frame's target. Init must run
 * before either, and Reset makes the next copy start afresh.
 */
#include "platform/render/SkyCache.h"

#include <algorithm>
#include <array>

#include "platform/core/Log.h"

namespace gf::render {

void SkyCache::Init() {
  program = Program("sky", shaders::kSkyVertex, shaders::kSkyFragment);
  glGenVertexArrays(1, &emptyVao);
}

void SkyCache::Destroy() {
  Reset();
  glDeleteVertexArrays(1, &emptyVao);
}

void SkyCache::Reset() {
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  // A zero fbo is what tells Copy to allocate storage at the current target size; storage is never
  // resized in place.
  fbo = color = 0;
  drawn.clear();
}

void SkyCache::Draw(const Frame& f, const glm::vec4& barColor) {
  const std::vector<glm::vec4>& given = f.sky.colors;
  if ((given.empty() || given.size() > size_t(kMaxStops)) && !reported) {
    log::Error("render: the sky has ", given.size(), " colours; 1 to ", kMaxStops, " are allowed",
               given.empty() ? " (drawing the bar colour)" : " (using the first ones)");
    reported = true;
  }
  std::array<glm::vec4, kMaxStops> stops;
  size_t count = std::min(given.size(), size_t(kMaxStops));
  std::copy_n(given.begin(), count, stops.begin());
  if (count == 0) stops[count++] = barColor;
  // A strip needs two rows to have any area, so a lone colour is doubled into a flat sky.
  if (count == 1) stops[count++] = stops[0];
  program.Use();
  program.Set("uStops", stops.data(), int(count));
  program.Set("uRows", int(count));
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  // Two vertices a row: 3 colours give 6 vertices and (3 - 1) * 2 = 4 triangles.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(count * 2));
  stats.drawCalls++;
  stats.triangles += int64_t(count - 1) * 2;
  glDepthFunc(GL_LESS);
}

bool SkyCache::Copy(const Frame& f, const RenderTargets& targets, const input::Letterbox& letterbox,
                    const glm::vec4& barColor) {
  if (targets.samples) return false;  // no copying into a multisampled target
  const glm::ivec2 size = targets.size;
  if (!fbo || drawn != f.sky.colors) {
    if (!fbo) {
      glGenFramebuffers(1, &fbo);
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      CheckFramebuffer("sky");
    }
    // Drawn as a frame would draw it where no solid covers the view.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(barColor.r, barColor.g, barColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glm::ivec2 vo = letterbox.GlViewportOrigin();
    glViewport(vo.x, vo.y, letterbox.viewSize.x, letterbox.viewSize.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vo.x, vo.y, letterbox.viewSize.x, letterbox.viewSize.y);
    glDisable(GL_DEPTH_TEST);
    Draw(f, barColor);
    // The scissor clips blits too: left on, it would keep the bars out of the copy below.
    glDisable(GL_SCISSOR_TEST);
    // Draw leaves depth writes off, which would also stop a later depth clear from taking effect.
    glDepthMask(GL_TRUE);
    drawn = f.sky.colors;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets.fbo);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, targets.fbo);
  glViewport(0, 0, size.x, size.y);
  return true;
}

}  // namespace gf::render
