#include "level/FailScreen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/Visuals.h"
#include "platform/time/Time.h"

using namespace gf;

namespace {
constexpr float kFailShade = 0.65f;
constexpr float kCaptionY = 0.38f * kRefHeight;
constexpr float kCaptionHalfHeight = 50.f;
constexpr float kRestartY = 0.58f * kRefHeight;
constexpr glm::vec2 kRestartHalf{150.f, 50.f};
constexpr float kTapClearance = 50.f;  // a fingertip's reach around a tap
constexpr double kTapMemory = 2.5;     // seconds of taps the restart control keeps away from
constexpr size_t kMaxTaps = 12;

// Distance from a point to the restart control centred at (mid of screen, y); 0 inside.
float DistanceToRestart(glm::vec2 p, float y) {
  glm::vec2 d = glm::max(glm::abs(p - glm::vec2(UiScreen::Size().x * 0.5f, y)) - kRestartHalf, glm::vec2(0.f));
  return glm::length(d);
}

// The first of the places (heights of a control the restart control's size) clear of the mark
// and the caption with a fingertip's room from every recent tap; failing that, the clear one
// with the most room; failing that, the fallback.
float ClearestY(const std::vector<float>& places, float fallback, std::optional<glm::vec2> cause, float captionY,
                const std::vector<glm::vec2>& taps) {
  float best = fallback, bestRoom = -1.f;
  for (float y : places) {
    if (cause && DistanceToRestart(*cause, y) < FailScreen::kMarkRadius + 10.f) continue;
    if (std::abs(y - captionY) < kCaptionHalfHeight + kRestartHalf.y + 20.f) continue;
    float room = 1e9f;
    for (glm::vec2 t : taps) room = std::min(room, DistanceToRestart(t, y));
    if (room >= kTapClearance) return y;
    if (room > bestRoom) {
      best = y;
      bestRoom = room;
    }
  }
  return best;
}

void PlaceAt(GameObject* g, glm::vec2 centre) {
  if (!g) return;
  if (auto* rt = g->GetComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->anchoredPosition = centre;
  }
}
}  // namespace

float FailScreen::CaptionY(std::optional<glm::vec2> cause) {
  if (!cause) return kCaptionY;
  float clear = kCaptionHalfHeight + kMarkRadius + 10.f;
  for (float y : {kCaptionY, cause->y - clear - 10.f, cause->y + clear + 10.f}) {
    y = std::clamp(y, 200.f, 700.f);
    if (std::abs(y - cause->y) >= clear) return y;
  }
  return kCaptionY;
}

float FailScreen::RestartY(std::optional<glm::vec2> cause, float captionY, const std::vector<glm::vec2>& taps) {
  // Places from its usual one outwards, between the top bar and the cannon.
  std::vector<float> places{kRestartY};
  for (float off = 10.f; off <= 620.f; off += 10.f)
    for (float y : {kRestartY + off, kRestartY - off})
      if (y >= 180.f && y <= 790.f) places.push_back(y);
  return ClearestY(places, kRestartY, cause, captionY, taps);
}

float FailScreen::ShowMeY(std::optional<glm::vec2> cause, float captionY, float restartY, const std::vector<glm::vec2>& taps) {
  // Beside the restart control (never on it). The finger still tapping matters most: a place
  // a fingertip's long reach from every tap of the last moment wins over one clear of the mark
  // and the caption; among those, one clear of them too comes first.
  const float gap = 2 * kRestartHalf.y + 16.f;
  std::vector<float> places;
  for (float off = gap; off <= 620.f; off += 5.f)
    for (float y : {restartY + off, restartY - off})
      if (y >= 180.f && y <= 790.f) places.push_back(y);
  // The ends of the range too: with the caption, the mark and the taps all about, the room
  // left may be just there.
  for (float y : {180.f, 790.f})
    if (std::abs(y - restartY) >= gap) places.push_back(y);
  auto room = [&](float y) {
    float r = 1e9f;
    for (glm::vec2 t : taps) r = std::min(r, DistanceToRestart(t, y));
    return r;
  };
  std::vector<float> clearOfTaps;
  for (float y : places)
    if (room(y) >= kShowMeTapClearance) clearOfTaps.push_back(y);
  if (!clearOfTaps.empty()) {
    float y = ClearestY(clearOfTaps, -1.f, cause, captionY, {});
    if (y >= 0.f) return y;
    // None clears the mark and the caption as well: the one that comes least into them.
    auto intrusion = [&](float at) {
      float into = std::max(0.f, kCaptionHalfHeight + kRestartHalf.y + 20.f - std::abs(at - captionY));
      if (cause) into += std::max(0.f, FailScreen::kMarkRadius + 10.f - DistanceToRestart(*cause, at));
      return into;
    };
    return *std::min_element(clearOfTaps.begin(), clearOfTaps.end(), [&](float a, float b) { return intrusion(a) < intrusion(b); });
  }
  return ClearestY(places, restartY + gap <= 790.f ? restartY + gap : restartY - gap, cause, captionY, taps);
}

std::optional<glm::vec2> FailScreen::CauseOnScreen() const {
  if (!hasCause_) return std::nullopt;
  Camera* cam = Camera::Main();
  if (!cam) return std::nullopt;
  glm::vec3 world = cause_ ? cause_->transform().TransformPoint(causeLocal_) : causeWorld_;
  std::optional<glm::vec2> view = cam->WorldToView(world, UiScreen::Aspect());
  if (!view) return std::nullopt;
  return glm::vec2(view->x, 1.f - view->y) * UiScreen::Size();  // UI y runs down
}

void FailScreen::NoteCause(GameObject* obstacle, glm::vec3 worldPoint) {
  cause_ = obstacle;
  causeLocal_ = obstacle ? obstacle->transform().InverseTransformPoint(worldPoint) : worldPoint;
  causeWorld_ = worldPoint;
  hasCause_ = true;
}

TweenHandle FailScreen::Dim() {
  if (!EndGameBG) return tween::Delay(gameObject(), 0.2f, [] {});
  EndGameBG->gameObject()->SetActive(true);
  Ref<Image> bg = EndGameBG;
  return tween::Value(EndGameBG->gameObject(), 0.f, kFailShade, 0.2f, [bg](float a) {
           if (Image* i = bg.Get()) i->color = glm::vec4(0, 0, 0, a);
         })
      .SetEase(Ease::Linear);
}

void FailScreen::ShowCaption() {
  std::optional<glm::vec2> cause = CauseOnScreen();
  if (cause && CauseMarker) {
    PlaceAt(CauseMarker.Get(), *cause);
    CauseMarker->SetActive(true);
    pulse_ = tween::ScaleFrom(CauseMarker.Get(), glm::vec3(0.9f), glm::vec3(1.15f), 0.45f).SetEase(Ease::InOutQuad).Loops(-1);
  }
  captionY_ = CaptionY(cause);
  if (LevelFailedText) {
    PlaceAt(LevelFailedText.Get(), {UiScreen::Size().x * 0.5f, captionY_});
    LevelFailedText->SetActive(true);
  }
}

std::vector<glm::vec2> FailScreen::RecentTaps(double memory) const {
  std::vector<glm::vec2> taps;
  for (const Tap& t : taps_)
    if (Time::time - t.time <= memory) taps.push_back(t.at);
  return taps;
}

void FailScreen::SetTakesTaps(bool on) {
  for (GameObject* g : {RestartBut.Get(), ShowMeBut.Get()}) {
    if (!g) continue;
    if (auto* b = g->GetComponent<Button>()) b->interactable = on;
    // Half-lit until it takes taps, so the wait reads as the control waking up.
    if (auto* img = g->GetComponent<Image>()) img->color.a = on ? 1.f : 0.5f;
  }
}

void FailScreen::ShowRestart(bool on) {
  if (!on) OfferShowMe(false);
  if (!RestartBut) return;
  restartReady_ = false;
  restartAge_ = on ? 0.f : -1.f;
  SetTakesTaps(false);
  if (on) {
    restartY_ = RestartY(CauseOnScreen(), captionY_, RecentTaps(kTapMemory));
    PlaceAt(RestartBut.Get(), {UiScreen::Size().x * 0.5f, restartY_});
    tween::ScaleFrom(RestartBut.Get(), glm::vec3(0.7f), glm::vec3(1.f), 0.25f).SetEase(Ease::OutBack);
  }
  RestartBut->SetActive(on);
}

void FailScreen::OfferShowMe(bool on) {
  if (!ShowMeBut) return;
  if (on) {
    PlaceAt(ShowMeBut.Get(), {UiScreen::Size().x * 0.5f, ShowMeY(CauseOnScreen(), captionY_, restartY_, RecentTaps(kShowMeTapMemory))});
    if (auto* b = ShowMeBut->GetComponent<Button>()) b->interactable = restartReady_;
    if (auto* img = ShowMeBut->GetComponent<Image>()) img->color.a = restartReady_ ? 1.f : 0.5f;
    tween::ScaleFrom(ShowMeBut.Get(), glm::vec3(0.7f), glm::vec3(1.f), 0.25f).SetEase(Ease::OutBack);
  }
  ShowMeBut->SetActive(on);
}

void FailScreen::Update() {
  if (restartAge_ < 0.f) {
    if (Pointer::Down()) {
      taps_.push_back({Pointer::Position(), Time::time});
      if (taps_.size() > kMaxTaps) taps_.erase(taps_.begin());
    }
  } else if (!restartReady_) {
    restartAge_ += Time::deltaTime;
    // A finger still down from the shots must lift first: its release is no tap on the control.
    if (restartAge_ >= RestartGuard && !Pointer::Held()) {
      restartReady_ = true;
      SetTakesTaps(true);
    }
  }
  if (CauseMarker && CauseMarker->activeSelf())
    if (auto at = CauseOnScreen()) PlaceAt(CauseMarker.Get(), *at);
}

void FailScreen::Describe() {
  RegisterType<FailScreen>("FailScreen")
      .Field("EndGameBG", &FailScreen::EndGameBG)
      .Field("LevelFailedText", &FailScreen::LevelFailedText)
      .Field("RestartBut", &FailScreen::RestartBut)
      .Field("CauseMarker", &FailScreen::CauseMarker)
      .Field("ShowMeBut", &FailScreen::ShowMeBut)
      .Field("RestartGuard", &FailScreen::RestartGuard);
}
