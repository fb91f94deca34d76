/*
 * Holds the lives left in a level and keeps the hearts in step with them. Each hit goes through
 * ReduceLives, which takes one, redraws and returns true once none is left; running out while the
 * booster runs also ends that booster.
 */
#include "level/Health.h"

#include "boosters/Boosters.h"
#include "base/PrefsKeys.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"

using namespace gf;

bool Health::BoosterActive() {
  Boosters* b = Boosters::Instance.Get();
  return b && b->IsRunning(Boosters::BoosterType::Lives);
}

void Health::FixedUpdate() {
  if (!BoosterActive() && _root) _root->SetActive(false);
}

void Health::ResetHealth() {
  if (BoosterActive()) ActiveteBooster(true);
  else Value = 1;
}

void Health::ActiveteBooster(bool resetHP) {
  // Only a reset under "NoAds" keeps the current count; a call with false refills to three.
  if (prefs::Get(keys::BoosterType) != "NoAds" || !resetHP) Value = 3;
  if (_root) _root->SetActive(true);
  RedrawHearts();
}

void Health::RedrawHearts() {
  // With Value 2, hearts 0 and 1 stay lit and heart 2 goes dark.
  for (size_t i = 0; i < _hearts.size(); ++i)
    if (_hearts[i]) _hearts[i]->SetActive(static_cast<int>(i) < Value);
  if (Value <= 0 && BoosterActive()) {
    if (_root) _root->SetActive(false);
    Boosters::Instance->CurrentBooster()->Active = false;
  }
}

bool Health::ReduceLives() {
  --Value;
  if (Boosters* b = Boosters::Instance.Get()) b->ReduceAmmo(true);
  RedrawHearts();
  return Value <= 0;
}

void Health::Describe() {
  RegisterType<Health>("Health")
      .Field("_root", &Health::_root)
      .Field("_hearts", &Health::_hearts)
      .Op("ResetHealth", &Health::ResetHealth);
}
