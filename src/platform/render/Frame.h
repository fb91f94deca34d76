#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/UiList.h"

namespace gf::render {

// A mesh uploaded to a Renderer; 0 is no mesh.
struct MeshId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const MeshId&) const = default;
};

struct Material {
  glm::vec4 color{1.f};  // alpha below 1 draws it translucent
  float gloss = 0.3f;    // 0 matte .. 1 mirror-sharp highlight
  glm::vec3 emission{0.f};
  bool glass = false;    // translucent, rim highlight, bright specular; drawn after the solids
};

struct DrawItem {
  MeshId mesh;
  glm::mat4 transform{1.f};  // model to world, in the game's frame
  Material material;
  bool castShadows = true;
};

struct Light {
  glm::vec3 direction{0.35f, -1.f, 0.45f};  // the way the light travels
  glm::vec3 color{1.f, 0.97f, 0.92f};
  float intensity = 1.f;
  glm::vec3 ambient{0.45f, 0.5f, 0.6f};
  float hemisphere = 0.3f;  // ambient brighter from above, darker from below; 0 is flat
  bool shadows = true;
  float shadowSoftness = 2.f;  // blur radius in shadow-map texels, 0.5 to 4
  // The region the shadow map covers; radius 0 fits it to the shadow casters each frame.
  glm::vec3 shadowCenter{0.f};
  float shadowRadius = 0.f;
};

// Colours from the top of the view to the bottom, evenly spaced (1 to 8 of them).
struct Sky {
  std::vector<glm::vec4> colors{{0.35f, 0.6f, 0.95f, 1.f}, {0.85f, 0.92f, 1.f, 1.f}};
};

enum class ParticleShape : uint8_t {
  Square = 0,   // confetti
  Circle = 1,   // soft puff
  Glow = 2,     // spark: bright core, soft falloff
  Sparkle = 3,  // four-pointed twinkle
  Shard = 4,    // thin sharp sliver along its rotation
  Ring = 5,     // hollow ring
};

struct Particle {
  glm::vec3 position{0.f};
  float size = 0.1f;  // world units across
  glm::vec4 color{1.f};
  float rotation = 0.f;  // degrees, in the screen plane
  ParticleShape shape = ParticleShape::Circle;
  bool additive = false;
};

struct TrailPoint {
  glm::vec3 position{0.f};
  float width = 0.1f;
  glm::vec4 color{1.f};
};

// A ribbon through its points (oldest first), turned to face the camera.
struct Trail {
  std::vector<TrailPoint> points;
  bool additive = false;
};

// Everything one frame draws. Clear() keeps the storage for the next frame.
struct Frame {
  Camera camera;
  Light light;
  Sky sky;
  std::vector<DrawItem> items;
  std::vector<Particle> particles;
  std::vector<Trail> trails;
  UiList ui;

  void Clear() {
    items.clear();
    particles.clear();
    trails.clear();
    ui.Clear();
  }
};

struct FrameStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int instances = 0;  // 3D items drawn (shadow pass not counted)
  int uiQuads = 0;
  bool uiRedrawn = false;  // the UI or its pictures were drawn again, not copied from before
};

}  // namespace gf::render
