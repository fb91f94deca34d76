#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/scene/Scene.h"

namespace gf {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutSine, InBack, OutBack, OutElastic, OutBounce };
constexpr Ease kDefaultEase = Ease::OutQuad;
float Evaluate(Ease e, float t);  // t in [0, 1]

class TweenSystem;

// Handle to a running tween; chain settings right after creating it.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(TweenSystem* s, uint64_t id) : sys_(s), id_(id) {}
  TweenHandle& Delay(float seconds);
  TweenHandle& SetEase(Ease e);
  TweenHandle& OnComplete(std::function<void()> fn);
  TweenHandle& Unscaled(bool on = true);  // advance in real time, not game time
  TweenHandle& Loops(int count);           // -1 forever; yoyo back and forth
  void Kill(bool complete = false);
  bool Active() const;
  uint64_t id() const { return id_; }

 private:
  TweenSystem* sys_ = nullptr;
  uint64_t id_ = 0;
};

// Value-animation: tweens advance by the scaled frame time (step 5 of the frame) and die with
// their target object.
class TweenSystem : public SceneSystem {
 public:
  struct Item {
    uint64_t id;
    Ref<GameObject> target;  // empty ref with hasTarget false: free-standing
    bool hasTarget;
    float from, to, duration, delay, elapsed = 0;
    Ease ease = kDefaultEase;
    bool unscaled = false;
    int loops = 1;
    bool forward = true;
    bool killed = false;
    std::function<void(float)> apply;
    std::function<void()> onComplete;
  };

  TweenHandle Value(GameObject* target, float from, float to, float duration, std::function<void(float)> apply);
  void KillAll(GameObject* target, bool complete = false);
  void Frame(float dt) override;
  void SceneUnloaded() override;
  int order() const override { return 10; }
  Item* Find(uint64_t id);
  size_t Count() const;

 private:
  std::vector<Item> items_;
  uint64_t nextId_ = 1;
};

namespace tween {
TweenSystem& System();  // of the current scene
TweenHandle Scale(GameObject* target, const glm::vec3& to, float duration);
TweenHandle ScaleFrom(GameObject* target, const glm::vec3& from, const glm::vec3& to, float duration);
TweenHandle Move(GameObject* target, const glm::vec3& toLocal, float duration);
TweenHandle Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> apply);
TweenHandle Delay(GameObject* owner, float seconds, std::function<void()> then);
void Kill(GameObject* target, bool complete = false);
// For a routine: `co_await tween::Ended(h)` resumes in the first frame after the tween ended
// (or at once when it has already), as a hand-written loop over its frames would.
WaitUntil Ended(TweenHandle h);
}  // namespace tween

}  // namespace gf
