#pragma once
#include "level/GemsMultiplier.h"
#include "level/PlayHud.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The settings: the stored vibration, sound and reduce-motion switches, applied when the level
// scene is made and flipped by the settings panel's toggles, and the settings control that
// opens the panel.
class Settings : public gf::Behaviour {
 public:
  gf::Ref<PlayHud> Hud;
  gf::Ref<gf::GameObject> SettingsPanel;  // what the settings control opens
  gf::Ref<GemsMultiplier> Multiplier;
  gf::Ref<gf::GameObject> SpinWheelGO;
  gf::Ref<gf::Text> LanguageCaption;  // the language control's name of the active language
  gf::Ref<gf::Image> ReduceMotionCheck;  // the tick of "Reduce motion", bright while it is on
  gf::Ref<gf::Image> MusicCheck;         // the tick of "Music", bright while music plays

  void Awake() override;
  // Shows or hides the settings panel, the gems multiplier and the wheel's entry, each flipped.
  void SettingsBut();
  void VibrationsBut();
  void SoundsBut();
  // The next language, stored at once; every text on screen redraws in it.
  void LanguageBut();
  // "Reduce motion": camera kicks, the obstacle shake and the confetti off; all else the same.
  void ReduceMotionBut();
  void MusicBut();  // music off, or back at its usual level
  static void Describe();

 private:
  void ShowLanguage();
  void ShowReduceMotion();
  void ShowMusic();
};
