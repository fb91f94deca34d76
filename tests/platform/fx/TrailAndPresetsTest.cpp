/*
 * Runs particle trails and ready-made particle effects in a live scene and checks what they
 * produce after a known number of frames. The trail tests move a ball by a fixed step before each
 * frame, so a point's position tells which frame laid it, and then read back raw points, ribbon
 * vertices, dashes and marks. The effect tests add a preset to an object, step past its burst and
 * count live particles there and in its children. Expected numbers assume 60 frames a second. The
 * clock is shared between tests, so both fixtures reset it afterwards.
 */
#include <set>

#include "platform/core/Random.h"
#include "platform/fx/FxSystem.h"
#include "platform/fx/Presets.h"
#include "platform/fx/TrailRenderer.h"
#include "platform/scene/Resources.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {
// A counter rather than a flag, so that a second stop callback shows up as well as a missing one.
struct StoppedProbe : Behaviour {
  int stopped = 0;
  void OnParticleSystemStopped() override { ++stopped; }
};
}  // namespace

class TrailTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterFxTypes();
    ball = scene->CreateObject("Ball");
    trail = ball->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    // With no minimum distance each moved frame leaves a point, so point counts equal frame counts
    // until points start to age out.
    trail->minVertexDistance = 0.f;
  }
  void TearDown() override {
    // One test sets the global time scale to 0; without the reset the next test would start with a
    // frozen clock.
    Time::Reset();
    SceneFixture::TearDown();
  }
  // Moves the ball `step` along +Z before each frame.
  void Fly(int frames, float step) {
    for (int i = 0; i < frames; ++i) {
      // Moving before the frame makes that frame record the new place: from the origin, n frames
      // leave the newest point at n * step. The step is in world space, which matters once the
      // ball has a rotated parent.
      ball->transform().Translate({0, 0, step}, true);
      Frames(1);
    }
  }
  GameObject* ball = nullptr;
  TrailRenderer* trail = nullptr;
};

TEST_F(TrailTest, PointsDropOnceOlderThanTheTrailTime) {
  Fly(120, 0.1f);
  // One point a frame, kept for 0.5 s: the last 30 frames and the one exactly at the edge.
  ASSERT_GE(trail->points().size(), 30u);
  ASSERT_LE(trail->points().size(), 31u);
  EXPECT_NEAR(trail->points().back().position.z, 12.f, 1e-3f);
  // Points run oldest to newest, 0.1 apart. With 30 of them the front one is 29 steps behind the
  // ball, at 12 - 2.9 = 9.1.
  EXPECT_NEAR(trail->points().front().position.z, 12.f - 0.1f * static_cast<float>(trail->points().size() - 1), 1e-3f);
  // Turning emission off stops new points but not ageing: after 20 frames (0.33 s) about 10 of the
  // 30 are left, and after 40 (0.67 s) the newest has outlived its 0.5 s too.
  ball->GetComponent<TrailRenderer>()->emitting = false;
  Frames(20);
  EXPECT_LT(trail->points().size(), 15u);  // the old ones keep ageing away
  EXPECT_NEAR(trail->points().back().position.z, 12.f, 1e-3f);
  Frames(20);
  EXPECT_TRUE(trail->points().empty());
}

TEST_F(TrailTest, NewPointsWaitForTheMinimumVertexDistance) {
  trail->minVertexDistance = 0.2f;
  // Four steps of 0.05 make 0.2, but rounding can leave the sum just short, so a point may wait
  // for the fifth step. That gives gaps between 0.2 and 0.25.
  Fly(60, 0.05f);
  ASSERT_GE(trail->points().size(), 5u);
  for (size_t i = 1; i < trail->points().size(); ++i) {
    float gap = glm::distance(trail->points()[i].position, trail->points()[i - 1].position);
    EXPECT_GE(gap, 0.2f - 1e-4f);
    EXPECT_LT(gap, 0.25f + 1e-4f);
  }
  // The ribbon still reaches the ball between points, at full width and start colour.
  std::vector<TrailVertex> v = trail->Vertices();
  // One more vertex than points when the ball has moved on since the last point, none extra when
  // it stands exactly on it. Vertices run from the ball backwards, the reverse of points().
  ASSERT_EQ(v.size(), trail->points().size() + (ball->transform().position() != trail->points().back().position ? 1 : 0));
  EXPECT_EQ(v.front().position, ball->transform().position());
  EXPECT_FLOAT_EQ(v.front().width, trail->widthStart);
  EXPECT_EQ(v.front().color, trail->colorStart);
  EXPECT_LT(v.back().width, v.front().width);
  EXPECT_LT(v.back().color.a, v.front().color.a);
}

TEST_F(TrailTest, KeepsTrailingAcrossAReparentAndFreezesWithTime) {
  Fly(10, 0.1f);
  GameObject* holder = scene->CreateObject("Holder");
  holder->transform().SetPosition({5, 0, 0});
  holder->transform().SetEulerAngles({0, 45, 0});
  // Passing true keeps the world position, so the holder's offset and 45 degree turn leave no
  // kink: the gap across the reparent is still 0.1.
  ball->transform().SetParent(&holder->transform(), true);
  Fly(5, 0.1f);
  // 15 frames are only 0.25 s, so nothing has aged out yet.
  ASSERT_EQ(trail->points().size(), 15u);
  for (size_t i = 1; i < trail->points().size(); ++i)
    EXPECT_NEAR(glm::distance(trail->points()[i].position, trail->points()[i - 1].position), 0.1f, 1e-4f);
  EXPECT_NEAR(trail->points().back().position.z, 1.5f, 1e-4f);

  Time::timeScale = 0;
  // 120 frames would be 2 s, four times the trail's life; the exact count shows that points
  // neither age nor get added while time stands still.
  Frames(120);
  EXPECT_EQ(trail->points().size(), 15u);
  trail->Clear();
  EXPECT_TRUE(trail->points().empty());
}

TEST_F(TrailTest, ReEnablingStartsAFreshTrail) {
  Fly(10, 0.1f);
  // Moved while inactive. If the old points survived, the ribbon would stretch from z = 1 to z =
  // 50; instead three new frames give three points, the oldest already past 50.
  ball->SetActive(false);
  ball->transform().SetPosition({0, 0, 50});
  ball->SetActive(true);
  Fly(3, 0.1f);
  ASSERT_EQ(trail->points().size(), 3u);
  EXPECT_GT(trail->points().front().position.z, 50.f);
}

TEST_F(TrailTest, DashesAndMarksStayFixedToThePathTravelled) {
  trail->spacing = 0.4f;
  // A fraction of the spacing, not a length: 0.5 * 0.4 gives dashes of 0.2 m.
  trail->dashLength = 0.5f;
  trail->time = 10.f;  // keep the whole path
  // Clearing after the placement starts the distance count at the origin, so distance travelled
  // equals z and the two can be compared directly below.
  ball->transform().SetPosition({0, 0, 0});
  trail->Clear();
  Frames(1);  // the first point, at the origin

  trail->style = TrailStyle::Dashes;
  Fly(30, 0.07f);  // 2.1 m: dashes over [0, 0.2], [0.4, 0.6], ... [2.0, 2.1]
  auto dashes = trail->Ribbons();
  ASSERT_EQ(dashes.size(), 6u);
  EXPECT_TRUE(trail->Marks().empty());
  for (size_t k = 0; k < dashes.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_GE(dashes[k].size(), 2u);
    float lo = 0.4f * static_cast<float>(dashes.size() - 1 - k);  // newest dash first
    // Each dash runs from its start to start + 0.2 (the newest one only to the ball).
    EXPECT_NEAR(dashes[k].back().position.z, lo, 1e-4f);
    EXPECT_NEAR(dashes[k].front().position.z, std::min(lo + 0.2f, 2.1f), 1e-4f);
    for (const TrailVertex& v : dashes[k]) EXPECT_NEAR(v.distance, v.position.z, 1e-4f);
  }
  // Flying on does not slide the old dashes along.
  Fly(3, 0.07f);
  // Now 2.31 m travelled, still short of the next dash at 2.4. The oldest dash is last in the list
  // and must still end at 0.2.
  auto later = trail->Ribbons();
  ASSERT_GE(later.size(), 6u);
  EXPECT_NEAR(later.back().front().position.z, 0.2f, 1e-4f);

  struct Case {
    TrailStyle style;
    bool twinkles;
  };
  for (Case c : {Case{TrailStyle::Dots, false}, Case{TrailStyle::Sparkles, true}}) {
    trail->style = c.style;
    EXPECT_TRUE(trail->Ribbons().empty());
    auto marks = trail->Marks();
    ASSERT_EQ(marks.size(), 6u);  // at 0, 0.4, ... 2.0 of the 2.31 m travelled
    float smallest = 1e9f, largest = 0;
    for (size_t k = 0; k < marks.size(); ++k) {
      EXPECT_NEAR(marks[k].position.z, 0.4f * static_cast<float>(marks.size() - 1 - k), 1e-4f);
      smallest = std::min(smallest, marks[k].width);
      largest = std::max(largest, marks[k].width);
    }
    EXPECT_GT(smallest, 0.f);
    EXPECT_LE(largest, trail->widthStart);
    // Sparkles vary in width from mark to mark, so the smallest must be clearly below the largest;
    // for dots the spread is left unchecked.
    if (c.twinkles) {
      EXPECT_LT(smallest, 0.8f * largest);
    }
  }

  // A fresh trail starts counting again, so its first mark is at the ball.
  ball->SetActive(false);
  ball->transform().SetPosition({0, 0, 50});
  ball->SetActive(true);
  Fly(5, 0.1f);
  auto marks = trail->Marks();
  ASSERT_FALSE(marks.empty());
  // The ball moves before the first frame, so the first point lies at 50 + 0.1.
  EXPECT_NEAR(marks.back().position.z, 50.1f, 1e-4f);
}

TEST_F(TrailTest, AFarJumpOrAFarJourneyKeepsThePiecesFewAndStillMakesThem) {
  // 200 km at this spacing would be 20 million pieces, which is what the cap has to hold back.
  trail->spacing = 0.01f;
  Frames(1);
  ball->transform().SetPosition({0, 0, 2e5f});  // a jump: the old point spans 200 km to it
  Frames(1);
  for (TrailStyle style : {TrailStyle::Dashes, TrailStyle::Dots}) {
    trail->style = style;
    EXPECT_LE(trail->Ribbons().size() + trail->Marks().size(), TrailRenderer::kMaxPieces);
  }
  // Once the old point has aged away the trail is half a metre again, though more than 2^24
  // spacings from its start, where a float count would no longer step by one.
  Frames(40);
  Fly(5, 0.1f);
  for (TrailStyle style : {TrailStyle::Dashes, TrailStyle::Dots}) {
    trail->style = style;
    // Dashes fill only the ribbons and dots only the marks, so the sum counts pieces in either
    // style. Half a metre at 0.01 gives about 50; the bounds are loose because floats near 2e5 are
    // 1/64 apart, which rounds each 0.1 step to about 0.094.
    size_t pieces = trail->Ribbons().size() + trail->Marks().size();
    EXPECT_GT(pieces, 30u);
    EXPECT_LT(pieces, 70u);
  }
}

TEST_F(TrailTest, StyleFieldsLoadAndBadOnesAreNamed) {
  Json tpl = Json::parse(R"({"name": "T", "components": [{"type": "TrailRenderer", "style": "dashes",
      "spacing": 0.5, "dashLength": 0.25, "additive": true}]})");
  auto* t = Resources::InstantiateJson(tpl, "Prefabs/T.json")->GetComponent<TrailRenderer>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->style, TrailStyle::Dashes);
  EXPECT_FLOAT_EQ(t->spacing, 0.5f);
  EXPECT_FLOAT_EQ(t->dashLength, 0.25f);
  EXPECT_TRUE(t->additive);
  struct Case {
    const char* field;
    const char* value;
    const char* says;
  };
  // Values are JSON text, so a string carries its own quotes. The bad style is expected to be
  // answered with the accepted names, of which "sparkles" is one.
  const Case cases[] = {{"style", "\"zigzag\"", "\"sparkles\""},
                        {"spacing", "0", "above 0"},
                        {"dashLength", "1.5", "at most 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Json bad = {{"name", "Bad"}, {"components", {{{"type", "TrailRenderer"}, {c.field, Json::parse(c.value)}}}}};
    // Stays empty if nothing is thrown, and then both searches below fail.
    std::string error;
    try {
      Resources::InstantiateJson(bad, "Prefabs/Bad.json");
    } catch (const LoadError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

class PresetTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A fixed seed makes particle counts and colours repeat from run to run.
    Random::Seed(3);
  }
  void TearDown() override {
    Time::Reset();
    SceneFixture::TearDown();
  }
  // Counts the system on the root together with those on its children, so an effect is over only
  // when its last part is.
  size_t Live(GameObject* root) {
    size_t n = 0;
    for (ParticleSystem* p : root->GetComponentsInChildren<ParticleSystem>()) n += p->particleCount();
    return n;
  }
};

TEST_F(PresetTest, EachEffectBurstsAndIsOverInTime) {
  struct Case {
    const char* name;
    ParticleSystem* (*add)(GameObject*);
    bool needsPlay;
    size_t atLeast;
    float overWithin;  // seconds
  };
  const Case cases[] = {
      {"confetti", fx::AddConfetti, true, 150, 4.5f},
      {"sparks", fx::AddGlassHitSparks, false, 15, 0.6f},
      {"puff", fx::AddLeavePuff, false, 10, 1.0f},
      {"explosion", fx::AddGrenadeExplosion, false, 50, 1.95f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = scene->CreateObject(c.name);
    auto* probe = go->AddComponent<StoppedProbe>();
    ParticleSystem* ps = c.add(go);
    ASSERT_EQ(go->GetComponent<ParticleSystem>(), ps);
    Frames(3);
    EXPECT_EQ(Live(go) > 0, !c.needsPlay);  // confetti waits for the win
    if (c.needsPlay) ps->Play();
    Frames(12);
    EXPECT_GE(Live(go), c.atLeast);
    for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>()) {
      EXPECT_FALSE(p->looping);
      EXPECT_EQ(p->simulationSpace, SimulationSpace::World);
    }
    // 15 frames have already run, so this ends at overWithin seconds after creation: for confetti
    // 4.5 * 60 - 15 = 255 more frames.
    Frames(static_cast<int>(c.overWithin * 60.f) - 15);
    EXPECT_EQ(Live(go), 0u);
    EXPECT_EQ(probe->stopped, 1);
    scene->Destroy(go);
  }
}

TEST_F(PresetTest, ConfettiIsColourfulAndFallsSpinning) {
  GameObject* go = scene->CreateObject("FinishPS");
  go->transform().SetPosition({0, 7, 4});
  ParticleSystem* ps = fx::AddConfetti(go);
  ps->Play();
  Frames(6);
  // Keyed by exact red, green and blue. A vector has the ordering a set needs, which a glm vector
  // lacks.
  std::set<std::vector<float>> colours;
  float startRotSum = 0;
  for (const Particle& p : ps->particles()) {
    colours.insert({p.startColor.r, p.startColor.g, p.startColor.b});
    EXPECT_GT(p.velocity.y, 0.f);  // thrown up first
    startRotSum += p.rotation;
  }
  EXPECT_GE(colours.size(), 4u);
  Frames(90);
  float meanY = 0, rotSum = 0;
  for (const Particle& p : ps->particles()) {
    EXPECT_LT(p.velocity.y, 0.f);  // then falling
    meanY += p.position.y;
    rotSum += p.rotation;
  }
  // If no particle were left this would be 0 / 0, and the NaN would fail the comparison with 7,
  // the height of the emitter.
  meanY /= static_cast<float>(ps->particleCount());
  EXPECT_GT(meanY, 7.f);  // fluttering, not dropping like stones
  EXPECT_NE(rotSum, startRotSum);
}

TEST_F(PresetTest, ExplosionChildrenPlayWithTheFlash) {
  GameObject* go = scene->CreateObject("Explosion");
  ParticleSystem* flash = fx::AddGrenadeExplosion(go);
  ASSERT_EQ(go->transform().childCount(), 2);
  Frames(1);
  // Stopping and clearing the flash must reach its children too; the 60 frames give a delayed
  // burst time to show itself.
  flash->Stop();
  flash->Clear();
  Frames(60);
  EXPECT_EQ(Live(go), 0u);
  flash->Play();
  Frames(6);
  for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>()) EXPECT_GT(p->particleCount(), 0u) << p->name();
  EXPECT_TRUE(flash->additive);
}
