#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The block shop: nine block skins bought with gems one at a time in a fixed order, each
// purchase decorated by a roulette over the locked ones; a press chooses an open skin.
class CubesShop : public gf::Behaviour {
 public:
  static constexpr int kBlocks = 9;
  static constexpr std::array<int, 18> Prices{100, 400, 600, 800, 1000, 1000, 1000, 1000, 1000,
                                              1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  std::vector<int> OpenOrder{0, 5, 3, 6, 7, 8, 2, 1, 4, 9};
  std::vector<gf::Ref<gf::Image>> CannonButtons;
  std::vector<std::string> OpenedCannonButtons;
  std::string LockedCannonsButton = "lock", RandomUnlockImage = "star";
  gf::Ref<gf::GameObject> WinAnimRT;
  gf::Ref<gf::Text> GemsCount, UnlockPrice;
  gf::Ref<gf::Image> UnlockButtonGO;
  std::string UnlockButtonGOActive = "", UnlockButtonGOInactive = "lock";
  gf::Ref<gf::GameObject> CurPenFrame;
  std::vector<gf::Ref<gf::GameObject>> Pages;

  void Start() override;
  void SellectCannon(int ind);
  void ChangePen(int ind);
  void UpdateButtons();
  void UnlockButton();
  gf::Routine RandomUnlockAnim();
  void ChangeScene(int ind);
  void ChangeSceneByName(const std::string& name);
  static int NextPrice();
  // Where the frame sits for block c inside its page.
  static glm::vec2 FramePosition(int c);
  static void Describe();

 private:
  void RefreshBuy();
  void PlaceFrame(int c);
};
