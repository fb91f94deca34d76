/*
 * Runs the block shop from two stored numbers, how many blocks are open and which one is chosen.
 * Start draws the buttons, the price and the frame from them. A purchase takes the gems, raises
 * the count and leaves a roulette running, which ends by showing the new block's picture and
 * choosing it. The count is a length along OpenOrder, so the block sold does not depend on what
 * the roulette draws.
 */
#include "shop/CubesShop.h"

#include "base/Wallet.h"

#include <algorithm>

#include "base/PrefsKeys.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "shop/OpenOrder.h"

using namespace gf;

namespace {
// Kept within 1 to 9, so the first block counts as open even with a stored 0.
int OpenedCubes() { return open_order::Opened(keys::OpenedCubes, CubesShop::kBlocks); }
void SetPicture(std::vector<Ref<Image>>& buttons, int i, const std::string& picture) {
  if (i >= 0 && static_cast<size_t>(i) < buttons.size() && buttons[static_cast<size_t>(i)])
    buttons[static_cast<size_t>(i)]->picture = picture;
}
}  // namespace

// The price goes by the number of open blocks: with 1 open the next costs Prices[0], 100, and with
// 3 open Prices[2], 600.
int CubesShop::NextPrice() { return Prices[static_cast<size_t>(OpenedCubes() - 1)]; }

// Block 5 is in column 2, row 1, which gives (95, 401).
glm::vec2 CubesShop::FramePosition(int c) {
  int k = c % 9;
  // UI units grow downwards here, so the rows run down from 291 below the page's top.
  return {static_cast<float>(k % 3) * 95.f - 95.f, static_cast<float>(k / 3) * 110.f + 291.f};
}

void CubesShop::Start() {
  UpdateButtons();
  if (!Pages.empty() && Pages[0])
    if (auto* r = Pages[0]->GetComponent<RectTransform>()) r->anchoredPosition = {0.f, 0.f};
  RefreshBuy();
  PlaceFrame(std::clamp(prefs::Get(keys::CurCube), 0, kBlocks - 1));
}

void CubesShop::RefreshBuy() {
  if (UnlockPrice) UnlockPrice->text = std::to_string(NextPrice());
  if (GemsCount) GemsCount->text = std::to_string(Wallet::Balance());
  if (!UnlockButtonGO) return;
  if (prefs::Get(keys::OpenedCubes) < kBlocks) {
    UnlockButtonGO->picture = Wallet::Balance() < NextPrice() ? UnlockButtonGOInactive : UnlockButtonGOActive;
  } else {
    UnlockButtonGO->gameObject()->SetActive(false);
  }
}

void CubesShop::UpdateButtons() {
  open_order::ForEachOpen(OpenOrder, OpenedCubes(), [this](int c) {
    if (c >= 0 && static_cast<size_t>(c) < OpenedCannonButtons.size()) SetPicture(CannonButtons, c, OpenedCannonButtons[static_cast<size_t>(c)]);
  });
}

void CubesShop::PlaceFrame(int c) {
  if (!CurPenFrame || Pages.empty()) return;
  auto page = static_cast<size_t>(c / 9);
  if (page >= Pages.size() || !Pages[page]) return;
  CurPenFrame->transform().SetParent(&Pages[page]->transform(), false);
  if (auto* r = CurPenFrame->GetComponent<RectTransform>()) r->anchoredPosition = FramePosition(c);
}

// MayChoose treats a number outside OpenOrder as its first, open entry, so the range test is what
// refuses it. With 2 open, block 5 (place 1) passes and block 3 (place 2) does not.
void CubesShop::SellectCannon(int ind) {
  if (!open_order::MayChoose(OpenOrder, ind, static_cast<int>(OpenOrder.size()), OpenedCubes()) || ind < 0 || ind >= kBlocks)
    return;
  prefs::Set(keys::CurCube, ind);
  PlaceFrame(ind);
}

// Takes a place in OpenOrder, not a block number: 2 chooses block 3. Whether that place is open is
// left to the caller.
void CubesShop::ChangePen(int ind) {
  if (ind < 0 || ind >= kBlocks) return;
  prefs::Set(keys::CurCube, OpenOrder[static_cast<size_t>(ind)]);
  PlaceFrame(OpenOrder[static_cast<size_t>(ind)]);
}

void CubesShop::UnlockButton() {
  // Nine bought: nothing left to buy, whatever the price table says.
  if (prefs::Get(keys::OpenedCubes) >= kBlocks) return;
  // Read before the count goes up, because NextPrice depends on it.
  int price = NextPrice();
  if (!Wallet::Spend(price, Wallet::Source::BlockShop)) return;
  StartRoutine(RandomUnlockAnim());
  prefs::Add(keys::OpenedCubes, 1);
  RefreshBuy();
}

Routine CubesShop::RandomUnlockAnim() {
  float wait = 0.1f;
  const int last = kBlocks;
  int i = OpenedCubes();
  while (i < last) {
    int opened = OpenedCubes();
    int p = Random::Range(opened, last);  // the tenth order entry has no button
    int c = OpenOrder[static_cast<size_t>(p)];
    SetPicture(CannonButtons, c, RandomUnlockImage);
    co_await WaitSeconds{wait};
    SetPicture(CannonButtons, c, LockedCannonsButton);
    ++i;
    // The steps slow down as the roulette runs: with 4 blocks open each adds 0.25 / 5 = 0.05 s.
    // The max keeps the divisor from 0 once nine are open.
    if (i < last) wait += 0.25f / static_cast<float>(std::max(1, kBlocks - opened));
  }
  if (WinAnimRT)
    if (auto* a = WinAnimRT->GetComponent<AnimatorComponent>()) a->SetTrigger("PlayAnim");
  UpdateButtons();
  // The count already includes the purchase here, so its last open place is the new block: a count
  // of 2 gives place 1, block 5.
  ChangePen(OpenedCubes() - 1);
}

void CubesShop::ChangeScene(int ind) { SceneManager::LoadScene(ind); }
void CubesShop::ChangeSceneByName(const std::string& name) { SceneManager::LoadScene(name); }

void CubesShop::Describe() {
  RegisterType<CubesShop>("CubesShop")
      .Field("CannonButtons", &CubesShop::CannonButtons)
      .Field("OpenedCannonButtons", &CubesShop::OpenedCannonButtons)
      .Field("LockedCannonsButton", &CubesShop::LockedCannonsButton)
      .Field("RandomUnlockImage", &CubesShop::RandomUnlockImage)
      .Field("WinAnimRT", &CubesShop::WinAnimRT)
      .Field("GemsCount", &CubesShop::GemsCount)
      .Field("UnlockPrice", &CubesShop::UnlockPrice)
      .Field("UnlockButtonGO", &CubesShop::UnlockButtonGO)
      .Field("UnlockButtonGOActive", &CubesShop::UnlockButtonGOActive)
      .Field("UnlockButtonGOInactive", &CubesShop::UnlockButtonGOInactive)
      .Field("CurPenFrame", &CubesShop::CurPenFrame)
      .Field("Pages", &CubesShop::Pages)
      .Op("SellectCannon", &CubesShop::SellectCannon)
      .Op("ChangePen", &CubesShop::ChangePen)
      .Op("UnlockButton", &CubesShop::UnlockButton)
      .Op("ChangeScene", &CubesShop::ChangeScene)
      .Op("ChangeSceneByName", &CubesShop::ChangeSceneByName);
}
