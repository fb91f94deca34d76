// The built-in content: every layout loads, the bot wins the designed ones, an obstacle fails a level.
#include <algorithm>
#include <cmath>
#include <set>

#include "base/SceneIndex.h"
#include "tools/Bot.h"
#include "level/Health.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/TrailRenderer.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

using namespace gf;

// Checks the shipped content with the built-in assets alone, since the fixture empties the asset
// directories. The loading test instantiates every layout, cannon and ball by path. The effect and
// trail tests reduce each variant to a short text signature and insert it in a set, so two
// variants that look alike make the insert fail. The last two tests play: a bot drives the app
// through twelve levels, and a scripted tap loses a level on an obstacle and then restarts it.
class ContentTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.assetDirs.clear(); }  // the built-in assets only
};

TEST_F(ContentTest, EveryLayoutAndTemplateLoads) {
  Frames(1);
  for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) {
    std::string path = "Levels/Level_" + std::to_string(i);
    GameObject* root = nullptr;
    ASSERT_NO_THROW(root = Resources::Instantiate(path)) << path;
    int cylinders = 0, catches = 0;
    // An explicit stack walks the whole hierarchy, so tagged objects count at whatever depth they
    // sit; each tag match adds one.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      cylinders += g->CompareTag("Cylinder");
      catches += g->CompareTag("UnparentTrigger");
      for (Transform* c : g->transform().children()) stack.push_back(c->gameObject());
    }
    EXPECT_GT(cylinders, 0) << path;
    EXPECT_GT(catches, 0) << path;
    Destroy(root);
    Frames(1);
  }
  for (int i = 0; i < 17; ++i) {
    // Cannon names have an underscore before the number and ball names do not: 3 gives Cannon_3
    // and Ball_Cannon3.
    for (std::string p : {"Prefabs/Cannons/Cannon_" + std::to_string(i), "Prefabs/Projectiles/Ball_Cannon" + std::to_string(i)}) {
      GameObject* g = nullptr;
      ASSERT_NO_THROW(g = Resources::Instantiate(p)) << p;
      Destroy(g);
    }
  }
}

// A fingertip needs about 9 mm: 70 units at 540 wide, taking that width as 70 mm. Every control
// of every scene, shown or not, is at least that in both directions.
TEST_F(ContentTest, EveryControlIsFingerSized) {
  for (int index : {kLevelScene, kCannonShop, kHitShop, kTrailShop, kBlockShop, kCoinPusher}) {
    SCOPED_TRACE(index);
    SceneManager::LoadScene(index);
    Frames(2);
    for (Button* b : app->scene().FindComponents<Button>(true)) {
      auto* rt = b->gameObject()->GetComponent<RectTransform>();
      if (!rt) continue;
      glm::vec2 size = rt->LocalRect().size();  // before its own scale, which may be animating
      EXPECT_GE(std::min(size.x, size.y), 70.f) << b->name() << " " << size.x << "x" << size.y;
    }
  }
}

TEST_F(ContentTest, EachHitEffectFlashesBurstsEndsInTimeAndLooksItsOwn) {
  Frames(1);
  std::set<std::string> looks;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    GameObject* fx = nullptr;
    ASSERT_NO_THROW(fx = Resources::Instantiate("Prefabs/Effects/Hit" + std::to_string(i))) << i;
    auto* flash = fx->GetComponent<ParticleSystem>();
    ASSERT_NE(flash, nullptr) << "the cannon plays the system on the effect's root";
    auto all = fx->GetComponentsInChildren<ParticleSystem>();
    ASSERT_GE(all.size(), 2u) << "a flash and at least one burst";
    // Clearing first means the particles counted below come from this Play and not from an earlier
    // one.
    flash->Clear();
    flash->Play();
    Frames(2);
    EXPECT_GT(flash->particleCount(), 0u);
    // What sets one effect apart from another: the looks of its parts and their colours.
    std::string sig;
    for (ParticleSystem* ps : all) {
      if (ps != flash) {
        EXPECT_GT(ps->particleCount(), 0u) << ps->gameObject()->name;
      }
      glm::vec4 c = ps->startColors.empty() ? ps->startColor : ps->startColors[0];
      // Colours are cut to quarter steps, so slight differences do not make two effects distinct:
      // (1, 0.6, 0.2) becomes 420.
      sig += std::to_string(static_cast<int>(ps->ResolvedLook())) + ":" + std::to_string(int(c.r * 4)) +
             std::to_string(int(c.g * 4)) + std::to_string(int(c.b * 4)) + " ";
    }
    EXPECT_TRUE(looks.insert(sig).second) << "looks like another hit effect: " << sig;
    // Over within about a second: a pool of four comes round again soon, and a pooled effect
    // still playing does not burst again.
    Frames(64);
    // By now 66 frames of 1/60 s have passed since Play, about 1.1 s.
    for (ParticleSystem* ps : all) EXPECT_FALSE(ps->isAlive()) << ps->gameObject()->name;
    Destroy(fx);
  }
  GameObject* pop = nullptr;
  ASSERT_NO_THROW(pop = Resources::Instantiate("Prefabs/Effects/CylinderPop"));
  Destroy(pop);
}

// Hue in degrees, or -1 for white and greys.
static float Hue(glm::vec3 c) {
  float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  // A spread under a quarter of the brightest channel counts as grey: (1, 0.8, 0.8) gives -1,
  // while (1, 0.7, 0.7) has a hue.
  if (hi - lo < 0.25f * hi) return -1;
  float d = hi - lo, h;
  if (hi == c.r) h = std::fmod((c.g - c.b) / d, 6.f);
  else if (hi == c.g) h = (c.b - c.r) / d + 2;
  else h = (c.r - c.g) / d + 4;
  // Adding a full turn folds negative angles back into range: (1, 0, 0.5) gives -0.5, then -30,
  // then 330.
  return std::fmod(h * 60.f + 360.f, 360.f);
}

TEST_F(ContentTest, TheNineTrailsDifferInShapeAndColourFamily) {
  Frames(1);
  GameObject* ball = Resources::Instantiate("Prefabs/Projectiles/Ball_Cannon0");
  Transform* trails = ball->transform().Find("Trails");
  ASSERT_NE(trails, nullptr);
  ASSERT_EQ(trails->childCount(), 9);
  std::set<std::string> shapes;
  std::vector<float> hues;
  int white = 0, manyColoured = 0;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    GameObject* t = trails->GetChild(i)->gameObject();
    // Its shape: the styles of its visible ribbons and the looks of its particles.
    std::string shape;
    glm::vec3 colour(0.f);
    bool many = false, coloured = false;
    for (TrailRenderer* r : t->GetComponentsInChildren<TrailRenderer>(true)) {
      // A ribbon with no width or no opacity cannot be seen, so it adds neither shape nor colour.
      if (r->widthStart <= 0 || r->colorStart.a <= 0) continue;
      shape += "trail" + std::to_string(static_cast<int>(r->style)) + (r->widthStart > 0.3f ? "wide " : " ");
      // The first visible ribbon sets the trail's colour; particles supply it only when there is
      // no such ribbon.
      if (!coloured) colour = glm::vec3(r->colorStart), coloured = true;
    }
    for (ParticleSystem* ps : t->GetComponentsInChildren<ParticleSystem>(true)) {
      shape += "particles" + std::to_string(static_cast<int>(ps->ResolvedLook())) + " ";
      // Four or more start colours make a trail many-coloured, which exempts it from the hue
      // comparison.
      many = many || ps->startColors.size() >= 4;
      if (!coloured) colour = glm::vec3(ps->startColors.empty() ? ps->startColor : ps->startColors[0]), coloured = true;
    }
    EXPECT_TRUE(shapes.insert(shape).second) << "the same shape as another trail: " << shape;
    if (many) {
      ++manyColoured;
    } else if (Hue(colour) < 0) {
      ++white;
    } else {
      for (float h : hues) {
        float d = std::fabs(h - Hue(colour));
        // Hue is a circle, so the shorter way round counts: 350 and 10 differ by 340 one way but
        // 20 the other, which passes.
        EXPECT_GT(std::min(d, 360.f - d), 15.f) << "a colour family of another trail";
      }
      hues.push_back(Hue(colour));
    }
  }
  EXPECT_LE(white, 1);
  EXPECT_LE(manyColoured, 1);
  Destroy(ball);
}

TEST_F(ContentTest, TheBotWinsTheDesignedLayouts) {
  auto bot = std::make_unique<Bot>(0, "", false);
  Bot* b = bot.get();
  app->AddDriver(std::move(bot));
  // Up to ten minutes of game time for twelve layouts; a failed attempt is retried.
  auto wins = [b] {
    int won = 0;
    for (const auto& a : b->attempts()) won += a.result == "won";
    return won;
  };
  while (wins() < 12 && Time::time < 600) app->Frame();
  EXPECT_EQ(Prefs().GetInt("CurLevel", 1), 13) << "t=" << Time::time << " cond=" << ToString(UiManager::gameCondition) << " ts=" << Time::timeScale;
  EXPECT_EQ(wins(), 12) << b->Report().dump(1);
  EXPECT_LE(b->attempts().size(), 36u) << "the bot should rarely lose a designed layout";
}

// Level 121 gives a single life, so with no revive on offer one hit on the obstacle ends the
// attempt.
class ObstacleFailTest : public GameFixture {
 protected:
  ObstacleFailTest() { adFill = "none"; }  // no revive offer
  void Prepare() override { Prefs().SetInt("CurLevel", 121); }
};

TEST_F(ObstacleFailTest, AShotIntoAnObstacleLosesTheLevel) {
  log::Capture cap;
  Frames(2);
  UiInput::FindButton(app->scene(), "TapToStart")->Click();
  // RunUntil takes absolute game time, not a duration. This wait lets the cannon's start delay
  // pass, so the press below fires.
  RunUntil(0.5);
  app->SetScriptedPointer(true, {270, 600});
  // The press needs a frame of its own before the release, or the app would never see the pointer
  // down.
  app->Frame();
  app->SetScriptedPointer(false, {270, 600});
  RunUntil(1.0);
  EXPECT_EQ(Health::Value, 0);
  EXPECT_TRUE(cap.Has("GameFailed"));
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);
  EXPECT_EQ(UiManager::CylindersCount(), 1);  // the cylinder behind the wall was never touched
  RunUntil(2.5);  // the restart control takes taps a moment after it shows
  Button* restart = UiInput::FindButton(app->scene(), "RestartBut");
  ASSERT_NE(restart, nullptr) << "the fail screen offers a restart";
  restart->Click();
  Frames(2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  // The restart must also give back the life that the hit took.
  EXPECT_EQ(Health::Value, 1);
}
