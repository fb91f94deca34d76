#pragma once
#include "platform/physics/Components.h"
#include "platform/scene/Behaviour.h"

// What a ball knocks off its platform. The world's cylinders implement it, so the ball needs
// no header of the world.
class BallTarget : public gf::Behaviour {
 public:
  // A plain target is found from any object below it; the other kind only on the object hit.
  virtual bool PlainTarget() const = 0;
  virtual gf::Rigidbody* TargetBody() const = 0;
  // Counts the target as knocked: it goes physical and is watched until it settles or leaves.
  virtual void Knocked() = 0;
  // The nearest target of one kind on g or, with ancestors, above it.
  static BallTarget* Find(gf::GameObject* g, bool plain, bool ancestors) {
    for (; g; g = ancestors ? g->parent() : nullptr)
      for (BallTarget* t : g->GetComponents<BallTarget>())
        if (t->PlainTarget() == plain) return t;
    return nullptr;
  }
};
