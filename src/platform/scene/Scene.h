#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/GameObject.h"

namespace gf {

// A per-scene engine service (physics, tweens, animators, particles). Created on first use,
// reset when a scene is unloaded.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(float /*dt*/) {}  // after the behaviours' fixed-step callbacks
  virtual void Frame(float /*dt*/) {}      // step 5 of the frame: scaled frame time
  virtual void SceneUnloaded() {}          // every non-persistent object is gone
  virtual int order() const { return 0; }  // lower runs first
};

// Every object of the running game: the active scene's and the persistent ones.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene* Current();
  static void SetCurrent(Scene* s);

  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Behaviour* b, float delay = 0);
  void MarkPersistent(GameObject* go);  // DontDestroyOnLoad for a root
  void DestroyAllNonPersistent();       // at once, with callbacks

  GameObject* Find(const std::string& name) const;  // active objects only
  GameObject* FindIncludingInactive(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindAllWithTag(const std::string& tag) const;
  std::vector<GameObject*> Roots() const;
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (auto& g : objects_)
      if (!g->destroyed_ && (includeInactive || g->activeInHierarchy()))
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& g : objects_)
      if (!g->destroyed_ && (includeInactive || g->activeInHierarchy()))
        for (T* t : g->GetComponents<T>()) out.push_back(t);
    return out;
  }
  // Calls f(Behaviour*) for every live component, active or not, in FindComponents' order.
  template <class F>
  void ForEachComponent(F&& f) const {
    for (auto& g : objects_)
      if (!g->destroyed_)
        for (auto& c : g->components())
          if (!c->destroyed_) f(c.get());
  }
  size_t ObjectCount() const;
  // Changes whenever an object or a component is added or memory is freed, and is never
  // reused by any scene: components gathered at one version (FindComponents(true)) are all
  // still in memory, in the same order, while the version holds.
  long version() const { return version_; }

  RoutineScheduler& routines() { return routines_; }

  template <class T>
  T& GetSystem() {
    auto it = systems_.find(std::type_index(typeid(T)));
    if (it == systems_.end()) {
      auto s = std::make_unique<T>();
      T* raw = s.get();
      systems_.emplace(std::type_index(typeid(T)), std::move(s));
      RebuildSystemOrder();
      return *raw;
    }
    return static_cast<T&>(*it->second);
  }
  template <class T>
  T* TryGetSystem() {
    auto it = systems_.find(std::type_index(typeid(T)));
    return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // While building (a scene builder or a template), new components wait to be awoken until
  // the whole tree is wired; EndBuild awakes them in creation order.
  void BeginBuild();
  void EndBuild();
  bool building() const { return buildDepth_ > 0; }

  // Frame steps, called by the application in this order.
  void RunFixedStep(float dt);  // behaviours' fixed step, fixed routines, systems
  void RunStarts();
  void RunUpdate();             // per-frame callbacks, then frame routines
  void RunSystems(float dt);
  void RunLateUpdate();
  void RunEndOfFrame();         // delayed and deferred destroys

  // Engine internals used by GameObject and Behaviour.
  void OnComponentAttached(Behaviour* b);
  void Activate(Behaviour* b);    // awake (once) and enable if active
  void Deactivate(Behaviour* b);  // disable callbacks
  void QueueStart(Behaviour* b);
  long NextCreationOrder() { return ++creationCounter_; }
  long NextObjectId() { return ++objectCounter_; }

 private:
  struct Delayed {
    double at;
    Ref<GameObject> go;
    Ref<Behaviour> b;
  };
  void DestroyNow(GameObject* go);
  void DestroyNow(Behaviour* b);
  void Collect();
  void RebuildSystemOrder();

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Behaviours whose class overrides Update, LateUpdate, FixedUpdate, in creation order: the frame
  // walks these and never touches the rest.
  std::vector<Behaviour*> updaters_, lateUpdaters_, fixedUpdaters_;
  std::vector<Behaviour*> startQueue_;
  std::vector<Behaviour*> pendingAwake_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Behaviour>> destroyComponentQueue_;
  std::vector<Delayed> delayed_;
  std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
  std::vector<SceneSystem*> systemOrder_;
  std::vector<SceneSystem*> fixedSystems_, frameSystems_;  // copies walked by the frame
  RoutineScheduler routines_;
  int buildDepth_ = 0;
  long creationCounter_ = 0;
  long objectCounter_ = 0;
  long version_;
  bool hasNulls_ = false;
};

// Shorthands on the current scene.
GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
void Destroy(GameObject* go, float delay = 0);
void Destroy(Behaviour* b, float delay = 0);

}  // namespace gf
