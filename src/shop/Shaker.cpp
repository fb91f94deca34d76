/*
 * Plays one shake per activation. OnEnable notes the target's resting place, kicks the coins and
 * starts Run, which offsets the target each frame and finally deactivates the object. OnDisable
 * puts the target back, so a shake cut short leaves no offset.
 */
#include "shop/Shaker.h"

#include <cmath>

#include "platform/core/Random.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"

using namespace gf;

void Shaker::OnEnable() {
  if (Target) rest_ = Target->transform().localPosition();
  running_ = true;
  if (Coins)
    for (Transform* t : Coins->transform().children())
      if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
        rb->AddForce({Random::Range(-Kick, Kick) * 0.5f, Kick, Random::Range(-Kick, Kick) * 0.5f},
                     ForceMode::VelocityChange);
  StartRoutine(Run());
}

void Shaker::OnDisable() {
  // Without the flag, a disable with no shake begun would move the target to the initial zero
  // rest_.
  if (running_ && Target) Target->transform().SetLocalPosition(rest_);
  running_ = false;
}

Routine Shaker::Run() {
  float t = 0;
  while (t < Duration) {
    t += Time::deltaTime;
    // Falls from 1 to 0: 0.1 s into a 0.4 s shake it is 0.75.
    float fade = 1.f - std::min(t / Duration, 1.f);
    if (Target)
      Target->transform().SetLocalPosition(
          rest_ + glm::vec3(std::sin(t * 90.f), std::cos(t * 70.f) * 0.5f, 0.f) * Amplitude * fade);
    co_await NextFrame{};
  }
  gameObject()->SetActive(false);
}

void Shaker::Describe() {
  RegisterType<Shaker>("Shaker")
      .Field("Target", &Shaker::Target)
      .Field("Coins", &Shaker::Coins)
      .Field("Duration", &Shaker::Duration)
      .Field("Amplitude", &Shaker::Amplitude)
      .Field("Kick", &Shaker::Kick);
}
