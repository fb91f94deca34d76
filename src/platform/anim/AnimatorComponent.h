#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/Animator.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Scene.h"

namespace gf {

// Plays a shared AnimatorController on its node. The AnimatorSystem advances it by the scaled
// frame time; after each advance the properties the current clip animates are written to the
// node (only those: a clip without "posY" leaves the height alone):
//   posX posY posZ    local position; on a UI node (RectTransform) posX/posY move the
//                     anchored position in UI units instead, since UI layout ignores it
//   rotX rotY rotZ    local Euler angles, degrees
//   scale             uniform local scale, then scaleX scaleY scaleZ per axis
//   alpha             the node's CanvasGroup if it has one, else its Image or Text colour
//   active            > 0.5 activates every child of the node, otherwise deactivates them
//                     (the node itself stays active so that its animator keeps running)
// Clip events call, by name, the operation of every other behaviour on the same object
// (`DisableObject` on a hit effect's callback behaviour); a callback set with
// SetEventCallback takes the event instead. When time is stopped (scaled frame time 0) or the
// component is disabled, nothing advances and pending triggers wait. Re-enabling after a
// disable starts again from the default state with default parameters.
class AnimatorComponent : public Behaviour {
 public:
  AnimatorComponent() = default;
  explicit AnimatorComponent(std::shared_ptr<const AnimatorController> controller);

  // Throws std::invalid_argument (from ValidateController) for a bad controller.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  bool HasController() const { return animator_ != nullptr; }
  // nullptr until a controller is set.
  Animator* animator() { return animator_.get(); }
  const Animator* animator() const { return animator_.get(); }

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // Starts the state from its beginning; the node takes its first pose at the next advance.
  void Play(const std::string& state);
  const std::string& CurrentState() const;  // empty without a controller

  // An explicit handler wins over by-name calls; an empty function removes it.
  void SetEventCallback(const std::string& event, std::function<void()> callback);

  // Clip seconds per second on top of the scaled frame time.
  float speed = 1.f;

  // One step: advance by dt, then write the clip's properties to the node.
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe();  // registers the type "Animator"

 private:
  void Dispatch(const std::string& event);
  void Apply();
  void WarnOnce(const std::string& key, const std::string& message);

  std::shared_ptr<const AnimatorController> controller_;
  std::shared_ptr<Animator> animator_;
  std::map<std::string, std::function<void()>> explicit_;
  std::set<std::string> warned_;
  bool resetOnEnable_ = false;
  // The Euler angles last written, so that animating one axis keeps the others as authored
  // rather than as re-read from the quaternion.
  glm::vec3 euler_{0.f};
  glm::quat written_{0.f, 0.f, 0.f, 0.f};
};

// Step 5 of the frame for animators, after tweens.
class AnimatorSystem : public SceneSystem {
 public:
  void Add(AnimatorComponent* a);
  void Frame(float dt) override;
  void SceneUnloaded() override;
  int order() const override { return 20; }
  size_t Count() const;

 private:
  std::vector<Ref<AnimatorComponent>> items_;
};

}  // namespace gf
