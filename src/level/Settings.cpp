#include "level/Settings.h"

#include "base/PrefsKeys.h"
#include "platform/audio/Mixer.h"
#include "services/Services.h"

using namespace gf;

void Settings::Awake() {
  bool vibrations = prefs::Get(keys::Vibrations) == 1;
  Services::HapticsPackage().SetHapticsActive(vibrations);
  bool sounds = prefs::Get(keys::Sounds) != 0;
  Mixer::Main().SetMasterVolume(sounds ? 1.f : 0.f);
  if (Hud) Hud->ShowSettings(vibrations, sounds);
  ShowReduceMotion();
}

void Settings::ShowReduceMotion() {
  if (ReduceMotionCheck) ReduceMotionCheck->color.a = prefs::Get(keys::ReduceMotion) != 0 ? 1.f : 0.15f;
}

void Settings::ReduceMotionBut() {
  prefs::Set(keys::ReduceMotion, prefs::Get(keys::ReduceMotion) != 0 ? 0 : 1);
  ShowReduceMotion();
}

void Settings::SettingsBut() {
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
      .Field("ReduceMotionCheck", &Settings::ReduceMotionCheck)
      .Op("SettingsBut", &Settings::SettingsBut)
      .Op("VibrationsBut", &Settings::VibrationsBut)
      .Op("SoundsBut", &Settings::SoundsBut)
      .Op("ReduceMotionBut", &Settings::ReduceMotionBut);
}
