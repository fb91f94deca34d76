/*
 * Debug controls that change stored progress and the gem count, switch scenes, and open a hidden
 * window after a burst of taps. Each Describe registers its type's fields and operations by name.
 * The loading overlay's holder publishes itself through a shared instance while it lives.
 */
#include "level/DebugWindow.h"

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "base/Wallet.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"

using namespace gf;

int DebugWindow::LevelsType() { return prefs::Get(keys::LevelsType()); }
void DebugWindow::SetLevelsType(int value) { prefs::Set(keys::LevelsType(), value); }

void DebugWindow::SecretTap() {
  double now = Time::unscaledTime;
  // A sliding window: taps at 0, 0.5, 1, 1.5 and 2.0 s open it, but with the fifth at 2.1 s the
  // first has expired and four remain.
  std::erase_if(taps_, [now](double t) { return now - t > kSecretSeconds; });
  taps_.push_back(now);
  if (static_cast<int>(taps_.size()) < kSecretTaps) return;
  taps_.clear();
  // Taps only open, never close. Without the Window check, Active() would fall back to toggling
  // this object itself.
  if (Window && !Window->activeSelf()) Active();
}

void DebugWindow::Active() {
  GameObject* w = Window ? Window.Get() : gameObject();
  w->SetActive(!w->activeSelf());
}

void DebugWindow::SetLevels(int value) {
  // Both values are stored before the scene loads, so the new level scene can read them from its
  // start.
  prefs::Set(keys::CurLevel, 1);
  SetLevelsType(value);
  if (Window) Window->SetActive(false);
  SceneManager::LoadScene(kLevelScene);
}

void DebugWindow::ClearGems() {
  Wallet::Set(0, Wallet::Source::Debug);
  // The wallet is set even when there is no UiManager or HUD to update.
  if (UiManager* ui = UiManager::instance.Get())
    if (ui->Hud) ui->Hud->SetGems(0);
}

void DebugWindow::OpenAllInShop() {
  prefs::Set(keys::OpenedCannons, 12);
  prefs::Set(keys::OpenedHits, 9);
  prefs::Set(keys::OpenedTrails, 9);
}

void DebugWindow::Describe() {
  RegisterType<DebugWindow>("DebugWindow")
      .Field("Window", &DebugWindow::Window)
      .Op("ClearGems", &DebugWindow::ClearGems)
      .Op("OpenAllInShop", &DebugWindow::OpenAllInShop)
      .Op("SecretTap", &DebugWindow::SecretTap)
      .Op("Active", &DebugWindow::Active)
      .Op("SetLevels", &DebugWindow::SetLevels);
}

void ForTest::LoadLevel(int N) {
  if (!SceneManager::FindByIndex(N)) {
    log::Warn("ForTest.LoadLevel: no scene with build index ", N);
    return;
  }
  // Reached only for a known index; otherwise the current scene stays.
  SceneManager::LoadScene(N);
}

void ForTest::ClearData() {
  PrefsStore::Instance().DeleteAll();
  log::Info("ForTest.ClearData: every stored key deleted");
}

void ForTest::Describe() {
  RegisterType<ForTest>("ForTest").Op("LoadLevel", &ForTest::LoadLevel).Op("ClearData", &ForTest::ClearData);
}

void LoadingGameObject::Start() { instance = this; }

void LoadingGameObject::OnDestroy() {
  // Another holder may have started before this one is destroyed, and its reference must survive.
  if (instance.Get() == this) instance.Reset();
}

void LoadingGameObject::Describe() {
  RegisterType<LoadingGameObject>("LoadingGameObject").Field("LoadinGO", &LoadingGameObject::LoadinGO);
}
