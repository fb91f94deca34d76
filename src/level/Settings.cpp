/*
 * Ties the settings controls to the stored preferences and to the haptics, mixer, music and
 * language code. Awake pushes the stored vibration and sound switches into their services and
 * draws the indicators; after that a toggle handler flips its preference, applies it and redraws
 * its indicator. No switch is cached here: the store holds the state between presses, so a handler
 * reads it afresh.
 */
#include "level/Settings.h"

#include "base/Language.h"
#include "base/PrefsKeys.h"
#include "platform/audio/Mixer.h"
#include "services/Services.h"
#include "services/SoundsManager.h"

using namespace gf;

void Settings::Awake() {
  bool vibrations = prefs::Get(keys::Vibrations) == 1;
  Services::HapticsPackage().SetHapticsActive(vibrations);
  bool sounds = prefs::Get(keys::Sounds) != 0;
  Mixer::Main().SetMasterVolume(sounds ? 1.f : 0.f);
  if (Hud) Hud->ShowSettings(vibrations, sounds);
  ShowLanguage();
  ShowReduceMotion();
  ShowMusic();
}

void Settings::ShowLanguage() {
  // A language's own name is never translated.
  if (LanguageCaption) LanguageCaption->Set(lang::Fmt("{0}", lang::Arg::Raw(lang::Active().name)));
}

void Settings::LanguageBut() {
  language::Cycle();
  ShowLanguage();
}

void Settings::ShowReduceMotion() {
  // Only the alpha changes: 1 for on, 0.15 for a dimmed tick that can still be seen.
  if (ReduceMotionCheck) ReduceMotionCheck->color.a = prefs::Get(keys::ReduceMotion) != 0 ? 1.f : 0.15f;
}

void Settings::ReduceMotionBut() {
  prefs::Set(keys::ReduceMotion, prefs::Get(keys::ReduceMotion) != 0 ? 0 : 1);
  ShowReduceMotion();
}

void Settings::ShowMusic() {
  if (MusicCheck) MusicCheck->color.a = prefs::Get(keys::MusicVolume) > 0.f ? 1.f : 0.15f;
}

void Settings::MusicBut() {
  // Turning music back on stores the key's default, not the level held before: 0.3 goes to 0 and
  // then to the default. The store is written before ApplyMusicVolume, which is handed no value.
  prefs::Set(keys::MusicVolume, prefs::Get(keys::MusicVolume) > 0.f ? 0.f : keys::MusicVolume.def);
  SoundsManager::ApplyMusicVolume();
  ShowMusic();
}

void Settings::SettingsBut() {
  // The language can change under a scene that is already up (the screen checker's runs).
  ShowLanguage();
  // Each object flips from its own state, so one that starts hidden appears as the shown ones go
  // away; unwired ones are null and skipped.
  for (GameObject* g : {SettingsPanel.Get(), Multiplier ? Multiplier->gameObject() : nullptr, SpinWheelGO.Get()})
    if (g) g->SetActive(!g->activeSelf());
}

void Settings::VibrationsBut() {
  bool on = prefs::Get(keys::Vibrations) == 0;
  prefs::Set(keys::Vibrations, on ? 1 : 0);
  Services::HapticsPackage().SetHapticsActive(on);
  if (Hud) Hud->ShowSettings(on, prefs::Get(keys::Sounds) != 0);
}

void Settings::SoundsBut() {
  bool on = prefs::Get(keys::Sounds) == 0;
  Mixer::Main().SetMasterVolume(on ? 1.f : 0.f);
  prefs::Set(keys::Sounds, on ? 1 : 0);
  if (Hud) Hud->ShowSettings(prefs::Get(keys::Vibrations) == 1, on);
}

void Settings::Describe() {
  RegisterType<Settings>("Settings")
      .Field("Hud", &Settings::Hud)
      .Field("SettingsPanel", &Settings::SettingsPanel)
      .Field("Multiplier", &Settings::Multiplier)
      .Field("SpinWheelGO", &Settings::SpinWheelGO)
      .Field("LanguageCaption", &Settings::LanguageCaption)
      .Field("ReduceMotionCheck", &Settings::ReduceMotionCheck)
      .Field("MusicCheck", &Settings::MusicCheck)
      .Op("SettingsBut", &Settings::SettingsBut)
      .Op("VibrationsBut", &Settings::VibrationsBut)
      .Op("SoundsBut", &Settings::SoundsBut)
      .Op("LanguageBut", &Settings::LanguageBut)
      .Op("ReduceMotionBut", &Settings::ReduceMotionBut)
      .Op("MusicBut", &Settings::MusicBut);
}
