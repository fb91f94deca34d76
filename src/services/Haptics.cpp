/*
 * Drives the device's vibration from game events and runs follow-up work when a particle effect
 * stops. In Haptics, a contact method pulses only while HapticsAvailable is true and then clears
 * it; LateUpdate() counts frames down and sets it again. HitAnimCallback calls the device
 * directly, outside that limit. ParticleSystemCallback runs its bound operations first and its
 * listeners second.
 */
#include "services/Haptics.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"

using namespace gf;

void Haptics::Pulse(int strength) { Services::HapticsPackage().Impact(static_cast<ImpactStrength>(strength)); }

void Haptics::MarkUsed() {
  HapticsAvailable = false;
  SetAvailableOnNextFrame = FrameSkipCount;
}

// After MarkUsed() sets the counter to 4, successive calls bring it to 3, 2, 1 and 0, so pulses
// are allowed again at the fourth. The counter then restarts at 4 and keeps cycling while idle.
void Haptics::LateUpdate() {
  if (SetAvailableOnNextFrame < 0) return;
  --SetAvailableOnNextFrame;
  if (SetAvailableOnNextFrame <= 0) {
    HapticsAvailable = true;
    SetAvailableOnNextFrame = FrameSkipCount;
  }
}

void Haptics::CannonShootTaptics() {
  if (!HapticsAvailable) return;
  Pulse(static_cast<int>(ImpactStrength::Light));
  MarkUsed();
}

void Haptics::CylinderTaptics() {
  if (!HapticsAvailable) return;
  Pulse(static_cast<int>(ImpactStrength::Light));
  MarkUsed();
}

void Haptics::ExplosionTaptics() {
  if (!HapticsAvailable) return;
  Pulse(static_cast<int>(ImpactStrength::Medium));
  MarkUsed();
}

void Haptics::ObstacleTaptics() {
  if (!HapticsAvailable) return;
  StartRoutine(ObstacleTapticsEnum());
  // Must follow StartRoutine(): the routine tests HapticsAvailable itself and would quit at once
  // if the flag were already cleared.
  MarkUsed();
}

Routine Haptics::ObstacleTapticsEnum() {
  if (!HapticsAvailable) co_return;
  HapticsAvailable = false;
  Pulse(static_cast<int>(ImpactStrength::Heavy));
  co_await NextFrame{};
  Pulse(static_cast<int>(ImpactStrength::Heavy));
  // Restarts the countdown, so the wait is measured from the second pulse.
  SetAvailableOnNextFrame = FrameSkipCount;
}

void Haptics::Describe() {
  RegisterType<Haptics>("Haptics")
      .Op("CannonShootTaptics", &Haptics::CannonShootTaptics)
      .Op("CylinderTaptics", &Haptics::CylinderTaptics)
      .Op("ObstacleTaptics", &Haptics::ObstacleTaptics)
      .Op("ExplosionTaptics", &Haptics::ExplosionTaptics);
}

void HitAnimCallback::DisableObject() { gameObject()->SetActive(false); }
void HitAnimCallback::LightHaptic() { Services::HapticsPackage().Impact(ImpactStrength::Light); }
void HitAnimCallback::RigidHaptic() { Services::HapticsPackage().Impact(ImpactStrength::Rigid); }
void HitAnimCallback::SoftHaptic() { Services::HapticsPackage().Impact(ImpactStrength::Soft); }

void HitAnimCallback::Describe() {
  RegisterType<HitAnimCallback>("HitAnimCallback")
      .Op("DisableObject", &HitAnimCallback::DisableObject)
      .Op("LightHaptic", &HitAnimCallback::LightHaptic)
      .Op("RigidHaptic", &HitAnimCallback::RigidHaptic)
      .Op("SoftHaptic", &HitAnimCallback::SoftHaptic);
}

void ParticleSystemCallback::OnParticleSystemStopped() {
  // Both lists are copied, so an operation or listener that changes them does not upset the loop
  // running over them.
  auto targets = callbackEvent;
  for (auto& t : targets) CallBinding(t, "ParticleSystemCallback on " + name());
  auto fns = listeners;
  for (auto& f : fns) f();
}

void ParticleSystemCallback::Describe() {
  RegisterType<ParticleSystemCallback>("ParticleSystemCallback")
      .Field("callbackEvent", [](ParticleSystemCallback& p, const Json& j, LoadContext& c) { ReadBindings(p.callbackEvent, j, c); });
}
