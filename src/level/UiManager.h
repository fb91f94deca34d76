#pragma once
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/GameCondition.h"
#include "level/FailScreen.h"
#include "level/GemsMultiplier.h"
#include "level/PlayHud.h"
#include "level/WinScreen.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#include "base/RunState.h"

class Cylinder;
class CylinderWatching;

struct TemporaryPerk {
  int ind = 0;      // perk kind 0-5
  float time = 0;   // seconds of game time left
  bool operator==(const TemporaryPerk&) const = default;
};

// The level controller: loads the layout for the stored level, holds the game state every
// other behaviour reads, watches for the win and moves between levels.
class UiManager : public gf::Behaviour {
 public:
  static constexpr int LEVELS_COUNT = 295;

  // Run-wide state: lives across scene loads.
  static inline RunState<GameCondition> gameCondition{GameCondition::NotStarted};
  static inline RunState<gf::RefList<Cylinder>> AllCylinders;
  static inline RunState<gf::RefList<CylinderWatching>> AllCylindersWatching;
  static inline RunState<gf::Ref<UiManager>> instance;
  static inline RunState<std::vector<TemporaryPerk>> temporaryPerks;
  static inline RunState<bool> GaDataFtched{false};
  static inline RunState<float> CannonUpgDla{-100.f};
  // "Show me": failed attempts on the level numbered FailedLevel, counted for this run only
  // (a restart of the app starts afresh); a win or another level starts the count again.
  static constexpr int SHOW_ME_AFTER = 3;
  static inline RunState<int> FailedLevel{0};
  static inline RunState<int> FailedAttempts{0};
  // This attempt is the show-me demonstration: it pays nothing and opens no win screen.
  static inline RunState<bool> Demonstration{false};
  // Wired by the game: whether a layout has a demonstration, and starting one.
  static inline RunState<std::function<bool(int layout)>> HasDemonstration;
  static inline RunState<std::function<void(int layout)>> StartDemonstration;
  static void CountFailedAttempt();
  // Failed attempts on the stored level, in a row.
  static int FailedAttemptsHere();
  // The fail screen offers "show me" now.
  bool ShowMeDue() const;
  static int CylindersCount() {
    return static_cast<int>(AllCylinders.size() + AllCylindersWatching.size());
  }

  // The level scene's panels (each a behaviour of its own, set by the scene template) and the
  // few objects the rules reach directly.
  gf::Ref<PlayHud> Hud;
  gf::Ref<WinScreen> Win;
  gf::Ref<FailScreen> Fail;
  gf::Ref<GemsMultiplier> Multiplier;
  int _forceLevel = -1;
  gf::Ref<gf::GameObject> FinishPS;
  bool GameFinished = false;
  std::array<std::string, 9> BlockMeshes;
  std::array<gf::Material, 9> BlockMaterials;
  int CurBlockInd = 0;
  gf::Ref<gf::RectTransform> CannonUpgRoot;
  std::array<gf::Ref<gf::GameObject>, 6> CannonUpgButs;
  std::vector<gf::Ref<gf::GameObject>> temporaryPerksBadges;
  std::vector<std::string> temporaryPerksSprites;
  gf::Ref<gf::GameObject> SpinWheelGO;
  gf::Ref<gf::GameObject> SettingsPanel;  // what the settings control opens
  gf::Ref<gf::GameObject> CameraAnim;
  gf::Ref<gf::Camera> camera;
  gf::RoutineHandle CannonUpgradeLogicCoroutine;
  int UpgPerkInd = 0;

  // The layout index this attempt plays (after Start).
  int layoutIndex() const { return layoutIndex_; }
  // The template of a layout in a level set (the debug window's choice): the built-in folder
  // "Levels" for set 0 or none, "Levels<n>" for set n, whose layouts replace the built-in ones
  // it holds; a layout the set lacks is the built-in one.
  static std::string LevelPath(int layout, int levelSet);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Controls.
  void GameStart();
  void RestartButFunc();
  void LoadNextLevel();
  void ChangeScene(int ind);
  // The fail screen's "SHOW ME".
  void ShowMe();
  void Callback_LoadNextLevel();

  // The cannon upgrade offer and temporary perks.
  static constexpr float kTempPerkSeconds = 300.f;
  gf::Routine CannonUpgradeLogic();
  void CannonUpgradeRV();
  void CannonUpgrade();
  static float GetCurTempPerkBonus(int perk);
  void UpdatePerksBadges();

  // Settings and debug tools.
  // Shows or hides the settings panel, the gems multiplier and the wheel's entry, each flipped.
  void SettingsBut();
  void VibrationsBut();
  void SoundsBut();
  void OpenAllInShop();

  gf::Routine ShowEndGame();
  gf::Routine GameFailed();
  gf::Routine AddGems(int AddAmount, int ShowAmount);
  gf::Routine SuccessVibr();

  // Level end controls and reward callbacks.
  void Getx3Reward();
  void GemsMult5Mins();
  void GemsMult15Mins();
  void ClearGems();
  void x3Reward();
  void GemsMult5MinsReward();
  void GemsMult15MinsReward();
  void UpdateGemsMultButtons();
  // Copies remote configuration into the store once per run, the first frame it is ready.
  void FetchGaData();
  // The gems a won level pays, from the values of this moment.
  static int LevelReward();
  static int LevelReward(bool multiplied);
  // The progress bar's start and end fractions for a won level.
  static std::pair<float, float> BoosterProgress(int level);
  static void Describe();

 private:
  void CountDownTemporaryPerks();
  gf::Routine WinSequence();
  void PlayFinishEffect();
  int layoutIndex_ = -1;
  bool x3Paid_ = false;  // the triple reward of this level has been paid
};
