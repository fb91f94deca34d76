#pragma once
#include <glm/glm.hpp>

#include "platform/render/Frame.h"
#include "platform/render/GL.h"
#include "platform/render/Shader.h"

namespace gf::render {

struct ScenePass;

// The light's depth map: the shadow casters drawn from the light, in a square footprint that
// moves in whole texels.
struct ShadowPass {
  void Init(int texels);
  void Destroy();
  void Ensure();  // the map itself, made on the first frame
  // The light's view and projection over the casters (or the light's stated shadow sphere);
  // `texelWorld` is one texel's size in the world.
  glm::mat4 Matrix(const Frame& f, const ScenePass& scene, float& texelWorld) const;
  void Draw(const glm::mat4& lightVP, ScenePass& scene);

  Program depth;
  GLuint fbo = 0, tex = 0;
  int size = 0;
};

}  // namespace gf::render
