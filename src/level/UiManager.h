#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/GameCondition.h"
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
  static int CylindersCount() {
    return static_cast<int>(AllCylinders.size() + AllCylindersWatching.size());
  }

  // Scene references, set by the level scene's builder.
  gf::Ref<gf::Text> CurLevelText;
  gf::Ref<gf::RectTransform> PerfectText;
  gf::Ref<gf::GameObject> TapToStart;
  int _forceLevel = -1;
  gf::Ref<gf::GameObject> FinishPS;
  bool GameFinished = false;
  gf::Ref<gf::GameObject> RestartBut;
  gf::Ref<gf::Image> EndGameBG;
  gf::Ref<gf::GameObject> LevelFailedText;
  std::array<std::string, 9> BlockMeshes;
  std::array<gf::Material, 9> BlockMaterials;
  int CurBlockInd = 0;
  gf::Ref<gf::Text> GemsTotal;
  gf::Ref<gf::Text> GemsForTheLevel;
  gf::Ref<gf::RectTransform> CannonUpgRoot;
  std::array<gf::Ref<gf::GameObject>, 6> CannonUpgButs;
  std::vector<gf::Ref<gf::GameObject>> temporaryPerksBadges;
  std::vector<std::string> temporaryPerksSprites;
  gf::Ref<gf::GameObject> GemsMultiplierRoot;
  gf::Ref<gf::GameObject> multiplier5minBut;
  gf::Ref<gf::GameObject> multiplier15minBut;
  gf::Ref<gf::GameObject> multiplierTimerGO;
  gf::Ref<gf::Text> GemsMultiplierTime;
  gf::Ref<gf::GameObject> SpinWheelGO;
  gf::Ref<gf::GameObject> CameraAnim;
  gf::Ref<gf::Camera> camera;
  gf::RoutineHandle CannonUpgradeLogicCoroutine;
  gf::Ref<gf::Image> BG;
  gf::Ref<gf::GameObject> BonusGO;
  gf::Ref<gf::Image> BonusImg;
  std::array<std::string, 5> BonuseSprites;
  gf::Ref<gf::RectTransform> SliderRT;
  gf::Ref<gf::Image> Slider;
  gf::Ref<gf::Text> SliderPercent;
  gf::Ref<gf::RectTransform> x3RewardButRT;
  gf::Ref<gf::GameObject> NoThanks;
  gf::Ref<gf::GameObject> NextBut;
  gf::Ref<gf::Image> icon;
  std::array<std::string, 5> hidenBoostes;
  gf::Ref<gf::GameObject> ShopButGO;
  gf::Ref<gf::GameObject> InGameRestartButGO;
  gf::Ref<gf::GameObject> SettingsButGO;
  gf::Ref<gf::Image> VibrationsButImg;
  std::string VibrationsOn = "vibration_on", VibrationsOff = "vibration_off";
  gf::Ref<gf::Image> SoundsButImg;
  std::string SoundsOn = "sound_on", SoundsOff = "sound_off";
  int UpgPerkInd = 0;

  // The layout index this attempt plays (after Start).
  int layoutIndex() const { return layoutIndex_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Controls.
  void GameStart();
  void RestartButFunc();
  void LoadNextLevel();
  void ChangeScene(int ind);
  void Callback_LoadNextLevel();

  // Temporary perks.
  static float GetCurTempPerkBonus(int perk);
  void UpdatePerksBadges();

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
