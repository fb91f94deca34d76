#include "shooting/Ball.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/PrefsKeys.h"
#include "level/HitFeedback.h"
#include "level/LevelFlow.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "base/Tags.h"
#include "platform/anim/AnimJson.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"
#include "shooting/BallTarget.h"
#include "shooting/Cannon.h"

using namespace gf;

void Ball::Start() {
  RB = gameObject()->GetComponent<Rigidbody>();
  if (Trails) {
    int cur = prefs::Get(keys::CurTrail);
    int n = Trails->transform().childCount();
    // With 5 trails, a stored 4 is kept, while 5 or -1 falls back to 0.
    if (n > 0 && (cur < 0 || cur >= n)) {
      // A hand-edited or damaged store must not leave every ball without a trail.
      log::Warn("CurTrail ", cur, " is not a trail; using 0");
      cur = 0;
    }
    for (int i = 0; i < n; ++i) Trails->transform().GetChild(i)->gameObject()->SetActive(i == cur);
  }
  glm::vec3 p = transform().position();
  StartXPos = p.x;
  Zpos = startZpos = p.z;
  yPosDelta = BallFlight::Base(p.y);
  // Set last, so FixedUpdate() moves nothing until the start values are taken.
  started_ = true;
}

void Ball::FixedUpdate() {
  // Gone (left or exploded) but not yet removed: a frame with several steps must not repeat it.
  if (!started_ || gone_) return;
  const float h = Time::fixedDeltaTime;
  if (Move) {
    Zpos = SweptZ(Zpos, Zpos + BallFlight::Speed() * h);
    YSpeed = BallFlight::CurveHeight(AC, Zpos - startZpos);
    transform().SetPosition({StartXPos, YSpeed + yPosDelta, Zpos});
    // The forward spin: an instant change of angular velocity every step, capped.
    spin_ = std::min(spin_ + 120.f * h, kMaxSpin);
    transform().Rotate({glm::degrees(spin_ * h), 0, 0}, true);
    if (transform().position().z > 20.f) {
      if (!DestroyPS.empty()) {
        GameObject* fx = Resources::Instantiate(DestroyPS);
        fx->transform().SetPosition(transform().position());
        Destroy(fx, 2.f);
      }
      if (Cannon::CurBall() == gameObject()) Cannon::ResetCurBall();
      gone_ = true;
      Destroy(gameObject());
    }
  } else {
    YSpeed += 75.f * h;
    transform().SetPosition(transform().position() + glm::vec3(StartXPos * h, (YSpeed + yPosDelta) * h, -40.f * h));
    // The spin it gathered stays with it on the way back.
    transform().Rotate({glm::degrees(spin_ * h), 0, 0}, true);
  }
}

float BallFlight::Speed() {
  return 25.f * Cannon::PerkBonus(Perk::ballSpeed) * UpgradeOffer::GetCurTempPerkBonus(static_cast<int>(Perk::ballSpeed));
}

float Ball::SweptZ(float from, float to) const {
  // The ball is driven, and the physics does not sweep driven bodies: a small ball made fast
  // by perks moves further in a step than it and a cylinder are wide together, and could pass
  // through the glass without a contact. Such a step ends where the ball first meets a
  // cylinder it would otherwise skip, so the contact happens. Steps shorter than the ball's
  // width and half a cylinder's (every ordinary ball's) are left as they are.
  const auto* sphere = gameObject()->GetComponent<SphereCollider>();
  if (!sphere) return to;
  const glm::vec3 s = transform().lossyScale();
  const float r = sphere->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  if (r <= 0.f || to - from <= 2.f * r + 0.25f) return to;
  auto glass = [&](float z) {
    std::vector<Collider*> out;
    const glm::vec3 at(StartXPos, BallFlight::CurveHeight(AC, z - startZpos) + yPosDelta, z);
    for (Collider* c : Physics::OverlapSphere(at, r)) {
      if (c->isTrigger) continue;
      for (GameObject* g = c->gameObject(); g; g = g->parent())
        if (g->CompareTag(tags::Cylinder)) {
          out.push_back(c);
          break;
        }
    }
    return out;
  };
  const std::vector<Collider*> atEnd = glass(to);
  const int n = static_cast<int>(std::ceil((to - from) / r));
  for (int i = 1; i < n; ++i) {
    const float z = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    for (Collider* c : glass(z))
      if (std::find(atEnd.begin(), atEnd.end(), c) == atEnd.end()) return z;
  }
  return to;
}

void Ball::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  // A grenade that went off is removed at the end of the frame; another contact of the same
  // step must not set it off twice.
  if (!other || gone_) return;
  if (other->CompareTag(tags::Obstacle)) {
    // A big ball swells to five times its size, wider than any gap a guard leaves, and its
    // booster runs on into the next levels: it smashes through guards rather than costing a
    // life on each of its shots.
    if (MyType == Boosters::BoosterType::BallSize) return;
    if (Move && LevelFlow::ObstacleHitsCount()) {
      LevelFlow::NoteObstacleHit(other, c.contacts.empty() ? transform().position() : c.contacts[0].point);
      HitObstacle();
    }
  } else if (other->CompareTag(tags::Cylinder)) {
    HitCylinder(c);
  }
}

void Ball::HitObstacle() {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->WallHitSound();
  if (Haptics* h = Haptics::instance.Get()) h->ObstacleTaptics();
  if (UiManager* ui = UiManager::instance.Get())
    if (ui->CameraAnim && !HitFeedback::MotionReduced())
      if (auto* a = ui->CameraAnim->GetComponent<AnimatorComponent>()) a->SetTrigger("Shake");
  if (Cannon::CurBall() == gameObject()) Cannon::ResetCurBall();
  if (Random::Value() < Cannon::PerkBonus(Perk::shieldChance)) {
    if (Cannon* cn = Cannon::instance.Get()) cn->ShieldSafe();
  } else {
    LevelFlow::LifeLost();
  }
  Move = false;
}

namespace {
void Push(BallTarget* cyl, glm::vec3 force) {
  // A target without a body gets no push, but the caller still reports it as knocked.
  if (Rigidbody* rb = cyl->TargetBody()) rb->AddForce(force, ForceMode::Force);
}
}  // namespace

void Ball::HitCylinder(const Collision& c) {
  GameObject* touched = c.gameObject.Get();
  touched->transform().SetParent(nullptr, true);
  if (Haptics* h = Haptics::instance.Get()) h->CylinderTaptics();
  glm::vec3 n = c.contacts.empty() ? glm::vec3(0, 0, -1) : c.contacts[0].normal;
  glm::vec3 point = c.contacts.empty() ? touched->transform().position() : c.contacts[0].point;
  glm::vec3 bp = transform().position();
  if (Cannon* cn = Cannon::instance.Get()) cn->HitEffect(bp - 0.01f * n, n);
  BallTarget* cyl = BallTarget::Find(touched, true, true);
  if (!cyl) cyl = BallTarget::Find(touched, false, false);
  if (cyl) {
    glm::vec3 d = point - bp;
    d = glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 0, 1);
    glm::vec3 v = glm::normalize(glm::vec3(0, 2, 4) - d);
    Push(cyl, {v.x * 4000.f, 4000.f, 4000.f});
    touched->transform().SetParent(nullptr, true);
    cyl->Knocked();
  }
  // How hard it struck, for what the player hears and sees: speed and size against a plain shot.
  const float speed = Move ? BallFlight::Speed() : 0.5f * BallFlight::Speed();
  const float strength = speed / 25.f * std::clamp(transform().lossyScale().x, 0.5f, 2.f);
  HitFeedback::CylinderHit(touched, point, glm::vec3(0.f, 0.f, speed), strength);
  if (MyType == Boosters::BoosterType::Bomb) Explode();
}

void Ball::Explode() {
  glm::vec3 centre = transform().position();
  if (!ExplosionPrefab.empty()) {
    GameObject* fx = Resources::Instantiate(ExplosionPrefab);
    fx->transform().SetPosition(centre);
    Destroy(fx, 2.f);
  }
  for (Collider* col : Physics::OverlapSphere(centre, 3.f)) {
    GameObject* g = col->gameObject();
    BallTarget* cyl = BallTarget::Find(g, true, true);
    if (!cyl) cyl = BallTarget::Find(g, false, true);
    if (!cyl) continue;
    // Read before the push and Knocked(), so the choice of sound rests on the target's state
    // before the blast.
    bool plain = cyl->PlainTarget();
    if (Rigidbody* rb = cyl->TargetBody()) rb->AddExplosionForce(5000.f, centre, 4.f, 1.f, ForceMode::Force);
    cyl->transform().SetParent(nullptr, true);
    cyl->Knocked();
    // The sound restarts for each plain target, so several in one blast are heard as one; a blast
    // without any plays none.
    if (plain)
      if (SoundsManager* s = SoundsManager::instance.Get()) s->ExplosionSound();
  }
  gone_ = true;
  Destroy(gameObject());
}

void Ball::Describe() {
  RegisterType<Ball>("Ball")
      .Field("MyType", &Ball::MyType)
      .Field("DestroyPS", TemplateField(&Ball::DestroyPS))
      .Field("AC", &Ball::AC)
      .Field("Trails", &Ball::Trails)
      .Field("ExplosionPrefab", TemplateField(&Ball::ExplosionPrefab));
}

void BallTrail::Describe() { RegisterType<BallTrail>("BallTrail"); }
