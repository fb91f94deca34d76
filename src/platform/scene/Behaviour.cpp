/*
 * Connects a component to its owning object, the scene and the scene's routine scheduler. Name,
 * tag, transform and scene are forwarded to the owner, so they need a component that is already
 * attached. Enabling or disabling reaches the scene only while the owner is active in the
 * hierarchy. Named calls go through the type's tables, and a delayed call is itself a routine that
 * ends in CallByName.
 */
#include "platform/scene/Behaviour.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"

namespace gf {

Behaviour::~Behaviour() = default;

Transform& Behaviour::transform() const { return owner_->transform(); }
Scene& Behaviour::scene() const { return owner_->scene(); }
const std::string& Behaviour::name() const { return owner_->name; }
const std::string& Behaviour::tag() const { return owner_->tag; }
bool Behaviour::CompareTag(const std::string& t) const { return owner_->tag == t; }

bool Behaviour::isActiveAndEnabled() const { return !destroyed_ && enabled_ && owner_ && owner_->activeInHierarchy(); }

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) return;
  if (on) scene().Activate(this);
  else scene().Deactivate(this);
}

RoutineHandle Behaviour::StartRoutine(Routine r) {
  if (!owner_ || !owner_->activeInHierarchy()) {
    log::Warn("routine not started: ", owner_ ? owner_->name : std::string("?"), " is inactive");
    return {};
  }
  return scene().routines().Start(this, std::move(r));
}

RoutineHandle Behaviour::StartRoutine(const std::string& routineName) {
  const auto* fn = type_ ? type_->FindRoutine(routineName) : nullptr;
  if (!fn) {
    log::Error("no routine named ", routineName, " on ", name());
    return {};
  }
  // Tested before the routine function is called, because a routine runs its first step as soon as
  // it is created.
  if (!owner_->activeInHierarchy()) return {};
  return StartRoutine((*fn)(*this));
}

void Behaviour::StopRoutine(RoutineHandle h) {
  if (owner_) scene().routines().Stop(h);
}

void Behaviour::StopAllRoutines() {
  if (owner_) scene().routines().StopAllOf(this);
}

// Takes the name by value so that the coroutine frame holds its own copy; the caller's string may
// be gone when the delay ends.
static Routine InvokeLater(Behaviour* self, std::string what, float delay) {
  co_await WaitSeconds{delay};
  self->CallByName(what);
}

void Behaviour::Invoke(const std::string& opName, float delay) {
  if (!type_ || (!type_->FindOperation(opName) && !type_->FindRoutine(opName))) {
    log::Error("no operation named ", opName, " on ", name());
    return;
  }
  invokes_.push_back(StartRoutine(InvokeLater(this, opName, delay)));
}

void Behaviour::CancelInvoke() {
  for (auto h : invokes_) StopRoutine(h);
  invokes_.clear();
}

bool Behaviour::CallByName(const std::string& opName) {
  if (!type_) return false;
  // An operation takes precedence over a routine of the same name.
  if (const auto* op = type_->FindOperation(opName)) {
    (*op)(*this, Json());
    return true;
  }
  if (type_->FindRoutine(opName)) {
    // The result says that the name was found; on an inactive object the routine is still not
    // started.
    StartRoutine(opName);
    return true;
  }
  return false;
}

}  // namespace gf
