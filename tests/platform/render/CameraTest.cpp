// The camera in the game's left-handed frame.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"

namespace gf::render {
namespace {

TEST(CameraTest, LookAtPutsZAlongTheViewAndYUp) {
  Camera c = Camera::LookAt({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f});
  EXPECT_LT(glm::length(c.Forward() - glm::vec3(0, 0, 1)), 1e-5f);
  EXPECT_LT(glm::length(c.Right() - glm::vec3(1, 0, 0)), 1e-5f);  // left-handed: +X right when looking along +Z
  EXPECT_LT(glm::length(c.Up() - glm::vec3(0, 1, 0)), 1e-5f);

  Camera down = Camera::LookAt({0.f, 10.f, 0.f}, {0.f, 0.f, 0.f});  // straight down: up is degenerate
  EXPECT_LT(glm::length(down.Forward() - glm::vec3(0, -1, 0)), 1e-5f);
  EXPECT_NEAR(glm::dot(down.Up(), down.Forward()), 0.f, 1e-5f);
}

TEST(CameraTest, WorldToViewFollowsTheScreen) {
  Camera c = Camera::LookAt({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f});
  struct Case {
    glm::vec3 world;
    bool right, below;
  };
  const Case cases[] = {{{1, 0, 0}, true, false}, {{-1, 0, 0}, false, false}, {{0, 1, 0}, false, false}, {{0, -1, 0}, false, true}};
  glm::vec2 centre = *c.WorldToView({0, 0, 0}, 0.5625f);
  EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
  for (const Case& k : cases) {
    glm::vec2 v = *c.WorldToView(k.world, 0.5625f);
    if (k.world.x != 0) {
      EXPECT_EQ(v.x > 0.5f, k.right);
    }
    if (k.world.y != 0) {
      EXPECT_EQ(v.y > 0.5f, k.below);
    }
  }
  EXPECT_FALSE(c.WorldToView({0, 0, -20}, 0.5625f).has_value());  // behind
  // The top edge of the view is half the field of view up.
  glm::vec2 top = *c.WorldToView({0.f, 10.f * std::tan(glm::radians(30.f)), 0.f}, 0.5625f);
  EXPECT_NEAR(top.y, 0.f, 1e-4f);
}

}  // namespace
}  // namespace gf::render
