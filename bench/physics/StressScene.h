#pragma once
// The physics stress scene, described once so that every way of building it (bare Bullet,
// the physics World, later the whole engine) builds the same thing and can be compared.
//
// A static floor; a kinematic platform turning about Y; glass cylinders standing on it in a
// square grid; kinematic balls flying +Z in rows, their poses set every fixed step, wrapping
// from the far end back to the cannon.
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace gf::bench {

struct StressScene {
  int cylinders = 10;
  int balls = 0;
  float dt = 0.02f;

  glm::vec3 floorHalfExtents{50.f, 0.5f, 50.f};  // 100 x 1 x 100
  glm::vec3 floorPosition{0.f, -6.f, 0.f};

  float platformRadius = 3.f;
  float platformHeight = 0.4f;
  glm::vec3 platformPosition{0.f, 0.f, 8.f};
  float platformDegreesPerSecond = 56.f;

  float cylinderRadius = 0.25f;
  float cylinderHeight = 1.f;
  float cylinderMass = 1.f;
  float cylinderSpacing = 0.6f;

  float ballRadius = 0.2f;
  int ballsAbreast = 10;
  float ballSpacing = 0.3f;
  float ballRowSpacing = 2.7f;
  float ballStartZ = -6.95f;
  float ballWrapZ = 20.f;
  float ballSpeed = 25.f;
  float ballY = 0.5f;  // through the lower half of the cylinders

  // Centres of the cylinders: a square grid on the platform's top, 1 cm above it.
  std::vector<glm::vec3> CylinderPositions() const {
    std::vector<glm::vec3> out;
    const int cols = int(std::ceil(std::sqrt(float(cylinders))));
    const int rows = cols > 0 ? (cylinders + cols - 1) / cols : 0;
    const float y = platformPosition.y + 0.5f * platformHeight + 0.5f * cylinderHeight + 0.01f;
    for (int i = 0; i < cylinders; ++i) {
      const int c = i % cols, r = i / cols;
      out.push_back({platformPosition.x + (float(c) - 0.5f * float(cols - 1)) * cylinderSpacing, y,
                     platformPosition.z + (float(r) - 0.5f * float(rows - 1)) * cylinderSpacing});
    }
    return out;
  }

  std::vector<glm::vec3> BallStarts() const {
    std::vector<glm::vec3> out;
    for (int i = 0; i < balls; ++i) {
      const int c = i % ballsAbreast, r = i / ballsAbreast;
      out.push_back({(float(c) - 0.5f * float(ballsAbreast - 1)) * ballSpacing, ballY, ballStartZ + float(r) * ballRowSpacing});
    }
    return out;
  }

  // The platform's turn after `step` fixed steps.
  glm::quat PlatformRotation(int step) const {
    const float angle = glm::radians(platformDegreesPerSecond) * dt * float(step);
    return glm::angleAxis(angle, glm::vec3(0.f, 1.f, 0.f));
  }

  // One fixed step of a ball's flight; true when it wrapped (a teleport, not a motion).
  bool AdvanceBall(glm::vec3& p) const {
    p.z += ballSpeed * dt;
    if (p.z <= ballWrapZ) return false;
    p.z -= ballWrapZ - ballStartZ;
    return true;
  }
};

}  // namespace gf::bench
