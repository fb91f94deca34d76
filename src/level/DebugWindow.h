#pragma once
#include <vector>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"

// The hidden debug window: choose a level set and start over from level 1, clear the gems,
// open every shop item.
class DebugWindow : public gf::Behaviour {
 public:
  // The level set chosen here, kept under "LevelsType_" + the application identifier.
  static int LevelsType();
  static void SetLevelsType(int value);
  gf::Ref<gf::GameObject> Window;  // the window's own object, toggled by Active

  // The hidden way in: five taps on the level label within two seconds open the window.
  static constexpr int kSecretTaps = 5;
  static constexpr double kSecretSeconds = 2.0;
  void SecretTap();
  void Active();
  void SetLevels(int value);
  void ClearGems();
  void OpenAllInShop();
  static void Describe();

 private:
  std::vector<double> taps_;
};

// Test hooks the debug window's controls call.
class ForTest : public gf::Behaviour {
 public:
  void LoadLevel(int N);
  // Wipes the whole store: every key reads its default again.
  void ClearData();
  static void Describe();
};

// Holds the loading overlay so other behaviours can show it while a scene loads.
class LoadingGameObject : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<LoadingGameObject>> instance;
  gf::Ref<gf::GameObject> LoadinGO;
  void Start() override;
  void OnDestroy() override;
  static void Describe();
};
