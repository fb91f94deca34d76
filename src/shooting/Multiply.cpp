/*
 * Sprays extra balls from a gate when a ball hits it, then flies and removes them.
 * OnCollisionEnter appends each new ball and its birth time to two parallel lists, and FixedUpdate
 * walks both, moving the young balls and dropping the expired ones.
 */
#include "shooting/Multiply.h"

#include "base/Tags.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/SoundsManager.h"

using namespace gf;

void Multiply::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  // The spray pairs balls with points by index modulo four (the loader refuses other counts).
  if (!other || !other->CompareTag(tags::Ball) || SpawnPoints.size() != kSpawnPoints) return;
  if (SoundsManager* s = SoundsManager::instance.Get()) s->GateSound();
  for (const Ref<GameObject>& p : SpawnPoints) {
    GameObject* ball = Resources::Instantiate(Ball);
    // An empty point falls back to the gate's own position, so each accepted contact still adds
    // four entries.
    ball->transform().SetPosition(p ? p->transform().position() : transform().position());
    ball->transform().SetRotation(glm::quat(1, 0, 0, 0));
    SpawnedBalls.push_back(ball);
    SpawnTime.push_back(Time::fixedTime);
  }
}

void Multiply::FixedUpdate() {
  const double now = Time::fixedTime;
  // At a fixed step of 0.02 s a ball moves 0.3 units, about 30 over its 2 s life.
  const float step = kSpeed * Time::fixedDeltaTime;
  // i advances only past a ball that stays, because erasing moves the next entry into slot i. Both
  // lists must lose the same index, or times would belong to the wrong balls.
  for (size_t i = 0; i < SpawnedBalls.size();) {
    GameObject* ball = SpawnedBalls[i].Get();
    if (ball && now - SpawnTime[i] < kLife) {
      const Ref<GameObject>& p = SpawnPoints[i % SpawnPoints.size()];
      glm::vec3 dir = p ? p->transform().forward() : transform().forward();
      ball->transform().SetPosition(ball->transform().position() + dir * step);
      ++i;
      continue;
    }
    // A ball removed by something else counts as expired too.
    if (ball) Destroy(ball);
    SpawnedBalls.erase(SpawnedBalls.begin() + static_cast<long>(i));
    SpawnTime.erase(SpawnTime.begin() + static_cast<long>(i));
  }
}

void Multiply::Describe() {
  RegisterType<Multiply>("Multiply")
      .Field("SpawnPoints",
             [](Multiply& m, const Json& j, LoadContext& c) {
               if (!j.is_array() || j.size() != kSpawnPoints)
                 c.Fail("a gate needs exactly " + std::to_string(kSpawnPoints) + " spawn points, got " +
                        (j.is_array() ? std::to_string(j.size()) : j.dump()));
               FieldReader<std::vector<Ref<GameObject>>>::Read(j, m.SpawnPoints, c);
             })
      .Field("Ball", TemplateField(&Multiply::Ball));
}
