/*
 * Fades an obstacle's renderers by asking its layer rule what comes next. Start finds the Obstacle
 * and records the authored alphas; LateUpdate measures velocity, picks a solidity from the current
 * layer or from MeetsBallsIn, and hands it to Apply. It writes only alpha, so the Obstacle's
 * layers are unaffected.
 */
#include "world/ObstacleLook.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "level/UiManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/scene/Visuals.h"
#include "platform/time/Time.h"
#include "world/Platform.h"

using namespace gf;

void ObstacleLook::Start() {
  obstacle_ = gameObject()->GetComponent<Obstacle>();
  for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>(true)) parts_.push_back({r, r->material.color.a});
  lastPosition_ = transform().position();
  solidity_ = -1.f;
}

bool ObstacleLook::MeetsBallsIn(float ahead) const {
  // The obstacle's own rule, applied to where it will be `ahead` seconds from now.
  const Obstacle& o = *obstacle_.Get();
  float z = transform().position().z + velocity_.z * ahead;
  float heading = 0.f;
  if (o.DisableColliderByAngle) {
    // Obstacle::Update stops turning once the level has failed, so the forecast stops too.
    bool turning = UiManager::gameCondition != GameCondition::Failed;
    float turn = turning ? o.currentSpeed() * ahead : 0.f;
    glm::quat q = transform().rotation() * glm::angleAxis(glm::radians(turn), glm::vec3(0, 0, 1));
    heading = ToEulerDegrees(q).y;
  }
  return ObstacleRuleLayer(o.DisableColliderByZ, o.DisableColliderByAngle, z, heading, o.CurLayer) ==
         Obstacle::kHitLayer;
}

void ObstacleLook::LateUpdate() {
  if (!obstacle_) return;
  glm::vec3 p = transform().position();
  // A frame of zero length keeps the last velocity instead of dividing by zero.
  if (Time::deltaTime > 0) velocity_ = (p - lastPosition_) / Time::deltaTime;
  lastPosition_ = p;
  const Obstacle* o = obstacle_.Get();
  float target = 0.f;
  if (o->CurLayer == Obstacle::kHitLayer) {
    target = 1.f;
  } else if (o->DisableColliderByAngle || o->DisableColliderByZ) {
    // Fills in over the warning time: at a quarter of it left it is nearly solid.
    for (int k = 1; k <= 8; ++k) {
      float ahead = kWarning * static_cast<float>(k) / 8.f;
      if (MeetsBallsIn(ahead)) {
        // The soonest sample wins: a hit at k = 1 gives 0.89, one at k = 8 gives 0.15, and none
        // leaves 0.
        target = 1.f - ahead / kWarning * 0.85f;
        break;
      }
    }
  } else {
    target = 1.f;
  }
  // Turning solid follows the warning; turning passable shows at once.
  solidity_ = target;
  Apply();
}

void ObstacleLook::Apply() {
  // applied_ starts at -1, so the first call writes. Solidity 0.15 gives k = 0.337, which scales
  // an authored alpha of 0.5 to about 0.17.
  if (std::abs(applied_ - solidity_) < 0.01f) return;
  applied_ = solidity_;
  float k = kGhostAlpha + (1.f - kGhostAlpha) * solidity_;
  for (Part& part : parts_)
    if (MeshRenderer* r = part.renderer.Get()) r->material.color.a = part.alpha * (solidity_ >= 1.f ? 1.f : k);
}

void ObstacleLook::Describe() { RegisterType<ObstacleLook>("ObstacleLook"); }
