/*
 * Turns the impact of one coin on another into a clink, passing on the speed as a share of
 * FullSpeed, so 2 m/s against the default 4 gives 0.5; touches below MinSpeed are dropped first.
 */
#include "shop/CoinClink.h"

#include "base/Tags.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "services/SoundsManager.h"

using namespace gf;

void CoinClink::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  if (!other || !other->CompareTag(tags::Coin)) return;
  float speed = glm::length(c.relativeVelocity);
  if (speed < MinSpeed) return;
  if (SoundsManager* s = SoundsManager::instance.Get()) s->CoinClinkSound(speed / FullSpeed);
}

void CoinClink::Describe() {
  RegisterType<CoinClink>("CoinClink").Field("MinSpeed", &CoinClink::MinSpeed).Field("FullSpeed", &CoinClink::FullSpeed);
}
