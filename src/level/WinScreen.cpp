/*
 * Shows the win screen step by step as the win routine in `UiManager` calls it: praise, booster
 * progress, reward, triple-reward control, then "no thanks". Each animated step returns a tween to
 * wait for, and a plain delay takes its place where the banner, bar panel or triple control is not
 * set, so the sequence still moves on. `TripleRewardPaid` can cut in while the triple control is
 * growing, which is why that tween is kept in `grow_`.
 */
#include "level/WinScreen.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Random.h"
#include "services/SoundsManager.h"

using namespace gf;

namespace {
// The shade of the dimming layer at the end of the praise.
constexpr float kWinShade = 0.282353f;

std::string Percent(float fraction, bool roundUp) {
  // A hair of slack so that 0.2 * 100 reads 20, not 19 or 21.
  float p = fraction * 100.f;
  // The slack works against the rounding: 20.00001 rounded up and 19.99999 rounded down both give
  // 20, while 20.5 gives 21 or 20.
  int v = static_cast<int>(roundUp ? std::ceil(p - 1e-4f) : std::floor(p + 1e-4f));
  return std::to_string(v) + "%";
}
}  // namespace

void WinScreen::Awake() {
  // The win sets the praise from how the level went (SetPraise); the draw stays, for the
  // game's random stream runs on from here as it always has.
  if (!Praises.empty() && PerfectText)
    if (auto* t = PerfectText->gameObject()->GetComponent<Text>())
      t->text = Praises[static_cast<size_t>(Random::Range(0, static_cast<int>(Praises.size())))];
}

// The shade and the banner run side by side, but only the banner's tween is returned. Its 0.05 s
// delay plus 0.25 s outlasts the 0.25 s shade, so waiting for it covers both; without a banner the
// delay is the same 0.3 s.
TweenHandle WinScreen::Praise() {
  if (BG) {
    BG->gameObject()->SetActive(true);
    Ref<Image> bg = BG;
    tween::Value(BG->gameObject(), 0.f, kWinShade, 0.25f, [bg](float a) {
      if (Image* i = bg.Get()) i->color = glm::vec4(0, 0, 0, a);
    }).SetEase(Ease::InOutQuad);
  }
  if (!PerfectText) return tween::Delay(gameObject(), 0.3f, [] {});
  return tween::ScaleFrom(PerfectText->gameObject(), glm::vec3(0.f), glm::vec3(1.f), 0.25f)
      .Delay(0.05f)
      .SetEase(Ease::OutBack);
}

void WinScreen::SetPraise(const std::string& praise) {
  if (PerfectText)
    if (auto* t = PerfectText->gameObject()->GetComponent<Text>()) t->text = praise;
}

// On a win that reaches a booster, `UiManager` passes the stored count less one, as the win is
// already stored. Level 15 stores 2 and passes 1, the same index `RevealBooster` then gets.
void WinScreen::ShowProgress(int hiddenIndex, float from) {
  SetActive(BonusGO, true);
  // Within the five pictures even after a debug level reset.
  if (icon) icon->picture = hidenBoostes[static_cast<size_t>(std::clamp(hiddenIndex, 0, 4))];
  if (Slider) Slider->fillAmount = from;
  if (SliderPercent) SliderPercent->text = Percent(from, true);
}

TweenHandle WinScreen::PopInBar() {
  if (!SliderRT) return tween::Delay(gameObject(), 1.f / 3, [] {});
  Ref<RectTransform> rt = SliderRT;
  return tween::Value(SliderRT->gameObject(), 0.f, 1.f, 1.f / 3, [rt](float b) {
           // `OutBack` overshoots 1 before it settles, so the bar swells a little past its resting
           // scale of 0.7.
           if (RectTransform* r = rt.Get()) r->transform().SetLocalScale({0.7f * b, 0.7f * b, b});
         })
      .SetEase(Ease::OutBack);
}

TweenHandle WinScreen::FillBar(float from, float to) {
  Ref<Image> slider = Slider;
  Ref<Text> label = SliderPercent;
  // The tween belongs to the panel, not the bar, so it runs its 0.25 s even when the bar or label
  // is not set. Rounding down keeps the label from running ahead of the bar.
  return tween::Value(gameObject(), from, to, 0.25f, [slider, label](float f) {
           if (Image* s = slider.Get()) s->fillAmount = f;
           if (Text* t = label.Get()) t->text = Percent(f, false);
         })
      .SetEase(Ease::Linear);
}

void WinScreen::RevealBooster(int index) {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->RevealSound();
  if (BonusGO)
    if (auto* anim = BonusGO->GetComponent<AnimatorComponent>()) {
      anim->SetEnabled(true);
      anim->SetTrigger("ShowBooster");
    }
  if (BonusImg) {
    BonusImg->picture = BonuseSprites[static_cast<size_t>(std::clamp(index, 0, 4))];
    // Only the alpha changes; the picture's tint stays as the template set it.
    BonusImg->color.a = 1.f;
  }
}

void WinScreen::ShowReward() {
  if (GemsForTheLevel) GemsForTheLevel->gameObject()->SetActive(true);
}

void WinScreen::SetRewardLabel(int amount) {
  if (GemsForTheLevel) GemsForTheLevel->text = "+" + std::to_string(amount);
}

TweenHandle WinScreen::GrowTripleReward() {
  if (!x3RewardButRT) return tween::Delay(gameObject(), 0.2f, [] {});
  x3RewardButRT->gameObject()->SetActive(true);
  // 0.75 is the control's full size, not a halfway point.
  grow_ = tween::ScaleFrom(x3RewardButRT->gameObject(), glm::vec3(0.f), glm::vec3(0.75f), 0.2f).SetEase(Ease::InOutQuad);
  return grow_;
}

void WinScreen::TripleRewardPaid() {
  // The growth is killed first, or its next step would overwrite the zero scale and bring the paid
  // control back.
  grow_.Kill();
  if (x3RewardButRT) x3RewardButRT->transform().SetLocalScale(glm::vec3(0.f));
  SetActive(NextBut, true);
  // Scaled to zero rather than switched off, because the win routine may still call `ShowNoThanks`
  // afterwards: that activates the object, but at zero scale it stays unseen.
  if (NoThanks) NoThanks->transform().SetLocalScale(glm::vec3(0.f));
}

void WinScreen::ShowNoThanks() { SetActive(NoThanks, true); }

void WinScreen::Describe() {
  RegisterType<WinScreen>("WinScreen")
      .Field("BG", &WinScreen::BG)
      .Field("PerfectText", &WinScreen::PerfectText)
      .Field("Praises", &WinScreen::Praises)
      .Field("BonusGO", &WinScreen::BonusGO)
      .Field("BonusImg", &WinScreen::BonusImg)
      .Field("BonuseSprites", &WinScreen::BonuseSprites)
      .Field("icon", &WinScreen::icon)
      .Field("hidenBoostes", &WinScreen::hidenBoostes)
      .Field("SliderRT", &WinScreen::SliderRT)
      .Field("Slider", &WinScreen::Slider)
      .Field("SliderPercent", &WinScreen::SliderPercent)
      .Field("GemsForTheLevel", &WinScreen::GemsForTheLevel)
      .Field("x3RewardButRT", &WinScreen::x3RewardButRT)
      .Field("NoThanks", &WinScreen::NoThanks)
      .Field("NextBut", &WinScreen::NextBut);
}
