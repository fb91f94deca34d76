/*
 * Runs the bonus wheel from the daily offer to the payout. Start compares the stored spin day with
 * today and either shows the bonuses in force or clears them and shows the entry control. From
 * there ShowSpinWheel opens the window, RvSpin plays the ad, RvSpinReward starts the spin, and
 * GetBonus pays and stores the day. The disk's pose, the ticks and the prize are all worked out
 * from angle_, so the disk must be turned through it and not by rotating Sectors directly.
 */
#include "level/SpinWheel.h"

#include "base/Wallet.h"
#include "services/SoundsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/PrefsKeys.h"
#include "boosters/Boosters.h"
#include "level/PlayHud.h"
#include "level/UiManager.h"
#include "platform/anim/AnimJson.h"
#include "platform/core/DeviceClock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "services/AdManager.h"

using namespace gf;

namespace {
constexpr int kSectorCount = 10;


// Child 0 of sector `k` of the disk, or null where the art has none.
GameObject* SectorIcon(RectTransform* sectors, int k) {
  if (!sectors || k < 0 || k >= sectors->transform().childCount()) return nullptr;
  Transform* sector = sectors->transform().GetChild(k);
  if (sector->childCount() == 0) return nullptr;
  return sector->GetChild(0)->gameObject();
}

// The day-long bonuses in badge order, with their first-row slots.
struct DailyKind {
  keys::FloatKey key;
  size_t slot;
};
constexpr DailyKind kDailyKinds[] = {
    {keys::DailyBonusFrequently, 2}, {keys::DailyExtraAmmo, 1}, {keys::DailyExtraGems, 0}};

// Distance from the neutral 1 in whole percent, with the sign dropped: 1.05 and 0.95 both read
// "+5%". Rounding absorbs float error such as 4.999995.
std::string BadgeText(float value) {
  return "+" + std::to_string(static_cast<long>(std::lround(std::fabs((value - 1.f) * 100.f)))) + "%";
}
}  // namespace

// With 39 degrees a sector, angles below 351 give 0 to 8 and the rest give 9: 180 / 39 = 4.6 is
// sector 4. The cast cuts toward zero, so the angle must not be negative.
int SpinWheel::SectorIndex(float angle, float divisor) { return static_cast<int>(angle / divisor); }

// Nine prizes for ten possible indices: index 9, the blank wedge, lies past the table and pays
// nothing.
SpinWheel::Prize SpinWheel::PrizeOf(int sector) {
  static constexpr Prize kTable[] = {Prize::ExtraAmmo5, Prize::Gems200,    Prize::ExtraGems5, Prize::Lives,
                                     Prize::Frequently5, Prize::Gems400,   Prize::ExtraGems7, Prize::Gems300,
                                     Prize::Lives};
  if (sector < 0 || sector >= static_cast<int>(std::size(kTable))) return Prize::Nothing;
  return kTable[sector];
}

const char* SpinWheel::PrizeName(Prize p) {
  switch (p) {
    case Prize::ExtraAmmo5: return "DailyExtraAmmo +0.05";
    case Prize::Gems200: return "200 gems";
    case Prize::ExtraGems5: return "DailyExtraGems +0.05";
    case Prize::Lives: return "lives booster";
    case Prize::Frequently5: return "DailyBonusFrequently -0.05";
    case Prize::Gems400: return "400 gems";
    case Prize::ExtraGems7: return "DailyExtraGems +0.07";
    case Prize::Gems300: return "300 gems";
    case Prize::Nothing: return "nothing";
  }
  return "?";
}

float SpinWheel::NormalizeAngle(float degrees) {
  if (!std::isfinite(degrees)) return 0.f;
  // fmod keeps the sign, so -450 becomes -90 and is then raised to 270.
  float a = std::fmod(degrees, 360.f);
  if (a < 0) a += 360.f;
  return a >= 360.f ? 0.f : a;  // -1e-8 raised by 360 rounds to 360
}

int SpinWheel::Today() {
  int day = Device::Today().dayOfYear;
  if (day < 1 || day > 366) {
    // A clock that reports no real day still gives one day: the wheel then comes at most daily.
    log::Warn("SpinWheel: the device's date gives day of the year ", day, "; counting it as day 1");
    return 1;
  }
  return day;
}

namespace {
// A tick each time a wedge's edge passes the pointer (one a frame at most, however fast).
void TickIfCrossed(float was, float now) {
  if (SpinWheel::SectorIndex(was) != SpinWheel::SectorIndex(now))
    if (SoundsManager* s = SoundsManager::instance.Get()) s->TickSound();
}
}  // namespace

void SpinWheel::SetAngle(float degrees) {
  float was = angle_;
  angle_ = NormalizeAngle(degrees);
  TickIfCrossed(was, angle_);
  ApplyDiskRotation();
}

void SpinWheel::ApplyDiskRotation() {
  if (!Sectors) return;
  Sectors->transform().SetLocalEulerAngles({0.f, 0.f, angle_});
  // Rotation turns each picture about its own centre, so the icons are carried round by hand:
  // each sits in the middle of its sector's wedge (sector k spans 39k..39k+39 anticlockwise of
  // the pointer at the top; the last is the 9-degree blank).
  for (int k = 0; k < Sectors->transform().childCount(); ++k) {
    GameObject* iconGo = SectorIcon(Sectors.Get(), k);
    if (!iconGo) continue;
    auto* rt = iconGo->GetComponent<RectTransform>();
    if (!rt) continue;
    float lo = kSectorDivisor * static_cast<float>(k);
    // Without the cap sector 9 would run from 351 to 390; with it the middle is 355.5.
    float hi = std::min(lo + kSectorDivisor, 360.f);
    // Screen angle, clockwise from 12 o'clock, of the wedge's middle.
    float theta = glm::radians(angle_ - (lo + hi) / 2);
    // At angle 0 sector 0 has its middle at -19.5 degrees; with a radius of 120 its icon lands
    // about 40 left of and 113 above the centre, before IconLift.
    rt->anchoredPosition = {IconRadius * std::sin(theta), -IconRadius * std::cos(theta) - IconLift};  // y grows down
    // Upright icons read better than ones turned with the disk.
    float sectorTurn = Sectors->transform().GetChild(k)->localEulerAngles().z;
    // Cancels both the disk's turn and the sector's own, which the icon inherits as their child.
    iconGo->transform().SetLocalEulerAngles({0.f, 0.f, -angle_ - sectorTurn});
  }
}

void SpinWheel::Awake() {
  if (Sectors) angle_ = NormalizeAngle(Sectors->transform().localEulerAngles().z);
  ApplyDiskRotation();
}

void SpinWheel::Start() {
  int today = Today();
  int stored = prefs::Get(keys::DateOfPrevSpin);
  // -1 means no spin yet, so the wheel is offered without a warning; any other value outside 1 to
  // 366 is reported and then treated the same.
  if (stored != -1 && (stored < 1 || stored > 366)) {
    log::Warn("SpinWheel: stored DateOfPrevSpin ", stored, " is not a day of the year; the wheel is offered");
  } else if (stored == today) {
    UpdatePerksBadges();
    return;
  }
  // 1 is the neutral value. The bonuses last only for the day they were won, so they are reset
  // before the badges are drawn.
  prefs::Set(keys::DailyBonusFrequently, 1.f);
  prefs::Set(keys::DailyExtraGems, 1.f);
  prefs::Set(keys::DailyExtraAmmo, 1.f);
  UpdatePerksBadges();
  SetActive(ShowSpinWheelButGO, true);
}

void SpinWheel::Trigger(bool show) {
  if (!Window) return;
  GameObject* w = Window.Get();
  // A scale still running is dropped first, or opening and closing would both drive the window's
  // scale.
  tween::Kill(w);
  if (show) {
    w->SetActive(true);
    tween::ScaleFrom(w, glm::vec3(0.6f), glm::vec3(1.f), 0.25f).SetEase(Ease::OutBack);
  } else {
    Ref<GameObject> win = Window;
    tween::Scale(w, glm::vec3(0.6f), 0.2f).SetEase(Ease::InQuad).OnComplete([win] {
      if (GameObject* g = win.Get()) {
        g->SetActive(false);
        g->transform().SetLocalScale(glm::vec3(1.f));
      }
    });
  }
}

void SpinWheel::ShowSpinWheel() {
  SetActive(ShowSpinWheelButGO, false);
  Trigger(true);
  SetActive(SpinRVBut, true);
  SetActive(GetBut, false);
  SetActive(NoThanksButGO, false);
  // The handle is kept so that a spin or a close within 1.5 s can stop the decline control from
  // turning up late.
  ShowNoThanksButCoroutine = StartRoutine(ShowNoThanksBut());
}

Routine SpinWheel::ShowNoThanksBut() {
  co_await WaitSeconds{1.5};
  SetActive(NoThanksButGO, true);
}

void SpinWheel::RvSpin() {
  if (AdManager* ad = AdManager::instance.Get())
    ad->ShowRewardedVideo({{"placement", "SpeenWheel"}}, [self = Ref<SpinWheel>(this)] {
      if (SpinWheel* w = self.Get()) w->RvSpinReward();
    });
}

void SpinWheel::RvSpinReward() {
  SetActive(SpinRVBut, false);
  StopRoutine(ShowNoThanksButCoroutine);
  SetActive(NoThanksButGO, false);
  Spin();
}

// The total is an even number of degrees from two turns to four; where the disk stops depends on
// its start angle as well.
void SpinWheel::Spin() { StartRoutine(SpinCoroutine(2 * Random::Range(360, 720))); }

// A 0.2 s swell to 1.1 and back: p climbs to 0.5 at t = 0.5 and falls again, so 2 * p runs from 0
// to 1 to 0. A missing icon still takes the time, which keeps the pace of the routines that wait
// on this one.
Routine SpinWheel::Pulse(int sector) {
  GameObject* first = SectorIcon(Sectors.Get(), sector);
  Ref<GameObject> icon(first);
  for (float t = 0; t < 1;) {
    t += 5 * Time::deltaTime;
    float p = t <= 0.5f ? t : std::max(0.f, 1.f - t);
    if (GameObject* g = icon.Get())
      g->transform().SetLocalScale(glm::vec3(1.f + 0.1f * Evaluate(Ease::InOutQuad, 2 * p)));
    co_await NextFrame{};
  }
  if (GameObject* g = icon.Get()) g->transform().SetLocalScale(glm::vec3(1.f));
}

Routine SpinWheel::SpinCoroutine(int finalAngle) {
  if (SectorsShadow) SectorsShadow->gameObject()->SetActive(false);
  float start = angle_;
  for (float t = 0; t < 1;) {
    // 0.2 a second makes the spin last 5 s.
    t += 0.2f * Time::deltaTime;
    float was = angle_;
    // Worked out from the start angle each frame, so rounding does not build up. From 100, with a
    // total of 1000 and a curve ending at 1, it stops at -900, which is 180, sector 4.
    angle_ = NormalizeAngle(start - static_cast<float>(finalAngle) * SpinCurve.Evaluate(t));
    TickIfCrossed(was, angle_);
    ApplyDiskRotation();
    co_await NextFrame{};
  }
  int k = SectorIndex(angle_);
  if (SectorsShadow) {
    glm::vec3 e = SectorsShadow->transform().localEulerAngles();
    SectorsShadow->transform().SetLocalEulerAngles(
        {e.x, e.y, angle_ - 40.f * static_cast<float>(static_cast<int>(angle_ / kSectorDivisor + 1))});
    SectorsShadow->gameObject()->SetActive(true);
  }
  co_await StartRoutine(Pulse(k));
  // Offered only now that the disk is at rest, because GetBonus works the prize out from angle_.
  SetActive(GetBut, true);
}

void SpinWheel::GetBonus() {
  // Hidden before paying, so that it is not there to be pressed again while the reward pulse
  // plays.
  SetActive(GetBut, false);
  auto addGems = [](int n) {
    int gems = Wallet::Earn(n, Wallet::Source::Wheel).after;
    if (UiManager* ui = UiManager::instance.Get())
      if (ui->Hud) ui->Hud->SetGems(gems);
  };
  auto add = [](keys::FloatKey key, float d) { prefs::Set(key, prefs::Get(key) + d); };
  switch (PrizeOf(SectorIndex(angle_))) {
    case Prize::ExtraAmmo5: add(keys::DailyExtraAmmo, 0.05f); break;
    case Prize::Gems200: addGems(200); break;
    case Prize::ExtraGems5: add(keys::DailyExtraGems, 0.05f); break;
    case Prize::Lives:
      // The lives booster belongs to the booster overlay, which outlives this scene.
      if (!BoosterHelper::BoostersObject()->CallByName("DailyLivesBonus"))
        log::Warn("SpinWheel: the booster overlay has no DailyLivesBonus; no lives paid");
      break;
    case Prize::Frequently5: add(keys::DailyBonusFrequently, -0.05f); break;
    case Prize::Gems400: addGems(400); break;
    case Prize::ExtraGems7: add(keys::DailyExtraGems, 0.07f); break;
    case Prize::Gems300: addGems(300); break;
    case Prize::Nothing: break;
  }
  // Written on collection, not at the spin: a wheel closed without a payout is offered again at
  // the next Start.
  prefs::Set(keys::DateOfPrevSpin, Today());
  UpdatePerksBadges();
  StartRoutine(ShowReward());
}

Routine SpinWheel::ShowReward() {
  co_await StartRoutine(Pulse(SectorIndex(angle_, kPulseDivisor)));
  NoThanksBut();
}

void SpinWheel::NoThanksBut() {
  SetActive(SpinRVBut, false);
  SetActive(NoThanksButGO, false);
  StopRoutine(ShowNoThanksButCoroutine);
  Trigger(false);
}

void SpinWheel::UpdatePerksBadges() {
  SetActive(DailyPerksParent, false);
  for (auto& b : DailyPerks) SetActive(b, false);
  SetActive(SecondDailyPerkBonusBG, false);
  auto show = [this](size_t slot, float value) {
    if (!DailyPerks[slot]) return;
    DailyPerks[slot]->SetActive(true);
    Transform& t = DailyPerks[slot]->transform();
    if (t.childCount() > 0)
      if (auto* text = t.GetChild(0)->gameObject()->GetComponent<Text>()) text->text = BadgeText(value);
  };
  // The first bonus away from 1 in table order takes the first row. The exact comparison works
  // because Start stores exactly 1.
  const DailyKind* first = nullptr;
  for (const DailyKind& d : kDailyKinds)
    if (prefs::Get(d.key) != 1.f) {
      first = &d;
      break;
    }
  if (!first) return;
  SetActive(DailyPerksParent, true);
  show(first->slot, prefs::Get(first->key));
  for (const DailyKind& d : kDailyKinds)
    if (&d != first && prefs::Get(d.key) != 1.f) {
      // Slots 3 to 5 are the second row. With DailyBonusFrequently at 0.95 and DailyExtraGems at
      // 1.05, the first shows in slot 2 and the second in slot 0 + 3 = 3. A third bonus would get
      // no badge.
      show(d.slot + 3, prefs::Get(d.key));
      SetActive(SecondDailyPerkBonusBG, true);
      return;
    }
}

void SpinWheel::HideForWin() {
  SetActive(ShowSpinWheelButGO, false);
  SetActive(DailyPerksParent, false);
}

void SpinWheel::Describe() {
  RegisterType<SpinWheel>("SpinWheel")
      .Field("Sectors", &SpinWheel::Sectors)
      .Field("SpinCurve", &SpinWheel::SpinCurve)
      .Field("SectorsShadow", &SpinWheel::SectorsShadow)
      .Field("GetBut", &SpinWheel::GetBut)
      .Field("SpinRVBut", &SpinWheel::SpinRVBut)
      .Field("NoThanksButGO", &SpinWheel::NoThanksButGO)
      .Field("DailyPerks", &SpinWheel::DailyPerks)
      .Field("SecondDailyPerkBonusBG", &SpinWheel::SecondDailyPerkBonusBG)
      .Field("DailyPerksParent", &SpinWheel::DailyPerksParent)
      .Field("ShowSpinWheelButGO", &SpinWheel::ShowSpinWheelButGO)
      .Field("Window", &SpinWheel::Window)
      .Field("IconRadius", &SpinWheel::IconRadius)
      .Field("IconLift", &SpinWheel::IconLift)
      .Op("ShowSpinWheel", &SpinWheel::ShowSpinWheel)
      .Op("RvSpin", &SpinWheel::RvSpin)
      .Op("RvSpinReward", &SpinWheel::RvSpinReward)
      .Op("Spin", &SpinWheel::Spin)
      .Op("GetBonus", &SpinWheel::GetBonus)
      .Op("NoThanksBut", &SpinWheel::NoThanksBut)
      .Op("UpdatePerksBadges", &SpinWheel::UpdatePerksBadges);
}
