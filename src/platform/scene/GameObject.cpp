/*
 * Handles what depends on an object's place in the hierarchy: its path, effective activity,
 * persistence and the attaching of components. Activity and persistence are not cached but worked
 * out by walking up the parents at each call. Changes travel the other way, down the subtree with
 * an explicit stack, to the scene or to the components themselves.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"

namespace gf {

std::string GameObject::Path() const {
  std::string path = name;
  for (const GameObject* p = parent(); p; p = p->parent()) path = p->name + "/" + path;
  return path;
}

GameObject::GameObject(Scene* scene, std::string n)
    : name(std::move(n)), scene_(scene), transform_(this), id_(scene->NextObjectId()) {}

GameObject::~GameObject() = default;

GameObject* GameObject::parent() const {
  Transform* p = transform_.parent();
  return p ? p->gameObject() : nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent())
    if (!g->activeSelf_) return false;
  return true;
}

// One persistent ancestor is enough to make the whole subtree persistent.
bool GameObject::persistent() const {
  for (const GameObject* g = this; g; g = g->parent())
    if (g->persistent_) return true;
  return false;
}

Behaviour* GameObject::Attach(std::unique_ptr<Behaviour> c, const std::type_info& t) {
  Behaviour* raw = c.get();
  raw->owner_ = this;
  // A type set on the component beforehand is kept; otherwise it is looked up by the C++ type.
  if (!raw->type_) raw->type_ = Types::Find(std::type_index(t));
  raw->creationOrder_ = scene_->NextCreationOrder();
  components_.push_back(std::move(c));
  // Comes last, so the scene receives a component that has its owner, type and creation order and
  // is already in the list.
  scene_->OnComponentAttached(raw);
  return raw;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  // Must be read before the flag changes. Under an inactive parent it is false before and after,
  // so nothing is propagated.
  bool was = activeInHierarchy();
  activeSelf_ = on;
  PropagateActive(was);
}

// Walks the subtree whose effective activity may have changed.
void GameObject::PropagateActive(bool wasActive) {
  bool now = activeInHierarchy();
  if (now == wasActive) return;
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g->destroyed_) continue;
    if (g != this && !g->activeSelf_) continue;  // its subtree stays inactive either way
    for (auto& c : g->components_) {
      if (c->destroyed_) continue;
      if (now) scene_->Activate(c.get());
      else scene_->Deactivate(c.get());
    }
    for (Transform* ch : g->transform_.children()) stack.push_back(ch->gameObject());
  }
}

void GameObject::OnParentChanged() {
  // The whole subtree hears of it: a collider below may now belong to another body.
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& c : g->components_)
      if (!c->destroyed_) c->OnTransformParentChanged();
    for (Transform* ch : g->transform_.children()) stack.push_back(ch->gameObject());
  }
}

}  // namespace gf
