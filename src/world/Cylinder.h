#pragma once
#include "platform/physics/Components.h"
#include "platform/scene/Behaviour.h"
#include "shooting/BallTarget.h"

// A glass target: rides its platform frozen until the first shot, then is pushed around by
// physics, and leaves play when it falls into a catch volume.
class CylinderBase : public BallTarget {
 public:
  gf::Rigidbody* TargetBody() const override { return MyRigidbody(); }
  void Knocked() override { StartRoutine(Coroutine_ForceAddedStatus()); }
  gf::Ref<gf::GameObject> PlatformTr;  // the node named "Platform" it rides
  bool ForceAdded = false;

  gf::Rigidbody* MyRigidbody() const { return myRigidbody_.Get(); }
  bool physicsActive() const { return physicsActive_; }
  bool ExitFromUnparentTriger() const { return exitFromUnparentTriger_; }

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnCollisionEnter(const gf::Collision& c) override;
  void OnCollisionExit(const gf::Collision& c) override;
  void OnTriggerEnter(gf::Collider* other) override;

  void DisableKinematic();
  void ForceAddedStatus();
  gf::Routine Coroutine_ForceAddedStatus();

 protected:
  virtual void Register() = 0;
  virtual void Unregister() = 0;
  virtual void BeforeAttach() {}
  virtual void BeforeKnockOff() {}
  gf::Ref<gf::Rigidbody> myRigidbody_;
  bool exitFromUnparentTriger_ = false;
  bool physicsActive_ = false;
};

class Cylinder : public CylinderBase {
 public:
  bool PlainTarget() const override { return true; }
  static void Describe();

 protected:
  void Register() override;
  void Unregister() override;
};

// Same rules; its visible model (the first child) turns to face the current ball.
class CylinderWatching : public CylinderBase {
 public:
  bool PlainTarget() const override { return false; }
  bool WatchBall = true;
  gf::Transform* ModelTr() const { return modelTr_ ? &modelTr_->transform() : nullptr; }
  void LateUpdate() override;
  static void Describe();

 protected:
  void Register() override;
  void Unregister() override;
  void BeforeAttach() override;
  void BeforeKnockOff() override;

 private:
  gf::Ref<gf::GameObject> modelTr_;
};
