/*
 * Moves the demonstration's hand, caption and skip control as ShowMe calls for it. ShowTap shows
 * the hand and starts a countdown, which Update runs down to hide it again. A skip only sets a
 * flag here; ShowMe::Watch polls it and ends the run.
 */
#include "game/ShowMePanel.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

using namespace gf;

void ShowMePanel::ShowTap(glm::vec2 at) {
  if (!Hand) return;
  if (auto* rt = Hand->GetComponent<RectTransform>()) {
    // With both anchors on one corner, anchoredPosition counts from there and sizeDelta is the
    // hand's full size.
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    // The fingertip (the top of the picture) on the point.
    rt->anchoredPosition = at + glm::vec2(0.f, rt->sizeDelta.y * 0.45f);
  }
  Hand->SetActive(true);
  tween::ScaleFrom(Hand.Get(), glm::vec3(1.25f), glm::vec3(1.f), 0.15f).SetEase(Ease::OutQuad);
  // A tap while the hand is still up restarts the full time.
  handLeft_ = HandSeconds;
}

void ShowMePanel::ShowSolved() {
  if (Caption) {
    Caption->Set(gf::lang::Fmt("YOUR TURN!"));
    // The strip's own hand stays at its left: the caption takes the room the subtitle and the
    // skip control leave, centred right of it.
    if (auto* rt = Caption->gameObject()->GetComponent<RectTransform>())
      if (auto* strip = rt->ParentRect()) {
        // A strip 600 wide gives 90 to 584: centre 337, width 494.
        const float left = 90.f, right = strip->sizeDelta.x - 16.f;
        rt->anchoredPosition = {(left + right) * 0.5f, 0.f};
        rt->sizeDelta.x = right - left;
      }
  }
  SetActive(Hand, false);
  SetActive(Subtitle, false);
  SetActive(Skip, false);
}

bool ShowMePanel::OverSkip(glm::vec2 at) const {
  // Once ShowSolved has hidden the control, a press there no longer skips.
  if (!Skip || !Skip->activeInHierarchy()) return false;
  auto* rt = Skip->GetComponent<RectTransform>();
  return rt && rt->ScreenRect().Contains(at);
}

void ShowMePanel::Awake() {
  if (Button* b = Skip ? Skip->GetComponent<Button>() : nullptr) {
    // The listener holds a Ref, so a press after the panel is gone does nothing.
    Ref<ShowMePanel> self = this;
    b->AddListener([self] {
      if (ShowMePanel* p = self.Get()) p->SkipDemo();
    });
  }
}

void ShowMePanel::Update() {
  if (handLeft_ <= 0.f) return;
  // Unscaled time, so the game's time scale doesn't stretch the hand's stay.
  handLeft_ -= Time::unscaledDeltaTime;
  if (handLeft_ <= 0.f) SetActive(Hand, false);
}

void ShowMePanel::Describe() {
  RegisterType<ShowMePanel>("ShowMePanel")
      .Field("Caption", &ShowMePanel::Caption)
      .Field("Subtitle", &ShowMePanel::Subtitle)
      .Field("Hand", &ShowMePanel::Hand)
      .Field("Skip", &ShowMePanel::Skip)
      .Field("HandSeconds", &ShowMePanel::HandSeconds)
      .Op("SkipDemo", &ShowMePanel::SkipDemo);
}
