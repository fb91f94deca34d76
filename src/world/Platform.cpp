/*
 * Moves a level's mechanical parts: platforms that turn, obstacles that spin or follow a looped
 * path, and obstacles driven by an animation. Platform turning and path movement run in fixed
 * steps, while spin and the easing of speeds run once a frame, so the path mover's fixed step uses
 * a speed that its frame update prepares. A failed level stops the platforms and the spin, yet an
 * obstacle's layer rule is still applied.
 */
#include "world/Platform.h"

#include "level/UiManager.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "base/Layers.h"

using namespace gf;

void Platform::Start() { Time::timeScale = 1.f; }

void Platform::FixedUpdate() {
  if (UiManager::gameCondition == GameCondition::Failed) return;
  transform().Rotate({0.f, speed * Time::fixedDeltaTime, 0.f}, true);
}

void Platform::Describe() {
  RegisterType<Platform>("Platform").Field("speed", &Platform::speed, -kMaxSpeed, kMaxSpeed);  // degrees a second
}

float Obstacle::Ease(float current, float target) {
  // A critically damped smoothing step (smoothing time ten frames, no carried velocity): the
  // same fraction of the gap closes every frame, whatever its length.
  constexpr float x = 0.2f;
  // k comes to about 0.983, so a call closes some 1.7 percent of the gap: from 0 towards 10 the
  // first result is about 0.17.
  constexpr float k = 1.2f / (1.2f + 0.48f * x * x + 0.235f * x * x * x);
  return target + (current - target) * k;
}

void Obstacle::Start() { _currentSpeed = _targetSpeed = RotationSpeed; }

void Obstacle::Update() {
  if (UiManager::gameCondition != GameCondition::Failed) {
    // Ease takes no account of frame length, so a frame in which game time stands still has to
    // skip it.
    if (Time::deltaTime > 0) _currentSpeed = Ease(_currentSpeed, _targetSpeed);
    transform().Rotate({0.f, 0.f, _currentSpeed * Time::deltaTime});
  }
  if (DisableColliderByZ || DisableColliderByAngle)
    CurLayer = ObstacleRuleLayer(DisableColliderByZ, DisableColliderByAngle, transform().position().z,
                                 DisableColliderByAngle ? transform().eulerAngles().y : 0.f, CurLayer);
  // Layers are written on a change alone. The children take the new layer under either rule, the
  // node itself just under the Z rule.
  if (CurLayer != PrevLayer) {
    for (Transform* c : transform().children()) c->gameObject()->layer = CurLayer;
    if (DisableColliderByZ) gameObject()->layer = CurLayer;
    PrevLayer = CurLayer;
  }
}

void Obstacle::Describe() {
  RegisterType<Obstacle>("Obstacle")
      .Field("RotationSpeed", &Obstacle::RotationSpeed, -1e5, 1e5)  // degrees a second
      .Field("CurLayer", &Obstacle::CurLayer)
      .Field("PrevLayer", &Obstacle::PrevLayer)
      .Field("DisableColliderByZ", &Obstacle::DisableColliderByZ)
      .Field("DisableColliderByAngle", &Obstacle::DisableColliderByAngle);
}

LoopingPath& LoopingPathComponent::Path() {
  // Built at first use from the points as they stand then; later changes to points or centripetal
  // have no effect.
  if (!path_) path_.emplace(points, centripetal ? SplineKind::Centripetal : SplineKind::Uniform);
  return *path_;
}

glm::vec3 LoopingPathComponent::PointAtDistance(float d) { return transform().TransformPoint(Path().PointAtDistance(d)); }
float LoopingPathComponent::Length() { return Path().Length(); }

void LoopingPathComponent::Describe() {
  RegisterType<LoopingPathComponent>("LoopingPath")
      .Field("points",
             [](LoopingPathComponent& p, const Json& j, LoadContext& c) {
               FieldReader<std::vector<glm::vec3>>::Read(j, p.points, c);
               try {
                 // A throwaway path makes a point list the spline rejects fail at load time,
                 // against this field.
                 LoopingPath check(p.points);
               } catch (const std::exception& e) {
                 c.Fail(e.what());
               }
             })
      .Field("centripetal", &LoopingPathComponent::centripetal);
}

void Obstacle_Mover::Start() {
  _path = gameObject()->GetComponent<LoopingPathComponent>();
  if (!_path) log::Error("Obstacle_Mover on ", name(), " has no LoopingPath on its object");
  _currentSpeed = _moveSpeed;
  _pathDistance = Random::Range(0.f, 10.f);
}

void Obstacle_Mover::FixedUpdate() { Move(); }

void Obstacle_Mover::Move() {
  if (!_path || !_root) return;
  _root->transform().SetPosition(_path->PointAtDistance(_pathDistance) - _offset);
  // The speed is a distance per fixed step, not per second: 0.02 at 50 steps a second makes 1 unit
  // a second.
  _pathDistance += _currentSpeed;
}

void Obstacle_Mover::Update() {
  if (Time::deltaTime > 0) _currentSpeed = Obstacle::Ease(_currentSpeed, _moveSpeed);
}

void Obstacle_Mover::Describe() {
  RegisterType<Obstacle_Mover>("Obstacle_Mover")
      .Field("_root", &Obstacle_Mover::_root)
      .Field("_offset", &Obstacle_Mover::_offset)
      .Field("_moveSpeed", &Obstacle_Mover::_moveSpeed, -1e3, 1e3);
}

void OutObstacle::Awake() {
  glm::vec3 p = transform().position();
  transform().SetPosition({p.x, 0.33f, p.z});
}

void OutObstacle::Start() {
  if (auto* a = gameObject()->GetComponent<AnimatorComponent>()) a->SetBool("Active", true);
  else log::Warn("OutObstacle on ", name(), " has no Animator");
}

void OutObstacle::Describe() { RegisterType<OutObstacle>("OutObstacle"); }
