#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Types.h"
#include "base/RunState.h"

// In-level haptics: rate-limited pulses so a burst of contacts does not become a buzz.
class Haptics : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<Haptics>> instance;

  void Awake() override { instance = this; }
  void LateUpdate() override;
  void CannonShootTaptics();
  void CylinderTaptics();
  void ObstacleTaptics();
  void ExplosionTaptics();
  gf::Routine ObstacleTapticsEnum();
  bool available() const { return HapticsAvailable; }
  static void Describe();

 private:
  bool HapticsAvailable = true;
  int SetAvailableOnNextFrame = 0;
  int FrameSkipCount = 4;
  void Pulse(int strength);
  void MarkUsed();
};

// Events of the hit-effect animations.
class HitAnimCallback : public gf::Behaviour {
 public:
  void DisableObject();
  void LightHaptic();
  void RigidHaptic();
  void SoftHaptic();
  static void Describe();
};

// Runs its operations (by name on target objects) when the particle effect on its object stops.
class ParticleSystemCallback : public gf::Behaviour {
 public:
  std::vector<gf::OperationBinding> callbackEvent;
  std::vector<std::function<void()>> listeners;
  void OnParticleSystemStopped() override;
  static void Describe();
};
