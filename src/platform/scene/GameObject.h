/*
 * A node of the scene tree that owns its components and its transform. Parent and child links live
 * in the transform, and the searches here follow them up or down. Components enter through
 * AddComponent, which passes ownership to Attach and returns a plain pointer that the caller must
 * not delete. The searches skip components marked as destroyed, which can still be in the list.
 */
#pragma once
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

namespace gf {

class Scene;

class GameObject : public Object {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  GameObject* parent() const;
  long id() const { return id_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);
  bool CompareTag(const std::string& t) const { return tag == t; }
  // Names from the root down, for messages: "Level_3/Group0/Platform".
  std::string Path() const;
  bool persistent() const;  // survives scene loads
  bool destroyed() const { return destroyed_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    // Has to precede Attach, which hands the component to the scene. T is the concrete class here,
    // so its overrides can be told at compile time.
    raw->SetHooks(Behaviour::HooksOf<T>());
    Attach(std::move(c), typeid(T));
    return raw;
  }
  // For a component whose concrete class is known only at run time: its hooks stay as they are,
  // which by default means every per-frame callback.
  Behaviour* AddComponent(std::unique_ptr<Behaviour> c, const std::type_info& t) { return Attach(std::move(c), t); }

  // Matches with dynamic_cast, so T may also be a base class. The first match in list order wins;
  // null when there is none.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Tries this object first, then each child's whole subtree before the next child. Unless
  // includeInactive is set, an inactive object hides everything below it.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Starts with this object itself and takes no account of activity.
  template <class T>
  T* GetComponentInParent() {
    for (GameObject* g = this; g; g = g->parent())
      if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  // Unlike the searches above, this also exposes components already marked as destroyed.
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }

  // Called by Transform when the parent changed.
  void OnParentChanged();

 private:
  friend class Scene;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* c : transform_.children()) c->gameObject()->template CollectInChildren<T>(out, includeInactive);
  }
  Behaviour* Attach(std::unique_ptr<Behaviour> c, const std::type_info& t);
  void PropagateActive(bool wasActive);

  Scene* scene_;
  Transform transform_;
  long id_;
  // The object's own switch; activeInHierarchy also needs it set on every ancestor.
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  bool persistent_ = false;
  std::vector<std::unique_ptr<Behaviour>> components_;
};

// Shows or hides a referenced object; nothing when it is unset or gone.
inline void SetActive(const Ref<GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}

}  // namespace gf
