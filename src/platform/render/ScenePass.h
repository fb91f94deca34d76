#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/input/Letterbox.h"
#include "platform/render/Frame.h"
#include "platform/render/GL.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"

namespace gf::render {

struct ShadowPass;
struct SkyCache;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};
  std::string name;
  uint32_t lighter = UINT32_MAX;  // a version with fewer triangles for small on-screen sizes
  bool isLighter = false;         // is such a version: small on screen
};

// Per-instance data of the lit and depth shaders (attribute locations 2..8).
struct Instance {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 emissionGloss;
  glm::vec4 flags;  // x: glass
};
static_assert(sizeof(Instance) == 112);

// A run of instances of one mesh in the instance buffer.
struct Batch {
  uint32_t mesh;  // index into meshes
  uint32_t first;
  uint32_t count;
};

// The 3D part of a frame: the meshes, the frame's instances sorted into solid, glass and
// shadow-caster batches, and the lit, particle and trail draws.
struct ScenePass {
  struct ParticleGpu {
    glm::vec4 posSize;
    glm::vec4 color;
    glm::vec4 params;
  };
  struct TrailVertex {
    glm::vec3 pos;
    glm::vec4 color;
    glm::vec2 edge;
  };

  explicit ScenePass(FrameStats& s) : stats(s) {}
  void Init();  // programs, buffers and the built-in meshes
  void Destroy();

  uint32_t Upload(const MeshData& data, const std::string& name);  // id: index + 1
  // Sorts the frame's items into batches and uploads their instances; the level of detail
  // reads the view's size in pixels.
  void Collect(const Frame& f, const input::Letterbox& letterbox);
  void DrawBatch(const Batch& b, bool countInstances);
  // Solids, then the sky where none covers the view (unless the frame starts from the sky's
  // copy), then glass back to front.
  void Draw(const Frame& f, const glm::mat4& viewProj, const glm::mat4& lightVP, float texelWorld, bool shadows,
            const ShadowPass& shadow, SkyCache& sky, bool skyCopied, const glm::vec4& barColor);
  void DrawParticles(const Frame& f, const glm::mat4& viewProj);
  void DrawTrails(const Frame& f, const glm::mat4& viewProj);

  FrameStats& stats;
  std::vector<GpuMesh> meshes;
  std::unordered_map<std::string, uint32_t> meshNames;
  Program litSolid, litGlass, litInner, particle, trail;
  GLuint instanceVbo = 0;
  GLuint particleVao = 0, particleVbo = 0;
  GLuint trailVao = 0, trailVbo = 0, trailIbo = 0;
  std::set<uint32_t> badMeshesReported;

  // Scratch reused each frame.
  std::vector<Instance> instances;
  std::vector<Batch> solidBatches, glassBatches, shadowBatches;
  std::vector<uint32_t> order;
  std::vector<uint32_t> meshOf;  // per item: the mesh drawn (after the level of detail), or none
  std::vector<float> depths;
  std::vector<ParticleGpu> particles;
  std::vector<TrailVertex> trailVerts;
  std::vector<uint32_t> trailIdx;

 private:
  void SetInstancePointers(uint32_t firstInstance) const;
  void DrawElements(GLenum mode, GLsizei count, GLsizei instances);
};

}  // namespace gf::render
