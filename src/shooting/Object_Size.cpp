#include "shooting/Object_Size.h"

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
  Ref<GameObject> ball = p->gameObject();
  tween::Scale(ball.Get(), glm::vec3(5.f), 0.7f).OnComplete([ball] {
    if (!ball) return;
    tween::Scale(ball.Get(), glm::vec3(0.f), 0.4f).OnComplete([ball] {
      if (GameObject* g = ball.Get()) {
        if (Cannon::CurBall() == g) Cannon::ResetCurBall();
        Destroy(g);
      }
    });
  });
}

void Object_Size::Describe() {
  RegisterType<Object_Size>("Object_Size").Field("delay", &Object_Size::delay).Op("SetActive", &Object_Size::SetActive);
}
