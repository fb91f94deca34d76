#pragma once
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The play screen: level label, gem balance, tap-to-start overlay, the shop, restart and
// settings controls and the settings pictures. `UiManager` says what to show.
class PlayHud : public gf::Behaviour {
 public:
  gf::Ref<gf::Text> CurLevelText;
  gf::Ref<gf::Text> GemsTotal;
  gf::Ref<gf::GameObject> TapToStart;
  gf::Ref<gf::GameObject> ShopButGO;
  gf::Ref<gf::GameObject> InGameRestartButGO;
  gf::Ref<gf::GameObject> SettingsButGO;
  // The perk info control and the gems multiplier's controls sit by the win screen's reward
  // flow; they go with the other controls when the level ends.
  gf::Ref<gf::GameObject> PerksInfoBut;
  gf::Ref<gf::GameObject> Multiplier;
  gf::Ref<gf::Image> VibrationsButImg;
  std::string VibrationsOn = "vibration_on", VibrationsOff = "vibration_off";
  gf::Ref<gf::Image> SoundsButImg;
  std::string SoundsOn = "sound_on", SoundsOff = "sound_off";

  void SetLevel(int level);
  // A player's level: its name as written, or "My level" when it has none.
  void SetPlayerLevel(const std::string& name);
  void SetGems(int gems);
  void HideTapToStart();
  bool TapToStartShown() const;
  // A won level hides the shop, restart and settings controls (and "TAP TO START").
  void HideControls();
  void ShowSettings(bool vibrations, bool sounds);
  static void Describe();
};
