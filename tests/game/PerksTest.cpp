/*
 * Checks a cannon's perks from the preference store through to bonuses, panel lines and badge
 * icons. A level scene writes the default table once, under keys such as Cannon16Perk0; the tests
 * then ask the running cannon for its bonuses, open its info panel, read its badge rows or call
 * the perks functions on the store. DefaultPerks() states what the store should hold, and the
 * expected bonuses and lines further down match it. The cannon and any prepared store values have
 * to be set in Prepare(), before StartPlay() runs the first frame.
 */
#include <map>

#include "game/ShootingFixture.h"
#include "base/Perks.h"

using namespace gf;

namespace {
// The built-in perks by cannon, perk number to stored value; absent cells are absent keys.
const std::map<int, std::map<int, float>>& DefaultPerks() {
  // Built on first use and kept for the rest of the run, so the returned reference stays valid.
  // Cannon 0 has an empty map, which makes the store check assert the absence of each of its keys.
  static const std::map<int, std::map<int, float>> t = {
      {0, {}},
      {1, {{1, 0.55f}, {2, -0.5f}, {11, 1}}},
      {2, {{3, 0.5f}, {2, -0.55f}}},
      {3, {{5, 0.55f}, {1, -0.6f}, {10, 2}}},
      {4, {{2, 0.5f}, {0, -0.5f}}},
      {5, {{4, 0.6f}, {5, -0.5f}, {9, 3}}},
      {6, {{0, 0.5f}, {3, -0.5f}, {10, 3}}},
      {7, {{2, 0.55f}, {1, -0.5f}, {10, 2}}},
      {8, {{4, 0.55f}, {3, -0.5f}, {9, 3}}},
      {9, {{4, 0.55f}, {2, -0.5f}, {9, 1.5f}}},
      {10, {{3, 0.6f}, {5, -0.5f}}},
      {11, {{5, 0.5f}, {2, -0.5f}, {11, 1}}},
      {12, {{1, 0.55f}, {5, 0.55f}, {2, -0.5f}, {6, 0.05f}}},
      {13, {{2, 0.55f}, {0, 0.6f}, {5, -0.5f}, {7, 0.05f}}},
      {14, {{3, 0.5f}, {4, 0.5f}, {0, -0.5f}, {9, 1}}},
      {15, {{2, 0.5f}, {5, 0.55f}, {1, -0.5f}, {11, 1}}},
      {16, {{0, 0.7f}, {2, -0.5f}, {5, -0.5f}, {8, 0.05f}}},
  };
  return t;
}
}  // namespace

class PerksTest : public ShootingFixture {
 protected:
  // Hides the fixture's version rather than overriding it; it runs because the tests call it on
  // PerksTest or a class derived from it. A failing ASSERT_EQ returns from this helper only, so
  // the calling test goes on.
  void StartPlay() {
    ShootingFixture::StartPlay();
    ASSERT_EQ(TheCannon()->PercsInfoBG.Get(), Object("PercsInfoBG")) << "the level scene hands the panel to the cannon";
  }
  // The lines of the open info panel: text and whether the icon is the positive one.
  std::vector<std::pair<std::string, bool>> PanelLines() {
    std::vector<std::pair<std::string, bool>> out;
    // Banner n has n lines, PerkImg0 to PerkImg(n-1), so four perks are read from PerksBanner4.
    // Lines of all active banners are joined, so a stale banner shows up as too many lines.
    for (int n = 1; n <= 7; ++n) {
      GameObject* banner = Object("PerksBanner" + std::to_string(n));
      if (!banner->activeSelf()) continue;
      for (int k = 0; k < n; ++k) {
        GameObject* line = banner->transform().Find("PerkImg" + std::to_string(k))->gameObject();
        std::string picture = line->GetComponent<Image>()->picture;
        // The text is in the line's first child. A picture name containing _minus marks a drawback
        // and gives false.
        out.push_back({line->transform().GetChild(0)->gameObject()->GetComponent<Text>()->text,
                       picture.find("_minus") == std::string::npos});
      }
    }
    return out;
  }
  int ShownBanners() {
    int n = 0;
    // Counts direct children only, each bool adding 0 or 1. NoPerksBanner is counted too, so a
    // cannon without perks still gives 1.
    for (Transform* c : Object("PercsInfoBG")->transform().children()) n += c->gameObject()->activeSelf();
    return n;
  }
};

TEST_F(PerksTest, TheDefaultTableIsWrittenAtTheFirstLevel) {
  StartPlay();
  EXPECT_EQ(Prefs().GetInt("PerksDefaultSet_1", 0), 1);
  for (const auto& [c, perks] : DefaultPerks()) {
    for (int j = 0; j < kPerkCount; ++j) {
      std::string key = "Cannon" + std::to_string(c) + "Perk" + std::to_string(j);
      auto it = perks.find(j);
      if (it == perks.end()) {
        // HasKey is needed here: GetFloat with a default of 0 would read an absent key and a
        // stored 0 alike.
        EXPECT_FALSE(Prefs().HasKey(key)) << key;
      } else {
        EXPECT_FLOAT_EQ(Prefs().GetFloat(key, 0.f), it->second) << key;
      }
    }
  }
}

TEST_F(PerksTest, TheDefaultWriteHappensOnceEvenAfterEdits) {
  StartPlay();
  // One value is changed and one key removed, because a second write could show in either way:
  // perk 1 back at 0.55, or Cannon16Perk0 present again with 0.7.
  Prefs().SetFloat("Cannon1Perk1", 0.9f);
  Prefs().DeleteKey("Cannon16Perk0");
  TheCannon()->SetDefaultPerks();
  Ui()->RestartButFunc();  // a new level scene writes nothing either
  Steps(2);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("Cannon1Perk1", 0.f), 0.9f);
  EXPECT_FALSE(Prefs().HasKey("Cannon16Perk0"));
}

class PerksAlreadyWrittenTest : public PerksTest {
 protected:
  // The fixture's Prepare() copies cannon and ints into the store, so both are set before the call
  // up the chain.
  void Prepare() override {
    cannon = 1;
    ints["PerksDefaultSet_1"] = 1;  // marked as written, yet no perk is stored
    PerksTest::Prepare();
  }
};

TEST_F(PerksAlreadyWrittenTest, ACannonWithoutStoredPerksIsNeutralButKeepsItsTwoPoints) {
  StartPlay();
  EXPECT_FALSE(Prefs().HasKey("Cannon1Perk1"));
  // Perks 0 to 5 are factors, so neutral is 1; from perk 6 on the raw value is returned, so
  // neutral is 0.
  for (int j = 0; j < kPerkCount; ++j)
    EXPECT_FLOAT_EQ(TheCannon()->GetCurPerkBonus(static_cast<Perk>(j)), j <= 5 ? 1.f : 0.f) << "perk " << j;
  EXPECT_EQ(TheCannon()->shootPositions.size(), 2u);  // the points belong to the cannon, not to the perk
}

struct LookupCase {
  int cannon;
  // Indexed by perk number; each entry is the bonus the game reads, not the stored value.
  std::array<float, kPerkCount> bonus;
};

class PerkLookupTest : public PerksTest, public ::testing::WithParamInterface<LookupCase> {
 protected:
  void Prepare() override {
    cannon = GetParam().cannon;
    PerksTest::Prepare();
  }
};

// Cannon 3 stores 0.55 for perk 5, -0.6 for perk 1 and 2 for perk 10. The first two become 1 +
// 0.55 = 1.55 and 1 - 0.6 = 0.4, while perk 10 stays 2.
TEST_P(PerkLookupTest, FractionsGiveOnePlusTheValueTheRestTheRawValue) {
  StartPlay();
  for (int j = 0; j < kPerkCount; ++j) {
    EXPECT_FLOAT_EQ(TheCannon()->GetCurPerkBonus(static_cast<Perk>(j)), GetParam().bonus[static_cast<size_t>(j)])
        << "perk " << j;
    // The static form goes through Cannon::instance and has to agree with the method called on the
    // cannon itself.
    EXPECT_FLOAT_EQ(Cannon::PerkBonus(static_cast<Perk>(j)), GetParam().bonus[static_cast<size_t>(j)]);
  }
}

// The generated test names come from the cannon number, and names must be unique within a suite,
// so a cannon can be listed only once here.
INSTANTIATE_TEST_SUITE_P(
    PerkCannons, PerkLookupTest,
    ::testing::Values(LookupCase{0, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
                      LookupCase{16, {1.7f, 1, 0.5f, 1, 1, 0.5f, 0, 0, 0.05f, 0, 0, 0}},
                      LookupCase{3, {1, 0.4f, 1, 1, 1, 1.55f, 0, 0, 0, 0, 2, 0}},
                      LookupCase{9, {1, 1, 0.5f, 1, 1.55f, 1, 0, 0, 0, 1.5f, 0, 0}},
                      LookupCase{11, {1, 1, 0.5f, 1, 1, 1.5f, 0, 0, 0, 0, 0, 1}}),
    [](const auto& info) { return "Cannon" + std::to_string(info.param.cannon); });

// Runs without a level, so the static instance is cleared first in case an earlier test left one.
// Callers of PerkBonus can therefore multiply by a factor or add a chance without checking for a
// cannon.
TEST(PerkLookup, WithoutACannonEveryPerkIsNeutral) {
  Cannon::instance.Reset();
  EXPECT_FLOAT_EQ(Cannon::PerkBonus(Perk::gems), 1.f);
  EXPECT_FLOAT_EQ(Cannon::PerkBonus(Perk::ballSpeed), 1.f);
  EXPECT_FLOAT_EQ(Cannon::PerkBonus(Perk::shieldChance), 0.f);
}

struct PanelCase {
  int cannon;
  // In display order. A leading minus sign marks a drawback, and the test derives the expected
  // icon kind from it.
  std::vector<std::string> lines;
};

class PerkPanelTest : public PerksTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PerkPanelTest, TheInfoPanelShowsOneLinePerPerkBenefitsFirst) {
  StartPlay();  // the cannon in play is cannon 0: the panel describes any cannon
  TheCannon()->ShowPerksInfo(GetParam().cannon);
  EXPECT_TRUE(Object("PercsInfoBG")->activeSelf());
  EXPECT_EQ(ShownBanners(), 1);
  auto lines = PanelLines();
  // Fatal on purpose: the loop below indexes both lists with the same k.
  ASSERT_EQ(lines.size(), GetParam().lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].first, GetParam().lines[k]);
    EXPECT_EQ(lines[k].second, GetParam().lines[k][0] != '-') << GetParam().lines[k];
  }
}

// The order is by rising perk number within benefits, then within drawbacks. Cannon 1 stores perks
// 1, 2 and 11 with perk 2 negative, so perk 11 moves ahead of it: fire rate, vertical shots, then
// ball size.
INSTANTIATE_TEST_SUITE_P(
    PerkPanels, PerkPanelTest,
    ::testing::Values(
        PanelCase{1, {"+55% fire rate", "2 vertical shots", "-50% ball size"}},
        PanelCase{5, {"+60% more often bonus", "automatic shooting with 3 sec delay", "-50% ball speed"}},
        PanelCase{6, {"+50% gems", "3 balls in a row", "-50% extra ammo"}},
        PanelCase{9, {"+55% more often bonus", "automatic shooting with 1.5 sec delay", "-50% ball size"}},
        PanelCase{12, {"+55% fire rate", "+55% ball speed", "+5% chance to shoot a magnet", "-50% ball size"}},
        PanelCase{16, {"+70% gems", "+5% chance not to lose after hitting an obstacle", "-50% ball size",
                       "-50% ball speed"}}),
    [](const auto& info) { return "Cannon" + std::to_string(info.param.cannon); });

TEST_F(PerksTest, ReopeningThePanelRebuildsItAndCannonZeroSaysItHasNoPerks) {
  StartPlay();
  TheCannon()->ShowPerksInfo(16);
  // Cannon 16 fills the banner of four lines and cannon 1 that of three. If the first stayed on,
  // two banners and seven lines would be counted below.
  TheCannon()->ShowPerksInfo(1);
  EXPECT_EQ(ShownBanners(), 1);
  EXPECT_EQ(PanelLines().size(), 3u);
  TheCannon()->ShowPerksInfo(0);
  EXPECT_TRUE(Object("PercsInfoBG")->activeSelf());
  EXPECT_TRUE(PanelLines().empty());
  EXPECT_EQ(ShownBanners(), 1) << "not an empty dark overlay";
  EXPECT_TRUE(Object("NoPerksBanner")->activeSelf());
  TheCannon()->ShowPerksInfo(1);
  EXPECT_FALSE(Object("NoPerksBanner")->activeSelf()) << "a cannon with perks lists them alone";
  EXPECT_EQ(ShownBanners(), 1);
  TheCannon()->ClosePercsWindow();
  EXPECT_FALSE(Object("PercsInfoBG")->activeSelf());
}

class PerkBadgeTest : public PerksTest {
 protected:
  void Prepare() override {
    cannon = 16;
    PerksTest::Prepare();
  }
};

// Cannon 16 has perks 0, 2, 5 and 8, so row 4 alone is on. Its icons follow the panel's order,
// benefits 0 and 8 before drawbacks 2 and 5, and begin at child 1 of the row.
TEST_F(PerkBadgeTest, TheBadgeRowForTheCountOfPerksShowsTheirIcons) {
  StartPlay();
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(Object("PerkRow" + std::to_string(n))->activeSelf(), n == 4) << n;
  Transform& row = Object("PerkRow4")->transform();
  const char* icons[] = {"perk_0", "perk_8", "perk_2_minus", "perk_5_minus"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(row.GetChild(k + 1)->gameObject()->GetComponent<Image>()->picture, icons[k]);
}

TEST_F(PerkBadgeTest, TheInfoControlOpensThePanelOfTheCannonInUseAndATapOnItClosesIt) {
  StartPlay();
  ASSERT_FALSE(Object("PercsInfoBG")->activeSelf());
  UiInput::FindButton(app->scene(), "PerksInfoBut")->Click();
  EXPECT_TRUE(Object("PercsInfoBG")->activeSelf());
  EXPECT_TRUE(Object("PerksBanner4")->activeSelf());
  EXPECT_EQ(PanelLines().size(), 4u);
  Frames(30);  // the banner's pop-in has ended at full size
  EXPECT_FLOAT_EQ(Object("PerksBanner4")->transform().localScale().x, 1.f);
  // The panel's background is itself the button that closes it.
  UiInput::FindButton(app->scene(), "PercsInfoBG")->Click();
  EXPECT_FALSE(Object("PercsInfoBG")->activeSelf());
}

TEST_F(PerksTest, CannonZeroLeavesTheBadgeRowsAsTheyAre) {
  StartPlay();
  // The row is switched on by hand so that an update which cleared the rows for a cannon without
  // perks would be noticed.
  Object("PerkRow2")->SetActive(true);
  TheCannon()->UpdatePerksBadges(-1);
  EXPECT_TRUE(Object("PerkRow2")->activeSelf());
}

// Load() merges into the table it is given: a stored 0 leaves the slot's earlier value, while a
// new non-zero value is taken. Dropping a perk therefore takes a fresh table, not a reload.
TEST_F(PerksTest, ReloadingATableKeepsSlotsWhosePerkIsNowStoredAsZero) {
  StartPlay();
  std::array<CannonPerks, kPerkCount> table{};
  perks::Load(table, 16);
  EXPECT_FLOAT_EQ(perks::Lookup(table, Perk::gems), 1.7f);
  Prefs().SetFloat(perks::Key(16, static_cast<int>(Perk::gems)), 0.f);
  Prefs().SetFloat(perks::Key(16, static_cast<int>(Perk::fireRate)), 0.25f);
  perks::Load(table, 16);
  EXPECT_FLOAT_EQ(perks::Lookup(table, Perk::gems), 1.7f) << "a slot once filled is never cleared";
  EXPECT_FLOAT_EQ(perks::Lookup(table, Perk::fireRate), 1.25f) << "a newly stored perk is taken";
}

// Cannon 3 already has perks 1, 5 and 10. Adding 0 as a drawback and 7 as a benefit gives benefits
// 5, 7, 10 and then drawbacks 0, 1. For cannon 2 every perk number is stored, and the list still
// stops at ten.
TEST_F(PerksTest, TheDisplayListPutsBenefitsThenDrawbacksAndKeepsTen) {
  StartPlay();
  Prefs().SetFloat("Cannon3Perk0", -0.1f);
  Prefs().SetFloat("Cannon3Perk7", 0.2f);
  auto list = perks::DisplayList(3);
  std::vector<int> order;
  for (const PerkEntry& e : list) order.push_back(e.perk);
  EXPECT_EQ(order, (std::vector<int>{5, 7, 10, 0, 1}));
  for (int j = 0; j < kPerkCount; ++j) Prefs().SetFloat(perks::Key(2, j), j % 2 ? 0.1f : -0.1f);
  EXPECT_EQ(perks::DisplayList(2).size(), 10u);
}

// Perk 10 prints its value as a count and perk 9 as seconds. The ordinary wording is the value
// times 100 as a signed percentage, so 0.05 gives +5%. A negative perk 9 falls back to that form:
// -1 gives -100%.
TEST(PerkText, LinesOfTheInfoPanel) {
  struct Case {
    PerkEntry entry;
    const char* text;
  };
  const Case cases[] = {
      {{10, 2}, "2 balls in a row"},
      {{11, 1}, "2 vertical shots"},
      {{9, 1.5f}, "automatic shooting with 1.5 sec delay"},
      {{6, 0.05f}, "+5% chance to shoot a magnet"},
      {{7, 0.05f}, "+5% chance to shoot a grenade"},
      {{3, -0.5f}, "-50% extra ammo"},
      {{9, -1}, "-100% automatic shooting"},  // the special wording is for benefits only
      {{1, -0.6f}, "-60% fire rate"},
  };
  for (const Case& c : cases) EXPECT_EQ(perks::InfoText(c.entry), c.text);
}

// The nearest float to 2.9 is slightly above it; rounded to seven digits it is 2.900000, and
// dropping the zeros leaves 2.9. Negative zero must lose its sign, and 1234567 uses up all seven
// digits without switching to an exponent.
TEST(PerkText, NumbersHaveAtMostSevenDigitsAndNoTrailingZeros) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.55f * 100.f, "55"}, {0.05f * 100.f, "5"}, {0.6f * 100.f, "60"}, {0.7f * 100.f, "70"},
                        {1.5f, "1.5"},          {3.f, "3"},           {-0.5f * 100.f, "-50"}, {2.9f, "2.9"},
                        {-0.f, "0"},            {1234567.f, "1234567"}, {0.125f, "0.125"}};
  for (const Case& c : cases) EXPECT_EQ(perks::Number(c.value), c.text) << c.value;
}

// A damaged store with absurd perk values: the level still starts and fires finite balls; each
// key read out of range is named once.
class AbsurdPerksTest : public PerksTest {
 protected:
  void Prepare() override {
    // This loop variable hides the fixture's member of the same name, which is set separately
    // below. The values lie close to the largest float, about 3.4e38, so even doubling one would
    // overflow to infinity.
    for (int cannon : {0, 1})
      for (int j = 0; j < kPerkCount; ++j)
        floats["Cannon" + std::to_string(cannon) + "Perk" + std::to_string(j)] = j % 2 ? -3e38f : 3e38f;
    // Marks the defaults as written, so that the level start leaves the absurd values in place.
    ints["PerksDefaultSet_1"] = 1;
    cannon = 1;
    PerksTest::Prepare();
  }
  // A member, so it already records when SetUp() and the first frame read the store.
  gf::log::Capture capture;
};
TEST_F(AbsurdPerksTest, TheLevelPlaysAndTheKeysAreNamed) {
  StartPlay();
  StepUntil(0.5);
  TapEvery(20, 4);
  Steps(60);
  // Without a shot the loop below would have nothing to check and would pass.
  ASSERT_GT(shots, 0);
  for (const Spawn& s : spawns) {
    EXPECT_TRUE(std::isfinite(s.position.x) && std::isfinite(s.scale.x)) << s.position.x << " " << s.scale.x;
    // A ball may be gone by now; its recorded spawn values are checked regardless, its present
    // position only while it exists.
    if (GameObject* b = s.ball.Get()) {
      EXPECT_TRUE(std::isfinite(b->transform().position().z));
    }
  }
  // The lower bound of -0.9 leaves a factor of 1 - 0.9 = 0.1, so the fire rate factor stays above
  // zero.
  EXPECT_EQ(capture.Count("prefs key \"Cannon1Perk1\" holds -3e+38, outside -0.9..100; reading -0.9"), 1);
}
