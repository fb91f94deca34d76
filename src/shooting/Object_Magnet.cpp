/*
 * Collects targets as they enter the trigger and pulls them with a constant force at each physics
 * step. OnTriggerEnter sorts them into a list of plain targets and a list of the other kind, and
 * FixedUpdate hands one of the two to Pull.
 */
#include "shooting/Object_Magnet.h"

#include <algorithm>

#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"

using namespace gf;

void Object_Magnet::Awake() {
  _targets.clear();
  _targets2.clear();
  active_ = _attractionEffect.empty();
}

namespace {
bool Holds(const std::vector<Ref<BallTarget>>& list, BallTarget* t) {
  return std::any_of(list.begin(), list.end(), [t](const Ref<BallTarget>& r) { return r.Get() == t; });
}
}  // namespace

void Object_Magnet::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* g = other->gameObject();
  BallTarget* c = BallTarget::Find(g, true, true);
  BallTarget* w = c ? nullptr : BallTarget::Find(g, false, false);
  if (!active_) return;
  // A target can enter again or with several colliders; a second entry would double its pull.
  if (c && !Holds(_targets, c)) _targets.push_back(c);
  else if (w && !Holds(_targets2, w)) _targets2.push_back(w);
}

void Object_Magnet::Pull(const std::vector<Ref<BallTarget>>& list) {
  const glm::vec3 here = transform().position();
  for (const Ref<BallTarget>& r : list) {
    BallTarget* t = r.Get();
    if (!t) continue;
    Rigidbody* rb = t->TargetBody();
    if (!rb) continue;
    glm::vec3 d = t->transform().position() - here;
    // A target right at the magnet's centre has no direction, and normalizing a zero vector would
    // give no valid force.
    if (glm::length(d) < 1e-6f) continue;
    // The vector d points away from the magnet, so the minus sign turns the push into a pull, 2000
    // strong at any distance.
    rb->AddForce(glm::normalize(d) * -POWER, ForceMode::Force);
  }
}

void Object_Magnet::FixedUpdate() {
  if (!active_) return;
  // Watching cylinders are pulled only while no plain one has been caught.
  if (!_targets.empty()) Pull(_targets);
  else Pull(_targets2);
}

void Object_Magnet::Describe() {
  RegisterType<Object_Magnet>("Object_Magnet").Field("_attractionEffect", &Object_Magnet::_attractionEffect);
}
