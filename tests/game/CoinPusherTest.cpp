// The coin pusher: its machine, coins, gift balls and reveal, shakes, and the save that keeps
// the machine across visits, kills and broken files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "base/Tags.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Ui.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "services/AdManager.h"
#include "shooting/GiftBall.h"
#include "shop/CoinPusher.h"
#include "shop/CoinPusherTrigger.h"
#include "shop/CoinsSave.h"
#include "support/GameFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {
// Opened in binary so that the bytes come back unchanged for exact comparison. A file that cannot
// be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// Compares floats by their bits, which tells 0 from -0 as well. The memcpy is the defined way to
// look at a float as an integer.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
}  // namespace

// The glm constructor takes w first, while the stored form writes w last; mixing up the two orders
// would fail here.
TEST(CoinsSaveFormat, OneCoinAtTheOriginIsStoredExactlyAsDocumented) {
  CoinsPositions c;
  c.Position = {{0.f, 0.f, 0.f}};
  c.Rotation = {glm::quat(1.f, 0.f, 0.f, 0.f)};
  EXPECT_EQ(c.ToJson(), R"({"Position":[{"x":0.0,"y":0.0,"z":0.0}],"Rotation":[{"x":0.0,"y":0.0,"z":0.0,"w":1.0}]})");
}

// Saves must not drift over many visits, so the positions are compared bit by bit rather than
// within a tolerance.
TEST(CoinsSaveFormat, EveryNumberReadsBackToTheSameFloat) {
  // Includes values near both ends of the float range; half of the smallest one is subnormal.
  const float awkward[] = {0.1f, 1.f / 3.f, -2.052f, 1e-7f, 3.4e38f, -1.17549435e-38f, 123456.79f, 0.698f};
  CoinsPositions c;
  for (float v : awkward) {
    c.Position.push_back({v, -v, v * 0.5f});
    // Values above 1 are replaced by 0.5, since squaring 3.4e38 while normalizing would overflow
    // to infinity.
    c.Rotation.push_back(glm::normalize(glm::quat(1.f, v > 1.f ? 0.5f : v, 0.25f, -0.5f)));
  }
  auto r = CoinsPositions::Parse(c.ToJson());
  ASSERT_EQ(r.problem, "");
  ASSERT_EQ(r.coins.Position.size(), c.Position.size());
  for (size_t i = 0; i < c.Position.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Bits(r.coins.Position[i][k]), Bits(c.Position[i][k])) << i << "," << k;
  // A reader takes any JSON number.
  auto any = CoinsPositions::Parse(R"({"Position":[{"x":1,"y":2e0,"z":-3}],"Rotation":[{"x":0,"y":0,"z":0,"w":1}]})");
  EXPECT_EQ(any.problem, "");
  EXPECT_EQ(any.coins.Position.at(0), glm::vec3(1, 2, -3));
}

// A child keeps replacing the file until it is killed at a random moment: what is left is
// always one whole save, never a torn one.
TEST(CoinsSaveFile, AKillDuringARunOfSavesLeavesAWholeFile) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("gf-coins-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path file = dir / "CoinsData.json";
  // A fixed seed gives the same list of delays on each run, between 2 and 22 ms; where the kill
  // lands still depends on the machine.
  std::mt19937 rng(7);
  for (int round = 0; round < 25; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must not return into the test framework, so its loop has no end and the kill is
    // its only way out.
    if (pid == 0) {
      CoinsSaveFile f(file);
      for (int n = 1;; ++n) {
        CoinsPositions c;
        // The size changes from save to save, between 100 and 399 coins, so a short save written
        // over a long one would leave a visible tail. The lower end is the 100 checked by the
        // parent.
        for (int i = 0; i < 100 + (n % 300); ++i) {
          c.Position.push_back({i * 0.01f, n * 0.001f, -i * 0.02f});
          c.Rotation.push_back(glm::quat(1, 0, 0, 0));
        }
        f.Save(c.ToJson());
        f.Flush();
      }
    }
    ::usleep(2000 + rng() % 20000);
    ::kill(pid, SIGKILL);
    // Waiting for the child makes sure it is gone before the file is read and before the next
    // round starts another writer.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!fs::exists(file)) continue;  // killed before the first rename
    auto r = CoinsPositions::Parse(ReadAll(file));
    EXPECT_EQ(r.problem, "") << "round " << round;
    EXPECT_GE(r.coins.Position.size(), 100u);
  }
  fs::remove_all(dir);
}

// Starts the app in the coin pusher scene and gives the tests the machine through its public
// fields. Much of the state checked here lives in Prefs and in CoinsData.json, which Reload puts
// to use by loading the scene again.
class CoinPusherTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override {
    o.startScene = kCoinPusher;
    o.settings.push_back({"ads.ad_seconds", "0", "the test fixture"});
  }
  void SetUp() override {
    GameFixture::SetUp();
    // Two frames let the scene start before a test touches its objects; Reload does the same.
    Frames(2);
  }
  // Asked for anew at each use, because Reload builds a new machine and a pointer kept from before
  // would be stale.
  CoinPusher* Cp() { return CoinPusher::Get(); }
  // Destroyed coins may still hang under the parent, so they are left out of the count.
  int Coins() {
    int n = 0;
    for (Transform* t : Cp()->CoinsParent->transform().children()) n += t->gameObject()->destroyed() ? 0 : 1;
    return n;
  }
  // Counts the balls present in the scene by tag, independently of the machine's own Balls list.
  int GiftBalls() { return static_cast<int>(app->scene().FindAllWithTag(tags::GiftBall).size()); }
  void Reload() {
    SceneManager::LoadScene(kCoinPusher);
    Frames(2);
  }
  fs::path SaveFile() const { return dataDir / "CoinsData.json"; }
  // Finds what was set aside from unreadable saves. An rfind at position 0 is a test for the
  // prefix; what follows it in the name is left open.
  std::vector<fs::path> BrokenFiles() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dataDir))
      if (e.path().filename().string().rfind("CoinsData.json.broken-", 0) == 0) out.push_back(e.path());
    return out;
  }
};

TEST_F(CoinPusherTest, TheSceneLoadsByNameWithItsControls) {
  SceneManager::LoadScene("CoinPusher");
  Frames(2);
  ASSERT_NE(Cp(), nullptr);
  for (const char* b : {"InsertCoinBut", "ShakeRVBut", "BackBut"}) EXPECT_NE(UiInput::FindButton(app->scene(), b), nullptr) << b;
  EXPECT_EQ(Cp()->InsertCoinPriceText->text, "INSERT 40");
  EXPECT_EQ(Time::timeScale, 1.f);
  Press("BackBut");
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveName(), "Level");
}

TEST_F(CoinPusherTest, PlateAndPostsFollowTheirTriangleWaves) {
  CoinPusher* cp = Cp();
  RunUntil(Time::time + 1.0);
  float s = CoinPusher::Triangle(cp->Pusher_t);
  EXPECT_NEAR(cp->Pusher->transform().localPosition().x, 3.f - 0.948f * s, 1e-5f);
  for (int i = 0; i < 3; ++i) {
    float si = CoinPusher::Triangle(cp->Cylinders_t[i]);
    EXPECT_NEAR(cp->Cylinders[i]->transform().localPosition().z, 0.544f - 1.088f * si, 1e-5f);
  }
  // Compares how far two phases have grown, taking 0.75 as the starting phase of the third post.
  EXPECT_GT(cp->Cylinders_t[2] - 0.75f, cp->Cylinders_t[0] * 1.2f) << "each post faster than the one before";
  // 3.25 lies one full period past 1.25, on the way down, hence 2 - 1.25 = 0.75.
  const std::pair<float, float> wave[] = {{0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}, {1.5f, 0.5f}, {2.f, 0.f}, {3.25f, 0.75f}};
  for (auto [t, v] : wave) EXPECT_NEAR(CoinPusher::Triangle(t), v, 1e-6f) << t;
}

// Tries the two reasons for refusal one at a time: first 39 gems against a price of 40, then an
// occupied slot while 40 gems are still there.
TEST_F(CoinPusherTest, ACoinCostsThePriceAndNeedsTheGemsAndAFreeSlot) {
  Prefs().SetInt("Gems", 39);
  Cp()->UpdateUI();
  int before = Coins();
  Press("InsertCoinBut");
  EXPECT_EQ(Coins(), before);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 39);
  EXPECT_EQ(Cp()->InsertCoinBut->picture, Cp()->DisabledBut);

  Prefs().SetInt("Gems", 80);
  Cp()->UpdateUI();
  EXPECT_EQ(Cp()->InsertCoinBut->picture, Cp()->ActiveBut);
  // Earlier pulses may exist, so the check is for one more than before.
  int pulses = Pulses().Count(ImpactStrength::Light);
  Press("InsertCoinBut");
  EXPECT_EQ(Coins(), before + 1);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 40);
  EXPECT_EQ(Prefs().GetInt("CoinsDropped", 0), 1);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Light), pulses + 1);
  Frames(2);
  EXPECT_FALSE(Cp()->Trigger->isFreeForCoin) << "the coin is still in the slot";
  // The 40 gems left would pay for this coin, so the slot alone refuses it.
  Press("InsertCoinBut");
  EXPECT_EQ(Coins(), before + 1);
  RunUntil(Time::time + 1.0);
  EXPECT_TRUE(Cp()->Trigger->isFreeForCoin);
  Press("InsertCoinBut");
  EXPECT_EQ(Coins(), before + 2);
}

// Puts a coin straight above the finish instead of waiting for the plate to push one there. The
// gem is paid on contact, while the coin itself stays until about a second later.
TEST_F(CoinPusherTest, CoinsOverTheEdgePayAGemEachAndAreRemoved) {
  Prefs().SetInt("Gems", 0);
  GameObject* finish = app->scene().Find("Finish");
  ASSERT_NE(finish, nullptr);
  glm::vec3 f = finish->transform().position();
  GameObject* coin = Resources::Instantiate(Cp()->Coin, Cp()->CoinsParent.Get());
  coin->transform().SetPosition({0.3f, f.y + 0.3f, f.z});
  Frames(3);
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 1);
  EXPECT_EQ(Cp()->TotalGems->text, "1");
  // The Ref turns false once the coin is destroyed, which a plain pointer could not show.
  Ref<GameObject> ref(coin);
  RunUntil(Time::time + 1.2);
  EXPECT_FALSE(ref) << "destroyed a second later";
}

// The count starts at 28, so the first coin is the 29th and adds nothing, and the second is the
// 30th. Reloading in between shows that the number comes from the store.
TEST_F(CoinPusherTest, EveryThirtiethCoinOverTheGameAddsAGiftBall) {
  Prefs().SetInt("Gems", 1000);
  Prefs().SetInt("CoinsDropped", 28);
  Reload();  // counted across visits
  Press("InsertCoinBut");
  EXPECT_EQ(GiftBalls(), 0);
  // Gives the first coin time to leave the slot; otherwise the second press would be refused.
  RunUntil(Time::time + 1.0);
  Press("InsertCoinBut");
  EXPECT_EQ(Prefs().GetInt("CoinsDropped", 0), 30);
  ASSERT_EQ(GiftBalls(), 1);
  // No frame has run since the press, so the ball is still exactly at its spawn height.
  glm::vec3 p = Cp()->Balls.at(0).ball->transform().position();
  EXPECT_EQ(p.y, 1.f);
  EXPECT_LE(std::abs(p.x), 0.26f);
  EXPECT_TRUE(p.z >= 1.05f && p.z <= 1.2f) << p.z;
}

// A ball is added while fewer than two lie in the machine and more items remain than balls. The
// full set is 12 + 9 + 9 = 30, so at 12/9/7 two remain and a second ball may come, while at 12/9/8
// the one ball present already stands for the last item.
TEST_F(CoinPusherTest, GiftBallsSpawnOnlyWhileItemsRemain) {
  struct Case {
    int cannons, hits, trails, ballsBefore;
    bool adds;
  } cases[] = {
      {1, 1, 1, 0, true},  {1, 1, 1, 1, true},  {1, 1, 1, 2, false},
      {12, 9, 7, 1, true},  // 28 won: a second ball while two items remain
      {12, 9, 8, 1, false},  // 29 won and one ball: no second
      {12, 9, 8, 0, true},   {12, 9, 9, 0, false},
  };
  for (const Case& c : cases) {
    Prefs().SetInt("OpenedCannons", c.cannons);
    Prefs().SetInt("OpenedHits", c.hits);
    Prefs().SetInt("OpenedTrails", c.trails);
    // Empties the machine by hand between cases, objects first and then the list that refers to
    // them.
    for (auto& e : Cp()->Balls) Destroy(e.ball.Get());
    Cp()->Balls.clear();
    for (int i = 0; i < c.ballsBefore; ++i) Cp()->SpawnNewBall();
    // Cuts the list back if spawning added more than the case asks for; the assertion after it
    // catches too few.
    Cp()->Balls.resize(std::min<size_t>(Cp()->Balls.size(), c.ballsBefore));
    ASSERT_EQ(static_cast<int>(Cp()->Balls.size()), c.ballsBefore);
    Cp()->SpawnNewBall();
    EXPECT_EQ(static_cast<int>(Cp()->Balls.size()), c.ballsBefore + (c.adds ? 1 : 0))
        << c.cannons << "/" << c.hits << "/" << c.trails << " with " << c.ballsBefore;
    // With cannons and hits complete, a trail is the one kind left to give.
    if (c.adds && c.cannons == 12 && c.hits == 9) {
      EXPECT_EQ(Cp()->Balls.back().kind, GiftType::Trail);
    }
  }
}

// 12 + 9 + 9 is the full set. A direct call to SpawnNewBall must leave the machine empty as well.
TEST_F(CoinPusherTest, WithEverythingWonThePlayControlsStayHidden) {
  Prefs().SetInt("OpenedCannons", 12);
  Prefs().SetInt("OpenedHits", 9);
  Prefs().SetInt("OpenedTrails", 9);
  Reload();
  EXPECT_FALSE(Shown("PlayBut"));
  Cp()->SpawnNewBall();
  EXPECT_TRUE(Cp()->Balls.empty());
}

// The 30 previews lie in one row: hits follow at 12 and trails at 21, so hit 4 is 16 and trail 8
// is 29. Cannons do not go by the count: with two opened the next is cannon 7. Collecting raises
// the opened count by one and makes the new item the current one.
TEST_F(CoinPusherTest, ARevealShowsThePreviewOfTheNextItemAndTheCollectGrantsIt) {
  struct Case {
    GiftType kind;
    const char* key;
    int opened;
    int preview;
    const char* cur;
    int curValue;
  } cases[] = {
      {GiftType::HitEffect, "OpenedHits", 4, 16, "CurHit", 4},
      {GiftType::Cannon, "OpenedCannons", 2, 7, "CurCannon", 7},
      {GiftType::Cannon, "OpenedCannons", 1, 1, "CurCannon", 1},
      {GiftType::Trail, "OpenedTrails", 8, 29, "CurTrail", 8},
  };
  for (const Case& c : cases) {
    Prefs().SetInt(c.key, c.opened);
    // Set by hand because no ball has flown here; collecting must clear it again.
    CoinPusher::BallInUse = true;
    Cp()->ShowBallGetUI();
    EXPECT_FALSE(Shown("PlayBut"));
    // The background grows from 0 to 4 over about a second. The wide bounds at half time tell
    // growth from a jump without fixing its curve.
    RunUntil(Time::time + 0.5);
    float mid = Cp()->BallUiBG->transform().localScale().x;
    EXPECT_GT(mid, 0.5f);
    EXPECT_LT(mid, 3.5f);
    RunUntil(Time::time + 0.6);
    EXPECT_FLOAT_EQ(Cp()->BallUiBG->transform().localScale().x, 4.f);
    Cp()->ShowGift(c.kind, nullptr);
    for (int i = 0; i < 30; ++i)
      EXPECT_EQ(Cp()->RewardsParent->transform().GetChild(i)->gameObject()->activeSelf(), i == c.preview) << i;
    EXPECT_FALSE(Shown("GetBut"));
    Cp()->ShowGetBut();
    Press("GetBut");
    EXPECT_FALSE(CoinPusher::BallInUse);
    EXPECT_EQ(Prefs().GetInt(c.key, 0), c.opened + 1);
    EXPECT_EQ(Prefs().GetInt(c.cur, -1), c.curValue);
    EXPECT_TRUE(Shown("PlayBut"));
    EXPECT_FALSE(Shown("GetBut"));
    EXPECT_FALSE(Shown("RewardsAnimGO"));
    EXPECT_EQ(Cp()->BallUiBG->transform().localScale().x, 0.f);
  }
  EXPECT_GE(Cp()->Balls.size(), 1u) << "a gift ball is back after a reward";
}

// Follows a ball the whole way by simulation: contact with the finish, flight, the background's
// growth, the item, the button. The ball's entry leaves Balls at the camera, but its object lasts
// until the reveal ends.
TEST_F(CoinPusherTest, AGiftBallOverTheEdgeFliesToTheCameraAndThenShowsItsItem) {
  // Hit effects are the one kind still incomplete, so the ball's item is known in advance: hit 4,
  // preview 16.
  Prefs().SetInt("OpenedHits", 4);
  Prefs().SetInt("OpenedCannons", 12);
  Prefs().SetInt("OpenedTrails", 9);
  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  Ref<GameObject> ball = Cp()->Balls[0].ball;
  log::Capture log;
  ball->transform().SetPosition(app->scene().Find("Finish")->transform().position() + glm::vec3(0, 0.2f, 0));
  Frames(3);
  EXPECT_FALSE(log.Contains("GoToCamera")) << "the template carries its flight";
  ASSERT_TRUE(ball) << "it flies rather than vanishing";
  EXPECT_TRUE(ball->activeSelf());
  // Kinematic, so that physics no longer moves it and the flight alone sets its position.
  EXPECT_TRUE(ball->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(CoinPusher::BallInUse);
  EXPECT_EQ(Cp()->Balls.size(), 1u) << "saved with the machine until it reaches the camera";
  const double start = Time::time;
  while (Cp()->Balls.size() == 1 && Time::time < start + 2) Frames(1);
  // The flight takes 1 / 1.4 = 0.714 s. The slack covers whole frames and the frames run before
  // the clock was read.
  EXPECT_NEAR(Time::time - start, 1 / 1.4, 0.1);
  EXPECT_LT(glm::distance(ball->transform().position(), GiftBall::kCameraPosition), 1e-4f);
  EXPECT_FALSE(Shown("PlayBut"));
  EXPECT_FALSE(Shown("RewardsAnimGO")) << "the item waits for the ball's reveal";
  RunUntil(Time::time + 1.1);
  EXPECT_TRUE(Shown("RewardsAnimGO"));
  EXPECT_TRUE(Cp()->RewardsParent->transform().GetChild(16)->gameObject()->activeSelf());
  EXPECT_FALSE(Shown("GetBut"));
  RunUntil(Time::time + 0.4);
  EXPECT_TRUE(Shown("GetBut"));
  EXPECT_FALSE(ball) << "the reveal's end removes the ball";
  Press("GetBut");
  EXPECT_EQ(Prefs().GetInt("OpenedHits", 0), 5);
}

// A gift ball dropped against a side wall beside the plate, the worst spot, still reaches the
// edge within some tens of coins.
TEST_F(CoinPusherTest, AGiftBallWedgedAtTheWallStillReachesTheEdge) {
  // Enough gems for 2500 coins, so money cannot end the run.
  Prefs().SetInt("Gems", 100000);
  Cp()->UpdateUI();
  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  Ref<GameObject> ball = Cp()->Balls[0].ball;
  ball->transform().SetPosition({1.02f, 0.63f, 1.1f});
  int coins = 0;
  // The Ref is asked first, since the ball may be gone. A kinematic ball has met the finish and
  // started its flight.
  auto inMachine = [&] { return ball && !ball->GetComponent<Rigidbody>()->isKinematic; };
  // The cap of 120 coins turns a ball stuck for good into a failure instead of an endless loop.
  while (inMachine() && coins < 120) {
    RunUntil(Time::time + 0.3);
    // Coins are counted only when the slot takes them, so a blocked slot does not use up the
    // limit.
    if (Cp()->Trigger->isFreeForCoin) {
      Press("InsertCoinBut");
      ++coins;
    }
  }
  EXPECT_FALSE(inMachine()) << "still in the machine after " << coins << " coins";
}

// A ball that lies still and has not come closer to the edge for six coins is pushed toward
// the edge and the middle; one that fell out of the machine is dropped in again.
TEST_F(CoinPusherTest, AStillGiftBallIsNudgedAndALostOneDroppedInAgain) {
  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  GameObject* ball = Cp()->Balls[0].ball.Get();
  auto* rb = ball->GetComponent<Rigidbody>();
  ball->transform().SetPosition({1.02f, 0.63f, 0.9f});
  rb->SetVelocity(glm::vec3(0.f));
  // The first call takes note of the place and the later ones count still coins. The push is due
  // on the call after this loop, when six still coins have followed the first look.
  for (int coin = 1; coin <= CoinPusher::kNudgeAfterCoins; ++coin) {
    Cp()->NudgeStuckBalls();
    if (coin == 1) continue;  // the first look only notes where it lies
    EXPECT_EQ(rb->velocity(), glm::vec3(0.f)) << "no push before the sixth still coin, at " << coin;
  }
  Cp()->NudgeStuckBalls();
  glm::vec3 v = rb->velocity();
  // The edge lies toward negative z. The ball rests at x = 1.02, so its way to the middle is
  // toward negative x.
  EXPECT_LT(v.z, -0.5f) << "toward the edge";
  EXPECT_LT(v.x, -0.3f) << "away from the wall";
  EXPECT_GT(v.y, 0.f);

  // Far outside and below the machine, where no coin could ever move it again.
  ball->transform().SetPosition({12.f, -40.f, 9.f});
  Cp()->NudgeStuckBalls();
  EXPECT_EQ(ball->transform().position(), glm::vec3(0.f, 1.f, CoinPusher::kRespawnZ));
  EXPECT_EQ(Cp()->Balls.size(), 1u) << "still the same gift";
}

// A game closed while a gift ball flies to the camera keeps it where it met the finish: on the
// next visit it meets the finish again and is revealed, rather than falling from the air.
TEST_F(CoinPusherTest, AGiftBallInFlightIsSavedAtTheFinishAndRevealedOnTheNextVisit) {
  Prefs().SetInt("OpenedHits", 4);
  Prefs().SetInt("OpenedCannons", 12);
  Prefs().SetInt("OpenedTrails", 9);
  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  Ref<GameObject> ball = Cp()->Balls[0].ball;
  glm::vec3 finish = app->scene().Find("Finish")->transform().position();
  ball->transform().SetPosition(finish + glm::vec3(0, 0.2f, 0));
  Frames(3);
  ASSERT_TRUE(CoinPusher::BallInUse);
  RunUntil(Time::time + 0.35);  // half way to the camera
  // Runs a full save interval, so that at least one periodic save falls within the flight. The
  // ball must still be under way afterwards, which the assertions check.
  Frames(CoinPusher::kSaveEvery);
  ASSERT_TRUE(ball);
  ASSERT_GT(glm::distance(ball->transform().position(), finish), 1.f) << "in the air";
  ASSERT_EQ(Prefs().GetInt("BallsCount", 0), 1);
  glm::vec3 stored{Prefs().GetFloat("Ball0x", 0), Prefs().GetFloat("Ball0y", 0), Prefs().GetFloat("Ball0z", 0)};
  EXPECT_LT(glm::distance(stored, finish), 0.5f) << "stored where it met the finish";

  Reload();  // as after a kill: the scene starts from what was stored
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  RunUntil(Time::time + 2.5);  // it meets the finish, flies and is revealed
  EXPECT_TRUE(Shown("GetBut"));
  EXPECT_TRUE(Cp()->RewardsParent->transform().GetChild(16)->gameObject()->activeSelf());
  Press("GetBut");
  EXPECT_EQ(Prefs().GetInt("OpenedHits", 0), 5);
}

// Two balls meet the finish together, yet one reveal runs at a time. The opened count goes from 4
// to 5 to 6, and the second ball stays in Balls until the first item is collected.
TEST_F(CoinPusherTest, GiftBallsOverTheEdgeAreRevealedOneAfterAnother) {
  Prefs().SetInt("OpenedHits", 4);
  Prefs().SetInt("OpenedCannons", 12);
  Prefs().SetInt("OpenedTrails", 9);
  Cp()->SpawnNewBall();
  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 2u);
  glm::vec3 f = app->scene().Find("Finish")->transform().position();
  for (auto& e : Cp()->Balls) e.ball->transform().SetPosition(f + glm::vec3(0, 0.2f, 0));
  Frames(3);
  RunUntil(Time::time + 2.2);  // flight and reveal
  EXPECT_TRUE(Shown("GetBut"));
  EXPECT_TRUE(Cp()->RewardsParent->transform().GetChild(16)->gameObject()->activeSelf());
  EXPECT_EQ(Cp()->Balls.size(), 1u) << "the second still waits in the machine";
  RunUntil(Time::time + 1.5);
  Press("GetBut");
  EXPECT_EQ(Prefs().GetInt("OpenedHits", 0), 5);
  EXPECT_FALSE(Shown("GetBut")) << "the second waits for the first to be collected";
  RunUntil(Time::time + 2.2);
  EXPECT_TRUE(Shown("GetBut"));
  Press("GetBut");
  EXPECT_EQ(Prefs().GetInt("OpenedHits", 0), 6);
}

// The ad is not played to its end: the test calls the stored reward itself. It covers the change
// of buttons, the single shake earned, and the push toward negative z, where the edge lies.
TEST_F(CoinPusherTest, TheShakeAdLeavesExactlyOneShakeAndAShakeKicksTheGiftBalls) {
  EXPECT_TRUE(Shown("ShakeRVBut"));
  EXPECT_FALSE(Shown("ShakeBut"));
  ReadyRewardedAd();
  Press("ShakeRVBut");
  // The ad manager runs the reward callback once the ad pays.
  ASSERT_TRUE(static_cast<bool>(AdManager::RewardFunc.value()));
  // Starts from zero, so the value of 1 afterwards comes from the reward alone.
  Prefs().SetInt("Shakes", 0);
  AdManager::RewardFunc.value()();
  EXPECT_EQ(Prefs().GetInt("Shakes", -1), 1);
  EXPECT_TRUE(Shown("ShakeBut"));
  EXPECT_EQ(Cp()->ShakesCounter->text, "1x");

  Cp()->SpawnNewBall();
  ASSERT_EQ(Cp()->Balls.size(), 1u);
  Frames(1);
  Press("ShakeBut");
  EXPECT_EQ(Prefs().GetInt("Shakes", -1), 0);
  EXPECT_TRUE(Shown("Shaker"));
  EXPECT_TRUE(Shown("ShakeRVBut"));
  // The push is read after a frame of physics.
  Frames(1);
  EXPECT_LT(Cp()->Balls[0].ball->GetComponent<Rigidbody>()->velocity().z, -0.2f);
  RunUntil(Time::time + 1.0);
  EXPECT_FALSE(Shown("Shaker")) << "ready for the next shake";
}

// Compares the machine after a return with the file written before leaving, not with the coins
// seen at that moment, since coins go on moving after the last save.
TEST_F(CoinPusherTest, LeavingAndReturningRestoresCoinsAndGiftBallsAtTheirLastSave) {
  Prefs().SetInt("Gems", 1000);
  Press("InsertCoinBut");
  Cp()->SpawnNewBall();
  Cp()->SpawnNewBall();
  RunUntil(Time::time + 1.5);
  // Waits for a periodic save, then flushes it so that the file can be read right away.
  Frames(CoinPusher::kSaveEvery);
  Cp()->FlushSave();
  auto saved = CoinsPositions::Parse(ReadAll(SaveFile()));
  ASSERT_EQ(saved.problem, "");
  std::vector<GiftType> kinds;
  for (auto& e : Cp()->Balls) kinds.push_back(e.kind);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(Prefs().GetInt("BallsCount", 0), 2);

  SceneManager::LoadScene(kLevelScene);
  Frames(3);
  Reload();
  ASSERT_EQ(static_cast<size_t>(Coins()), saved.coins.Position.size());
  // The loaded coins are the saved ones, in order, before the first step moves them.
  Cp()->FlushSave();
  ASSERT_EQ(Cp()->Balls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Cp()->Balls[i].kind, kinds[i]);
  int i = 0;
  for (Transform* t : Cp()->CoinsParent->transform().children()) {
    if (t->gameObject()->destroyed()) continue;
    // Reload has run two frames already, so a coin may have settled a little; 0.05 allows for
    // that.
    EXPECT_LT(glm::length(t->position() - saved.coins.Position[static_cast<size_t>(i)]), 0.05f) << i;
    // Counts living coins only, so that the index keeps step with the saved ones.
    ++i;
  }
}

// What a broken save gives: the coins before the first fault, one log line, the file kept aside.
TEST_F(CoinPusherTest, ABrokenSaveFileLoadsItsSoundPartAndIsKeptAside) {
  const std::string one = R"({"x":0.1,"y":0.6,"z":-0.5})", rot = R"({"x":0,"y":0,"z":0,"w":1})";
  // Each case gives a broken text and the coins it should still yield. 1e39 is a readable number
  // beyond the float limit of about 3.4e38, so the coin before it survives; 1e999 exceeds a
  // double, the text fails as a whole, and nothing loads. The last text is sound JSON, padded with
  // spaces past the size limit.
  struct Case {
    const char* what;
    std::string text;
    int coins;
  } cases[] = {
      {"empty", "", 0},
      {"not JSON", "{\"Position\":[{\"x\":0.1", 0},
      {"arrays of different lengths", "{\"Position\":[" + one + "," + one + "],\"Rotation\":[" + rot + "]}", 1},
      {"beyond a float", "{\"Position\":[" + one + R"(,{"x":1e39,"y":0,"z":0}],"Rotation":[)" + rot + "," + rot + "]}", 1},
      {"a rotation of zero length", "{\"Position\":[" + one + "," + one + R"(],"Rotation":[)" + rot + R"(,{"x":0,"y":0,"z":0,"w":0}]})", 1},
      {"beyond a double (unreadable as JSON)", "{\"Position\":[" + one + R"(,{"x":1e999,"y":0,"z":0}],"Rotation":[)" + rot + "," + rot + "]}", 0},
      {"wrong shape", R"({"Position":"none"})", 0},
      {"larger than the limit, however sound",
       "{\"Position\":[" + one + "],\"Rotation\":[" + rot + "]}" + std::string(CoinsSaveFile::kMaxFileBytes, ' '), 0},
  };
  for (const Case& c : cases) {
    // Marks a save as present. Together with clearing the files set aside by the case before, this
    // makes each case start alike and lets the check expect exactly one.
    Prefs().SetInt("DataIsSaved", 1);
    for (const fs::path& p : BrokenFiles()) fs::remove(p);
    { std::ofstream(SaveFile(), std::ios::binary | std::ios::trunc) << c.text; }
    log::Capture cap;
    Reload();
    EXPECT_EQ(Coins(), c.coins) << c.what;
    // A fault in loading must not leave the game paused or slowed.
    EXPECT_EQ(Time::timeScale, 1.f) << c.what;
    int lines = 0;
    for (const std::string& l : cap.Lines()) lines += l.find("CoinsData.json") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << c.what;
    auto broken = BrokenFiles();
    ASSERT_EQ(broken.size(), 1u) << c.what;
    EXPECT_EQ(ReadAll(broken[0]), c.text) << c.what;
    // One frame more than the interval, so that a new save is written over the bad name while the
    // copy kept aside stays as it was.
    Frames(CoinPusher::kSaveEvery + 1);
    Cp()->FlushSave();
    EXPECT_EQ(ReadAll(broken[0]), c.text) << c.what << ": never overwritten";
    EXPECT_EQ(CoinsPositions::Parse(ReadAll(SaveFile())).problem, "") << c.what << ": the next save is whole";
  }
  // A missing file: an empty machine and one line.
  fs::remove(SaveFile());
  // DataIsSaved still holds 1 from the loop, so the store claims a save that the folder no longer
  // has.
  log::Capture cap;
  Reload();
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(cap.Contains("is missing"));
}

// The count and the entries of the gift balls are stored apart and can disagree. Loading must keep
// the entries that exist and skip the rest.
TEST_F(CoinPusherTest, AStoreOfGiftBallsThatClaimsTooMuchLoadsTheSoundOnes) {
  Cp()->SpawnNewBall();
  Frames(CoinPusher::kSaveEvery);
  ASSERT_EQ(Prefs().GetInt("BallsCount", 0), 1);
  Prefs().SetInt("BallsCount", 3);  // two balls more than stored
  log::Capture cap;
  Reload();
  EXPECT_EQ(Cp()->Balls.size(), 1u);
  // Numbering starts at 0, so ball 1 is the first one without an entry.
  EXPECT_TRUE(cap.Contains("gift ball 1"));

  Prefs().SetInt("BallsCount", 1);
  // The kind is stored as a float, so a value outside the known kinds is possible and has to be
  // refused.
  Prefs().SetFloat("BallType0", 7.f);  // no such kind
  Reload();
  EXPECT_TRUE(Cp()->Balls.empty());
  EXPECT_EQ(Time::timeScale, 1.f);
}
