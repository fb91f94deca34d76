/*
 * Runs special blocks, magnets, swelling balls, gift balls and block skins in a simulated shooting
 * scene and checks what each does as game time passes. Each layout is chosen by number before the
 * shared setup, and tests then find its objects by name. Contacts come either from a real shot or
 * from handing a probe ball straight to a block's handler, which fixes the moment of impact. Time
 * moves on only through the stepping helpers, so durations are measured on the game's own clocks.
 * Refs, which turn false once their object is destroyed, show when something has been removed.
 */
#include <cmath>

#include "boosters/Boosters.h"
#include "tools/Bot.h"
#include "game/ShootingFixture.h"
#include "level/Health.h"
#include "meta/CoinPusherHost.h"
#include "platform/physics/Components.h"
#include "platform/scene/Resources.h"
#include "shooting/GiftBall.h"
#include "shooting/Multiply.h"
#include "shooting/Object_Magnet.h"
#include "shooting/Shard.h"
#include "shooting/TntBlock.h"
#include "world/Cylinder.h"
#include "world/Mover.h"

using namespace gf;

class BlocksTest : public ShootingFixture {
 protected:
  void Prepare() override {
    // Set ahead of the base call so the shared setup runs with the layout already chosen. Fixtures
    // with another layout call ShootingFixture::Prepare directly, because going through this
    // version would put 161 back.
    layout = 161;
    ShootingFixture::Prepare();
  }
  // A contact from a ball, as the physics step delivers it.
  Collision BallContact() {
    // The probe is spawned on first use and then shared by later contacts; if it has been
    // destroyed meanwhile, the Ref tests false and a new ball is spawned. Only gameObject is
    // filled in below, so the rest of the collision keeps its default values.
    if (!probe_) probe_ = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_Spray", {30, 30, 30});
    Collision c;
    c.gameObject = probe_.Get();
    return c;
  }
  Collider* BallCollider() {
    // Called for its side effect of making sure the probe exists; the returned collision is
    // dropped.
    BallContact();
    return probe_->GetComponent<Collider>();
  }
  // StepUntil takes an absolute game time, so the span is added to the present one.
  void StepsFor(double seconds) { StepUntil(Time::time + seconds); }
  template <class T>
  T* On(const char* name) {
    // Tests use the result without a check, so the name must exist in the layout the fixture
    // chose.
    GameObject* g = Object(name);
    return g ? g->GetComponent<T>() : nullptr;
  }
  Ref<GameObject> probe_;
};

TEST_F(BlocksTest, TntExplodesOnEveryBallContactUntilItsEffectEndsAndRemovesIt) {
  StartPlay();
  StepUntil(0.5);
  // Held as a Ref because the last check asks whether the object is gone, which a raw pointer
  // could not tell.
  Ref<GameObject> tnt = Object("Tnt");
  TntBlock* block = tnt->GetComponent<TntBlock>();
  Tap();  // the shot frees the cylinders; the ball flies into the block
  // The limit of one game second makes a ball that misses fail the assertion below instead of
  // looping for ever.
  double end = Time::time + 1.0;
  while (block->blasts() == 0 && Time::time < end) Step();
  ASSERT_EQ(block->blasts(), 1) << "a real ball contact sets it off";
  EXPECT_FALSE(Object("Model")->activeSelf());
  EXPECT_FALSE(Object("Signs")->activeSelf());
  Steps(2);
  Rigidbody* near = On<Rigidbody>("Near");
  glm::vec3 v1 = near->velocity();
  EXPECT_GT(v1.x, 0.5f) << "thrown away from the block";
  EXPECT_GT(v1.y, 0.f) << "the upward modifier lifts it";
  // Still there (its effect plays): a second contact blasts again with the same force.
  ASSERT_TRUE(tnt);
  // The raw block pointer is still good here because the assertion just above proved that its
  // object exists.
  block->OnCollisionEnter(BallContact());
  EXPECT_EQ(block->blasts(), 2);
  EXPECT_EQ(explosionSound.Count(), 2);
  // The blast's effect ends and removes the block.
  StepsFor(3.0);
  EXPECT_FALSE(tnt);
}

TEST_F(BlocksTest, AShardBurstsAtEachBallAndIsRemovedThreeSecondsAfterTheFirst) {
  StartPlay();
  Ref<GameObject> shardGO = Object("Shard");
  Shard* shard = shardGO->GetComponent<Shard>();
  ASSERT_EQ(shard->pieces.size(), 16u);
  // A collider that is not a ball changes nothing.
  shard->OnTriggerEnter(Object("Near")->GetComponent<Collider>());
  EXPECT_EQ(shard->bursts(), 0);
  // The removal is timed from the first contact: still there at 2.95 s, gone at 3.05 s. The second
  // contact a few steps later must not restart that clock.
  const double first = Time::time;
  shard->OnTriggerEnter(BallCollider());
  Steps(3);
  shard->OnTriggerEnter(BallCollider());
  EXPECT_EQ(shard->bursts(), 2);
  Steps(2);
  glm::vec3 centre = shardGO->transform().position();
  int outward = 0;
  for (const Ref<Rigidbody>& p : shard->pieces) {
    glm::vec3 d = p->transform().position() - centre;
    glm::vec3 v = p->velocity();
    // A piece counts when its horizontal velocity points away from the centre: an offset of (1, 0,
    // 0) with velocity (2, 1, 0) gives 2. A piece straight above the centre has a product of 0
    // whatever its speed, so with d.x at 0 vertical motion counts instead. The limit of 14 leaves
    // room for two of the 16 pieces to go astray.
    outward += glm::dot(glm::vec3(d.x, 0, d.z), glm::vec3(v.x, 0, v.z)) > 0 || (d.x == 0 && v.y != 0);
  }
  EXPECT_GE(outward, 14) << "the pieces fly out from the centre";
  StepUntil(first + 2.95);
  EXPECT_TRUE(shardGO);
  StepUntil(first + 3.05);
  EXPECT_FALSE(shardGO) << "removed 3 s after the first burst, pieces and all";
}

TEST_F(BlocksTest, AGateSpraysFourBallsPerContactThatEachLiveTwoSeconds) {
  StartPlay();
  Multiply* gate = On<Multiply>("Gate");
  GameObject* p0 = Object("Spawn0");
  gate->OnCollisionEnter(BallContact());
  EXPECT_EQ(gate->inFlight(), 4u);
  // One sprayed ball moves along its point's forward at 15 units per second.
  std::vector<Ref<GameObject>> first;
  for (GameObject* g : app->scene().Roots())
    if (g->name == "Ball_Spray" && g != probe_.Get()) first.push_back(g);
  // The probe comes from the same prefab as the spray, so it has to be left out of the search or
  // it would be counted as a fifth ball.
  ASSERT_EQ(first.size(), 4u);
  glm::vec3 start = first[0]->transform().position();
  // No step has run since the contact, so the ball must still sit on its spawn point. This relies
  // on the first root found being the one sprayed from Spawn0.
  EXPECT_NEAR(glm::distance(start, p0->transform().position()), 0.f, 1e-4f);
  const double t0 = Time::fixedTime;
  StepsFor(0.5);
  glm::vec3 moved = first[0]->transform().position() - start;
  // The distance is worked out from the fixed clock, not from the 0.5 s asked for, because
  // stepping may stop a little past that. The slack of 0.31 units is about a fiftieth of a second
  // of flight at this speed.
  float expected = 15.f * static_cast<float>(Time::fixedTime - t0);
  EXPECT_NEAR(glm::length(moved), expected, 0.31f);
  // A cosine above 0.999 keeps the path within about 2.6 degrees of the point's forward direction.
  EXPECT_GT(glm::dot(glm::normalize(moved), p0->transform().forward()), 0.999f);
  // The sprays come at 0 s and 1 s and each ball lives 2 s, so the count goes 4, 8, 4, 0 when read
  // just after 0, 1, 2 and 3 s.
  StepUntil(t0 + 1.0);
  gate->OnCollisionEnter(BallContact());
  EXPECT_EQ(gate->inFlight(), 8u) << "two contacts within 2 s: eight in flight";
  StepUntil(t0 + 2.05);
  EXPECT_EQ(gate->inFlight(), 4u) << "the first four expire 2 s after their own spray";
  for (auto& b : first) EXPECT_FALSE(b);
  StepUntil(t0 + 3.05);
  EXPECT_EQ(gate->inFlight(), 0u);
}

TEST_F(BlocksTest, AMoverOpensOnceForAStrikeIgnoresStrikesWhileOpenAndClosesAfterThreeSeconds) {
  StartPlay();
  Mover* m = On<Mover>("Mover");
  GameObject* top = Object("Top");
  GameObject* bottom = Object("Bottom");
  MeshRenderer* stripe = On<MeshRenderer>("Stripe");
  // Copied before the strike, since the colour changes while the mover is open and must come back
  // to exactly this value.
  const glm::vec4 rest = stripe->material.color;
  m->OnCollisionEnter(BallContact());
  const double hit = Time::time;
  ASSERT_TRUE(m->activated());
  EXPECT_NE(stripe->material.color, rest);
  StepsFor(0.15);
  // Exact equality demands that the opening ends on its target within 0.15 s and does not merely
  // come close to it.
  EXPECT_EQ(top->transform().localPosition(), glm::vec3(0, 1, 0));
  EXPECT_EQ(bottom->transform().localPosition(), glm::vec3(0, -1, 0));
  StepUntil(hit + 1.5);
  m->OnCollisionEnter(BallContact());  // ignored: the first opening still runs its course
  // The halves are still fully out at 3.05 s and back at rest by 3.3 s. Had the strike at 1.5 s
  // restarted the wait, they would stay out until about 4.5 s and the later checks would fail.
  StepUntil(hit + 3.05);
  EXPECT_EQ(top->transform().localPosition(), glm::vec3(0, 1, 0));
  StepUntil(hit + 3.3);
  EXPECT_FALSE(m->activated());
  EXPECT_EQ(top->transform().localPosition(), glm::vec3(0));
  EXPECT_EQ(bottom->transform().localPosition(), glm::vec3(0));
  EXPECT_EQ(stripe->material.color, rest);
  m->OnCollisionEnter(BallContact());
  EXPECT_TRUE(m->activated()) << "a strike after closing opens it again";
}

TEST_F(BlocksTest, EachBlockIsHeardWhenABallMeetsIt) {
  StartPlay();
  // Capture begins after the level has started, so the counts cover the contacts made below.
  Mixer::Main().StartCapture();
  auto started = [](const std::string& clip) {
    int n = 0;
    for (const VoiceStart& v : Mixer::Main().Starts()) n += v.clip == clip;
    return n;
  };
  On<Multiply>("Gate")->OnCollisionEnter(BallContact());
  On<Mover>("Mover")->OnCollisionEnter(BallContact());
  On<Mover>("Mover")->OnCollisionEnter(BallContact());  // open already: no second spring
  Shard* shard = On<Shard>("Shard");
  shard->OnTriggerEnter(BallCollider());
  shard->OnTriggerEnter(BallCollider());  // bursts again, but the crystal broke once
  Object("Grid")->transform().GetChild(0)->gameObject()->GetComponent<Cube>()->OnCollisionEnter(BallContact());
  EXPECT_EQ(started("gate"), 1);
  EXPECT_EQ(started("mover"), 1);
  EXPECT_EQ(started("shard"), 1);
  EXPECT_EQ(started("cube"), 1);
  // The mixer is shared through Main(), so the capture is ended here. The checks above are
  // EXPECTs, which do not leave the test early, so this line is reached even when one fails.
  Mixer::Main().StopCapture();
}

TEST_F(BlocksTest, TheGeneratorFillsItsGridLayerByLayerFromTheCubeTemplate) {
  StartPlay();
  GameObject* grid = Object("Grid");
  ASSERT_EQ(grid->transform().childCount(), 24);
  const float s = grid->GetComponent<CreativeGenerator>()->_size;
  EXPECT_FLOAT_EQ(s, 0.5f) << "the cube template's own scale";
  // The positions checked pin down the fill order: z runs fastest, then x, then y. With 2 by 3 by
  // 4 cubes the index is 8y + 4x + z, so the last cube at x 1, y 2, z 3 has index 16 + 4 + 3 = 23.
  auto at = [&](int i) { return grid->transform().GetChild(i)->localPosition(); };
  EXPECT_EQ(at(0), glm::vec3(0));
  EXPECT_EQ(at(1), glm::vec3(0, 0, s));
  EXPECT_EQ(at(4), glm::vec3(s, 0, 0));
  EXPECT_EQ(at(23), glm::vec3(s, 2 * s, 3 * s));
  for (int i = 0; i < 24; ++i) {
    EXPECT_NE(grid->transform().GetChild(i)->gameObject()->GetComponent<Cube>(), nullptr);
    EXPECT_FLOAT_EQ(grid->transform().GetChild(i)->localScale().x, s);
  }
}

TEST_F(BlocksTest, AGeneratorWithAnEmptyAxisMakesNothing) {
  StartPlay();
  for (int axis = 0; axis < 3; ++axis) {
    GameObject* g = app->scene().CreateObject("Empty");
    auto* gen = g->AddComponent<CreativeGenerator>();
    // Each round empties one axis and leaves the other two at 2: first (0, 2, 2), then (2, -1, 2),
    // then (2, 2, 0). A negative size has to behave like zero.
    gen->_x = axis == 0 ? 0 : 2;
    gen->_y = axis == 1 ? -1 : 2;
    gen->_z = axis == 2 ? 0 : 2;
    gen->Generate();
    EXPECT_EQ(g->transform().childCount(), 0) << "axis " << axis;
  }
}

// One faulty node and the name of the field that the loader's message must mention.
struct BadField {
  const char* json;
  const char* field;
};

class BlockFieldTest : public BlocksTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(BlockFieldTest, IsRefusedNamingTheFileNodeAndField) {
  try {
    // The second argument is the file name the loader is to report; the text itself comes from the
    // test case.
    Resources::InstantiateJson(Json::parse(GetParam().json), "Bad.json");
    // Reached only when loading does not throw. An exception of another type is not caught here
    // and fails the test as well.
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("Bad.json"), std::string::npos) << m;
    EXPECT_NE(m.find("Block"), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().field), std::string::npos) << m;
  }
}

// The cases cover negative numbers, text where a number belongs, three spawn points for a gate
// that sprays four balls, 17 pieces where the layout's shard has 16, an oversized grid axis and a
// malformed colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockFieldTest,
    ::testing::Values(
        BadField{R"({"name": "Block", "components": [{"type": "TntBlock", "explionRadius": -1}]})", "explionRadius"},
        BadField{R"({"name": "Block", "components": [{"type": "TntBlock", "explionRadius": "big"}]})", "explionRadius"},
        BadField{R"({"name": "Block", "components": [{"type": "TntBlock", "explionForce": -5}]})", "explionForce"},
        BadField{R"({"name": "Block", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
                     "components": [{"type": "Multiply", "SpawnPoints": ["@A", "@B", "@C"]}]})", "SpawnPoints"},
        BadField{R"({"name": "Block", "components": [{"type": "Shard", "pieces":
                     ["@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@", "@"]}]})", "pieces"},
        BadField{R"({"name": "Block", "components": [{"type": "CreativeGenerator", "_x": 1000}]})", "_x"},
        BadField{R"({"name": "Block", "components": [{"type": "Mover", "ActiveRed": {"colour": "#ff0000"}}]})", "ActiveRed"}));

class MagnetTest : public BlocksTest {
 protected:
  void Prepare() override {
    layout = 160;
    ShootingFixture::Prepare();
  }
  // Speed in the ground plane only, so a cylinder that drops or settles does not pass for one that
  // is being pulled.
  float Horizontal(const char* name) {
    glm::vec3 v = On<Rigidbody>(name)->velocity();
    return glm::length(glm::vec2(v.x, v.z));
  }
};

TEST_F(MagnetTest, AFiredMagnetPullsOnlyThePlainCylinderEvenAfterItIsGone) {
  RunBooster(Boosters::BoosterType::Magnet);
  StartPlay();
  StepUntil(0.5);
  Tap();
  ASSERT_FALSE(spawns.empty());
  ASSERT_EQ(spawns.back().type, Boosters::BoosterType::Magnet);
  Object_Magnet* magnet = spawns.back().ball->GetComponentInChildren<Object_Magnet>();
  ASSERT_TRUE(magnet->Active());
  // Waits for both watching cylinders; the limit lets the checks below report a magnet that never
  // reaches them.
  double end = Time::time + 1.0;
  while (magnet->caughtWatching() < 2 && Time::time < end) Step();
  EXPECT_EQ(magnet->caught(), 1u);
  EXPECT_EQ(magnet->caughtWatching(), 2u);
  // The direction is taken before the further steps, while the magnet's position is the one at the
  // catch.
  glm::vec3 toMagnet = magnet->transform().position() - Object("Plain")->transform().position();
  Steps(3);
  glm::vec3 v = On<Rigidbody>("Plain")->velocity();
  // Measures the part of the velocity that points at the magnet. For example, (0.5, 0) against the
  // unit direction (0.8, 0.6) gives 0.4 and passes, while a sideways drift gives about 0.
  EXPECT_GT(glm::dot(glm::vec2(v.x, v.z), glm::normalize(glm::vec2(toMagnet.x, toMagnet.z))), 0.3f);
  EXPECT_LT(Horizontal("W1"), 0.05f);
  EXPECT_LT(Horizontal("W2"), 0.05f);
  // Destroyed while the magnet still lists it; over the next steps neither watching cylinder may
  // be pulled in its place.
  Destroy(Object("Plain"));
  Steps(10);
  EXPECT_LT(Horizontal("W1"), 0.05f) << "the destroyed entry stays in the list";
  EXPECT_LT(Horizontal("W2"), 0.05f);
}

TEST_F(MagnetTest, ACylinderEnteringTwiceIsCaughtOnceAndAMagnetWithAnEffectNeverCatches) {
  StartPlay();
  GameObject* a = Resources::InstantiateJson(Json::parse(R"({"name": "M1", "position": [0, 5, 0],
      "components": [{"type": "Object_Magnet"}]})"), "test");
  GameObject* b = Resources::InstantiateJson(Json::parse(R"({"name": "M2", "position": [0, 5, 0],
      "components": [{"type": "Object_Magnet", "_attractionEffect": "Prefabs/Effects/BallLeave"}]})"), "test");
  Collider* plain = Object("Plain")->GetComponent<Collider>();
  Collider* watching = Object("W1")->GetComponent<Collider>();
  Object_Magnet* m1 = a->GetComponent<Object_Magnet>();
  Object_Magnet* m2 = b->GetComponent<Object_Magnet>();
  // The second round repeats the same entries, so a count of 2 on the first magnet would mean a
  // duplicate was taken. Plain and watching cylinders are counted apart.
  for (int i = 0; i < 2; ++i)
    for (Object_Magnet* m : {m1, m2}) {
      m->OnTriggerEnter(plain);
      m->OnTriggerEnter(watching);
    }
  EXPECT_EQ(m1->caught(), 1u);
  EXPECT_EQ(m1->caughtWatching(), 1u);
  EXPECT_FALSE(m2->Active());
  EXPECT_EQ(m2->caught() + m2->caughtWatching(), 0u);
}

TEST_F(BlocksTest, ABigBallSwellsToFiveTimesThenShrinksAwayAndIsRemoved) {
  StartPlay();
  Ref<GameObject> big = Cannon::SpawnProjectile("Prefabs/Projectiles/Ball_BallSize", {30, 30, -25});
  const double t0 = Time::time;
  float peak = 0;
  double peakAt = 0;
  // The Ref ends the loop as soon as the ball is removed, which makes the time at exit the removal
  // time; the 3 s bound covers a ball that stays.
  while (big && Time::time < t0 + 3) {
    float s = big->transform().localScale().x;
    // The strict comparison keeps the first moment of the greatest size, so a ball that held its
    // full size for a while would not push the time later.
    if (s > peak) {
      peak = s;
      peakAt = Time::time;
    }
    Step();
  }
  EXPECT_FALSE(big);
  EXPECT_NEAR(peak, 5.f, 0.01f);
  EXPECT_NEAR(peakAt - t0, 0.15 + 0.7, 0.05) << "starts after its wiring's delay, grows for 0.7 s";
  // Delay, growth and shrinking add up to 1.25 s.
  EXPECT_NEAR(Time::time - t0, 0.15 + 0.7 + 0.4, 0.06);
}

// The coin pusher as a gift ball sees it.
class FakePusher : public CoinPusherHost {
 public:
  // Calls are kept in order as text, with the ball's name or the gift's number, so one comparison
  // checks both the sequence and the arguments.
  std::vector<std::string> calls;
  void ShowBallGetUI() override { calls.push_back("ShowBallGetUI"); }
  void RemoveBallFromArray(GameObject* b) override { calls.push_back("Remove " + b->name); }
  void ShowGift(GiftType k, GameObject*) override { calls.push_back("ShowGift " + std::to_string(static_cast<int>(k))); }
  void ShowGetBut() override { calls.push_back("ShowGetBut"); }
};

TEST_F(BlocksTest, GiftBallsFlyToTheCameraOneAtATime) {
  StartPlay();
  auto* pusher = app->scene().CreateObject("Pusher")->AddComponent<FakePusher>();
  // Set before any ball is sent off, so that their reports reach this fake.
  CoinPusherHost::instance = pusher;
  auto make = [&](const char* name, glm::vec3 at) {
    GameObject* g = app->scene().CreateObject(name);
    g->transform().SetPosition(at);
    g->AddComponent<Rigidbody>();
    auto* gb = g->AddComponent<GiftBall>();
    gb->ballType = GiftType::Trail;
    return gb;
  };
  GiftBall* a = make("GiftA", {0, 1, 0});
  GiftBall* b = make("GiftB", {1, 1, 0});
  Step();
  const double t0 = Time::time;
  // Both are sent in the same instant, so the second has to queue behind the first.
  a->GoToCamera();
  b->GoToCamera();
  EXPECT_TRUE(a->gameObject()->GetComponent<Rigidbody>()->isKinematic);
  while (!a->arrived() && Time::time < t0 + 2) Step();
  // The flight lasts 1 / 1.4, or about 0.71 s.
  EXPECT_NEAR(Time::time - t0, 1 / 1.4, 0.04);
  EXPECT_LT(glm::distance(a->transform().position(), GiftBall::kCameraPosition), 1e-4f);
  EXPECT_EQ(pusher->calls, (std::vector<std::string>{"ShowBallGetUI", "Remove GiftA"}));
  const glm::vec3 waiting = b->transform().position();
  Steps(60);
  EXPECT_EQ(b->transform().position(), waiting) << "the second waits while the first's reward is shown";
  a->ShowGift();
  a->DestroyGO();
  // A flag shared by all gift balls. Until it is cleared the second ball stays put, as the sixty
  // steps above show; the test clears it in place of the player's collecting.
  CoinPusherHost::BallInUse = false;  // the reward is collected
  while (!b->arrived() && Time::time < t0 + 5) Step();
  EXPECT_TRUE(b->arrived());
  // The first two entries were checked above, so the reward calls are the third and fourth. at()
  // throws when a call is missing, where plain indexing would read past the end.
  EXPECT_EQ(pusher->calls.at(2), "ShowGift 2");
  EXPECT_EQ(pusher->calls.at(3), "ShowGetBut");
  EXPECT_EQ(pusher->calls.back(), "Remove GiftB");
}

class BlocksInLineTest : public BlocksTest {
 protected:
  void Prepare() override {
    layout = 162;
    ShootingFixture::Prepare();
  }
};

TEST_F(BlocksInLineTest, AFiredBallSetsOffTheGateAndSpringsTheMoverItMeets) {
  StartPlay();
  StepUntil(0.5);
  Multiply* gate = On<Multiply>("Gate");
  Mover* mover = On<Mover>("Mover");
  Tap();
  double end = Time::time + 1.0;
  while (!mover->activated() && Time::time < end) Step();
  EXPECT_TRUE(mover->activated()) << "the ball strikes the mover";
  // The loop ran for at most about a second and sprayed balls live two, so none has expired yet
  // and four in flight means a single contact.
  EXPECT_EQ(gate->inFlight(), 4u) << "one pass through the gate, one spray";
  EXPECT_EQ(Health::Value, 1) << "neither block costs a life";
}

class BotForeseesTest : public BlocksTest {
 protected:
  void Prepare() override {
    layout = 163;
    ShootingFixture::Prepare();
  }
};

// Glass off the line of fire counts as a hit only through what reaches it: a gate's spray, a TNT
// blast or a big ball's swell.
TEST_F(BotForeseesTest, ABlockOrABigBallReachesGlassOffTheLine) {
  StartPlay();
  struct Case {
    bool gate, tnt;
    BoosterType running;
    Bot::Shot expected;
  };
  const Case cases[] = {{false, false, BoosterType::Normal, Bot::Shot::Miss},
                        {true, false, BoosterType::Normal, Bot::Shot::Hit},
                        {false, true, BoosterType::Normal, Bot::Shot::Hit},
                        {false, false, BoosterType::BallSize, Bot::Shot::Hit},
                        {false, false, BoosterType::Bomb, Bot::Shot::Miss}};
  Boosters* b = Boosters::Instance.Get();
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    // Both blocks are set in every round, so nothing stays switched on from the case before.
    Object("Gate")->SetActive(c.gate);
    Object("Tnt")->SetActive(c.tnt);
    for (size_t k = 0; k < b->_boosters.size(); ++k) {
      // Writing the flag on every entry also turns off the previous case's booster. When no entry
      // has the wanted type, none is active and the current selection is left as it was.
      b->_boosters[k].Active = b->_boosters[k].Type == c.running;
      if (b->_boosters[k].Active) b->SetCurrentBooster(static_cast<int>(k));
    }
    // The aim point is the same in each case, so a different answer can come only from the gate,
    // the TNT or the booster.
    EXPECT_EQ(Bot::Predict({0, 0.8f, -6.95f}), c.expected)
        << "gate " << c.gate << ", TNT " << c.tnt << ", booster " << static_cast<int>(c.running);
  }
}

// The block skin chosen in the block shop gives the level's cubes their mesh and material; the
// skins look like neither the obstacles (amber and near-black) nor each other.
class BlockSkinTest : public BlocksTest, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    // Stored before the base setup so the level starts with this skin already chosen.
    ints["CurCube"] = GetParam();
    BlocksTest::Prepare();
  }
};

TEST_P(BlockSkinTest, TheChosenSkinDressesEveryCube) {
  StartPlay();
  UiManager* ui = Ui();
  ASSERT_NE(ui, nullptr);
  const int skin = GetParam();
  GameObject* grid = Object("Grid");
  ASSERT_EQ(grid->transform().childCount(), 24);
  for (int i = 0; i < 24; ++i) {
    auto* r = grid->transform().GetChild(i)->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->mesh, ui->BlockMeshes[skin]) << i;
    EXPECT_EQ(r->material.color, ui->BlockMaterials[skin].color) << i;
  }
  // Distance between colours in red, green and blue, with alpha ignored. Red 1.0 against red 0.8
  // differs by 0.2 and is too close; white against a grey of 0.8 differs by about 0.35 and passes.
  auto far = [](glm::vec4 a, glm::vec4 b) { return glm::length(glm::vec3(a - b)) > 0.25f; };
  const glm::vec4 hazard{1.f, 176 / 255.f, 0.f, 1.f}, hazardDark{28 / 255.f, 28 / 255.f, 34 / 255.f, 1.f};
  // Goes through every skin in the shop, not just the one chosen for this run.
  for (size_t k = 0; k < ui->BlockMaterials.size(); ++k) {
    glm::vec4 c = ui->BlockMaterials[k].color;
    EXPECT_TRUE(far(c, hazard) && far(c, hazardDark)) << "skin " << k << " looks like an obstacle";
    EXPECT_FALSE(ui->BlockMaterials[k].glass) << "skin " << k << " looks like a target";
    // Stopping at k compares each pair once and never a skin with itself. Two skins may share a
    // similar colour as long as their meshes differ.
    for (size_t o = 0; o < k; ++o)
      EXPECT_TRUE(far(c, ui->BlockMaterials[o].color) || ui->BlockMeshes[k] != ui->BlockMeshes[o]) << k << " and " << o;
  }
}

// The values index both BlockMeshes and BlockMaterials, so each list needs at least eight entries.
INSTANTIATE_TEST_SUITE_P(Skins, BlockSkinTest, ::testing::Values(0, 4, 7));
