/*
 * Puts values handed in by the caller on the play screen and shows or hides its controls. It holds
 * references and picture names but no game state, and labels whose reference is unset are skipped.
 */
#include "level/PlayHud.h"

#include "platform/scene/GameObject.h"

using namespace gf;

void PlayHud::SetLevel(int level) {
  if (CurLevelText) CurLevelText->Set(gf::lang::Fmt("Level {0}", level));
}

// The name goes in as a raw argument of a bare "{0}" pattern, so only the pattern passes as a text
// of the game; an empty name falls back to "My level".
void PlayHud::SetPlayerLevel(const std::string& name) {
  // The player's own words: shown as they are, never looked up in a string table.
  if (CurLevelText) CurLevelText->Set(name.empty() ? gf::lang::Fmt("My level") : gf::lang::Fmt("{0}", gf::lang::Arg::Raw(name)));
}

void PlayHud::SetGems(int gems) {
  if (GemsTotal) GemsTotal->text = std::to_string(gems);
}

void PlayHud::HideTapToStart() { SetActive(TapToStart, false); }

// Asks for activity in the hierarchy, so an overlay that is itself on but sits under a hidden
// parent counts as not shown.
bool PlayHud::TapToStartShown() const { return TapToStart && TapToStart->activeInHierarchy(); }

// One-way: nothing in this class turns these controls on again.
void PlayHud::HideControls() {
  SetActive(TapToStart, false);  // a level won before any tap: not behind the win panel
  SetActive(ShopButGO, false);
  SetActive(InGameRestartButGO, false);
  SetActive(SettingsButGO, false);
  SetActive(PerksInfoBut, false);
  SetActive(Multiplier, false);
}

// The pictures are chosen by name from the On and Off fields, which are registered below and so
// can be set from outside the code.
void PlayHud::ShowSettings(bool vibrations, bool sounds) {
  if (VibrationsButImg) VibrationsButImg->picture = vibrations ? VibrationsOn : VibrationsOff;
  if (SoundsButImg) SoundsButImg->picture = sounds ? SoundsOn : SoundsOff;
}

void PlayHud::Describe() {
  RegisterType<PlayHud>("PlayHud")
      .Field("CurLevelText", &PlayHud::CurLevelText)
      .Field("GemsTotal", &PlayHud::GemsTotal)
      .Field("TapToStart", &PlayHud::TapToStart)
      .Field("ShopButGO", &PlayHud::ShopButGO)
      .Field("InGameRestartButGO", &PlayHud::InGameRestartButGO)
      .Field("SettingsButGO", &PlayHud::SettingsButGO)
      .Field("PerksInfoBut", &PlayHud::PerksInfoBut)
      .Field("Multiplier", &PlayHud::Multiplier)
      .Field("VibrationsButImg", &PlayHud::VibrationsButImg)
      .Field("VibrationsOn", &PlayHud::VibrationsOn)
      .Field("VibrationsOff", &PlayHud::VibrationsOff)
      .Field("SoundsButImg", &PlayHud::SoundsButImg)
      .Field("SoundsOn", &PlayHud::SoundsOn)
      .Field("SoundsOff", &PlayHud::SoundsOff);
}
