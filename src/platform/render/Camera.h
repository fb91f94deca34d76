#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace gf::render {

// A camera in the game's left-handed world (+X right, +Y up, +Z away from the viewer).
// It looks along its local +Z with local +Y up; the flip to OpenGL's right-handed eye space
// happens in View() and nowhere else.
struct Camera {
  glm::vec3 position{0.f, 0.f, -10.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 200.f;

  // Looks from `eye` at `target`; +Y as near `up` as possible.
  static Camera LookAt(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0.f, 1.f, 0.f}, float fovDegrees = 60.f);

  glm::vec3 Forward() const { return rotation * glm::vec3(0.f, 0.f, 1.f); }
  glm::vec3 Right() const { return rotation * glm::vec3(1.f, 0.f, 0.f); }
  glm::vec3 Up() const { return rotation * glm::vec3(0.f, 1.f, 0.f); }

  glm::mat4 View() const;  // world to OpenGL eye space
  glm::mat4 Projection(float aspect) const;  // framed for the aspect (input::FramedFieldOfView)
  // A world point in view coordinates: (0,0) top left, (1,1) bottom right; empty when the
  // point is behind the camera.
  std::optional<glm::vec2> WorldToView(glm::vec3 world, float aspect) const;
};

// Rotation whose +Z runs along `forward` and whose +Y is as near `up` as possible.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0.f, 1.f, 0.f});

}  // namespace gf::render
