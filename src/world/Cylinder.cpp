/*
 * Carries a cylinder from frozen on its platform, through free physics once the cannon fires, to
 * shrinking away at an unparent trigger. Start attaches and registers it, then waits on
 * Cannon::OnShoot; DisableKinematic sets physicsActive_, and until then the collision and trigger
 * handlers return at once. Contacts change the transform's parent as the cylinder lands or leaves,
 * and exitFromUnparentTriger_ marks the end of that cycle. The two concrete types differ in their
 * TargetList kind, and the watching one also turns its model toward the ball.
 */
#include "world/Cylinder.h"

#include <algorithm>

#include "base/TargetList.h"
#include "level/HitFeedback.h"
#include "base/Tags.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Visuals.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "shooting/Cannon.h"

using namespace gf;

void CylinderBase::Start() {
  myRigidbody_ = gameObject()->GetComponent<Rigidbody>();
  // A broken layout still plays, but its author hears of it.
  if (!myRigidbody_) log::Warn("cylinder ", gameObject()->Path(), " has no Rigidbody: it can never fall");
  BeforeAttach();
  // A PlatformTr that is already set skips the search and the reparenting too, so such a cylinder
  // keeps its current parent here.
  if (!PlatformTr) {
    GameObject* parent = gameObject()->parent();
    Transform* platform = parent ? parent->transform().Find("Platform") : nullptr;
    if (platform) {
      PlatformTr = platform->gameObject();
      transform().SetParent(platform, true);
    } else {
      log::Warn("cylinder ", gameObject()->Path(), " has no \"Platform\" beside it: it rides nothing");
    }
  }
  Register();
  if (myRigidbody_) myRigidbody_->SetKinematic(true);
  Cannon::OnShoot.Add(this, [this] { DisableKinematic(); }, Life());
}

void CylinderBase::DisableKinematic() {
  if (myRigidbody_) {
    myRigidbody_->SetKinematic(false);
    // A frozen cylinder moved only with its platform; the physics world reads that motion as a
    // velocity of its own, which would throw it off the platform the moment it comes alive.
    myRigidbody_->SetVelocity(glm::vec3(0.f));
    myRigidbody_->SetAngularVelocity(glm::vec3(0.f));
  }
  physicsActive_ = true;
  // One shot is enough: staying subscribed would zero the velocities of a moving cylinder at each
  // later shot.
  Cannon::OnShoot.Remove(this);
}

void CylinderBase::OnDisable() { Cannon::OnShoot.Remove(this); }

void CylinderBase::OnDestroy() {
  Cannon::OnShoot.Remove(this);
  // A knocked-off cylinder has already unregistered in OnTriggerEnter, so this can be the second
  // removal.
  Unregister();
}

void CylinderBase::OnCollisionEnter(const Collision& c) {
  if (!physicsActive_ || exitFromUnparentTriger_) return;
  GameObject* other = c.gameObject.Get();
  if (!other || !PlatformTr) return;
  // Already riding its platform: returns before ForceAdded is cleared, so only a landing that
  // reattaches clears it.
  if (gameObject()->parent() == PlatformTr.Get()) return;
  if (other->CompareTag(tags::Cylinder) || other->CompareTag(tags::Platform)) {
    ForceAdded = false;
    transform().SetParent(&PlatformTr->transform(), true);
  }
}

void CylinderBase::OnCollisionExit(const Collision& c) {
  if (!physicsActive_) return;
  GameObject* other = c.gameObject.Get();
  if (!other) return;
  if (other->CompareTag(tags::Platform)) {
    transform().SetParent(nullptr, true);
  } else if (other->CompareTag(tags::Cylinder) && !gameObject()->parent() && other->parent()) {
    // Only a parentless cylinder gets here. It joins the parent of the cylinder it left, which
    // need not be its own PlatformTr.
    transform().SetParent(&other->parent()->transform(), true);
  }
}

// A pop in the cylinder's own colour where it vanishes, so a player sees each one go.
static void Pop(GameObject* cylinder) {
  static const std::string kPop = "Prefabs/Effects/CylinderPop";
  if (!Resources::Exists(kPop)) return;
  glm::vec3 tint(1.f);
  if (auto* m = cylinder->GetComponentInChildren<MeshRenderer>()) {
    // Glass is pale; a stronger shade of its colour reads against the sky.
    glm::vec3 c(m->material.color);
    // Doubles the distance from the colour's own grey: (0.8, 0.9, 1.0) has grey 0.88 and becomes
    // about (0.72, 0.92, 1.0), blue being clamped from 1.12.
    glm::vec3 grey(glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)));
    tint = glm::clamp(grey + (c - grey) * 2.f, glm::vec3(0.f), glm::vec3(1.f));
  }
  GameObject* fx = Resources::Instantiate(kPop);
  fx->transform().SetPosition(cylinder->transform().position());
  for (ParticleSystem* ps : fx->GetComponentsInChildren<ParticleSystem>())
    ps->startColor = glm::vec4(tint * glm::vec3(ps->startColor), ps->startColor.a);
  Destroy(fx, 1.5f);
}

void CylinderBase::OnTriggerEnter(Collider* other) {
  if (!physicsActive_ || !other || exitFromUnparentTriger_) return;
  if (!other->CompareTag(tags::UnparentTrigger)) return;
  BeforeKnockOff();
  transform().SetParent(nullptr, true);
  // Leaves the target list now, not when the shrinking ends 0.3 s later.
  Unregister();
  HitFeedback::CylinderGone(gameObject());
  // The cylinder may be destroyed before the tween completes, so the callback looks it up again
  // instead of keeping a raw pointer.
  Ref<GameObject> self(gameObject());
  tween::Scale(gameObject(), glm::vec3(0.01f), 0.3f).OnComplete([self] {
    if (GameObject* g = self.Get()) {
      Pop(g);
      Destroy(g);
    }
  });
  // Stops a second trigger from starting another tween, and a contact from reattaching the
  // shrinking cylinder.
  exitFromUnparentTriger_ = true;
}

void CylinderBase::ForceAddedStatus() { StartRoutine(Coroutine_ForceAddedStatus()); }

Routine CylinderBase::Coroutine_ForceAddedStatus() {
  ForceAdded = true;
  // Landing back on the platform can clear the flag before this half second is over.
  co_await WaitSeconds{0.5};
  ForceAdded = false;
}

void Cylinder::Register() { TargetList::Add(TargetList::Kind::Plain, this); }
void Cylinder::Unregister() { TargetList::Remove(TargetList::Kind::Plain, this); }
void CylinderWatching::Register() { TargetList::Add(TargetList::Kind::Watching, this); }
void CylinderWatching::Unregister() { TargetList::Remove(TargetList::Kind::Watching, this); }

void CylinderWatching::BeforeAttach() {
  // Without a child modelTr_ stays empty and LateUpdate does nothing.
  if (transform().childCount() > 0) modelTr_ = transform().GetChild(0)->gameObject();
}

void CylinderWatching::BeforeKnockOff() { WatchBall = false; }

void CylinderWatching::LateUpdate() {
  GameObject* ball = Cannon::CurBall();
  if (!WatchBall || !ball || !modelTr_) return;
  Transform& model = modelTr_->transform();
  glm::vec3 d = ball->transform().position() - transform().position();
  d.y = 0;
  // A ball straight above or below leaves no horizontal direction to look along, so the identity
  // rotation stands in.
  glm::quat target = glm::length(d) > 0 ? LookRotation(d, glm::vec3(0, 1, 0)) : glm::quat(1, 0, 0, 0);
  // At 60 frames a second this turns a third of the remaining way; frames of 0.05 s or longer
  // reach the target at once, and the cap prevents overshooting.
  float t = std::min(20.f * Time::deltaTime, 1.f);
  model.SetRotation(glm::slerp(model.rotation(), target, t));
  // Keeps only the local yaw, so the model stays upright relative to a tilted cylinder.
  model.SetLocalEulerAngles(glm::vec3(0, model.localEulerAngles().y, 0));
}

void Cylinder::Describe() {
  RegisterType<Cylinder>("Cylinder").Field("PlatformTr", &Cylinder::PlatformTr).Op("ForceAddedStatus", &Cylinder::ForceAddedStatus);
}
void CylinderWatching::Describe() {
  RegisterType<CylinderWatching>("CylinderWatching")
      .Field("PlatformTr", &CylinderWatching::PlatformTr)
      .Field("WatchBall", &CylinderWatching::WatchBall)
      .Op("ForceAddedStatus", &CylinderWatching::ForceAddedStatus);
}
