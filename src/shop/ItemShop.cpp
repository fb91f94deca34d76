/*
 * Keeps the buttons, previews and frame of the hit-effect and trail shops in step with two stored
 * numbers, the open count and the chosen item, whose keys the derived type passes to the
 * constructor. Start draws the page from them; after that a press stores the choice and moves the
 * frame. Nothing here raises the open count.
 */
#include "shop/ItemShop.h"

#include <algorithm>

#include "base/Wallet.h"
#include "platform/audio/Mixer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "shop/OpenOrder.h"

using namespace gf;

int ItemShop::Opened() const { return open_order::Opened(count_, kItems); }

bool ItemShop::IsOpen(int item) const { return open_order::IsOpen(OpenOrder, item, Opened()); }

void ItemShop::Start() {
  if (GemsCount) GemsCount->text = std::to_string(Wallet::Balance());
  UpdateButtons();
  if (prefs::Get(count_) > kItems - 1 && UnlockButtonGO) UnlockButtonGO->SetActive(false);
  MoveFrame(std::clamp(prefs::Get(current_), 0, kItems - 1));
  if (setsVolume_) Mixer::Main().SetMasterVolume(prefs::Get(keys::Sounds) != 0 ? 1.f : 0.f);
}

void ItemShop::UpdateButtons() {
  open_order::ForEachOpen(OpenOrder, Opened(), [this](int item) {
    auto i = static_cast<size_t>(item);
    if (i < CannonButtons.size() && CannonButtons[i] && i < OpenedCannonButtons.size())
      CannonButtons[i]->picture = OpenedCannonButtons[i];
    if (i < CannonModels.size()) SetActive(CannonModels[i], true);
  });
}

// The frame keeps its parent and copies the button's coordinates, so the two must be placed
// relative to the same parent and anchors to coincide.
void ItemShop::MoveFrame(int item) {
  if (!CurPenFrame || item < 0 || static_cast<size_t>(item) >= CannonButtons.size() || !CannonButtons[static_cast<size_t>(item)])
    return;
  auto* frame = CurPenFrame->GetComponent<RectTransform>();
  auto* button = CannonButtons[static_cast<size_t>(item)]->gameObject()->GetComponent<RectTransform>();
  if (frame && button) frame->anchoredPosition = button->anchoredPosition;
}

// An item past the nine searched entries would pass MayChoose as place 0, so the range test has to
// refuse it.
void ItemShop::SellectCannon(int ind) {
  if (!open_order::MayChoose(OpenOrder, ind, kItems, Opened()) || ind < 0 || ind >= kItems) return;
  prefs::Set(current_, ind);
  MoveFrame(ind);
}

void ItemShop::ChangePen(int ind) {
  if (ind < 0 || ind >= kItems) return;
  prefs::Set(current_, OpenOrder[static_cast<size_t>(ind)]);
  MoveFrame(OpenOrder[static_cast<size_t>(ind)]);
}

void ItemShop::ChangeScene(int ind) { SceneManager::LoadScene(ind); }

// The casts turn pointers to ItemShop's methods into pointers to T's, the type being registered.
// The template can live in this file because both shops that use it are described below.
template <class T>
void ItemShop::DescribeAs(const char* name) {
  RegisterType<T>(name)
      .Field("CannonButtons", &T::CannonButtons)
      .Field("OpenedCannonButtons", &T::OpenedCannonButtons)
      .Field("CannonModels", &T::CannonModels)
      .Field("UnlockButtonGO", &T::UnlockButtonGO)
      .Field("CurPenFrame", &T::CurPenFrame)
      .Field("GemsCount", &T::GemsCount)
      .Op("SellectCannon", static_cast<void (T::*)(int)>(&T::SellectCannon))
      .Op("ChangePen", static_cast<void (T::*)(int)>(&T::ChangePen))
      .Op("ChangeScene", static_cast<void (T::*)(int)>(&T::ChangeScene));
}

void ShopHits::Describe() { DescribeAs<ShopHits>("ShopHits"); }
void ShopTrails::Describe() { DescribeAs<ShopTrails>("ShopTrails"); }
