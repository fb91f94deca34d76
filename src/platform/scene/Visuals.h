#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Types.h"

namespace gf {

// The components a renderer draws from. They hold looks only; drawing lives in platform/render.

class Camera : public Behaviour {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 200.f;
  // Moves the drawn view only, in the camera's own frame (a kick on a hit): whatever reads
  // the camera's pose (aiming, the booster overlay) never sees it.
  glm::vec3 viewOffset{0.f};
  // The vertical field of view actually shown at `aspect`: wider than `fieldOfView` on a
  // screen narrower than the reference, so the sides of the scene stay in view.
  float FieldOfView(float aspect) const;
  static Camera* Main();  // the first active camera of the current scene
  // Where a world point shows, x from 0 (left) to 1 (right) and y from 0 (bottom) to 1 (top)
  // of a view of the given width / height; nothing for a point behind the camera.
  std::optional<glm::vec2> WorldToView(glm::vec3 world, float aspect) const;
  // The world point that shows at `view` (as WorldToView gives it), `depth` along the camera's
  // forward axis.
  glm::vec3 ViewToWorld(glm::vec2 view, float depth, float aspect) const;
  static void Describe();
};

// A vertical sky gradient painted behind everything; colours run from top to bottom.
struct SkyGradient {
  std::vector<glm::vec4> colors;
};

class GradientSky : public Behaviour {
 public:
  SkyGradient gradient{{glm::vec4(0.35f, 0.6f, 0.95f, 1.f), glm::vec4(0.85f, 0.92f, 1.f, 1.f)}};
  void SetBackground(const SkyGradient& g) { gradient = g; }
  static void Describe();
};

class DirectionalLight : public Behaviour {
 public:
  glm::vec3 color{1.f, 0.97f, 0.92f};
  float intensity = 1.f;
  glm::vec3 ambient{0.45f, 0.5f, 0.6f};
  bool shadows = true;
  static void Describe();
};

struct Material {
  glm::vec4 color{1.f};
  float gloss = 0.3f;
  glm::vec3 emission{0.f};
  bool glass = false;  // translucent with a rim highlight, drawn after the solids
};

template <>
struct FieldReader<Material> {  // {"color": c, "gloss": g, "emission": e, "glass": b}
  static void Read(const Json& j, Material& m, LoadContext& c);
};

// A primitive mesh ("box", "cylinder", "sphere", "capsule", "torus", "plane", or a named
// model) drawn at the node's pose, scaled by `size` in its own frame.
class MeshRenderer : public Behaviour {
 public:
  // The renderer's built-in meshes: any other name is a load error (it would draw nothing).
  static constexpr const char* kMeshNames[] = {"box",    "rounded_box", "cylinder", "cone",   "sphere",
                                               "capsule", "torus",      "plane",    "cannon", "platform"};
  std::string mesh = "box";
  glm::vec3 size{1.f};
  glm::vec3 offset{0.f};
  Material material;
  bool castShadows = true;
  static void Describe();
};

void RegisterVisualTypes();

}  // namespace gf
