#include "level/FailScreen.h"

using namespace gf;

namespace {
constexpr float kFailShade = 0.65f;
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
  if (LevelFailedText) LevelFailedText->SetActive(true);
}

void FailScreen::ShowRestart(bool on) {
  if (RestartBut) RestartBut->SetActive(on);
}

void FailScreen::Describe() {
  RegisterType<FailScreen>("FailScreen")
      .Field("EndGameBG", &FailScreen::EndGameBG)
      .Field("LevelFailedText", &FailScreen::LevelFailedText)
      .Field("RestartBut", &FailScreen::RestartBut);
}
