/*
 * Runs an endless offer round as a routine: wait out a delay, show one perk button of a random
 * kind, let it drift about and leave, then refill the delay and start the next round. Taking the
 * offer hides it and plays a rewarded ad, whose callback adds or renews a perk and restarts the
 * round. Meanwhile `Update` ages the running perks, and the badges are redrawn whenever one is
 * granted or runs out. The perk list and the delay are static, so both carry on across scene
 * loads.
 */
#include "level/UpgradeOffer.h"

#include <algorithm>

#include "base/PrefsKeys.h"
#include "platform/core/Random.h"
#include "platform/time/Time.h"
#include "services/AdManager.h"

using namespace gf;

namespace {
// Straight towards `to` by at most `step` UI units, or onto it when nearer.
glm::vec2 MoveTowards(glm::vec2 from, glm::vec2 to, float step) {
  // From (0, 0) to (3, 4) with step 1.5 the distance is 5, so the result is (0.9, 1.2). Returning
  // `to` itself at the end lets the caller's arrival test succeed.
  glm::vec2 d = to - from;
  float len = glm::length(d);
  return len <= step || len == 0.f ? to : from + d / len * step;
}
float SignOf(float v) { return v < 0 ? -1.f : 1.f; }  // 0 counts as positive
bool Running(const std::vector<TemporaryPerk>& running, int kind) {
  for (const auto& p : running)
    if (p.ind == kind) return true;
  return false;
}
}  // namespace

void UpgradeOffer::Begin() {
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
  UpdatePerksBadges();
}

void UpgradeOffer::Update() { CountDownTemporaryPerks(); }

int UpgradeOffer::RollKind(const std::vector<TemporaryPerk>& running, int* first) {
  int k = Random::Range(0, 6);
  if (first) *first = k;
  // Six entries mean all six kinds are running, and the redraw loop below would never end. This
  // relies on the list holding a kind once, which `CannonUpgrade` keeps true.
  if (running.size() > 5) return -1;
  while (Running(running, k)) k = Random::Range(0, 6);
  return k;
}

Routine UpgradeOffer::CannonUpgradeLogic() {
  // The delay is loaded once per run. A scene load in mid-wait resumes what was left, and one
  // during the drift finds it at or below 0 and offers at once.
  if (CannonUpgDla == -100.f) CannonUpgDla = static_cast<float>(prefs::Get(keys::CannonUpgDla));
  while (CannonUpgDla > 0) {
    CannonUpgDla = CannonUpgDla - Time::deltaTime;
    co_await NextFrame{};
  }
  // The last round's button may still be active, and `CannonUpgradeRV` may have switched the root
  // off, so both are reset before a kind is shown.
  for (auto& b : CannonUpgButs) SetActive(b, false);
  if (CannonUpgRoot) CannonUpgRoot->gameObject()->SetActive(true);
  int kind = RollKind(temporaryPerks, &UpgPerkInd);
  // With every kind running there is nothing to offer: the root stays, empty, for this scene.
  if (kind < 0) co_return;
  UpgPerkInd = kind;
  SetActive(CannonUpgButs[static_cast<size_t>(UpgPerkInd)], true);
  auto pos = [this] { return CannonUpgRoot ? CannonUpgRoot->anchoredPosition : glm::vec2(0.f); };
  auto place = [this](glm::vec2 p) {
    if (CannonUpgRoot) CannonUpgRoot->anchoredPosition = p;
  };
  glm::vec2 target{Random::Range(-70.f, 50.f), Random::Range(-170.f, 170.f)};
  // t gains 0.0625 per second, so the drift lasts 16 seconds of game time.
  for (float t = 0; t < 1;) {
    t += 0.0625f * Time::deltaTime;
    place(MoveTowards(pos(), target, 1.5f));
    // On arrival the next target lies on the other side in both axes: after (30, -100), x falls in
    // -50 to -10 and y in 30 to 170.
    if (glm::length(pos() - target) < 0.01f)
      target = {-Random::Range(10.f, 50.f) * SignOf(target.x), -Random::Range(30.f, 170.f) * SignOf(target.y)};
    co_await NextFrame{};
  }
  // The exit heads for x = 200 and lasts 5 seconds, whether or not it gets there.
  target = {200.f, Random::Range(-170.f, 170.f)};
  for (float t = 0; t < 1;) {
    t += Time::deltaTime / 5;
    place(MoveTowards(pos(), target, 1.5f));
    co_await NextFrame{};
  }
  CannonUpgDla = static_cast<float>(prefs::Get(keys::CannonUpgDla));
  // The handle must follow the new routine, since it is what `CannonUpgrade` stops.
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
}

void UpgradeOffer::CannonUpgradeRV() {
  SetActive(CannonUpgButs[static_cast<size_t>(std::clamp(UpgPerkInd, 0, 5))], false);
  if (CannonUpgRoot) CannonUpgRoot->gameObject()->SetActive(false);
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "CannonUpgrade-" + std::to_string(UpgPerkInd)}},
                          [self = Ref<UpgradeOffer>(this)] {
                            // The scene may have changed while the ad played, so the offer is
                            // looked up again when the reward arrives.
                            if (UpgradeOffer* u = self.Get()) u->CannonUpgrade();
                          });
}

void UpgradeOffer::CannonUpgrade() {
  // A kind already running (a second payout of one ad) runs its full time again instead of twice.
  bool renewed = false;
  for (auto& p : temporaryPerks)
    if (p.ind == UpgPerkInd) {
      p.time = kTempPerkSeconds;
      renewed = true;
    }
  if (!renewed) temporaryPerks.push_back({UpgPerkInd, kTempPerkSeconds});
  // Two rounds at once would both move the root and count down the same delay.
  StopRoutine(CannonUpgradeLogicCoroutine);
  CannonUpgradeLogicCoroutine = StartRoutine(CannonUpgradeLogic());
  UpdatePerksBadges();
}

void UpgradeOffer::CountDownTemporaryPerks() {
  for (auto& p : temporaryPerks) p.time -= Time::deltaTime;
  for (size_t i = 0; i < temporaryPerks.size();) {
    if (temporaryPerks[i].time <= 0) {
      // Erasing shifts the next perk into slot i, so i stays put here and moves on only past a
      // perk that is kept.
      temporaryPerks.erase(temporaryPerks.begin() + static_cast<long>(i));
      UpdatePerksBadges();
    } else {
      ++i;
    }
  }
}

float UpgradeOffer::GetCurTempPerkBonus(int perk) { return Running(temporaryPerks, perk) ? 1.5f : 1.f; }

void UpgradeOffer::UpdatePerksBadges() {
  for (auto& g : temporaryPerksBadges)
    if (g) g->SetActive(false);
  if (temporaryPerks.empty()) return;
  // There is one badge group per number of running perks: three perks use group 2 and fill its
  // children 1 to 3, leaving child 0 as it is.
  size_t group = temporaryPerks.size() - 1;
  if (group >= temporaryPerksBadges.size() || !temporaryPerksBadges[group]) return;
  GameObject* g = temporaryPerksBadges[group].Get();
  g->SetActive(true);
  for (size_t i = 0; i < temporaryPerks.size(); ++i) {
    int child = static_cast<int>(i) + 1;
    if (child >= g->transform().childCount()) break;
    auto* img = g->transform().GetChild(child)->gameObject()->GetComponent<Image>();
    size_t kind = static_cast<size_t>(temporaryPerks[i].ind);
    if (img && kind < temporaryPerksSprites.size()) img->picture = temporaryPerksSprites[kind];
  }
}

void UpgradeOffer::Describe() {
  RegisterType<UpgradeOffer>("UpgradeOffer")
      .Field("CannonUpgRoot", &UpgradeOffer::CannonUpgRoot)
      .Field("CannonUpgButs", &UpgradeOffer::CannonUpgButs)
      .Field("temporaryPerksBadges", &UpgradeOffer::temporaryPerksBadges)
      .Field("temporaryPerksSprites", &UpgradeOffer::temporaryPerksSprites)
      .Op("CannonUpgradeRV", &UpgradeOffer::CannonUpgradeRV)
      .Routine("CannonUpgradeLogic", &UpgradeOffer::CannonUpgradeLogic);
}
