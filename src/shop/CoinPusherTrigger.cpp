/*
 * Handles both of the machine's trigger volumes: the slot only keeps the flag that
 * CoinPusher::InsertCoin tests, while the finish pays a gem for each coin and starts the reveal of
 * each gift ball.
 */
#include "shop/CoinPusherTrigger.h"

#include "base/Tags.h"
#include "platform/core/Log.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "services/SoundsManager.h"
#include "shop/CoinPusher.h"

using namespace gf;

void CoinPusherTrigger::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* go = other->gameObject();
  if (!finishTrigger) {
    if (go->CompareTag(tags::Coin)) isFreeForCoin = false;
    return;
  }
  if (go->CompareTag(tags::Coin)) {
    // The coin lives on for a second, so it is still seen falling away after it has been paid for.
    Destroy(go, 1.f);
    if (!PlusCoinGO.empty()) {
      glm::vec3 p = go->transform().position();
      GameObject* plus = Resources::Instantiate(PlusCoinGO);
      // Only x and y follow the coin; the fixed z puts each effect at one depth.
      plus->transform().SetPosition({p.x, p.y, kPlusZ});
      Destroy(plus, 1.f);
    }
    if (CoinPusher* cp = CoinPusher::Get()) cp->AddGems(1);
    if (SoundsManager* s = SoundsManager::instance.Get()) s->CoinSound();
  } else if (go->CompareTag(tags::GiftBall)) {
    // The gift ball's own behaviour flies it to the camera.
    bool sent = false;
    // Every component is asked, and one that answers is enough to count the ball as sent.
    for (const auto& b : go->components())
      if (b && b->CallByName("GoToCamera")) sent = true;
    if (!sent) {
      log::Warn("gift ball ", go->name, " has no GoToCamera: revealed without a flight");
      // Started on the machine and not on the ball, since the routine switches the ball off and
      // later destroys it.
      if (CoinPusher* cp = CoinPusher::Get()) cp->StartRoutine(cp->RevealWithoutFlight(Ref<GameObject>(go)));
    }
  }
}

// The finish volume never touches the flag.
void CoinPusherTrigger::OnTriggerExit(Collider* other) {
  if (!finishTrigger && other && other->gameObject()->CompareTag(tags::Coin)) isFreeForCoin = true;
}

void CoinPusherTrigger::Describe() {
  RegisterType<CoinPusherTrigger>("CoinPusherTrigger")
      .Field("isFreeForCoin", &CoinPusherTrigger::isFreeForCoin)
      .Field("finishTrigger", &CoinPusherTrigger::finishTrigger)
      .Field("PlusCoinGO", TemplateField(&CoinPusherTrigger::PlusCoinGO));
}
