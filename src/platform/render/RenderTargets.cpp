/*
 * Owns the offscreen framebuffers a frame is drawn into and copies the result out. Ensure builds
 * them for a size, drawing happens in the multisampled one when samples is above 0 and in the
 * plain one otherwise, and Resolve then brings the colour into fbo and, if asked, on to the
 * window. The GL context that made them must be current throughout.
 */
#include "platform/render/RenderTargets.h"

#include <cstdio>
#include <stdexcept>

namespace gf::render {

void CheckFramebuffer(const char* what) {
  GLenum s = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (s != GL_FRAMEBUFFER_COMPLETE) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "renderer: the %s framebuffer is incomplete (0x%04X)", what, s);
    throw std::runtime_error(buf);
  }
}

// GL ignores the name 0 when deleting, so this also works on targets that were never made or only
// partly made.
void RenderTargets::Destroy() {
  GLuint fbos[] = {msFbo, fbo};
  glDeleteFramebuffers(2, fbos);
  GLuint rbs[] = {msColor, msDepth, color, depthRb};
  glDeleteRenderbuffers(4, rbs);
  msFbo = msColor = msDepth = fbo = color = depthRb = 0;
  size = glm::ivec2(0);
}

bool RenderTargets::Ensure(glm::ivec2 want) {
  if (want == size && fbo) return false;
  Destroy();
  // Set before any storage is made, as the lambda below reads size.
  size = want;
  auto renderbuffer = [&](GLenum format, int nSamples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (nSamples > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, nSamples, format, size.x, size.y);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    }
    return rb;
  };
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  color = renderbuffer(GL_RGBA8, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  // With multisampling, depth testing happens in msFbo and fbo only receives resolved colour, so
  // it gets no depth buffer.
  if (samples == 0) {
    depthRb = renderbuffer(GL_DEPTH_COMPONENT24, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  }
  CheckFramebuffer("frame");
  if (samples > 0) {
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    msColor = renderbuffer(GL_RGBA8, samples);
    msDepth = renderbuffer(GL_DEPTH_COMPONENT24, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    CheckFramebuffer("multisampled");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void RenderTargets::Resolve(bool toWindow) const {
  // This blit averages the samples into fbo, so it must come before the window copy, which reads
  // fbo. Depth is not carried over.
  if (samples) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (toWindow) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace gf::render
