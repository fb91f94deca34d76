/*
 * Checks the named preference keys against a table of names and defaults written out by hand, and
 * the keys composed from an index and a component. The fixture gives each test an empty in-memory
 * store, so a value read before a write is the key's own default. CheckAll walks the key list,
 * looks each name up in the table and passes the pair to Check, which compares name, type and
 * default. Reads must leave nothing behind, which the tests confirm through Keys().
 */
#include <gtest/gtest.h>

#include <variant>

#include "base/PrefsKeys.h"
#include "platform/core/Log.h"

namespace {

class PrefsKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gf::log::SetQuiet(true);
    gf::PrefsStore::OpenInMemory();
  }
  void TearDown() override { gf::PrefsStore::Close(); }
};

TEST_F(PrefsKeysTest, AFreshInstallStartsAtLevelOneWithTheFirstItemsAndAdsBoosters) {
  EXPECT_EQ(prefs::Get(keys::CurLevel), 1);
  EXPECT_EQ(prefs::Get(keys::Gems), 0);
  // The braces deduce a single element type, so the constants listed together must all be of one
  // key type.
  for (const auto& k : {keys::OpenedCannons, keys::OpenedHits, keys::OpenedTrails, keys::OpenedCubes})
    EXPECT_EQ(prefs::Get(k), 1) << k.name;
  for (const auto& k : {keys::CurCannon, keys::CurHit, keys::CurTrail, keys::CurCube})
    EXPECT_EQ(prefs::Get(k), 0) << k.name;
  EXPECT_EQ(prefs::Get(keys::Sounds), 1);
  EXPECT_EQ(prefs::Get(keys::Vibrations), 1);
  EXPECT_EQ(prefs::Get(keys::BoosterType), "Ads");
  prefs::Set(keys::BoosterType, "NoAds");
  EXPECT_EQ(prefs::Get(keys::BoosterType), "NoAds");
  // Only the key that was set is listed, so none of the reads above stored its default.
  EXPECT_EQ(gf::PrefsStore::Instance().Keys(), std::vector<std::string>{"BoosterType"});
}

// Every named key with the value it must read as when absent, written out independently of
// the header so that a misspelt name or a wrong default shows up here.
using Default = std::variant<int, float, const char*>;
// The alternative held by def is the type the key must have: 1 makes it an int, 1.f a float.
// Writing 1 for DailyExtraGems would therefore fail in Check although the numbers are equal.
struct Row {
  const char* name;
  Default def;
};
const Row kTable[] = {
    {"CurLevel", 1},          {"Gems", 0},
    {"LvlIncome", 100},       {"MultiplierTime", 0.f},
    {"OpenedBonuses", 0},     {"CannonUpgDla", 80},
    {"OpenedCannons", 1},     {"CurCannon", 0},
    {"OpenedHits", 1},        {"CurHit", 0},
    {"OpenedTrails", 1},      {"CurTrail", 0},
    {"OpenedCubes", 1},       {"CurCube", 0},
    {"_backgroundId", 0},     {"PerksDefaultSet_1", 0},
    {"BoosterType", "Ads"},   {"BoosterDelay", 30.f},
    {"Magnets", 20},          {"Grenades", 10},
    {"BigBalls", 25},         {"MachineGun", 100},
    {"ShootDelay", 0.25f},    {"DailyExtraGems", 1.f},
    {"DailyExtraAmmo", 1.f},  {"DailyBonusFrequently", 1.f},
    {"DateOfPrevSpin", -1},   {"CoinPusherPrice", 40},
    {"CoinsDropped", 0},      {"Shakes", 0},
    {"DataIsSaved", 0},       {"BallsCount", 0},
    {"Sounds", 1},            {"Vibrations", 1},
    {"RateUsNeedShow", 1},    {"RateUsLastShowTime", 0},
};

// Picks the branch at compile time from the type of the key's own default. The ASSERT before
// std::get ends the check of this key on a type mismatch, where std::get would throw; CheckAll
// then goes on with the next key.
template <class K>
void Check(const K& key, const char* name, const Default& want) {
  EXPECT_EQ(std::string(key.name), name);
  using T = std::decay_t<decltype(key.def)>;
  if constexpr (std::is_same_v<T, std::int32_t>) {
    ASSERT_TRUE(std::holds_alternative<int>(want)) << name << " should not be an int key";
    EXPECT_EQ(prefs::Get(key), std::get<int>(want)) << name;
  } else if constexpr (std::is_same_v<T, float>) {
    ASSERT_TRUE(std::holds_alternative<float>(want)) << name << " should not be a float key";
    EXPECT_EQ(prefs::Get(key), std::get<float>(want)) << name;
  } else {
    ASSERT_TRUE(std::holds_alternative<const char*>(want)) << name << " should not be a string key";
    EXPECT_EQ(prefs::Get(key), std::get<const char*>(want)) << name;
  }
}

// The single list that CheckAll expands. A new key needs an entry here and a row in kTable: with
// only the entry its lookup fails, with only the row the final count falls short.
#define GF_KEYS(X)                                                                                                 \
  X(CurLevel) X(Gems) X(LvlIncome) X(MultiplierTime) X(OpenedBonuses) X(CannonUpgDla) X(OpenedCannons) X(CurCannon) \
  X(OpenedHits) X(CurHit) X(OpenedTrails) X(CurTrail) X(OpenedCubes) X(CurCube) X(_backgroundId)                    \
  X(PerksDefaultSet_1) X(BoosterType) X(BoosterDelay) X(Magnets) X(Grenades) X(BigBalls) X(MachineGun)             \
  X(ShootDelay) X(DailyExtraGems) X(DailyExtraAmmo) X(DailyBonusFrequently) X(DateOfPrevSpin) X(CoinPusherPrice)   \
  X(CoinsDropped) X(Shakes) X(DataIsSaved) X(BallsCount) X(Sounds) X(Vibrations) X(RateUsNeedShow)               \
  X(RateUsLastShowTime)

// Compares in both directions: each listed key must have a row, and the number of keys must equal
// the number of rows.
void CheckAll() {
  size_t n = 0;
  auto find = [](const char* name) -> const Row* {
    for (const Row& r : kTable)
      if (std::string(r.name) == name) return &r;
    return nullptr;
  };
// #k and keys::k come from the same token, so the table is searched by the constant's identifier,
// and Check then compares the name stored inside the constant.
#define GF_CHECK(k)                                        \
  {                                                        \
    const Row* row = find(#k);                             \
    if (!row) ADD_FAILURE() << #k << " is not in the table"; \
    else Check(keys::k, row->name, row->def);              \
    ++n;                                                   \
  }
  GF_KEYS(GF_CHECK)
#undef GF_CHECK
  EXPECT_EQ(n, std::size(kTable)) << "a key of the table has no constant";
}

TEST_F(PrefsKeysTest, EveryKeyReadsItsDefaultFreshAndAgainAfterDeleteAll) {
  CheckAll();
  // Give every key another value, then clear the store as the debug tool does.
  for (const Row& r : kTable) {
    // Each new value differs from its default (1 becomes 6, 0.25 becomes 5.25, "Ads" becomes
    // "changed"), so a key that DeleteAll missed would fail the second CheckAll.
    if (auto i = std::get_if<int>(&r.def)) gf::PrefsStore::Instance().SetInt(r.name, *i + 5);
    else if (auto f = std::get_if<float>(&r.def)) gf::PrefsStore::Instance().SetFloat(r.name, *f + 5.f);
    else gf::PrefsStore::Instance().SetString(r.name, "changed");
  }
  // The write went in under the table's plain name and is read through the constant: 1 + 5 = 6
  // shows both reach the same entry.
  EXPECT_EQ(prefs::Get(keys::CurLevel), 6);
  gf::PrefsStore::Instance().DeleteAll();
  CheckAll();
  EXPECT_TRUE(gf::PrefsStore::Instance().Keys().empty());
}

TEST_F(PrefsKeysTest, ComposedKeysJoinWordsAndDecimalNumbersWithNothingBetween) {
  EXPECT_EQ(keys::CannonPerk(3, 5).name, "Cannon3Perk5");
  EXPECT_EQ(keys::CannonPerk(16, 11).name, "Cannon16Perk11");
  EXPECT_EQ(keys::BallPosition(0, 'x').name, "Ball0x");
  EXPECT_EQ(keys::BallPosition(12, 'z').name, "Ball12z");
  EXPECT_EQ(keys::BallRotation(7, 'w').name, "BallRotation7w");
  EXPECT_EQ(keys::BallType(40).name, "BallType40");
  EXPECT_EQ(keys::LevelsType().name, "LevelsType_" + gf::Device::ApplicationIdentifier());
  EXPECT_EQ(prefs::Get(keys::CannonPerk(3, 5)), 0.f);
  EXPECT_EQ(prefs::Get(keys::BallType(1)), 0.f);
  EXPECT_EQ(prefs::Get(keys::LevelsType()), -1);

  // Written through the composed key and read by its literal name; the swapped pair (5, 3) must be
  // a different key.
  prefs::Set(keys::CannonPerk(3, 5), -0.25f);
  EXPECT_EQ(gf::PrefsStore::Instance().GetFloat("Cannon3Perk5", 0.f), -0.25f);
  EXPECT_FALSE(prefs::Has(keys::CannonPerk(5, 3)));
}

TEST_F(PrefsKeysTest, ComposedKeysRefuseANegativeIndexOrAnUnknownComponent) {
  // Turns the expected exception into its text. Without a throw it yields "no error", which
  // matches none of the messages; an exception of another type escapes and fails the test.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { keys::CannonPerk(-1, 2); }), "prefs key Cannon<i>Perk<p>: index -1 is negative");
  // 'w' is refused for a position but accepted for a rotation, so each composer has its own set of
  // components.
  EXPECT_EQ(message([] { keys::BallPosition(1, 'w'); }), "prefs key Ball<i><axis>: component 'w' is not one of xyz");
  EXPECT_EQ(message([] { keys::BallRotation(1, 'q'); }),
            "prefs key BallRotation<i><c>: component 'q' is not one of xyzw");
  EXPECT_EQ(message([] { keys::BallType(-3); }), "prefs key BallType<i>: index -3 is negative");
}

}  // namespace
