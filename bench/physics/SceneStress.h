#pragma once
// The stress scene as the game builds it: objects with rigid bodies and colliders, behaviours
// that turn the platform and fly the balls, the engine's frame loop with the fixed 1/60 s frame
// and nothing drawn.
#include <stdexcept>
#include <vector>

#include "StressScene.h"
#include "platform/core/Log.h"
#include "platform/physics/Components.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

namespace gf::bench {

inline constexpr float kFrame = 1.0f / 60.0f;

// Turns its node in the fixed step, as the game's platform does.
class SpinPlatform : public Behaviour {
 public:
  const StressScene* stress = nullptr;
  int steps = 0;
  void FixedUpdate() override { transform().SetLocalRotation(stress->PlatformRotation(++steps)); }
};

// Sets its node's position every fixed step, as the game's flying ball does.
class FlyingBall : public Behaviour {
 public:
  const StressScene* stress = nullptr;
  glm::vec3 at{0.f};
  void FixedUpdate() override {
    stress->AdvanceBall(at);
    transform().SetLocalPosition(at);
  }
};

// Hears its contacts, as the game's glass cylinder does.
class Glass : public Behaviour {
 public:
  size_t* contacts = nullptr;
  void OnCollisionEnter(const Collision&) override { ++*contacts; }
  void OnCollisionExit(const Collision&) override { ++*contacts; }
};

class SceneStress {
 public:
  explicit SceneStress(const StressScene& s) : stress_(s) {
    log::SetQuiet(true);
    Time::Reset();
    Time::fixedDeltaTime = s.dt;
    SceneManager::Reset();
    Scene::SetCurrent(&scene_);

    GameObject* floor = scene_.CreateObject("Floor");
    floor->transform().SetLocalPosition(s.floorPosition);
    floor->AddComponent<BoxCollider>()->size = 2.f * s.floorHalfExtents;

    // A kinematic body, as in the bare build: Bullet gives it the velocity of its turn, so its
    // friction works on the cylinders alike in both.
    GameObject* platform = scene_.CreateObject("Platform");
    platform->transform().SetLocalPosition(s.platformPosition);
    Rigidbody* platformBody = platform->AddComponent<Rigidbody>();
    platformBody->isKinematic = true;
    auto* pc = platform->AddComponent<CylinderCollider>();
    pc->radius = s.platformRadius;
    pc->height = s.platformHeight;
    spin_ = platform->AddComponent<SpinPlatform>();
    spin_->stress = &stress_;

    for (const glm::vec3& p : s.CylinderPositions()) {
      GameObject* g = scene_.CreateObject("Cylinder");
      g->transform().SetLocalPosition(p);
      auto* rb = g->AddComponent<Rigidbody>();
      rb->mass = s.cylinderMass;
      rb->angularDrag = 0.f;  // as bare Bullet's default
      auto* c = g->AddComponent<CylinderCollider>();
      c->radius = s.cylinderRadius;
      c->height = s.cylinderHeight;
      g->AddComponent<Glass>()->contacts = &contacts_;
      cylinders_.push_back(g);
    }

    for (const glm::vec3& p : s.BallStarts()) {
      GameObject* g = scene_.CreateObject("Ball");
      g->transform().SetLocalPosition(p);
      auto* rb = g->AddComponent<Rigidbody>();
      rb->driven = true;
      rb->useGravity = false;
      g->AddComponent<SphereCollider>()->radius = s.ballRadius;
      auto* fly = g->AddComponent<FlyingBall>();
      fly->stress = &stress_;
      fly->at = p;
    }
    // The first frame runs the starts (its time holds no fixed step); the bodies are built
    // now too (a call on a body builds what is pending), so that the timed part is the
    // simulation alone, as in the bare build, with or without balls.
    loop_.Step(kFrame);
    platformBody->WakeUp();
    if (spin_->steps != 0) throw std::logic_error("SceneStress: a fixed step ran while building");
  }
  ~SceneStress() { Scene::SetCurrent(nullptr); }

  // Where each cylinder is now, in creation order.
  std::vector<glm::vec3> CylinderPositions() const {
    std::vector<glm::vec3> out;
    for (const GameObject* g : cylinders_) out.push_back(g->transform().position());
    return out;
  }

  // Frames until one more fixed step has run; the contact callbacks heard meanwhile.
  size_t Step() {
    const int target = spin_->steps + 1;
    contacts_ = 0;
    while (spin_->steps < target) loop_.Step(kFrame);
    return contacts_;
  }

 private:
  StressScene stress_;
  Scene scene_;
  FrameLoop loop_{scene_};
  SpinPlatform* spin_ = nullptr;
  std::vector<GameObject*> cylinders_;
  size_t contacts_ = 0;
};

}  // namespace gf::bench
