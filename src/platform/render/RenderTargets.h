#pragma once
#include <glm/glm.hpp>

#include "platform/render/GL.h"

namespace gf::render {

// Throws std::runtime_error naming the bound framebuffer when it is incomplete.
void CheckFramebuffer(const char* what);

// The frame's targets: multisampled colour and depth when the renderer multisamples, resolved
// into the single-sampled `fbo`, which ReadPixels reads and the window is copied from.
struct RenderTargets {
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depthRb = 0;
  glm::ivec2 size{0};
  int samples = 0;

  // True when the targets were made anew: whatever was cached at the old size is stale.
  bool Ensure(glm::ivec2 size);
  void Destroy();
  GLuint DrawFbo() const { return samples ? msFbo : fbo; }
  // Multisampled into single-sampled, then into the window's back buffer when there is one.
  void Resolve(bool toWindow) const;
};

}  // namespace gf::render
