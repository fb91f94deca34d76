#include "platform/render/ShadowPass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"
#include "platform/render/RenderTargets.h"
#include "platform/render/ScenePass.h"

namespace gf::render {

void ShadowPass::Init(int texels) {
  depth = Program("shadow depth", shaders::kDepthVertex, shaders::kDepthFragment);
  size = texels;
}

void ShadowPass::Destroy() {
  glDeleteTextures(1, &tex);
  glDeleteFramebuffers(1, &fbo);
  tex = fbo = 0;
}

void ShadowPass::Ensure() {
  if (tex) return;
  glGenTextures(1, &tex);
  glGenFramebuffers(1, &fbo);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Float depth: a software rasterizer compares it as loaded, where 24-bit depth is unpacked
  // for each of the sixteen texels a pixel's lookups read.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  CheckFramebuffer("shadow");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

glm::mat4 ShadowPass::Matrix(const Frame& f, const ScenePass& scene, float& texelWorld) const {
  Camera lc;
  glm::vec3 dir = glm::length(f.light.direction) > 1e-6f ? glm::normalize(f.light.direction) : glm::vec3(0, -1, 0);
  lc.position = glm::vec3(0.f);
  lc.rotation = LookRotation(dir, std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
  glm::mat4 view = lc.View();
  glm::vec3 lo(1e30f), hi(-1e30f);
  auto include = [&](glm::vec3 world) {
    glm::vec3 p = glm::vec3(view * glm::vec4(world, 1.f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  };
  if (f.light.shadowRadius > 0.f) {
    glm::vec3 c = glm::vec3(view * glm::vec4(f.light.shadowCenter, 1.f));
    lo = c - glm::vec3(f.light.shadowRadius);
    hi = c + glm::vec3(f.light.shadowRadius);
  } else {
    const std::vector<GpuMesh>& meshes = scene.meshes;
    for (const DrawItem& it : f.items) {
      if (!it.castShadows || it.mesh.value < 1 || it.mesh.value > meshes.size()) continue;
      const GpuMesh& m = meshes[it.mesh.value - 1];
      for (int k = 0; k < 8; ++k) {
        glm::vec3 corner((k & 1) ? m.boundsMax.x : m.boundsMin.x, (k & 2) ? m.boundsMax.y : m.boundsMin.y,
                         (k & 4) ? m.boundsMax.z : m.boundsMin.z);
        include(glm::vec3(it.transform * glm::vec4(corner, 1.f)));
      }
    }
  }
  // A square footprint, grown in whole units and moved in whole texels, keeps the shadow
  // edges from crawling as casters move.
  float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 1.f);
  texelWorld = extent / float(size);
  glm::vec2 centre = (glm::vec2(lo) + glm::vec2(hi)) * 0.5f;
  glm::vec2 start = glm::floor((centre - extent * 0.5f) / texelWorld) * texelWorld;
  // Eye-space z is negative in front: distances run from -hi.z to -lo.z; receivers lie beyond.
  float nearD = -hi.z - 2.f, farD = -lo.z + 60.f;
  glm::mat4 proj = glm::ortho(start.x, start.x + extent, start.y, start.y + extent, nearD, farD);
  return proj * view;
}

void ShadowPass::Draw(const glm::mat4& lightVP, ScenePass& scene) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Faces turned to the light are enough for closed shapes and for planes lit from above,
  // and skipping the rest halves the triangle setup.
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  depth.Use();
  depth.Set("uLightViewProj", lightVP);
  for (const Batch& b : scene.shadowBatches) scene.DrawBatch(b, false);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace gf::render
