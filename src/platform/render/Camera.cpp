/*
 * Builds camera rotations and the matrices that take world points to the screen. LookRotation
 * makes the basis LookAt stores. View inverts it and flips Z, Projection adds perspective, and
 * WorldToView runs a point through both.
 */
#include "platform/render/Camera.h"

#include "platform/input/Letterbox.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace gf::render {

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  float len = glm::length(forward);
  // Written as a negation so that a NaN length gives the identity too.
  if (!(len > 1e-8f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  glm::vec3 f = forward / len;
  // In this left-handed frame right = up × forward (for f=+Z, up=+Y that is +X).
  glm::vec3 r = glm::cross(up, f);
  // With up parallel to forward the cross product vanishes and another axis stands in: looking
  // straight down, f.z is 0 and +Z serves.
  if (glm::length(r) < 1e-5f) r = glm::cross(std::abs(f.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0), f);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Camera Camera::LookAt(glm::vec3 eye, glm::vec3 target, glm::vec3 up, float fovDegrees) {
  Camera c;
  c.position = eye;
  c.rotation = LookRotation(target - eye, up);
  c.fieldOfView = fovDegrees;
  return c;
}

glm::mat4 Camera::View() const {
  glm::mat3 r = glm::mat3_cast(glm::normalize(rotation));
  glm::mat3 toLocal = glm::transpose(r);
  glm::mat4 v(toLocal);
  v[3] = glm::vec4(-(toLocal * position), 1.f);
  // Camera-local +Z (forward) becomes OpenGL's -Z.
  glm::mat4 flip(1.f);
  flip[2][2] = -1.f;
  return flip * v;
}

glm::mat4 Camera::Projection(float aspect) const {
  aspect = aspect > 0 ? aspect : 1.f;
  return glm::perspective(glm::radians(input::FramedFieldOfView(fieldOfView, aspect)), aspect, nearClip, farClip);
}

std::optional<glm::vec2> Camera::WorldToView(glm::vec3 world, float aspect) const {
  glm::vec4 clip = Projection(aspect) * View() * glm::vec4(world, 1.f);
  if (clip.w <= 1e-6f) return std::nullopt;
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // NDC y points up, view y down: (0, 1) becomes (0.5, 0).
  return glm::vec2(ndc.x * 0.5f + 0.5f, 0.5f - ndc.y * 0.5f);
}

}  // namespace gf::render
