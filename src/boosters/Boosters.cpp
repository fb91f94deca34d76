/*
 * Offers boosters in the level scene and runs the one the player starts. Coroutine_Logic waits out
 * the delay, flies an icon about and withdraws it; Coroutine_CallbackStartBooster marks the preset
 * active and watches for its end. The two meet only in the current preset's `Active` flag, which
 * ends the offer and holds back the next one. FixedUpdate moves the icon and counts both timers
 * down, while LateUpdate projects the icon's world point onto the screen. Launch has to be called
 * once for offers to begin.
 */
#include "boosters/Boosters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/AdManager.h"

using namespace gf;

// Lines are compared by their full text, value included, so a different bad value under the same
// key is logged again.
void Boosters::ReportOnce(const std::string& line) {
  std::vector<std::string>& seen = reported_;
  if (std::find(seen.begin(), seen.end(), line) != seen.end()) return;
  seen.push_back(line);
  log::Warn(line);
}

void Boosters::Awake() {
  Instance = this;
  if (!MyCanvas) MyCanvas = gameObject()->GetComponent<Canvas>();
}

void Boosters::SetWorldCamera(Camera* c) {
  worldCamera = c;
  if (MyCanvas) MyCanvas->worldCamera = c ? c->gameObject() : nullptr;
}

bool Boosters::NoAdsMode() {
  std::string mode = prefs::Get(keys::BoosterType);
  if (mode == "NoAds") return true;
  if (mode != "Ads") ReportOnce("BoosterType \"" + mode + "\" is not a booster mode; reading it as \"Ads\"");
  return false;
}

int Boosters::OpenedBonuses() {
  // The store reads a negative count as 0, with its own log line.
  return std::max(prefs::Get(keys::OpenedBonuses), 0);
}

// Perk factors above 1 shorten the wait by as much as they exceed 1: with a base of 30, a perk of
// 1.2 and the other factors at 1, the delay is 30 x (1 - 0.2) = 24 seconds. The daily factor
// multiplies directly, so there a smaller value means a shorter wait.
float Boosters::OfferDelay() {
  float p = perks::ActiveBonus(Perk::bonusesFrequent);
  float q = TempPerkBonus ? TempPerkBonus(Perk::bonusesFrequent) : 1.f;
  float base = prefs::Get(keys::BoosterDelay);
  float daily = prefs::Get(keys::DailyBonusFrequently);
  if (!std::isfinite(base) || base < 0) {
    ReportOnce("BoosterDelay " + std::to_string(base) + " is not a delay; using 30");
    base = keys::BoosterDelay.def;
  }
  if (!std::isfinite(daily) || daily < 0) {
    ReportOnce("DailyBonusFrequently " + std::to_string(daily) + " is not a factor; using 1");
    daily = keys::DailyBonusFrequently.def;
  }
  return daily * (base * (1.f - (p - 1.f)) * (1.f - (q - 1.f)));
}

int Boosters::StartAmmo(BoosterType t) {
  const keys::IntKey* key = nullptr;
  switch (t) {
    case BoosterType::Magnet: key = &keys::Magnets; break;
    case BoosterType::Bomb: key = &keys::Grenades; break;
    case BoosterType::MachineGun: key = &keys::MachineGun; break;
    case BoosterType::BallSize: key = &keys::BigBalls; break;
    // Lives start at a fixed count that neither the store nor the ammunition perks change.
    case BoosterType::Lives: return 3;
    case BoosterType::Normal: return AmmoCount;
  }
  // The store reads a negative count as 0, with its own log line.
  int base = std::max(prefs::Get(*key), 0);
  float a = perks::ActiveBonus(Perk::extraAmmo);
  float b = TempPerkBonus ? TempPerkBonus(Perk::extraAmmo) : 1.f;
  float daily = prefs::Get(keys::DailyExtraAmmo);
  // Worked out in double and cut toward zero: 5 rounds with a perk of 1.5 make 7.5, hence 7.
  double n = static_cast<double>(base) * a * b * daily;
  // A damaged factor must not wrap the count round to a negative number.
  if (!std::isfinite(n) || n < 0) return key->def;
  // The cap keeps the cast inside the range of int.
  return static_cast<int>(std::min(n, 1e9));
}

std::string Boosters::ToTime(float value) {
  // 89.5 and 90.5 both round to 90 and show as 01:30. A value that is not finite shows as 00:00.
  double s = std::nearbyint(static_cast<double>(value));  // the default rounding: halves to even
  long long whole = std::isfinite(s) ? static_cast<long long>(s) : 0;
  long long minutes = (whole / 60) % 60;
  long long seconds = whole % 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, seconds);
  return buf;
}

void Boosters::Launch() {
  // The icon root doubles as the sign that the offer routine runs. The routine resets it on
  // ending, so that a later Launch can start it again.
  if (_flyBoosterIconRoot) return;
  if (NoAdsMode() && OpenedBonuses() <= 0) return;
  if (!_flyBoosterObject) return;
  _flyBoosterIconRoot = _flyBoosterObject->GetComponent<RectTransform>();
  log::Trace("Coroutine_Logic Start");
  StartRoutine(Coroutine_Logic());
}

void Boosters::CheckForDisable() {
  log::Trace("BoosterStart");
  // The overlay's own object stays active so that its routines and a running booster carry on
  // through the shops; only what it draws is hidden, and its clocks wait meanwhile.
  shown_ = SceneManager::ActiveBuildIndex() == kLevelScene && !Off;
  // Applied even when the flag did not change, unlike in SyncShown, so the objects are sure to
  // match it after this call.
  ApplyShown();
}

void Boosters::ApplyShown() {
  // Without a content object the canvas itself is switched off instead.
  if (_content) _content->SetActive(shown_);
  else if (MyCanvas) MyCanvas->SetEnabled(shown_);
}

bool Boosters::SyncShown() {
  // Every scene but the level hides the overlay and stops its clocks, whether or not it says
  // so at its start (the hit, trail and block shops do not).
  bool level = SceneManager::ActiveBuildIndex() == kLevelScene && !Off;
  if (level != shown_) {
    shown_ = level;
    ApplyShown();
  }
  return shown_;
}

bool Boosters::offerShown() const { return _flyBoosterObject && _flyBoosterObject->activeSelf(); }

// One turn of the loop is one offer: wait for a running booster to end, wait the delay, show the
// icon, then withdraw it or go back to waiting if it was started.
Routine Boosters::Coroutine_Logic() {
  for (;;) {
    co_await WaitWhile{[this] {
      BoosterPreset* b = CurrentBooster();
      return b && b->Active;
    }};
    // Read once per offer; a perk or stored value that changes during the wait counts from the
    // next offer on.
    const float delay = OfferDelay();
    float t = 0;
    while (t < delay) {
      co_await NextFrame{};
      // Only time spent with the overlay shown counts, so a visit to a shop does not bring the
      // offer nearer.
      if (SyncShown()) t += Time::deltaTime;
    }
    const bool noAds = NoAdsMode();
    // Asked after the wait, since the mode and the opened bonuses may have changed during it.
    if (noAds && OpenedBonuses() <= 0) {
      _flyBoosterIconRoot.Reset();
      co_return;
    }
    int n = static_cast<int>(_boosters.size());
    SetActive(_adLabel, !noAds);
    // The presets stand in unlock order, so the count of opened bonuses limits the draw to the
    // front of the list: with 2 opened, n is 2.
    if (noAds) n = std::clamp(OpenedBonuses(), 0, n);
    if (n <= 0) {
      log::Warn("Boosters: no preset to offer");
      _flyBoosterIconRoot.Reset();
      co_return;
    }
    current_ = Random::Range(0, n);
    BoosterPreset& offer = _boosters[static_cast<size_t>(current_)];
    _flyTimer = FLY_TIMER;
    _needHide = true;
    SetFlyPointOffScreen();
    // The icon starts on its own target just outside the band. With `_needHide` set, the next
    // fixed step finds it arrived and picks a point in the band, which makes it fly in.
    iconWorld_ = _targetFlyPosition;
    PlaceIcon();
    if (_flyBoosterIcon) _flyBoosterIcon->picture = offer.Icon;
    if (_flyBoosterLabel) _flyBoosterLabel->text = offer.Title;
    SetActive(_flyBoosterObject, true);
    SetActive(_additionalTimeButton, false);
    co_await WaitUntil{[this] {
      BoosterPreset* b = CurrentBooster();
      return _flyTimer < 0 || (b && b->Active);
    }};
    BoosterPreset* b = CurrentBooster();
    // The start routine has already hidden the icon, so only the wait for its end is left.
    if (b && b->Active) continue;
    // Flying off: heading for the point beyond the edge, it must not pick a new target in the
    // band on arrival, or a second fixed step in the frame would turn it back onto the screen.
    SetFlyPointOffScreen();
    _needHide = false;
    // Also ends when the icon gets hidden, as happens if the booster is started while the icon is
    // leaving.
    co_await WaitWhile{[this] { return offerShown() && glm::distance(iconWorld_, _targetFlyPosition) > 0.01f; }};
    SetActive(_flyBoosterObject, false);
  }
}

float Boosters::PlaneDistance() const { return MyCanvas ? MyCanvas->planeDistance : 1.f; }

// Turns the pixel into -1 to 1 across the view and scales it by half the view's size at the
// plane's distance. The middle of the screen gives 0, 0, the point straight ahead of the camera.
// With no camera a plain division by 100 stands in.
glm::vec3 Boosters::ScreenToWorld(glm::vec2 screen) const {
  Camera* cam = worldCamera.Get();
  if (!cam) return glm::vec3(screen / 100.f, PlaneDistance());
  const Transform& tr = cam->transform();
  const float d = PlaneDistance();
  const glm::vec2 ui = UiScreen::Size();
  const float h = d * std::tan(glm::radians(cam->FieldOfView(UiScreen::Aspect())) * 0.5f);
  const float w = h * UiScreen::Aspect();
  glm::vec2 ndc = {2.f * screen.x / ui.x - 1.f, 2.f * screen.y / ui.y - 1.f};
  return tr.position() + tr.rotation() * glm::vec3(ndc.x * w, ndc.y * h, d);
}

bool Boosters::WorldToScreen(glm::vec3 world, glm::vec2& screen) const {
  Camera* cam = worldCamera.Get();
  std::optional<glm::vec2> view = cam ? cam->WorldToView(world, UiScreen::Aspect()) : std::nullopt;
  // On failure `screen` is left as it was.
  if (!view) return false;
  screen = *view * UiScreen::Size();
  return true;
}

void Boosters::SetFlyPoint() {
  // The icon and its label stay whole on screen: its centre keeps this far from the sides.
  constexpr float kMargin = 90.f;
  const glm::vec2 ui = UiScreen::Size();
  float x = static_cast<float>(Random::Range(static_cast<int>(kMargin), static_cast<int>(ui.x - kMargin)));
  float y = Random::Range(0.7f * kRefHeight, kRefHeight);
  // Lays the draw over the top 30 % into the band: a y of 0.7 x kRefHeight gives 1 and lands 330
  // below the top, kRefHeight gives 0 and lands 220 below, and the middle of the draw lands at
  // 275.
  float fromTop = (kRefHeight - y) / (0.3f * kRefHeight);
  y = ui.y - (kFlyBandTop + fromTop * (kFlyBandBottom - kFlyBandTop));
  _targetFlyPosition = ScreenToWorld({x, y});
}

void Boosters::SetFlyPointOffScreen() {
  SetFlyPoint();
  // Pushed outwards by its sign, so a point left of zero moves further left and one above zero
  // further up.
  _targetFlyPosition.x += _targetFlyPosition.x >= 0 ? 0.2f : -0.2f;
  _targetFlyPosition.y += _targetFlyPosition.y >= 0 ? 0.2f : -0.2f;
}

bool Boosters::FlyIconScreenPoint(glm::vec2& out) const {
  glm::vec2 s;
  if (!WorldToScreen(iconWorld_, s)) return false;
  out = {s.x, UiScreen::Size().y - s.y};  // UI units run downwards from the top left
  return true;
}

void Boosters::PlaceIcon() {
  RectTransform* rt = _flyBoosterIconRoot.Get();
  glm::vec2 ui;
  if (!rt || !FlyIconScreenPoint(ui)) return;
  // Both anchors on the top left corner make the anchored position equal to the UI units computed
  // above.
  rt->SetAnchors({0, 0}, {0, 0});
  rt->anchoredPosition = ui;
}

void Boosters::FixedUpdate() {
  if (!SyncShown()) return;
  const float dt = Time::fixedDeltaTime;
  if (offerShown()) {
    if (_needHide && glm::distance(iconWorld_, _targetFlyPosition) < 0.01f) SetFlyPoint();
    glm::vec3 d = _targetFlyPosition - iconWorld_;
    float len = glm::length(d);
    // The last step lands exactly on the target. This also covers a length of 0, which would
    // otherwise be divided by.
    iconWorld_ = len <= FLY_SPEED ? _targetFlyPosition : iconWorld_ + d / len * FLY_SPEED;
    _flyTimer -= dt;
  }
  BoosterPreset* b = CurrentBooster();
  if (b && b->Active && _boosterTimerLabel) {
    if (!NoAdsMode()) {
      // The advertisement mode shows time and counts it here; in the free mode the shots or lives
      // are taken off by ReduceAmmo.
      _boosterTimerLabel->text = ToTime(_activeTimer);
      _activeTimer -= dt;
    } else {
      _boosterTimerLabel->text = std::to_string(AmmoCount);
    }
  }
}

void Boosters::LateUpdate() { PlaceIcon(); }

void Boosters::StartBooster() {
  BoosterPreset* b = CurrentBooster();
  if (!b) return;
  // The free mode starts at once. In the other mode the start waits for the callback of the
  // rewarded video.
  if (NoAdsMode()) {
    StartRoutine(Coroutine_CallbackStartBooster());
    return;
  }
  if (AdManager* ads = AdManager::instance.Get()) {
    // The callback runs later and holds a checked reference, so it does nothing if the overlay is
    // gone by then.
    Ref<Boosters> self = this;
    ads->ShowRewardedVideo({{"placement", "LaunchBooster"}, {"type", TypeName(b->Type)}}, [self] {
      if (Boosters* me = self.Get()) me->Callback_StartBooster();
    });
  }
}

void Boosters::Callback_StartBooster() { StartRoutine(Coroutine_CallbackStartBooster()); }

void Boosters::AddAdditionalTime() {
  BoosterPreset* b = CurrentBooster();
  AdManager* ads = AdManager::instance.Get();
  if (!ads) return;
  Ref<Boosters> self = this;
  ads->ShowRewardedVideo({{"placement", "AdditionalBoosterTime"}, {"type", b ? TypeName(b->Type) : "Normal"}}, [self] {
    if (Boosters* me = self.Get()) me->Callback_AddAdditionalTime();
  });
}

// Added to what is left: 25 seconds become 145, which also takes the button away again, since it
// shows only below 30.
void Boosters::Callback_AddAdditionalTime() { _activeTimer += ACTIVE_TIMER; }

Routine Boosters::Coroutine_CallbackStartBooster() {
  BoosterPreset* b = CurrentBooster();
  if (!b) co_return;
  // Set before the first wait, so the offer routine sees the booster running when it next looks.
  b->Active = true;
  if (b->Type == BoosterType::Lives && GrantLives) GrantLives();
  AmmoCount = StartAmmo(b->Type);
  SetActive(_flyBoosterObject, false);
  _activeTimer = ACTIVE_TIMER;
  if (_boosterTimerIcon) _boosterTimerIcon->picture = b->Icon;
  SetActive(_boosterTimerObject, true);
  const bool ads = !NoAdsMode();
  if (_boosterTimerLabel) _boosterTimerLabel->text = ads ? ToTime(_activeTimer) : std::to_string(AmmoCount);
  for (;;) {
    // Read afresh each frame: if the mode changes during a run, the end is judged by the new
    // mode's measure, time or ammunition.
    const bool adsNow = !NoAdsMode();
    if (adsNow ? _activeTimer < 0 : AmmoCount <= 0) break;
    SetActive(_additionalTimeButton, adsNow && _activeTimer < 30.f);
    co_await NextFrame{};
  }
  // Whatever preset is current now: a lives bonus may have replaced the one started here.
  if (BoosterPreset* now = CurrentBooster()) now->Active = false;
  SetActive(_additionalTimeButton, false);
  SetActive(_boosterTimerObject, false);
}

void Boosters::ReduceAmmo(bool isHealthReduce) {
  BoosterPreset* b = CurrentBooster();
  if (!b || !b->Active) return;
  bool lives = b->Type == BoosterType::Lives;
  // A lives booster pays for lost health and the others pay for shots; a call of the wrong sort
  // for the running booster costs nothing.
  if (isHealthReduce == lives) --AmmoCount;
}

void Boosters::DailyLivesBonus() {
  if (_boosters.size() < 5) {
    log::Warn("Boosters: no lives preset in the fifth place");
    return;
  }
  current_ = 4;
  // The activation routine marks it active and gives the three lives, once.
  StartRoutine(Coroutine_CallbackStartBooster());
}

namespace {
// The presets, in unlock order: [{"Title": ..., "Type": 0-5, "Icon": picture}, ...], the fifth
// being the lives booster.
void ReadPresets(Boosters& b, const Json& j, LoadContext& c) {
  ExpectKind(j, j.is_array() && !j.empty(), "a non-empty array of presets", c);
  // Emptied first, so the array read replaces earlier presets rather than adding to them.
  b._boosters.clear();
  for (const Json& e : j) {
    ExpectKind(e, e.is_object(), "a preset {Title, Type, Icon}", c);
    Boosters::BoosterPreset p;
    for (auto& [k, v] : e.items()) {
      if (k == "Title") FieldReader<std::string>::Read(v, p.Title, c);
      else if (k == "Icon") FieldReader<std::string>::Read(v, p.Icon, c);
      else if (k == "Type") {
        int t = 0;
        FieldReader<int>::Read(v, t, c);
        // Checked before the cast, so that no value outside the enumeration gets into a preset.
        if (t < 0 || t >= kBoosterTypeCount) c.Fail("booster type " + std::to_string(t) + " is not 0-5");
        p.Type = static_cast<BoosterType>(t);
      } else {
        c.Fail("unknown preset key \"" + k + "\"");
      }
    }
    b._boosters.push_back(p);
  }
  // Five places, the fifth the lives booster: the daily bonus starts the fifth by its place.
  if (b._boosters.size() != 5)
    c.Fail("expected 5 presets (four boosters, then the lives booster), got " + std::to_string(b._boosters.size()));
  if (b._boosters[4].Type != BoosterType::Lives) c.Fail("the fifth preset must be the lives booster (type 5)");
}
}  // namespace

void Boosters::Describe() {
  RegisterType<Boosters>("Boosters")
      .Field("_boosters", ReadPresets)
      .Field("MyCanvas", &Boosters::MyCanvas)
      .Field("_flyBoosterObject", &Boosters::_flyBoosterObject)
      .Field("_flyBoosterIcon", &Boosters::_flyBoosterIcon)
      .Field("_flyBoosterLabel", &Boosters::_flyBoosterLabel)
      .Field("_boosterTimerObject", &Boosters::_boosterTimerObject)
      .Field("_boosterTimerIcon", &Boosters::_boosterTimerIcon)
      .Field("_boosterTimerLabel", &Boosters::_boosterTimerLabel)
      .Field("_additionalTimeButton", &Boosters::_additionalTimeButton)
      .Field("_adLabel", &Boosters::_adLabel)
      .Field("_content", &Boosters::_content)
      .Op("StartBooster", &Boosters::StartBooster)
      .Op("AddAdditionalTime", &Boosters::AddAdditionalTime)
      .Op("DailyLivesBonus", &Boosters::DailyLivesBonus)
      .Op("Callback_StartBooster", &Boosters::Callback_StartBooster)
      .Op("Callback_AddAdditionalTime", &Boosters::Callback_AddAdditionalTime);
}

// Does nothing while there is no overlay; a button does not create one.
void BoosterButton::StartBooster() {
  if (Boosters* b = Boosters::Instance.Get()) b->StartBooster();
}

void BoosterButton::Describe() {
  RegisterType<BoosterButton>("BoosterButton").Op("StartBooster", &BoosterButton::StartBooster);
}

Boosters* BoosterHelper::BoostersObject() {
  if (Boosters* b = Boosters::Instance.Get()) return b;
  GameObject* go = Resources::Instantiate("Tools/BoostersCanvas");
  Scene::Current()->MarkPersistent(go);
  Boosters* b = go->GetComponentInChildren<Boosters>(true);
  if (!b) throw LoadError("Tools/BoostersCanvas: the template has no Boosters behaviour");
  // ReadPresets checks the list only when the template gives one, so a template without the field
  // is caught here.
  if (b->_boosters.empty()) throw LoadError("Tools/BoostersCanvas: the overlay has no booster presets");
  Boosters::Instance = b;
  return b;
}
