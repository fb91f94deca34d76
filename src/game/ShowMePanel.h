#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// What the player sees while the show-me demonstration plays: the "WATCH" banner, a hand on
// each tap of the solution and the skip control. Nothing of it takes a tap through the UI (the
// demonstration's own taps must land as they did when it was recorded): `ShowMe` checks the
// player's pointer against the skip control itself, and a script presses "ShowMeSkip".
class ShowMePanel : public gf::Behaviour {
 public:
  gf::Ref<gf::Text> Caption;
  gf::Ref<gf::GameObject> Subtitle;  // "how this level is won": only while it is being shown
  gf::Ref<gf::GameObject> Hand;
  gf::Ref<gf::GameObject> Skip;
  float HandSeconds = 0.35f;  // how long the hand shows on a tap

  // The hand presses at this point of the reference screen.
  void ShowTap(glm::vec2 at);
  // The layout is cleared: the caption hands over to the player, across the strip, and what
  // belonged to the demonstration (the hand, the subtitle, the skip control) goes.
  void ShowSolved();
  // The skip control: a tap on it, Esc, or the script's press.
  void SkipDemo() { skipped_ = true; }
  bool skipped() const { return skipped_; }
  bool OverSkip(glm::vec2 at) const;
  void Awake() override;
  void Update() override;
  static void Describe();

 private:
  float handLeft_ = 0.f;
  bool skipped_ = false;
};
