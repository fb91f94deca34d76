#pragma once
#include <glm/glm.hpp>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/scene/Object.h"

namespace gf {

class GameObject;
class Transform;
class Scene;
struct TypeInfo;

class Collider;
class Rigidbody;

struct ContactPoint {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};  // points from the other object towards this one
};

// What a behaviour learns about a contact.
struct Collision {
  Ref<GameObject> gameObject;  // the other object (the one holding the touched collider)
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other body, if any
  glm::vec3 relativeVelocity{0.f};
  std::vector<ContactPoint> contacts;
};

// Base of every component. Every callback has an empty default; a behaviour overrides what it
// uses. Callbacks run on the main thread in the frame order of the application.
class Behaviour : public Object {
 public:
  ~Behaviour() override;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  Scene& scene() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  const TypeInfo* type() const { return type_; }

  // Routines: the first step runs inside this call. They end at their current wait when
  // stopped, and with the owner's object when it is destroyed or deactivated.
  RoutineHandle StartRoutine(Routine r);
  RoutineHandle StartRoutine(const std::string& name);  // from this class's routine table
  void StopRoutine(RoutineHandle h);
  void StopAllRoutines();
  // Calls the operation `name` of this class after `delay` seconds of game time.
  void Invoke(const std::string& name, float delay);
  void CancelInvoke();
  // Runs the named operation (or starts the named routine) now; false if there is none.
  bool CallByName(const std::string& name);

  // Callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Engine components use this to learn that their node moved to another parent.
  virtual void OnTransformParentChanged() {}
  // A particle effect on the same object stopped playing.
  virtual void OnParticleSystemStopped() {}

  // Which per-frame callbacks the concrete class overrides, so the frame skips the others.
  enum Hook : uint8_t { kUpdateHook = 1, kLateUpdateHook = 2, kFixedUpdateHook = 4, kAllHooks = 7 };
  template <class T>
  static constexpr uint8_t HooksOf() {
    uint8_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) h |= kUpdateHook;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) h |= kLateUpdateHook;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) h |= kFixedUpdateHook;
    return h;
  }
  void SetHooks(uint8_t h) { hooks_ = h; }  // read once, when the behaviour is attached
  bool Hooks(uint8_t h) const { return (hooks_ & h) != 0; }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  uint8_t hooks_ = kAllHooks;  // a class the engine knows nothing of gets every call
  long creationOrder_ = 0;
  std::vector<RoutineHandle> invokes_;
};

}  // namespace gf
