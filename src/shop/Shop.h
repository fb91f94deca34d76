#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/Perks.h"
#include "base/RunState.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

class PerkPanel;

// The cannon shop: 17 cannons on two pages (0-11 open in the coin pusher's order, 12-16 always
// open), the frame on the chosen one, perk badges and the perk info window, pages by swipe or
// arrows. It sells nothing.
class Shop : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<Shop>> instance;
  static constexpr int kCannons = 17, kPerPage = 12, kPageCount = 2;

  std::vector<int> OpenOrder{0, 1, 7, 6, 3, 8, 2, 5, 4, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<gf::Ref<gf::Image>> CannonButtons;
  std::vector<std::string> OpenedCannonButtons;
  std::vector<gf::Ref<gf::GameObject>> CannonModels;  // each button's model, shown once it is open
  gf::Ref<gf::Text> GemsCount;
  gf::Ref<gf::GameObject> UnlockButtonGO, CurPenFrame, MainPages, LeftBut, RightBut;
  std::vector<gf::Ref<gf::GameObject>> Pages;
  float PageWidth = 540;  // the canvas's reference width
  int CurPage = 0;
  float StartSwipeX = 0, StartX = 0, xMousePosition = 0;
  std::array<std::string, kPerkCount> PositivePerks, NegativePerks;
  gf::Ref<PerkPanel> PercsInfoBG;

  void Start() override;
  void Update() override;

  void SellectCannon(int ind);
  void SelectPremiumCannon(int ind);
  void ChangePen(int ind);
  void ShowPerksInfo(int cannonInd);
  void ClosePercsWindow();
  void MovePages(int moveDir);
  void ChangeScene(int ind);
  void ChangeSceneByName(const std::string& name);
  void UpdateButtons();
  void UpdateCannnonsPerks();
  gf::Routine MoveMainPage(int moveToPage);
  void SwipeMenu();

  bool IsOpen(int cannon) const;
  // What a release after a drag of `d` (fractions of the screen width) does: -1 a page left,
  // +1 a page right, 0 back to the page shown, nothing for a small drag.
  static std::optional<int> SwipeDecision(float d);
  float StripX() const;
  static void Describe();

 private:
  void PlacePages();
  float designPageWidth_ = 540;
  void PlaceFrame(int cannon);
  void SetStripX(float x);
};
