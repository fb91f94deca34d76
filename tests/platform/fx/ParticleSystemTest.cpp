/*
 * Runs particle systems inside a test scene, frame by frame at 60 frames per second, and checks
 * emission, lifetime, movement, looks and loading from JSON. AddSystem attaches a configured
 * system to an object, the test calls Play, and Frames advances game time before the particles are
 * inspected. The probe on the main object counts how often the system reports that it has stopped.
 * Random is seeded before each test, and Time is reset afterwards because one test changes the
 * time scale.
 */
#include <cmath>
#include <functional>
#include <set>

#include "platform/core/Random.h"
#include "platform/fx/FxSystem.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/Presets.h"
#include "platform/scene/Resources.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {

struct StoppedProbe : Behaviour {
  int stopped = 0;
  void OnParticleSystemStopped() override { ++stopped; }
};

// A system built fully configured, so nothing plays before the test has set it up.
ParticleSystem* AddSystem(GameObject* go, const std::function<void(ParticleSystem&)>& setUp) {
  auto ps = std::make_unique<ParticleSystem>();
  ps->playOnAwake = false;
  // With the rate at zero, only the bursts a test adds emit anything, which keeps the counts
  // exact.
  ps->rateOverTime = 0;
  ps->startLifetime = 1.f;
  setUp(*ps);
  // Taken before the move: the object owns the component afterwards, and the pointer is good only
  // as long as the object lives.
  ParticleSystem* raw = ps.get();
  go->AddComponent(std::move(ps), typeid(ParticleSystem));
  return raw;
}

}  // namespace

class ParticleSystemTest : public SceneFixture {
 protected:
  void SetUp() override {
    // The base must run first, because it provides the scene used below.
    SceneFixture::SetUp();
    RegisterFxTypes();
    Random::Seed(7);
    go = scene->CreateObject("Fx");
    probe = go->AddComponent<StoppedProbe>();
  }
  void TearDown() override {
    // FollowsTheScaledFrameTime leaves the time scale at 0.5, which would slow down every test
    // after it.
    Time::Reset();
    SceneFixture::TearDown();
  }
  GameObject* go = nullptr;
  StoppedProbe* probe = nullptr;
};

TEST_F(ParticleSystemTest, BurstsEmitTheirCountAtTheirTimeUpToTheCap) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.duration = 1;
    // Longer than the whole test, so a count can only change through emission.
    p.startLifetime = 5.f;
    p.bursts = {{0.f, 25}, {0.5f, 10}};
  });
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 25u);
  Frames(28);  // 0.483 s
  EXPECT_EQ(ps->particleCount(), 25u);
  // 31 frames are 0.517 s, just past the second burst.
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 35u);
  Frames(60);  // not looping: nothing more
  EXPECT_EQ(ps->particleCount(), 35u);

  ParticleSystem* capped = AddSystem(scene->CreateObject("Capped"), [](ParticleSystem& p) {
    p.bursts = {{0.f, 50}};
    p.maxParticles = 30;
  });
  capped->Play();
  Frames(1);
  EXPECT_EQ(capped->particleCount(), 30u);
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLifetimeAndARateKeepsASteadyCount) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.startLifetime = 0.5f;
    p.bursts = {{0.f, 10}};
  });
  ps->Play();
  Frames(28);
  EXPECT_EQ(ps->particleCount(), 10u);
  // The burst at time 0 is born at the start of the first frame and ages through all of it, so age
  // equals elapsed time.
  for (const Particle& p : ps->particles()) EXPECT_NEAR(p.age, 28.f / 60.f, 1e-4f);
  // 31 frames are 0.517 s, past the lifetime of 0.5 s.
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 0u);

  ParticleSystem* stream = AddSystem(scene->CreateObject("Stream"), [](ParticleSystem& p) {
    p.looping = true;
    p.duration = 0.3f;  // many cycles: emission carries over the cycle boundaries
    p.rateOverTime = 90;
    p.startLifetime = 0.5f;
  });
  stream->Play();
  Frames(120);
  // A steady count is rate times lifetime, 90 * 0.5 = 45. Two seconds cover more than six cycles
  // of 0.3 s, so emission lost at each boundary would pull it down.
  EXPECT_NEAR(static_cast<double>(stream->particleCount()), 45.0, 1.0);
  for (const Particle& p : stream->particles()) {
    EXPECT_GE(p.age, 0.f);
    EXPECT_LT(p.age, 0.5f);
  }
}

TEST_F(ParticleSystemTest, StopLetsParticlesFinishThenTellsTheObjectOnce) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.looping = true;
    p.rateOverTime = 30;
    p.startLifetime = 0.5f;
  });
  ps->Play();
  Frames(60);
  ps->Stop();
  // After an explicit Stop, isPlaying turns false at once, while isAlive stays true until the last
  // particle is gone.
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isAlive());
  size_t left = ps->particleCount();
  // Makes sure there are particles to watch dying; about 30 * 0.5 = 15 are alive here.
  ASSERT_GT(left, 10u);
  Frames(1);
  EXPECT_LE(ps->particleCount(), left);  // no new ones
  EXPECT_GT(ps->particleCount(), 0u);
  EXPECT_EQ(probe->stopped, 0);
  // Together with the frame above this is 0.517 s, longer than even the youngest particle can
  // live.
  Frames(30);
  EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_FALSE(ps->isAlive());
  EXPECT_EQ(probe->stopped, 1);
  Frames(60);
  EXPECT_EQ(probe->stopped, 1);

  ps->Play();  // a new play earns a new notification
  Frames(10);
  ps->Stop();
  // Clear removes the particles at once, so the system counts as finished on the next frame
  // without waiting out their lifetime.
  ps->Clear();
  Frames(1);
  EXPECT_EQ(probe->stopped, 2);
}

TEST_F(ParticleSystemTest, NonLoopingSystemStopsByItself) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.duration = 0.5f;
    p.rateOverTime = 20;
    p.startLifetime = 0.3f;
  });
  ps->Play();
  Frames(24);  // 0.4 s
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  Frames(12);  // 0.6 s: emission is over, the last particles still fly
  EXPECT_FALSE(ps->isEmitting());
  // A system that runs out by itself still counts as playing while particles fly, unlike one that
  // was told to stop.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0u);
  EXPECT_EQ(probe->stopped, 0);
  // Emission ends at 0.5 s and a particle lives 0.3 s, so all are gone by 0.8 s.
  Frames(18);  // 0.9 s
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_EQ(probe->stopped, 1);
}

TEST_F(ParticleSystemTest, FollowsTheScaledFrameTime) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.looping = true;
    p.rateOverTime = 30;
    p.startLifetime = 0.5f;
    p.startSpeed = 2.f;
  });
  ps->Play();
  Frames(20);
  std::vector<glm::vec3> before;
  for (const Particle& p : ps->particles()) before.push_back(p.position);
  Time::timeScale = 0;
  // At normal speed, two seconds would have replaced every particle; with the scale at 0 neither
  // count nor position may change, so the comparison is exact.
  Frames(120);
  ASSERT_EQ(ps->particleCount(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ps->particles()[i].position, before[i]);

  Time::timeScale = 0.5f;
  ParticleSystem* once = AddSystem(scene->CreateObject("Once"), [](ParticleSystem& p) {
    p.startLifetime = 0.5f;
    p.bursts = {{0.f, 5}};
  });
  once->Play();
  Frames(55);  // 0.46 s of game time
  EXPECT_EQ(once->particleCount(), 5u);
  // 65 frames at half speed are 0.54 s of game time, past the lifetime of 0.5 s.
  Frames(10);
  EXPECT_EQ(once->particleCount(), 0u);
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSamePositions) {
  // Seeds first, then builds, plays and destroys a system of its own, so that runs differ only in
  // their seed.
  auto run = [&](uint64_t seed) {
    Random::Seed(seed);
    GameObject* g = scene->CreateObject("Run");
    ParticleSystem* ps = AddSystem(g, [](ParticleSystem& p) {
      p.shape = EmitShape::Sphere;
      p.startSpeed = {1.f, 4.f};
      p.bursts = {{0.f, 20}};
      p.rateOverTime = 30;
    });
    ps->Play();
    Frames(20);
    std::vector<glm::vec3> out;
    for (const Particle& p : ps->particles()) out.push_back(p.position);
    scene->Destroy(g);
    return out;
  };
  std::vector<glm::vec3> a = run(42), b = run(42), c = run(43);
  // 20 from the burst and 30 * 20 / 60 = 10 from the rate; none reaches its lifetime of 1 s.
  ASSERT_EQ(a.size(), 30u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);

  // Effects leave the draws that decide play alone.
  Random::Seed(7);
  // The first draw after seed 7. Once run has seeded 7 again and emitted its particles, the next
  // draw must still be this first one.
  float plain = Random::Value();
  run(7);  // seeds 7 again and plays 30 particles
  EXPECT_EQ(Random::Value(), plain);
}

TEST_F(ParticleSystemTest, ShapesBoundWhereParticlesStartAndWhereTheyGo) {
  struct Case {
    EmitShape shape;
    // Receives the birth position relative to the object and the unit direction of flight.
    std::function<bool(glm::vec3 pos, glm::vec3 dir)> holds;
  };
  const float r = 0.5f;
  const float cosCone = std::cos(glm::radians(30.f));
  // Sphere and cone particles must also head outwards, hence the dot products. The cone starts on
  // a flat disc at z = 0 and stays within 30 degrees of the z axis, so the z part of its direction
  // is at least cos 30.
  const Case cases[] = {
      {EmitShape::Point, [](glm::vec3 p, glm::vec3) { return glm::length(p) < 1e-6f; }},
      {EmitShape::Sphere, [&](glm::vec3 p, glm::vec3 d) { return glm::length(p) <= r + 1e-5f && glm::dot(p, d) >= 0; }},
      {EmitShape::Hemisphere, [&](glm::vec3 p, glm::vec3 d) { return glm::length(p) <= r + 1e-5f && p.z >= 0 && d.z >= 0; }},
      {EmitShape::Cone, [&](glm::vec3 p, glm::vec3 d) {
         return std::abs(p.z) < 1e-6f && glm::length(p) <= r + 1e-5f && d.z >= cosCone - 1e-5f && glm::dot(glm::vec2(p), glm::vec2(d)) >= -1e-6f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    GameObject* g = scene->CreateObject("Shape");
    // Away from the origin, so the bounds hold only if particle positions are relative to the
    // object.
    g->transform().SetPosition({3, 1, -2});
    ParticleSystem* ps = AddSystem(g, [&](ParticleSystem& p) {
      p.shape = c.shape;
      p.radius = r;
      p.angle = 30;
      p.startSpeed = 1.f;
      p.bursts = {{0.f, 300}};
      // Equal to the burst, so the cap cuts nothing off.
      p.maxParticles = 300;
    });
    ps->Play();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 300u);
    std::set<float> xs;
    for (const Particle& p : ps->particles()) {
      // Particles have already moved for one frame; going back along the velocity for their age
      // gives the birth position.
      glm::vec3 start = p.position - p.velocity * p.age;  // no gravity or drag here
      ASSERT_TRUE(c.holds(start, glm::normalize(p.velocity))) << start.x << " " << start.y << " " << start.z;
      xs.insert(p.velocity.x);
    }
    // The bounds alone would also pass if every particle flew the same way.
    EXPECT_GT(xs.size(), 250u);  // directions really spread
    scene->Destroy(g);
  }
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayWhileLocalOnesRideAlong) {
  GameObject* parent = scene->CreateObject("Mover");
  auto setUp = [](SimulationSpace space) {
    // The space is captured by value because the returned function outlives the call that made it.
    return [space](ParticleSystem& p) {
      p.simulationSpace = space;
      // Without speed of their own, particles can only change place by following the parent.
      p.startSpeed = 0.f;
      p.shape = EmitShape::Point;
      p.bursts = {{0.f, 3}};
    };
  };
  ParticleSystem* world = AddSystem(scene->CreateObject("World", parent), setUp(SimulationSpace::World));
  ParticleSystem* local = AddSystem(scene->CreateObject("Local", parent), setUp(SimulationSpace::Local));
  world->Play();
  local->Play();
  Frames(1);
  parent->transform().SetPosition({0, 0, 10});
  // Both systems sit at the parent's origin, so the turn does not shift them and the local
  // particles end up exactly at (0, 0, 10).
  parent->transform().SetEulerAngles({0, 90, 0});
  Frames(1);
  for (const Particle& p : world->particles()) EXPECT_NEAR(glm::length(world->WorldPosition(p)), 0.f, 1e-5f);
  for (const Particle& p : local->particles()) EXPECT_NEAR(glm::distance(local->WorldPosition(p), glm::vec3(0, 0, 10)), 0.f, 1e-5f);
}

TEST_F(ParticleSystemTest, ColourSizeGravityAndSpinFollowTheirSettings) {
  ParticleSystem* ps = AddSystem(go, [](ParticleSystem& p) {
    p.shape = EmitShape::Point;
    p.startSpeed = 0.f;
    p.startSize = 2.f;
    p.startColor = {1, 0.5f, 1, 1};
    // At 0.75 of the lifetime the colour is half-way between the last two stops, (0, 1, 1, 0.5).
    // Multiplied by the start colour, green becomes 0.5.
    p.colorOverLifetime = ColorGradient{{{0.f, {1, 1, 1, 1}}, {0.5f, {0, 1, 1, 1}}, {1.f, {0, 1, 1, 0}}}};
    p.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
    p.gravity = {0, -10, 0};
    p.spin = 90.f;
    p.bursts = {{0.f, 1}};
  });
  // Simulated in the node's frame, but gravity still pulls down in the world.
  go->transform().SetPosition({1, 2, 3});
  // If gravity were applied in the turned frame without conversion, the particle would move along
  // world x instead of falling.
  go->transform().SetEulerAngles({0, 0, 90});
  ps->Play();
  Frames(45);  // 0.75 s
  ASSERT_EQ(ps->particleCount(), 1u);
  const Particle& p = ps->particles()[0];
  // The curve gives 0.25 at this age, multiplied by the start size of 2.
  EXPECT_NEAR(p.size, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.r, 0.f, 1e-4f);
  EXPECT_NEAR(p.color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(p.rotation, 67.5f, 1e-3f);
  glm::vec3 fall = ps->WorldPosition(p) - glm::vec3(1, 2, 3);
  EXPECT_NEAR(fall.x, 0.f, 1e-4f);
  EXPECT_NEAR(fall.z, 0.f, 1e-4f);
  // Half of 10 * 0.75 * 0.75 is about 2.81 downwards; the tolerance leaves room for stepping frame
  // by frame.
  EXPECT_NEAR(fall.y, -10.f * 0.5f * 0.75f * 0.75f, 0.1f);
}

TEST_F(ParticleSystemTest, PlayReachesChildSystemsAndDisablingClearsSilently) {
  ParticleSystem* parent = AddSystem(go, [](ParticleSystem& p) { p.bursts = {{0.f, 2}}; });
  GameObject* childGo = scene->CreateObject("Child", go);
  ParticleSystem* child = AddSystem(childGo, [](ParticleSystem& p) { p.bursts = {{0.f, 4}}; });
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  Frames(1);
  EXPECT_EQ(child->particleCount(), 4u);
  parent->Stop();
  EXPECT_FALSE(child->isEmitting());

  // Both systems still hold particles here. Switching off the parent object clears the child
  // system too, and without waiting for a frame.
  go->SetActive(false);
  EXPECT_EQ(parent->particleCount(), 0u);
  EXPECT_EQ(child->particleCount(), 0u);
  Frames(5);
  EXPECT_EQ(probe->stopped, 0);  // a hidden effect tells nobody
}

TEST_F(ParticleSystemTest, PlayOnAwakePlaysWhenTheObjectIsActivated) {
  GameObject* pooled = scene->CreateObject("Pooled");
  // Switched off before the component is added, so adding it cannot start the system.
  pooled->SetActive(false);
  auto ps = std::make_unique<ParticleSystem>();
  ps->bursts = {{0.f, 6}};
  // AddSystem is not used here because it turns playOnAwake off, the very setting under test.
  ps->rateOverTime = 0;
  ParticleSystem* raw = ps.get();
  pooled->AddComponent(std::move(ps), typeid(ParticleSystem));
  Frames(2);
  EXPECT_FALSE(raw->isPlaying());
  pooled->SetActive(true);
  // Playing begins inside SetActive, but the burst appears only with the next frame.
  EXPECT_TRUE(raw->isPlaying());
  Frames(1);
  EXPECT_EQ(raw->particleCount(), 6u);
}

TEST_F(ParticleSystemTest, LoadsFromJsonAndNamesTheFieldOfABadValue) {
  // Mixes the accepted spellings: a range as a pair, as min and max or as one number, and a colour
  // as hex text or as a list whose missing alpha becomes 1.
  Json tpl = Json::parse(R"({
    "name": "Sparks",
    "components": [{"type": "ParticleSystem", "duration": 0.5, "looping": false, "maxParticles": 50,
                    "rateOverTime": 0, "bursts": [{"time": 0, "count": 12}],
                    "startLifetime": [0.4, 0.8], "startSpeed": {"min": 2, "max": 3}, "startSize": 0.05,
                    "startColors": ["#ff0000", [0, 1, 0]],
                    "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}],
                    "sizeOverLifetime": [[0, 1], [1, 0]], "gravity": [0, -9.81, 0],
                    "shape": "hemisphere", "radius": 0.2, "simulationSpace": "world", "additive": true,
                    "look": "shard"}]})");
  GameObject* g = Resources::InstantiateJson(tpl, "Prefabs/Sparks.json");
  auto* ps = g->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->shape, EmitShape::Hemisphere);
  EXPECT_EQ(ps->simulationSpace, SimulationSpace::World);
  EXPECT_EQ(ps->ResolvedLook(), ParticleLook::Shard);  // a chosen look wins over the additive glow
  EXPECT_FLOAT_EQ(ps->startSpeed.min, 2);
  EXPECT_FLOAT_EQ(ps->startSpeed.max, 3);
  ASSERT_EQ(ps->colorOverLifetime.stops.size(), 2u);
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake by default
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 12u);
  for (const Particle& p : ps->particles()) {
    // Each particle takes one of the listed colours unmixed; startColor keeps it apart from the
    // colour that fades over the lifetime.
    EXPECT_TRUE(p.startColor == glm::vec4(1, 0, 0, 1) || p.startColor == glm::vec4(0, 1, 0, 1));
    EXPECT_GE(p.lifetime, 0.4f);
    EXPECT_LE(p.lifetime, 0.8f);
  }

  struct Case {
    const char* field;
    const char* value;
    const char* says;
  };
  // For an unknown name the message must list the accepted ones, so a shape of cube is answered
  // with hemisphere among the choices.
  const Case cases[] = {
      {"shape", "\"cube\"", "\"hemisphere\""},
      {"startLifetime", "[2, 1]", "above its maximum"},
      {"startLifetime", "0", "must be above"},
      {"duration", "0", "must be above"},
      {"bursts", "[{\"time\": 0}]", "expected a burst"},
      {"colorOverLifetime", "[{\"time\": 2, \"color\": [1, 1, 1]}]", "outside 0..1"},
      {"colorOverLifetime", "[{\"time\": 0.5, \"color\": \"red\"}, {\"time\": 0.2, \"color\": [1, 1, 1]}]", "colour"},
      {"simulationSpace", "1", "\"local\""},
      {"look", "\"star\"", "\"sparkle\""},
      {"sizeOverLifetime", "[[0]]", "expected [time, value]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Json bad = {{"name", "Bad"}, {"components", {{{"type", "ParticleSystem"}, {c.field, Json::parse(c.value)}}}}};
    // Stays empty if the bad value is accepted, and then all three searches below fail.
    std::string error;
    try {
      Resources::InstantiateJson(bad, "Prefabs/Bad.json");
    } catch (const LoadError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("Prefabs/Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}
