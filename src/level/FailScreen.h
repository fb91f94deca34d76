#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"

// The fail screen's looks: the dimming layer, the caption, the mark on the obstacle that ended
// the attempt and the restart control. `UiManager` runs the fail sequence; this panel shows its
// steps, keeps the caption off the marked obstacle and the restart control away from where the
// player was tapping, and lets that control take a tap only once the first moment has passed.
class FailScreen : public gf::Behaviour {
 public:
  gf::Ref<gf::Image> EndGameBG;
  gf::Ref<gf::GameObject> LevelFailedText;
  gf::Ref<gf::GameObject> RestartBut;
  gf::Ref<gf::GameObject> CauseMarker;
  // "SHOW ME": offered beside the restart control after the third failed attempt on a level;
  // it takes taps when the restart control does.
  gf::Ref<gf::GameObject> ShowMeBut;
  // Seconds of game time after the restart control shows before it takes a tap; a press begun
  // earlier never counts.
  float RestartGuard = 0.6f;

  // The obstacle contact that cost the last life; the mark follows that point of the obstacle.
  void NoteCause(gf::GameObject* obstacle, glm::vec3 worldPoint);
  // Shows the dimming layer and fades it to its shade; the sequence waits for the tween.
  gf::TweenHandle Dim();
  void ShowCaption();
  void ShowRestart(bool on);
  // Shows the show-me control beside the restart control (call after ShowRestart(true)).
  void OfferShowMe(bool on);
  void Update() override;
  static void Describe();

  // Placement on the 540×960 screen, in UI units (centres). The caption keeps clear of the
  // marked point; the restart control of the mark, the caption and every recent tap.
  static constexpr float kMarkRadius = 70.f;
  static float CaptionY(std::optional<glm::vec2> cause);
  static float RestartY(std::optional<glm::vec2> cause, float captionY, const std::vector<glm::vec2>& taps);
  // The show-me control goes beside the restart control, never on it; it keeps
  // kShowMeTapClearance from every tap given (those of the last kShowMeTapMemory seconds)
  // wherever a place allows, before it keeps clear of the mark and the caption.
  static constexpr float kShowMeTapClearance = 80.f;
  static constexpr double kShowMeTapMemory = 1.3;
  static float ShowMeY(std::optional<glm::vec2> cause, float captionY, float restartY, const std::vector<glm::vec2>& taps);

 private:
  std::optional<glm::vec2> CauseOnScreen() const;
  gf::Ref<gf::GameObject> cause_;
  glm::vec3 causeLocal_{0.f};  // the contact point in the obstacle's space
  glm::vec3 causeWorld_{0.f};  // where it was, should the obstacle go
  bool hasCause_ = false;
  float captionY_ = 0.38f * gf::kRefHeight;
  float restartY_ = 0.58f * gf::kRefHeight;
  void SetTakesTaps(bool on);
  std::vector<glm::vec2> RecentTaps(double memory) const;
  struct Tap {
    glm::vec2 at;
    double time;
  };
  std::vector<Tap> taps_;
  float restartAge_ = -1.f;  // seconds since the restart control showed; < 0 while hidden
  bool restartReady_ = false;
  gf::TweenHandle pulse_;
};
