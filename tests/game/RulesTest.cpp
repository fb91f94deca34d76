// Rules without the game: the wallet's earn, spend and set at the store's bounds, its ledger,
// the level reward's arithmetic, the upgrade offer's roll of a kind, and the target list.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/PrefsKeys.h"
#include "base/TargetList.h"
#include "base/Wallet.h"
#include "level/UpgradeOffer.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/store/PrefsStore.h"
#include "support/SceneFixture.h"

namespace {
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gf::log::SetQuiet(true);
    gf::PrefsStore::OpenInMemory();
    runstate::ResetAll();
  }
  std::int32_t Stored() { return gf::PrefsStore::Instance().GetInt("Gems", -1); }
};

TEST_F(WalletTest, EarnAndSpendMoveTheStoredBalanceAndTheLedgerNamesTheSources) {
  EXPECT_EQ(Wallet::Balance(), 0);
  Wallet::Change c = Wallet::Earn(300, Wallet::Source::Level);
  EXPECT_EQ(c.before, 0);
  EXPECT_EQ(c.after, 300);
  EXPECT_EQ(Stored(), 300);
  Wallet::Earn(600, Wallet::Source::Triple);
  Wallet::Earn(300, Wallet::Source::Level);
  EXPECT_TRUE(Wallet::Spend(1000, Wallet::Source::BlockShop));
  EXPECT_EQ(Stored(), 200);
  EXPECT_FALSE(Wallet::Spend(201, Wallet::Source::PusherCoin)) << "refused when short";
  EXPECT_FALSE(Wallet::Spend(-5, Wallet::Source::PusherCoin)) << "a negative price is no earn";
  EXPECT_EQ(Stored(), 200);
  EXPECT_EQ(Wallet::Earn(-50, Wallet::Source::Wheel).moved(), 0);
  EXPECT_TRUE(Wallet::Spend(200, Wallet::Source::PusherCoin)) << "exactly the balance";
  EXPECT_EQ(Stored(), 0);

  const Wallet::Ledger& l = Wallet::Moved();
  EXPECT_EQ(l.earned.at("level"), 600);
  EXPECT_EQ(l.earned.at("x3"), 600);
  EXPECT_EQ(l.earned.count("wheel"), 0u) << "nothing moved, nothing listed";
  EXPECT_EQ(l.spent.at("blockShop"), 1000);
  EXPECT_EQ(l.spent.at("pusherCoin"), 200);
  EXPECT_EQ(Wallet::MovedJson(), nlohmann::json::parse(R"({"earned": {"level": 600, "x3": 600},
                                                          "spent": {"blockShop": 1000, "pusherCoin": 200}})"));
}

TEST_F(WalletTest, EveryMoveSaturatesAtTheStoresBoundsAndTheLedgerCountsWhatWasStored) {
  struct Case {
    std::int32_t start;
    std::int64_t earn;
    std::int32_t after;
  } cases[] = {{kMax, 1, kMax}, {kMax, 300, kMax}, {kMax - 10, 300, kMax}, {kMax - 1, kMax, kMax}, {0, kMax, kMax},
               {5, std::int64_t{1} << 40, kMax}};
  for (const Case& c : cases) {
    runstate::ResetAll();
    gf::PrefsStore::Instance().SetInt("Gems", c.start);
    EXPECT_EQ(Wallet::Earn(c.earn, Wallet::Source::Pusher).after, c.after) << c.start << " + " << c.earn;
    EXPECT_EQ(Stored(), c.after);
    EXPECT_EQ(Wallet::Moved().Earned("pusher"), c.after - c.start);
  }
  // Set clamps too, and a stored value out of bounds reads clamped before any move.
  EXPECT_EQ(Wallet::Set(std::int64_t{1} << 35, Wallet::Source::Debug).after, kMax);
  EXPECT_EQ(Wallet::Set(-3, Wallet::Source::Debug).after, 0);
  gf::PrefsStore::Instance().SetInt("Gems", -7);
  EXPECT_EQ(Wallet::Earn(10, Wallet::Source::Wheel).after, 10);
}

// The level reward: 3 x income, doubled with the multiplier, then gems factor x base x temporary
// factor x daily factor, each product a 32-bit float, cut toward zero.
TEST(WalletReward, IsWorkedOutInSinglePrecisionInTheGivenOrderThenCut) {
  struct Case {
    int income;
    bool multiplied;
    float gems, temp, daily;
    int reward;
  } cases[] = {
      {100, false, 1.f, 1.f, 1.f, 300},
      {100, true, 1.f, 1.f, 1.f, 600},
      {100, false, 1.f, 1.f, 1.f + 0.05f, 315},  // a "+5%" day: 314.99998... as a double, 315 as a float
      {100, false, 1.f, 1.f, 1.f + 0.05f + 0.07f, 336},
      {100, false, 1.f + 0.1f, 1.5f, 1.f + 0.05f, 519},  // a gems perk, a temporary gems perk and a daily factor
      {100, true, 1.f + 0.25f, 1.5f, 2.f, 2250},
      {7, false, 1.f, 1.5f, 1.f, 31},  // 31.5 cut toward zero
      {1, false, 1.f, 1.f, 1.f, 3},
      {0, true, 2.f, 1.5f, 3.f, 0},
      {10000000, true, 100.f, 1.5f, 100.f, kMax / 3},  // a screen shows three times it: that must fit
      {100, false, std::numeric_limits<float>::quiet_NaN(), 1.f, 1.f, 0},
      {100, false, 1.f, 1.f, -1.f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wallet::LevelReward(c.income, c.multiplied, c.gems, c.temp, c.daily), c.reward)
        << c.income << (c.multiplied ? " doubled" : "") << " x " << c.gems << " x " << c.temp << " x " << c.daily;
}

// With five of the six kinds running, whatever the random stream gives, the offer shows the
// sixth; with all six running it offers nothing (and the first draw is still taken).
TEST(UpgradeOfferRoll, NeverOffersARunningKind) {
  for (int free = 0; free < 6; ++free) {
    std::vector<TemporaryPerk> running;
    for (int k = 0; k < 6; ++k)
      if (k != free) running.push_back({k, 300.f});
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
      gf::Random::Seed(seed);
      ASSERT_EQ(UpgradeOffer::RollKind(running), free) << "seed " << seed;
    }
  }
  std::vector<TemporaryPerk> all{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
  gf::Random::Seed(7);
  int first = -1;
  EXPECT_EQ(UpgradeOffer::RollKind(all, &first), -1);
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 5);
  std::vector<int> seen(6, 0);
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    gf::Random::Seed(seed);
    ++seen[static_cast<size_t>(UpgradeOffer::RollKind({}))];
  }
  for (int k = 0; k < 6; ++k) EXPECT_GT(seen[static_cast<size_t>(k)], 10) << "kind " << k << " is offered too";
}

}  // namespace

namespace {
struct Target : gf::Behaviour {};

class TargetListTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    runstate::ResetAll();
    TargetList::LastGone.Add(this, [this] { ++gone; });
  }
  void TearDown() override {
    TargetList::LastGone.Remove(this);
    SceneFixture::TearDown();
  }
  Target* Make() { return scene->CreateObject("T")->AddComponent<Target>(); }
  int gone = 0;
};

// "The last target is gone" is said once, when neither kind has one left, whichever goes last
// and however (removed or destroyed); a target listed again arms it for the next time.
TEST_F(TargetListTest, SaysTheLastTargetIsGoneOnceWhenBothKindsAreEmpty) {
  using K = TargetList::Kind;
  Target *a = Make(), *b = Make(), *w = Make();
  TargetList::Add(K::Plain, a);
  TargetList::Add(K::Plain, a);  // listed once
  TargetList::Add(K::Plain, b);
  TargetList::Add(K::Watching, w);
  EXPECT_EQ(TargetList::Count(), 3);
  TargetList::Remove(K::Plain, a);
  TargetList::Remove(K::Plain, b);
  EXPECT_EQ(gone, 0) << "a watching one is still in play";
  EXPECT_EQ(TargetList::Count(), 1);
  scene->Destroy(w->gameObject());
  Frames(1);
  TargetList::Remove(K::Watching, w);  // its own removal, as its destroy callback does
  EXPECT_EQ(gone, 1);
  TargetList::Remove(K::Plain, a);
  EXPECT_EQ(gone, 1) << "said once";
  TargetList::Add(K::Watching, b);
  EXPECT_EQ(gone, 1);
  TargetList::Remove(K::Watching, b);
  EXPECT_EQ(gone, 2);
  // The typed views read the same lists.
  TargetList::Add(K::Plain, a);
  TargetList::View<Target> plain{K::Plain};
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], a);
  for (Target* t : plain) EXPECT_EQ(t, a);
  EXPECT_TRUE(TargetList::View<Target>{K::Watching}.empty());
}
}  // namespace
