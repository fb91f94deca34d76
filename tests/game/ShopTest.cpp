// The cannon shop: open order, selection, the frame, the unlock control, pages by arrows and
// swipes, perk badges and the info window; and the way between the level scene and the shops.
#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Ui.h"
#include "shooting/PerkPanel.h"
#include "shop/CubesShop.h"
#include "shop/ItemShop.h"
#include "shop/Shop.h"
#include "shop/UiModel.h"
#include "platform/scene/Visuals.h"
#include "platform/fx/ParticleSystem.h"
#include "support/GameFixture.h"

#include <set>

using namespace gf;

// Runs each test in the cannon shop. Prepare copies opened and cur into the prefs, so a subclass
// that wants another start changes those two members and then calls ShopTest::Prepare.
class ShopTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.startScene = kCannonShop; }
  void Prepare() override {
    Prefs().SetInt("OpenedCannons", opened);
    Prefs().SetInt("CurCannon", cur);
  }
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
  }
  Shop* S() { return Shop::instance.Get(); }
  // The frame is a child of the tile it marks, so the name of its parent tells which cannon is
  // framed.
  std::string FrameOn() { return S()->CurPenFrame->transform().parent()->gameObject()->name; }
  int opened = 3, cur = 0;
};

TEST_F(ShopTest, ThreeOpenedCannonsAre017AndOnlyOpenOnesCanBeChosen) {
  ASSERT_NE(S(), nullptr);
  // With three opened, cannons 0, 1 and 7 are open, so the order is not numeric. Cannons 12 to 16
  // are open as well and are not part of the count.
  for (int c = 0; c < 17; ++c) EXPECT_EQ(S()->IsOpen(c), c == 0 || c == 1 || c == 7 || c >= 12) << c;
  EXPECT_EQ(S()->CannonButtons[7]->picture, S()->OpenedCannonButtons[7]);
  EXPECT_EQ(S()->CannonButtons[2]->picture, "lock");
  EXPECT_EQ(FrameOn(), "CannonBut0");
  // Cannon 2 is locked, so the press must leave the stored choice at 0. The default of -1 keeps a
  // missing key from passing as cannon 0.
  Press("CannonBut2");
  EXPECT_EQ(Prefs().GetInt("CurCannon", -1), 0);
  Press("CannonBut7");
  EXPECT_EQ(Prefs().GetInt("CurCannon", -1), 7);
  EXPECT_EQ(FrameOn(), "CannonBut7");
  // Page-1 cannons through either operation.
  Press("CannonBut14");
  EXPECT_EQ(Prefs().GetInt("CurCannon", -1), 14);
  S()->SellectCannon(16);
  EXPECT_EQ(Prefs().GetInt("CurCannon", -1), 16);
  // ChangePen takes a place in the open order, while SellectCannon takes a cannon number. Place 2
  // in the order 0, 1, 7 is cannon 7; cannon 2 itself is still locked.
  S()->ChangePen(2);
  EXPECT_EQ(Prefs().GetInt("CurCannon", -1), 7);
  EXPECT_TRUE(Shown("UnlockButtonGO"));
}

TEST_F(ShopTest, SwipesAndArrowsMoveOnePageAtATime) {
  // A positive drag asks for the page to the left (-1), a negative one for the page to the right
  // (1). A drag of 0.05, or of exactly 0.1, gives 0, which keeps the page, while 0.01 gives no
  // decision at all.
  const std::pair<float, std::optional<int>> drags[] = {
      {0.05f, 0}, {-0.05f, 0}, {0.15f, -1}, {-0.15f, 1}, {0.01f, std::nullopt}, {0.1f, 0}};
  for (auto [d, want] : drags) EXPECT_EQ(Shop::SwipeDecision(d), want) << d;
  EXPECT_FALSE(Shown("LeftBut"));
  S()->MovePages(-1);  // no page to the left: slides back
  EXPECT_EQ(S()->CurPage, 0);
  Press("RightBut");
  // The strip slides over several frames, so its position is read only after 0.4 s, when it must
  // rest exactly on the page: -540 for page 1, 0 for page 0.
  RunUntil(Time::time + 0.4);
  EXPECT_EQ(S()->CurPage, 1);
  EXPECT_FLOAT_EQ(S()->StripX(), -540.f);
  EXPECT_FALSE(Shown("RightBut"));
  EXPECT_TRUE(Shown("LeftBut"));
  Press("LeftBut");
  RunUntil(Time::time + 0.4);
  EXPECT_FLOAT_EQ(S()->StripX(), 0.f);
}

TEST_F(ShopTest, PerkBadgesAndTheInfoWindowFollowTheStoredPerks) {
  // Cannon 0 has no perks: no badge, and its window opens with no perk banner.
  GameObject* badges0 = S()->CannonButtons[0]->transform().GetChild(0)->gameObject();
  // The badge row is found as the tile's first child, so the order of a tile's children matters to
  // this test.
  EXPECT_FALSE(badges0->activeSelf());
  S()->ShowPerksInfo(0);
  EXPECT_TRUE(Shown("PercsInfoBG"));
  // A banner's number is the count of perks it holds, not a cannon or a perk: a cannon without
  // perks shows none of the seven, and cannon 7 shows the one numbered by the size of its list.
  for (int n = 1; n <= 7; ++n) EXPECT_FALSE(Shown("PerksBanner" + std::to_string(n))) << n;
  S()->ClosePercsWindow();
  // Cannon 7 lists its perks in the badge row and the window's banner.
  auto list = perks::DisplayList(7);
  ASSERT_FALSE(list.empty());
  GameObject* badges7 = S()->CannonButtons[7]->transform().GetChild(0)->gameObject();
  EXPECT_TRUE(badges7->activeSelf());
  int shown = 0;
  // The row may hold more badges than the cannon has perks; just the active ones count, and they
  // must match the length of the display list.
  for (Transform* t : badges7->transform().children()) shown += t->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, static_cast<int>(list.size()));
  Press("Info7");
  EXPECT_TRUE(Shown("PerksBanner" + std::to_string(list.size())));
}

// Each open cannon's tile shows that cannon's model in its middle, and follows its page; a
// locked tile shows none. The info control is a finger's size and clear of the name.
TEST_F(ShopTest, OpenTilesShowTheirCannonsModelAndItFollowsThePage) {
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  // Turns a world position into the coordinates ScreenRect uses. The view's y runs upward and the
  // screen's downward, hence the flip: a view point (0.5, 0.25) lands at half the width and three
  // quarters of the height. A point with no view position becomes one far outside, so the tile
  // test fails for it.
  auto onScreen = [&](GameObject* g) {
    auto v = cam->WorldToView(g->transform().position(), kRefWidth / kRefHeight);
    return v ? glm::vec2(v->x * kRefWidth, (1.f - v->y) * kRefHeight) : glm::vec2(-1e6f);
  };
  // A failed ASSERT here leaves only the lambda, so the cannons after it are still checked.
  auto check = [&](int c) {
    SCOPED_TRACE(c);
    ASSERT_LT(static_cast<size_t>(c), S()->CannonModels.size());
    UiModel* m = S()->CannonModels[static_cast<size_t>(c)]->GetComponent<UiModel>();
    ASSERT_NE(m, nullptr);
    GameObject* model = m->Instance();
    bool open = S()->IsOpen(c);
    // A locked tile may have no model at all or an inactive one; both count as showing none.
    EXPECT_EQ(model && model->activeInHierarchy(), open);
    if (!open) return;
    EXPECT_EQ(model->name, "Cannon_" + std::to_string(c));
    UiRect tile = S()->CannonButtons[static_cast<size_t>(c)]->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    glm::vec2 at = onScreen(model);
    EXPECT_TRUE(tile.Contains(at)) << at.x << "," << at.y;
  };
  // Cannons 0 to 11 sit on page 0 and 12 to 16 on page 1. Each group is checked while its own page
  // is in view, as the models are placed through the camera and must move along with the tiles.
  for (int c = 0; c < 12; ++c) check(c);
  Press("RightBut");
  RunUntil(Time::time + 0.4);
  for (int c = 12; c < 17; ++c) check(c);

  // Page 1 is in view by now, but the badge and the name of a tile move together, so comparing
  // them also works for tiles 0 and 10 on the other page.
  for (int c : {0, 10, 12}) {
    SCOPED_TRACE(c);
    Transform& tile = S()->CannonButtons[static_cast<size_t>(c)]->transform();
    auto rect = [&](const std::string& name) {
      for (Transform* t : tile.children())
        if (t->gameObject()->name == name) return t->gameObject()->GetComponent<RectTransform>();
      // The cast gives both returns the same type, which the lambda's deduced return type needs.
      return static_cast<RectTransform*>(nullptr);
    };
    RectTransform* info = rect("Info" + std::to_string(c));
    RectTransform* label = rect("Label");
    ASSERT_TRUE(info && label && info->transform().childCount() == 1);
    UiRect hit = info->ScreenRect();
    // The shorter side counts, so a long but thin control does not pass.
    EXPECT_GE(std::min(hit.max.x - hit.min.x, hit.max.y - hit.min.y), 48.f);
    UiRect badge = info->transform().GetChild(0)->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    UiRect name = label->ScreenRect();
    // Screen y grows downward, so the badge must lie wholly to the right of the name or wholly
    // above it. Touching edges are allowed.
    EXPECT_TRUE(badge.min.x >= name.max.x || badge.max.y <= name.min.y) << "the badge is on the name";
  }
}

class ShopAllOpenTest : public ShopTest {
 protected:
  // The members must be set before the base call, which is what writes them to the prefs.
  void Prepare() override {
    opened = 12;
    cur = 14;
    ShopTest::Prepare();
  }
};

TEST_F(ShopAllOpenTest, TwelveOpenHidesTheUnlockControlAndTheFrameMayStartOnPageOne) {
  EXPECT_FALSE(Shown("UnlockButtonGO"));
  EXPECT_EQ(FrameOn(), "CannonBut14");
  // The chosen cannon 14 lies on page 1, yet the shop opens on page 0, so the frame starts out of
  // view.
  EXPECT_EQ(S()->CurPage, 0);
}

// From the level scene to each scene and back, with the controls a player sees.
class SceneNavigationTest : public GameFixture {};

TEST_F(SceneNavigationTest, TheShopControlOpensTheScenesAndEachHasAWayBack) {
  Frames(2);
  UiInput::FindButton(app->scene(), "ShopButGO")->Click();
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveName(), "CannonShop");
  // In the cannon shop the unlock control buys nothing on the spot; it leads to the coin pusher.
  UiInput::FindButton(app->scene(), "UnlockButtonGO")->Click();
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveName(), "CoinPusher");
  UiInput::FindButton(app->scene(), "BackBut")->Click();
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveName(), "Level");
  // The coin pusher's back control went to the level, not to the shop, so the shop is loaded
  // directly to try its own way back.
  SceneManager::LoadScene(kCannonShop);
  Frames(2);
  UiInput::FindButton(app->scene(), "BackBut")->Click();
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveName(), "Level");
}

// The hit-effect, trail and block shops, each loaded on its own.
class ItemShopsTest : public GameFixture {
 protected:
  // The scene is read here, so a subclass has to set it before calling this, as BlockShopTest
  // does.
  void Configure(AppOptions& o) override { o.startScene = scene; }
  void Prepare() override {
    for (auto& [k, v] : prefs) Prefs().SetInt(k, v);
  }
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
  }
  // Tells where the frame is in the item and block shops: it is compared with a button's own
  // anchored position or a computed one, not through its parent as in the cannon shop.
  glm::vec2 Anchored(GameObject* g) { return g->GetComponent<RectTransform>()->anchoredPosition; }
  int scene = kHitShop;
  std::vector<std::pair<std::string, int>> prefs;
};

TEST_F(ItemShopsTest, AFreshGameOpensTheFirstItemOfEachShopWithTheFrameOnIt) {
  const std::tuple<int, const char*, const char*> shops[] = {{kHitShop, "ShopHits", "CurHit"}, {kTrailShop, "ShopTrails", "CurTrail"}};
  for (auto [index, kind, key] : shops) {
    SceneManager::LoadScene(index);
    Frames(2);
    ItemShop* s = app->scene().FindComponent<ItemShop>();
    ASSERT_NE(s, nullptr) << kind;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s->IsOpen(i), i == 0) << kind << " " << i;
    EXPECT_EQ(Anchored(s->CurPenFrame.Get()), Anchored(s->CannonButtons[0]->gameObject()));
    UiInput::FindButton(app->scene(), "ItemBut3")->Click();
    // The default of -1 coming back shows that the key is still unset: neither opening the shop
    // nor pressing a locked item stores a choice.
    EXPECT_EQ(Prefs().GetInt(key, -1), -1) << kind << ": a locked item is not chosen";
    EXPECT_TRUE(Shown("UnlockButtonGO"));
  }
  SceneManager::LoadScene(kBlockShop);
  Frames(2);
  EXPECT_EQ(CubesShop::NextPrice(), 100);
  EXPECT_EQ(app->scene().FindComponent<CubesShop>()->UnlockPrice->text, "100");
}

// Every shop shows the gem balance, and its own tab stands out from the others.
TEST_F(ItemShopsTest, EachShopShowsTheBalanceAndMarksItsOwnTab) {
  Prefs().SetInt("Gems", 280);
  const std::tuple<int, const char*> shops[] = {
      {kCannonShop, "TabCannons"}, {kHitShop, "TabHits"}, {kTrailShop, "TabTrails"}, {kBlockShop, "TabBlocks"}};
  for (auto [index, tab] : shops) {
    SCOPED_TRACE(tab);
    SceneManager::LoadScene(index);
    Frames(2);
    GameObject* count = Obj("GemsCount");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->activeInHierarchy());
    EXPECT_EQ(count->GetComponent<Text>()->text, "280");
    glm::vec4 own = Obj(tab)->GetComponent<Image>()->color;
    for (const char* other : {"TabCannons", "TabHits", "TabTrails", "TabBlocks"}) {
      // Both names are C strings, so one is made a std::string to compare the text and not the
      // pointers.
      if (std::string(other) != tab) {
        EXPECT_NE(Obj(other)->GetComponent<Image>()->color, own) << other;
      }
    }
  }
}

TEST_F(ItemShopsTest, NineHitEffectsHideTheUnlockControlAndAllCanBeChosen) {
  // Written before the load, so that the shop starts with all nine items open.
  Prefs().SetInt("OpenedHits", 9);
  SceneManager::LoadScene(kHitShop);
  Frames(2);
  EXPECT_FALSE(Shown("UnlockButtonGO"));
  ItemShop* s = app->scene().FindComponent<ItemShop>();
  for (int i = 0; i < 9; ++i) {
    s->SellectCannon(i);
    EXPECT_EQ(Prefs().GetInt("CurHit", -1), i);
    EXPECT_EQ(Anchored(s->CurPenFrame.Get()), Anchored(s->CannonButtons[static_cast<size_t>(i)]->gameObject()));
  }
  Prefs().SetInt("OpenedTrails", 4);
  SceneManager::LoadScene(kTrailShop);
  Frames(2);
  s = app->scene().FindComponent<ItemShop>();
  // Four opened trails are items 0 to 3. Here place and number agree, so ChangePen(3) picks item
  // 3, and item 4 is locked and leaves that choice in place.
  s->ChangePen(3);
  EXPECT_EQ(Prefs().GetInt("CurTrail", -1), 3);
  s->SellectCannon(4);
  EXPECT_EQ(Prefs().GetInt("CurTrail", -1), 3);
}

// A won hit effect plays behind its tile, again and again; a locked one does not.
TEST_F(ItemShopsTest, WonHitEffectsPlayInTheirTilesAgainAndAgain) {
  Prefs().SetInt("OpenedHits", 4);
  SceneManager::LoadScene(kHitShop);
  Frames(2);
  ItemShop* s = app->scene().FindComponent<ItemShop>();
  ASSERT_EQ(s->CannonModels.size(), 9u);
  auto effect = [&](int i) {
    UiModel* m = s->CannonModels[static_cast<size_t>(i)]->GetComponent<UiModel>();
    return m ? m->Instance() : nullptr;
  };
  for (int i = 0; i < 9; ++i) {
    GameObject* e = effect(i);
    EXPECT_EQ(e && e->activeInHierarchy(), i < 4) << i;
    if (i < 4 && e) {
      EXPECT_EQ(e->name, "Hit" + std::to_string(i));
    }
  }
  // Looks the effect up on each call and sums the particles of all its systems, so the count is
  // zero only when nothing of the effect is left alive.
  auto live = [&] {
    size_t n = 0;
    for (ParticleSystem* ps : effect(2)->GetComponentsInChildren<ParticleSystem>()) n += ps->particleCount();
    return n;
  };
  Frames(2);
  EXPECT_GT(live(), 0u);
  // The two waits bracket the gap between plays: nothing is alive after 1.2 s, and 0.5 s later
  // particles are out again.
  RunUntil(Time::time + 1.2);
  EXPECT_EQ(live(), 0u) << "one play is short";
  RunUntil(Time::time + 0.5);
  EXPECT_GT(live(), 0u) << "and it plays again";
}

class BlockShopTest : public ItemShopsTest {
 protected:
  void Configure(AppOptions& o) override {
    scene = kBlockShop;
    ItemShopsTest::Configure(o);
  }
  // Finds the shop anew on each call, because the tests reload the scene and a pointer kept from
  // before would refer to the old one.
  CubesShop* B() { return app->scene().FindComponent<CubesShop>(); }
};

TEST_F(BlockShopTest, PricesOpenOrderAndSelection) {
  // Pairs of blocks opened and the price of the next: 100, then 400, then 200 more each time up to
  // 1000, where it stays. NextPrice follows the stored count at once, with no reload of the scene.
  const std::pair<int, int> prices[] = {{1, 100}, {2, 400}, {3, 600}, {4, 800}, {5, 1000}, {8, 1000}};
  for (auto [opened, price] : prices) {
    Prefs().SetInt("OpenedCubes", opened);
    EXPECT_EQ(CubesShop::NextPrice(), price) << opened;
  }
  Prefs().SetInt("OpenedCubes", 3);
  SceneManager::LoadScene(kBlockShop);
  Frames(2);
  B()->SellectCannon(6);
  EXPECT_EQ(Prefs().GetInt("CurCube", -1), -1) << "block 6 is locked";
  // With three opened, blocks 5 and 3 can be chosen while 6 cannot. Block 3 comes last because the
  // frame is checked on it below.
  for (int c : {5, 3}) {
    B()->SellectCannon(c);
    EXPECT_EQ(Prefs().GetInt("CurCube", -1), c);
  }
  EXPECT_EQ(Anchored(B()->CurPenFrame.Get()), CubesShop::FramePosition(3));
  EXPECT_EQ(B()->CannonButtons[6]->picture, "lock");
  EXPECT_EQ(B()->UnlockButtonGO->picture, B()->UnlockButtonGOInactive) << "0 gems < 600";
  // Three columns 95 apart and rows 110 apart, counted from block 0. Block 4 is in column 1, row
  // 1: x is 0 and y is 291 + 110 = 401. Block 8 is two rows down: 291 + 220 = 511.
  const std::pair<int, glm::vec2> grid[] = {{0, {-95, 291}}, {4, {0, 401}}, {8, {95, 511}}};
  for (auto [c, at] : grid) EXPECT_EQ(CubesShop::FramePosition(c), at) << c;
}

TEST_F(BlockShopTest, BuyingTheNinthBlockHidesTheBuyControlAfterAOneStepRoulette) {
  Prefs().SetInt("OpenedCubes", 8);
  Prefs().SetInt("Gems", 1500);
  SceneManager::LoadScene(kBlockShop);
  Frames(2);
  B()->UnlockButton();
  // The count and the gems change within the call, before the roulette ends: 1500 - 1000 leaves
  // 500. The choice of the block comes only at the end of the roulette.
  EXPECT_EQ(Prefs().GetInt("OpenedCubes", 0), 9);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 500);
  EXPECT_FALSE(Shown("UnlockButtonGO"));
  RunUntil(Time::time + 0.12);
  EXPECT_EQ(Prefs().GetInt("CurCube", -1), 4) << "the block bought, chosen when the roulette ends";
  B()->UnlockButton();
  EXPECT_EQ(Prefs().GetInt("OpenedCubes", 0), 9);
}

TEST_F(BlockShopTest, ASecondPurchaseDuringARouletteBuysTheNextBlockAndBothEndOnIt) {
  Prefs().SetInt("OpenedCubes", 1);
  // Exactly enough for both purchases: 100 + 400.
  Prefs().SetInt("Gems", 500);
  SceneManager::LoadScene(kBlockShop);
  Frames(2);
  B()->UnlockButton();  // 100: block 5, an 8-step roulette
  RunUntil(Time::time + 0.3);
  B()->UnlockButton();  // 400: block 3 at once
  EXPECT_EQ(Prefs().GetInt("OpenedCubes", 0), 3);
  EXPECT_EQ(Prefs().GetInt("Gems", -1), 0);
  EXPECT_EQ(B()->UnlockButtonGO->picture, B()->UnlockButtonGOInactive);
  // A step takes 0.225 s, so the first roulette's 8 steps are over after this wait of 2 s. Its end
  // must not choose block 5, the one it was started for.
  RunUntil(Time::time + 0.225 * 8 + 0.2);
  EXPECT_EQ(Prefs().GetInt("CurCube", -1), 3);
  // The second purchase left seven locked blocks, so this covers 7 more steps; the choice must
  // still be block 3 once both roulettes are done.
  RunUntil(Time::time + 0.225 * 7 + 0.2);
  EXPECT_EQ(Prefs().GetInt("CurCube", -1), 3);
  EXPECT_EQ(B()->CannonButtons[5]->picture, B()->OpenedCannonButtons[5]);
  EXPECT_EQ(B()->CannonButtons[3]->picture, B()->OpenedCannonButtons[3]);
}

// Every item has one name, the same in its shop and in the coin pusher's reveal, and the reveal
// shows the item itself: the model or effect its shop tile shows.
TEST_F(ItemShopsTest, EachItemHasOneNameAndTheRevealShowsTheItemItself) {
  auto text = [](Transform* t) { return t ? t->gameObject()->GetComponent<Text>()->text : std::string("(none)"); };
  std::vector<std::string> shopNames;
  SceneManager::LoadScene(kCannonShop);
  Frames(2);
  // The names are gathered in the order of the coin pusher's previews: 12 cannons, 9 hit effects,
  // 9 trails, 30 in all. Cannons 12 to 16 have no preview and are left out.
  for (int c = 0; c < 12; ++c)
    shopNames.push_back(text(Obj("CannonBut" + std::to_string(c))->transform().Find("Label")));
  for (int index : {kHitShop, kTrailShop}) {
    SceneManager::LoadScene(index);
    Frames(2);
    for (int i = 0; i < 9; ++i) {
      std::string but = "ItemBut" + std::to_string(i);
      shopNames.push_back(text(Obj(but)->transform().Find(but + "LabelPill/" + but + "Label")));
    }
  }
  SceneManager::LoadScene(kCoinPusher);
  Frames(2);
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    GameObject* preview = Obj("Preview" + std::to_string(i));
    ASSERT_NE(preview, nullptr) << i;
    EXPECT_EQ(text(preview->transform().Find("LabelPill/Label")), shopNames[static_cast<size_t>(i)]) << "item " << i;
    // The insert reports false for a name already in the set, which catches a repeat across the
    // three kinds of item too.
    EXPECT_TRUE(seen.insert(shopNames[static_cast<size_t>(i)]).second) << "two items named " << shopNames[static_cast<size_t>(i)];
    EXPECT_EQ(shopNames[static_cast<size_t>(i)].find_first_of("0123456789"), std::string::npos) << "a name, not a number";
    Transform* face = preview->transform().Find("Face");
    ASSERT_NE(face, nullptr) << i;
    const std::string model = face->gameObject()->GetComponent<UiModel>()->Model;
    // The preview's number is brought back to a number within its kind: 12 is hit 0, 20 is hit 8,
    // 21 is trail 0 and 29 is trail 8.
    std::string want = i < 12   ? "Prefabs/Cannons/Cannon_" + std::to_string(i)
                       : i < 21 ? "Prefabs/Effects/RevealHit" + std::to_string(i - 12)
                                : "Prefabs/Effects/RevealTrail" + std::to_string(i - 21);
    EXPECT_EQ(model, want) << i;
  }
}
