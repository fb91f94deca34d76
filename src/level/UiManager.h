#pragma once
#include <array>
#include <string>
#include <utility>

#include "base/GameCondition.h"
#include "base/RunState.h"
#include "base/TargetList.h"
#include "level/FailScreen.h"
#include "level/PlayHud.h"
#include "level/UpgradeOffer.h"
#include "level/WinScreen.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"

class Cylinder;
class CylinderWatching;

// The level controller: loads the layout for the stored level, holds the game state every
// other behaviour reads, watches for the win and moves between levels. The rules it starts
// live beside it: `LevelRewards`, `UpgradeOffer`, `GemsMultiplierTimer`, `Settings`,
// `RemoteConfig`, `FailedAttempts` and `ShowMeOffer`.
class UiManager : public gf::Behaviour {
 public:
  static constexpr int LEVELS_COUNT = 295;

  // Run-wide state: lives across scene loads.
  static inline RunState<GameCondition> gameCondition{GameCondition::NotStarted};
  static inline RunState<gf::Ref<UiManager>> instance;
  // The layout's targets as the world's types (the cylinders register with `TargetList`).
  static inline constexpr TargetList::View<Cylinder> AllCylinders{TargetList::Kind::Plain};
  static inline constexpr TargetList::View<CylinderWatching> AllCylindersWatching{TargetList::Kind::Watching};
  static int CylindersCount() { return TargetList::Count(); }
  // A layout template played in place of the stored level's (a level from a share code, a
  // player's own level); empty for the campaign. Its wins do not move the campaign on.
  static inline RunState<std::string> PlayerLayout{std::string()};
  // The player's level's own name, shown in place of the level number; empty: "My level".
  static inline RunState<std::string> PlayerLevelName{std::string()};
  static float GetCurTempPerkBonus(int perk) { return UpgradeOffer::GetCurTempPerkBonus(perk); }

  // The level scene's panels (each a behaviour of its own, set by the scene template) and the
  // few objects the rules reach directly.
  gf::Ref<PlayHud> Hud;
  gf::Ref<WinScreen> Win;
  gf::Ref<FailScreen> Fail;
  int _forceLevel = -1;
  gf::Ref<gf::GameObject> FinishPS;
  bool GameFinished = false;
  std::array<std::string, 9> BlockMeshes;
  std::array<gf::Material, 9> BlockMaterials;
  int CurBlockInd = 0;
  gf::Ref<gf::GameObject> CameraAnim;
  gf::Ref<gf::Camera> camera;

  // The layout index this attempt plays (after Start).
  int layoutIndex() const { return layoutIndex_; }
  // The template of a layout in a level set (the debug window's choice): the built-in folder
  // "Levels" for set 0 or none, "Levels<n>" for set n, whose layouts replace the built-in ones
  // it holds; a layout the set lacks is the built-in one.
  static std::string LevelPath(int layout, int levelSet);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Controls.
  void GameStart();
  void RestartButFunc();
  void LoadNextLevel();
  void ChangeScene(int ind);
  void Callback_LoadNextLevel();

  gf::Routine ShowEndGame();
  gf::Routine GameFailed();
  gf::Routine SuccessVibr();
  // The fail screen offers "show me" now.
  bool ShowMeDue() const;

  // The progress bar's start and end fractions for a won level.
  static std::pair<float, float> BoosterProgress(int level);
  static void Describe();

 private:
  gf::Routine WinSequence();
  // The win is stored the moment it is decided: the reward, the booster reached and the next
  // level number; the screen shows it afterwards.
  void StoreWin(int level);
  void PlayFinishEffect();
  int layoutIndex_ = -1;
  bool noTargetLeft_ = false;  // the target list said its last target went
  bool winStored_ = false;     // "CurLevel" already names the next level
};
