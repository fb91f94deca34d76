#pragma once
// Small worlds for the physics tests: a fixed step of 0.02 s and bodies built in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/physics/World.h"

namespace gf::physics::test {

constexpr float kDt = 0.02f;

inline Pose At(const glm::vec3& p) { return {p, glm::quat(1.f, 0.f, 0.f, 0.f)}; }

inline BodyDesc Body(BodyKind kind, ShapeDesc shape, const glm::vec3& pos, uint64_t userId = 0, int layer = 0) {
  BodyDesc d;
  d.kind = kind;
  d.shapes.push_back(std::move(shape));
  d.pose = At(pos);
  d.userId = userId;
  d.layer = layer;
  return d;
}

// A floor whose top face is at y = 0.
inline BodyDesc Floor(uint64_t userId = 1) {
  return Body(BodyKind::Static, ShapeDesc::Box({10.f, 0.5f, 10.f}, userId * 10), {0.f, -0.5f, 0.f}, userId);
}

// Steps n times and returns every event, each tagged with the step (1-based) it came from.
struct Tagged {
  int step;
  ContactEvent event;
};
inline std::vector<Tagged> StepN(World& w, int n) {
  std::vector<Tagged> out;
  for (int i = 1; i <= n; ++i)
    for (const ContactEvent& e : w.Step(kDt)) out.push_back({i, e});
  return out;
}

inline int Count(const std::vector<Tagged>& ev, ContactEventType type) {
  return int(std::count_if(ev.begin(), ev.end(), [type](const Tagged& t) { return t.event.type == type; }));
}

inline bool Involves(const ContactEvent& e, BodyId a, BodyId b) {
  return (e.bodyA == a && e.bodyB == b) || (e.bodyA == b && e.bodyB == a);
}

}  // namespace gf::physics::test
