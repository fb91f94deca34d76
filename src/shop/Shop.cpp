/*
 * Shows the cannons on a strip of pages that follows the pointer and, after a long enough drag,
 * slides to a page on release. Start fills the pages from the stored open count and chosen cannon;
 * later presses store a new choice and move the frame onto its button. Update fits the page width
 * to the screen and then handles the drag. Arrows and swipes both end in MovePages, which sets
 * CurPage and starts the slide. Strip positions, drags and page spacing share PageWidth, and page
 * p rests at x = -p * PageWidth.
 */
#include "shop/Shop.h"

#include <algorithm>
#include <cmath>

#include "base/PrefsKeys.h"
#include "base/Wallet.h"
#include "boosters/Boosters.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "shooting/PerkPanel.h"
#include "shop/OpenOrder.h"

using namespace gf;

namespace {
// Null in gives null out, so callers test only the result.
RectTransform* Rect(GameObject* g) { return g ? g->GetComponent<RectTransform>() : nullptr; }
}  // namespace

void Shop::Start() {
  instance = this;
  perks::SetDefaultPerks();  // a shop opened before any level still shows the perks
  if (GemsCount) GemsCount->text = std::to_string(Wallet::Balance());
  UpdateButtons();
  UpdateCannnonsPerks();
  // Saved before PlacePages overwrites PageWidth; a screen that narrows again can then return to
  // this width.
  designPageWidth_ = PageWidth;
  PlacePages();
  if (prefs::Get(keys::OpenedCannons) > 11 && UnlockButtonGO) UnlockButtonGO->SetActive(false);
  PlaceFrame(std::clamp(prefs::Get(keys::CurCannon), 0, kCannons - 1));
  if (LeftBut) LeftBut->SetActive(false);
  BoosterHelper::BoostersObject()->CheckForDisable();
  Mixer::Main().SetMasterVolume(prefs::Get(keys::Sounds) != 0 ? 1.f : 0.f);
}

// Pages a screen's width apart, at least the designer's: a wide screen shows one page, not the
// next one beside it.
void Shop::PlacePages() {
  float want = std::max(designPageWidth_, UiScreen::Size().x);
  bool resized = want != PageWidth;
  PageWidth = want;
  for (size_t i = 0; i < Pages.size(); ++i)
    if (RectTransform* r = Rect(Pages[i].Get())) r->anchoredPosition = {static_cast<float>(i) * PageWidth, 0.f};
  // The strip's offset was measured in the old width, so it is set again for the current page:
  // when 540 becomes 720, page 1 goes from -540 to -720.
  if (resized) SetStripX(-(PageWidth * static_cast<float>(CurPage)));
}

void Shop::Update() {
  if (std::max(designPageWidth_, UiScreen::Size().x) != PageWidth) PlacePages();
  SwipeMenu();
}

// The first twelve numbers open along OpenOrder: with 3 open, cannon 7 is open and cannon 2 is
// not.
bool Shop::IsOpen(int cannon) const {
  if (cannon >= kPerPage) return cannon < kCannons;
  return open_order::IsOpen(OpenOrder, cannon, open_order::Opened(keys::OpenedCannons, kPerPage));
}

void Shop::UpdateButtons() {
  open_order::ForEachOpen(OpenOrder, open_order::Opened(keys::OpenedCannons, kPerPage), [this](int item) {
    auto c = static_cast<size_t>(item);
    if (c < CannonButtons.size() && CannonButtons[c] && c < OpenedCannonButtons.size())
      CannonButtons[c]->picture = OpenedCannonButtons[c];
    if (c < CannonModels.size()) SetActive(CannonModels[c], true);
  });
}

void Shop::UpdateCannnonsPerks() {
  for (int c = 0; c < kCannons && c < static_cast<int>(CannonButtons.size()); ++c) {
    Image* button = CannonButtons[static_cast<size_t>(c)].Get();
    if (!button || button->transform().childCount() == 0) continue;
    GameObject* holder = button->transform().GetChild(0)->gameObject();
    // A locked cannon gets an empty list, which hides its badge holder.
    std::vector<PerkEntry> list = IsOpen(c) ? perks::DisplayList(c) : std::vector<PerkEntry>{};
    holder->SetActive(!list.empty());
    size_t i = 0;
    // Badges take the list in order; spare badges are hidden, and entries beyond the last badge
    // are not shown.
    for (Transform* badge : holder->transform().children()) {
      bool on = i < list.size();
      badge->gameObject()->SetActive(on);
      if (on)
        if (auto* img = badge->gameObject()->GetComponent<Image>()) {
          auto k = static_cast<size_t>(list[i].perk);
          img->picture = list[i].value > 0 ? PositivePerks[k] : NegativePerks[k];
        }
      ++i;
    }
  }
}

void Shop::PlaceFrame(int cannon) {
  if (!CurPenFrame || cannon < 0 || static_cast<size_t>(cannon) >= CannonButtons.size()) return;
  Image* button = CannonButtons[static_cast<size_t>(cannon)].Get();
  if (!button) return;
  // Behind the button's own content: the frame becomes the button's first child... after the
  // badge holder, which stays child 0 for the badge lookup.
  CurPenFrame->transform().SetParent(&button->transform(), false);
  if (RectTransform* r = Rect(CurPenFrame.Get())) r->anchoredPosition = {0.f, 0.f};
}

// Only twelve entries are searched, so cannons 12 to 16 count as place 0 and pass, which keeps
// them open. Negative numbers pass the same way, hence the range test after it.
void Shop::SellectCannon(int ind) {
  if (!open_order::MayChoose(OpenOrder, ind, kPerPage, open_order::Opened(keys::OpenedCannons, kPerPage))) return;
  if (ind < 0 || ind >= kCannons) return;
  prefs::Set(keys::CurCannon, ind);
  PlaceFrame(ind);
}

// Numbers count from the second page: 0 is cannon 12 and 4 is cannon 16.
void Shop::SelectPremiumCannon(int ind) {
  if (ind < 0 || ind + kPerPage >= kCannons) return;
  prefs::Set(keys::CurCannon, ind + kPerPage);
  PlaceFrame(ind + kPerPage);
}

// Takes a place in OpenOrder, so 2 chooses cannon 7; it does not look at the open count.
void Shop::ChangePen(int ind) {
  if (ind < 0 || static_cast<size_t>(ind) >= OpenOrder.size()) return;
  prefs::Set(keys::CurCannon, OpenOrder[static_cast<size_t>(ind)]);
  PlaceFrame(OpenOrder[static_cast<size_t>(ind)]);
}

void Shop::ShowPerksInfo(int cannonInd) {
  if (PercsInfoBG) PercsInfoBG->Show(perks::DisplayList(cannonInd), PositivePerks, NegativePerks);
}

void Shop::ClosePercsWindow() {
  if (PercsInfoBG) PercsInfoBG->Close();
}

float Shop::StripX() const {
  RectTransform* r = Rect(MainPages.Get());
  return r ? r->anchoredPosition.x : 0.f;
}

void Shop::SetStripX(float x) {
  if (RectTransform* r = Rect(MainPages.Get())) r->anchoredPosition.x = x;
}

// CurPage changes before the slide ends, so a second press counts from the new page.
void Shop::MovePages(int moveDir) {
  if (moveDir == -1 && CurPage > 0) {
    --CurPage;
    StartRoutine(MoveMainPage(CurPage));
    if (CurPage == 0 && LeftBut) LeftBut->SetActive(false);
    if (RightBut) RightBut->SetActive(true);
  } else if (moveDir == 1 && CurPage < kPageCount - 1) {
    ++CurPage;
    StartRoutine(MoveMainPage(CurPage));
    if (CurPage == kPageCount - 1 && RightBut) RightBut->SetActive(false);
    if (LeftBut) LeftBut->SetActive(true);
  } else {
    // No page that way, or a direction of 0: slide back, since a drag may have left the strip
    // between pages.
    StartRoutine(MoveMainPage(CurPage));
  }
}

Routine Shop::MoveMainPage(int moveToPage) {
  float t = 0;
  float start = StripX();
  float target = -(PageWidth * static_cast<float>(moveToPage));
  log::Trace(start, " ", target);
  for (;;) {
    if (t >= 1.f) {
      SetStripX(target);
      co_return;
    }
    // Adding 4 a second makes the slide last about a quarter of a second. The last step can take t
    // past 1, so the branch above then sets the exact target.
    t += 4.f * Time::deltaTime;
    SetStripX(start + (target - start) * Evaluate(Ease::InOutQuad, t));
    co_await NextFrame{};
  }
}

// 0.15 gives -1, -0.05 gives 0 and 0.01 gives nothing; a drag to the right brings in the page on
// the left.
std::optional<int> Shop::SwipeDecision(float d) {
  if (std::fabs(d) > 0.1f) return d > 0 ? -1 : 1;
  if (std::fabs(d) > 0.02f) return 0;
  return std::nullopt;
}

void Shop::SwipeMenu() {
  float fraction = Pointer::Position().x / PageWidth;
  // Comes before the Held step so that, when both fall in one frame, the drag is measured from the
  // new start.
  if (Pointer::Down()) {
    StartSwipeX = fraction;
    StartX = StripX();
  }
  if (Pointer::Held()) {
    xMousePosition = fraction;
    SetStripX(std::clamp(StartX + (fraction - StartSwipeX) * PageWidth, -(3.f * PageWidth + 50.f), 50.f));
  }
  if (Pointer::Up()) {
    // Tests whether there is a decision, not its value: 0 still calls MovePages, which slides
    // back.
    if (auto move = SwipeDecision(xMousePosition - StartSwipeX)) MovePages(*move);
    xMousePosition = 0;
  }
}

void Shop::ChangeScene(int ind) { SceneManager::LoadScene(ind); }
void Shop::ChangeSceneByName(const std::string& name) { SceneManager::LoadScene(name); }

void Shop::Describe() {
  RegisterType<Shop>("Shop")
      .Field("CannonButtons", &Shop::CannonButtons)
      .Field("OpenedCannonButtons", &Shop::OpenedCannonButtons)
      .Field("CannonModels", &Shop::CannonModels)
      .Field("GemsCount", &Shop::GemsCount)
      .Field("UnlockButtonGO", &Shop::UnlockButtonGO)
      .Field("CurPenFrame", &Shop::CurPenFrame)
      .Field("MainPages", &Shop::MainPages)
      .Field("Pages", &Shop::Pages)
      .Field("PageWidth", &Shop::PageWidth)
      .Field("LeftBut", &Shop::LeftBut)
      .Field("RightBut", &Shop::RightBut)
      .Field("PositivePerks", &Shop::PositivePerks)
      .Field("NegativePerks", &Shop::NegativePerks)
      .Field("PercsInfoBG", &Shop::PercsInfoBG)
      .Op("SellectCannon", &Shop::SellectCannon)
      .Op("SelectPremiumCannon", &Shop::SelectPremiumCannon)
      .Op("ChangePen", &Shop::ChangePen)
      .Op("ShowPerksInfo", &Shop::ShowPerksInfo)
      .Op("ClosePercsWindow", &Shop::ClosePercsWindow)
      .Op("MovePages", &Shop::MovePages)
      .Op("ChangeScene", &Shop::ChangeScene)
      .Op("ChangeSceneByName", &Shop::ChangeSceneByName);
}
