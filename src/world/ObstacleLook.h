#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"

#include "platform/scene/Visuals.h"
#include "world/Platform.h"

// How an obstacle with a layer rule looks: ghosted while balls pass through it, filling in
// during the moment before it meets balls again, solid while it does. Looks only: the rule
// is the Obstacle's.
class ObstacleLook : public gf::Behaviour {
 public:
  static constexpr float kGhostAlpha = 0.22f;
  static constexpr float kWarning = 0.35f;  // seconds of filling in before it turns deadly

  // 0 ghosted, 1 solid.
  float solidity() const { return solidity_; }

  void Start() override;
  void LateUpdate() override;
  static void Describe();

 private:
  // Whether the rule would let the obstacle meet balls `ahead` seconds from now.
  bool MeetsBallsIn(float ahead) const;
  void Apply();

  gf::Ref<Obstacle> obstacle_;
  struct Part {
    gf::Ref<gf::MeshRenderer> renderer;
    float alpha;
  };
  std::vector<Part> parts_;
  glm::vec3 lastPosition_{0.f};
  glm::vec3 velocity_{0.f};
  float solidity_ = 1.f;
  float applied_ = -1.f;
};
