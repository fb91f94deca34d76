/*
 * Flies a ball that reached the finish to the camera and reveals its gift. GoToCamera stills the
 * ball and starts MoveBallToCamera, which queues on CoinPusherHost::BallInUse, moves the ball and
 * plays Reveal. ShowGift and DestroyGO are separate steps offered as ops, and each reports to the
 * host if there is one.
 */
#include "shooting/GiftBall.h"

#include <algorithm>

#include "meta/CoinPusherHost.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/SoundsManager.h"
#include "platform/time/Time.h"
#include "services/Services.h"

using namespace gf;

void GiftBall::GoToCamera() {
  // Only the first call records the pose, so a repeated call does not overwrite it with one taken
  // in flight.
  if (!leftMachine_) {
    leftMachine_ = true;
    finishPosition_ = transform().position();
    finishRotation_ = transform().rotation();
  }
  if (Rigidbody* rb = gameObject()->GetComponent<Rigidbody>()) {
    rb->SetUseGravity(false);
    rb->SetVelocity(glm::vec3(0.f));
    rb->SetAngularVelocity(glm::vec3(0.f));
    rb->SetKinematic(true);
  }
  StartRoutine(MoveBallToCamera());
}

Routine GiftBall::MoveBallToCamera() {
  while (CoinPusherHost::BallInUse) co_await NextFrame{};
  // No wait lies between the test and this line, so two waiting balls cannot both take the flag.
  // It stays raised when the routine ends.
  CoinPusherHost::BallInUse = true;
  const glm::vec3 startPos = transform().position();
  const glm::vec3 startAngles = transform().eulerAngles();
  float t = 0;
  for (;;) {
    t += Time::deltaTime * kSpeed;
    // k is clamped so that the last step lands exactly on the camera pose: at 0.1 s a frame t
    // grows by 0.14 and reaches 1.12 on the eighth step.
    float k = std::clamp(t, 0.f, 1.f);
    transform().SetPosition(startPos + (kCameraPosition - startPos) * k);
    // Component by component, with no shortest-path correction.
    transform().SetEulerAngles(startAngles + (kCameraAngles - startAngles) * k);
    co_await NextFrame{};
    if (t >= 1.f) break;
  }
  arrived_ = true;
  if (auto* a = gameObject()->GetComponent<AnimatorComponent>()) a->Play("Reveal");
  if (CoinPusherHost* host = CoinPusherHost::instance.Get()) {
    host->ShowBallGetUI();
    host->RemoveBallFromArray(gameObject());
  }
}

void GiftBall::ShowGift() {
  if (Services::Exists()) Services::HapticsPackage().Impact(ImpactStrength::Soft);
  if (SoundsManager* s = SoundsManager::instance.Get()) s->RevealSound();
  if (CoinPusherHost* host = CoinPusherHost::instance.Get()) host->ShowGift(ballType, gameObject());
}

void GiftBall::DestroyGO() {
  if (CoinPusherHost* host = CoinPusherHost::instance.Get()) host->ShowGetBut();
  Destroy(gameObject());
}

void GiftBall::Describe() {
  RegisterType<GiftBall>("GiftBall")
      .Field("ballType", &GiftBall::ballType)
      .Op("GoToCamera", &GiftBall::GoToCamera)
      .Op("ShowGift", &GiftBall::ShowGift)
      .Op("DestroyGO", &GiftBall::DestroyGO);
}
