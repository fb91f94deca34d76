/*
 * Grows the parent ball, shrinks it to nothing and destroys it, as two chained tweens. ScaleAt
 * computes the same curve without running them, so a change to one must be made in the other.
 */
#include "shooting/Object_Size.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/tween/Tween.h"
#include "shooting/Cannon.h"

using namespace gf;

void Object_Size::Start() {
  if (delay <= 0) SetActive();
  else Invoke("SetActive", delay);
}

void Object_Size::SetActive() {
  Transform* p = transform().parent();
  if (!p) return;
  // The callbacks hold a Ref because the ball may be destroyed by something else while a tween
  // runs.
  Ref<GameObject> ball = p->gameObject();
  tween::Scale(ball.Get(), glm::vec3(kGrowTo), kGrowSeconds).OnComplete([ball] {
    if (!ball) return;
    tween::Scale(ball.Get(), glm::vec3(0.f), kShrinkSeconds).OnComplete([ball] {
      if (GameObject* g = ball.Get()) {
        // A newer ball may have become the current one meanwhile, and that one must stay.
        if (Cannon::CurBall() == g) Cannon::ResetCurBall();
        Destroy(g);
      }
    });
  });
}

// With a delay of 0.5 and a start scale of 1, the result is 1 until 0.5 s, peaks at 5 near 1.2 s
// and is 0 from about 1.6 s.
float Object_Size::ScaleAt(float since, float delay, float from) {
  float t = since - std::max(delay, 0.f);
  if (t <= 0) return from;
  if (t < kGrowSeconds) return from + (kGrowTo - from) * gf::Evaluate(gf::kDefaultEase, t / kGrowSeconds);
  t -= kGrowSeconds;
  if (t < kShrinkSeconds) return kGrowTo * (1.f - gf::Evaluate(gf::kDefaultEase, t / kShrinkSeconds));
  return 0.f;
}

void Object_Size::Describe() {
  RegisterType<Object_Size>("Object_Size").Field("delay", &Object_Size::delay).Op("SetActive", &Object_Size::SetActive);
}
