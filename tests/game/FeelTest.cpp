// What play sounds and feels like: a voice for every glass hit, combos, the view kick and
// "reduce motion", the praise, the progress bar, the teaching of the first levels, the
// confetti in view and the music.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/PrefsKeys.h"
#include "tools/Bot.h"
#include "level/HitFeedback.h"
#include "level/LevelProgress.h"
#include "level/Praise.h"
#include "level/Tutorial.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/Mixer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"
#include "services/SoundsManager.h"
#include "support/GameFixture.h"

using namespace gf;

namespace {
// Counts the balls that touch the glass it sits on, from the glass's side of the contact.
class BallContactCounter : public Behaviour {
 public:
  static inline int hits = 0;
  void OnCollisionEnter(const Collision& c) override {
    if (GameObject* o = c.gameObject.Get(); o && o->CompareTag("Ball")) ++hits;
  }
};

int Started(const std::vector<VoiceStart>& starts, const std::string& prefix) {
  return static_cast<int>(std::count_if(starts.begin(), starts.end(),
                                        [&](const VoiceStart& v) { return v.clip.rfind(prefix, 0) == 0; }));
}
}  // namespace

// The built-in levels, played by the bot, with the mixer recording in step with the game.
class FeelTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.assetDirs.clear(); }
  void Prepare() override {
    Prefs().SetInt("CurLevel", level);
    for (auto& [k, v] : ints) Prefs().SetInt(k, v);
    SoundsManager::WaitForMusic = true;
  }
  void TearDown() override {
    SoundsManager::WaitForMusic = false;
    GameFixture::TearDown();
  }
  void Frame() {
    app->Frame();
    if (capture) capture->Advance(Application::kFixedFrame);
  }
  void Record() { capture = std::make_unique<AudioCapture>(Mixer::Main()); }
  // Counts ball contacts on every piece of glass of the layout, from the next frame on.
  void CountContacts() {
    BallContactCounter::hits = 0;
    std::vector<GameObject*> glass;
    app->scene().ForEachComponent([&](Behaviour* b) {
      if (b->gameObject()->CompareTag("Cylinder") && b->gameObject()->GetComponent<BallContactCounter>() == nullptr)
        glass.push_back(b->gameObject());
    });
    for (GameObject* g : glass)
      if (!g->GetComponent<BallContactCounter>()) g->AddComponent<BallContactCounter>();
  }
  // Runs frames until done (or 10 s); false if the camera moved meanwhile, pose or drawn view.
  bool StillThrough(const std::function<bool()>& done) {
    Camera* cam = Obj("Main Camera")->GetComponent<Camera>();
    const glm::vec3 p = cam->transform().position();
    const glm::quat q = cam->transform().rotation();
    bool still = true;
    for (double end = Time::time + 10; !done() && Time::time < end;) {
      Frame();
      still = still && cam->transform().position() == p && cam->transform().rotation() == q &&
              cam->viewOffset == glm::vec3(0.f);
    }
    return still;
  }
  void Autoplay() { app->AddDriver(std::make_unique<Bot>(0, "", false)); }
  bool Won() { return UiManager::gameCondition == GameCondition::Finished; }
  bool PlayUntil(const std::function<bool()>& done, double seconds = 60) {
    double end = Time::time + seconds;
    while (!done() && Time::time < end) Frame();
    return done();
  }

  int level = 1;
  std::map<std::string, int> ints;
  std::unique_ptr<AudioCapture> capture;
};

TEST_F(FeelTest, EveryCylinderHitStartsAGlassVoiceOnLevelOneAndOnATntLevel) {
  struct Case {
    int level;
    const char* blast;  // a clip the level must also start, if any
  };
  for (Case c : {Case{1, nullptr}, Case{18, "explosion"}}) {
    SCOPED_TRACE(c.level);
    Prefs().SetInt("CurLevel", c.level);
    Ui()->RestartButFunc();
    Frames(2);
    Record();
    CountContacts();
    if (c.level == 1) Autoplay();
    ASSERT_TRUE(PlayUntil([&] { return Won(); })) << "the bot wins it";
    for (int i = 0; i < 60; ++i) Frame();  // the ringing of the last hits
    auto starts = Mixer::Main().Starts();
    EXPECT_GT(BallContactCounter::hits, 0);
    EXPECT_EQ(Started(starts, "glass clink"), BallContactCounter::hits) << "one clink per ball on glass";
    EXPECT_EQ(Started(starts, "shatter"), HitFeedback::report.value().cylinders) << "every cylinder leaves with a crash";
    EXPECT_EQ(Started(starts, "win jingle"), 1);
    EXPECT_EQ(Started(starts, "cannon shot"), HitFeedback::report.value().shots);
    if (c.blast) {
      EXPECT_GE(Started(starts, c.blast), 1);
    }
    EXPECT_LT(capture->Peak(), 1.f);
    capture.reset();
  }
}

TEST_F(FeelTest, ACombosPitchRisesAndItsCounterShowsFromTheThirdHit) {
  Frames(2);
  Record();
  GameObject* glass = nullptr;
  app->scene().ForEachComponent([&](Behaviour* b) {
    if (!glass && b->gameObject()->CompareTag("Cylinder")) glass = b->gameObject();
  });
  ASSERT_NE(glass, nullptr);
  GameObject* counter = Obj("ComboText");
  ASSERT_NE(counter, nullptr);
  const glm::vec3 at = glass->transform().position();
  auto hit = [&] { HitFeedback::CylinderHit(glass, at, {0, 0, 25}, 1.f); };
  hit();
  Frames(20);
  hit();
  EXPECT_FALSE(Shown("ComboText")) << "two hits are no combo yet";
  Frames(20);
  hit();
  EXPECT_TRUE(Shown("ComboText"));
  EXPECT_EQ(counter->GetComponent<Text>()->text, "COMBO x3");
  Frames(50);
  hit();
  EXPECT_EQ(counter->GetComponent<Text>()->text, "COMBO x4");
  Frames(61);  // more than a second: the run is over
  hit();
  EXPECT_EQ(HitFeedback::combo, 1);
  EXPECT_EQ(HitFeedback::report.value().bestCombo, 4);
  Frames(90);
  EXPECT_FALSE(Shown("ComboText")) << "the counter goes a while after the last hit of a run";

  std::vector<float> pitch;
  for (const VoiceStart& v : Mixer::Main().Starts())
    if (v.clip.rfind("glass clink", 0) == 0) pitch.push_back(v.pitch);
  ASSERT_EQ(pitch.size(), 5u);
  for (size_t i = 1; i < 4; ++i) EXPECT_GT(pitch[i], pitch[i - 1]) << i;
  EXPECT_LT(pitch[4], pitch[1]) << "a fresh run starts low again";
  EXPECT_FLOAT_EQ(SoundsManager::ComboPitch(1), 1.f);
  EXPECT_NEAR(SoundsManager::ComboPitch(8), 2.f, 1e-5) << "an octave up at the eighth hit";
  EXPECT_EQ(SoundsManager::ComboPitch(100), SoundsManager::ComboPitch(15)) << "held at two octaves";
}

TEST_F(FeelTest, AHitKicksTheViewAndReduceMotionLeavesTheCameraStillThroughALevel) {
  Camera* cam = Obj("Main Camera")->GetComponent<Camera>();
  // With motion, a hit moves the drawn view (never the camera's pose), and it settles.
  Frames(2);
  GameObject* glass = nullptr;
  app->scene().ForEachComponent([&](Behaviour* b) {
    if (!glass && b->gameObject()->CompareTag("Cylinder")) glass = b->gameObject();
  });
  const glm::vec3 pose = cam->transform().position();
  HitFeedback::CylinderHit(glass, glass->transform().position(), {0, 0, 25}, 1.f);
  Frames(1);
  float kick = glm::length(cam->viewOffset);
  EXPECT_GT(kick, 0.03f);
  HitFeedback::CylinderHit(glass, glass->transform().position(), {0, 0, 50}, 2.f);
  Frames(1);
  EXPECT_GT(glm::length(cam->viewOffset), kick) << "a harder hit kicks harder";
  EXPECT_EQ(cam->transform().position(), pose);
  Frames(40);
  EXPECT_EQ(cam->viewOffset, glm::vec3(0.f));

  // Reduced: a whole level of hits and the win leave it still, and there is no confetti.
  Prefs().SetInt("ReduceMotion", 1);
  Ui()->RestartButFunc();
  Frames(2);
  Autoplay();
  EXPECT_TRUE(StillThrough([&] { return Won(); }));
  EXPECT_TRUE(Won());
  EXPECT_GT(HitFeedback::report.value().shots, 0);
  EXPECT_FALSE(Obj("FinishPS")->GetComponent<ParticleSystem>()->isPlaying()) << "no confetti";
}

TEST_F(FeelTest, TheSettingsReduceMotionControlFlipsItsStoreKey) {
  Frames(2);
  Press("SettingsButGO");
  Frames(1);
  Image* check = Obj("ReduceMotionCheck")->GetComponent<Image>();
  float off = check->color.a;
  Press("ReduceMotionBut");
  EXPECT_EQ(prefs::Get(keys::ReduceMotion), 1);
  EXPECT_TRUE(HitFeedback::MotionReduced());
  EXPECT_GT(check->color.a, off) << "the tick shows it on";
  Press("ReduceMotionBut");
  EXPECT_EQ(prefs::Get(keys::ReduceMotion), 0);
  EXPECT_FLOAT_EQ(check->color.a, off);
}

class ReduceMotionObstacleTest : public FeelTest {
 protected:
  void Configure(AppOptions&) override {}  // the test layouts: 120 puts an obstacle in the line of fire
  ReduceMotionObstacleTest() {
    level = 121;
    ints["ReduceMotion"] = 1;
    adFill = "none";  // no revive offer
  }
};

TEST_F(ReduceMotionObstacleTest, AShotIntoAnObstacleDoesNotShakeTheCamera) {
  Frames(2);
  UiInput::FindButton(app->scene(), "TapToStart")->Click();
  RunUntil(0.5);
  app->SetScriptedPointer(true, {270, 600});
  app->Frame();
  app->SetScriptedPointer(false, {270, 600});
  EXPECT_TRUE(StillThrough([&] { return UiManager::gameCondition == GameCondition::Failed; }));
  EXPECT_EQ(HitFeedback::report.value().obstacleHits, 1);
}

TEST(Praise, FollowsTheTableOfHowTheLevelWent) {
  struct Case {
    LevelReport r;
    const char* praise;
  };
  const Case cases[] = {
      {{2, 0, 0, 4}, "PERFECT!"},          // two shots for four: few, and clean
      {{2, 0, 6, 4}, "PERFECT!"},          // clean and few outranks a combo
      {{1, 0, 0, 1}, "PERFECT!"},          // one shot is always few
      {{3, 0, 5, 4}, "UNSTOPPABLE!"},
      {{3, 1, 3, 4}, "COMBO MASTER!"},
      {{3, 0, 2, 4}, "FLAWLESS!"},         // three shots for four is not few
      {{3, 1, 0, 5}, "SHARPSHOOTER!"},     // half of five rounds up to three
      {{9, 2, 2, 4}, "WELL DONE!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePraise(c.r), c.praise) << c.r.shots << " shots, " << c.r.obstacleHits << " obstacle hits, combo "
                                           << c.r.bestCombo << ", " << c.r.cylinders << " cylinders";
}

TEST_F(FeelTest, TheWinScreenPraisesHowTheLevelWentAndItsConfettiFallsInView) {
  Autoplay();
  ASSERT_TRUE(PlayUntil([&] { return Won(); }));
  Text* praise = Obj("PerfectText")->GetComponent<Text>();
  EXPECT_EQ(praise->text, ChoosePraise(HitFeedback::report));
  EXPECT_EQ(HitFeedback::report.value().cylinders, 4);
  EXPECT_EQ(HitFeedback::report.value().obstacleHits, 0);

  // The first second of the win screen: the confetti is on screen, coming from both sides.
  Camera* cam = Obj("Main Camera")->GetComponent<Camera>();
  auto sides = Obj("FinishPS")->GetComponentsInChildren<ParticleSystem>();
  int framesWithConfetti = 0;
  bool left = false, right = false, falling = false;
  for (int f = 0; f < 60; ++f) {
    Frame();
    int inView = 0;
    for (ParticleSystem* ps : sides)
      for (const Particle& p : ps->particles()) {
        auto v = cam->WorldToView(ps->WorldPosition(p), kRefWidth / kRefHeight);
        if (!v || v->x < 0 || v->x > 1 || v->y < 0 || v->y > 1) continue;
        ++inView;
        left = left || v->x < 0.3f;
        right = right || v->x > 0.7f;
        falling = falling || p.velocity.y < -0.5f;
      }
    framesWithConfetti += inView >= 40;
  }
  EXPECT_GE(framesWithConfetti, 50);
  EXPECT_TRUE(left && right && falling);
}

TEST_F(FeelTest, TheProgressBarFillsAsCylindersLeaveWithAPulseOnEach) {
  Autoplay();
  Frames(2);
  LevelProgress* bar = Obj("LevelProgress")->GetComponent<LevelProgress>();
  float last = 0;
  bool monotonic = true;
  while (!Won() && Time::time < 60) {
    Frame();
    monotonic = monotonic && bar->Shown() >= last;
    last = bar->Shown();
  }
  ASSERT_TRUE(Won());
  Frames(30);
  EXPECT_TRUE(monotonic);
  EXPECT_FLOAT_EQ(bar->Target(), 1.f);
  EXPECT_FLOAT_EQ(bar->Shown(), 1.f);
  EXPECT_FLOAT_EQ(Obj("LevelProgressFill")->GetComponent<Image>()->fillAmount, 1.f);
  EXPECT_EQ(bar->Pulses(), 4);
}

TEST_F(FeelTest, TheFirstLevelsTeachOnceEach) {
  // Level 1: the hand until the first shot, then never again.
  Frames(2);
  EXPECT_TRUE(Shown("TutorialHand"));
  EXPECT_TRUE(Shown("TapToStartText"));
  EXPECT_FALSE(Shown("TutorialHandCaption")) << "two lines saying the same, one over the other";
  EXPECT_FALSE(Shown("TutorialHint")) << "level 1 has nothing but glass";
  UiInput::FindButton(app->scene(), "TapToStart")->Click();
  RunUntil(Time::time + 0.5);
  EXPECT_TRUE(Shown("TutorialHand")) << "still there until a shot";
  EXPECT_TRUE(Shown("TutorialHandCaption"));
  app->SetScriptedPointer(true, {270, 600});
  app->Frame();
  app->SetScriptedPointer(false, {270, 600});
  Frames(2);
  EXPECT_FALSE(Shown("TutorialHand"));
  EXPECT_EQ(prefs::Get(keys::TutorialTapShown), 1);
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_FALSE(Shown("TutorialHand"));

  // The first obstacle level, then the first TNT level, each with its line, once.
  struct Case {
    int level;
    const char* hint;  // nullptr: none
  };
  const Case cases[] = {{5, "hit the glass, not the stripes"}, {5, nullptr}, {9, nullptr}, {18, "TNT blasts away all around it"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Prefs().SetInt("CurLevel", c.level);
    Ui()->RestartButFunc();
    Frames(2);
    EXPECT_FALSE(Shown("TutorialHand"));
    EXPECT_EQ(Shown("TutorialHint"), c.hint != nullptr);
    if (c.hint) {
      EXPECT_EQ(Obj("TutorialHint")->GetComponent<Text>()->text, c.hint);
    }
  }
  EXPECT_EQ(prefs::Get(keys::HintObstacleShown), 1);
  EXPECT_EQ(prefs::Get(keys::HintTntShown), 1);
  EXPECT_EQ(prefs::Get(keys::HintGateShown), 0);
  // The hint goes by itself after a few seconds.
  RunUntil(Time::time + 5);
  EXPECT_FALSE(Shown("TutorialHint"));
}

TEST_F(FeelTest, EachSkyHasItsMusicUnderItsOwnVolumeDuckedByTheWin) {
  Frames(2);
  SoundsManager* s = SoundsManager::instance.Get();
  EXPECT_EQ(s->MusicTheme(), prefs::Get(keys::_backgroundId));
  EXPECT_TRUE(s->MusicPlaying());
  EXPECT_FLOAT_EQ(Mixer::Main().BusVolume(Bus::Music), 0.5f);
  Prefs().SetFloat("MusicVolume", 0.2f);
  SoundsManager::ApplyMusicVolume();
  EXPECT_FLOAT_EQ(Mixer::Main().BusVolume(Bus::Music), 0.2f);
  // The settings' "Music": off, then back at the usual level (the effects untouched).
  Press("SettingsButGO");
  Press("MusicBut");
  EXPECT_FLOAT_EQ(Mixer::Main().BusVolume(Bus::Music), 0.f);
  EXPECT_FLOAT_EQ(prefs::Get(keys::MusicVolume), 0.f);
  EXPECT_FLOAT_EQ(Mixer::Main().BusVolume(Bus::Effects), 1.f);
  Press("MusicBut");
  EXPECT_FLOAT_EQ(Mixer::Main().BusVolume(Bus::Music), 0.5f);
  Press("SettingsButGO");
  Autoplay();
  ASSERT_TRUE(PlayUntil([&] { return Won(); }));
  EXPECT_TRUE(Mixer::Main().Ducking()) << "the jingle is heard over the music";
  // The next level has the next sky, and its own loop.
  int theme = s->MusicTheme();
  ASSERT_TRUE(PlayUntil([&] { return s->MusicTheme() != theme; })) << "the bot goes on to the next level";
  EXPECT_EQ(s->MusicTheme(), (theme + 1) % 10);
  EXPECT_EQ(s->MusicTheme(), prefs::Get(keys::_backgroundId));
  EXPECT_TRUE(s->MusicPlaying());
}

TEST_F(FeelTest, CoinsClinkInThePusherAtMostOnceAFrame) {
  Prefs().SetInt("Gems", 1000);
  SceneManager::LoadScene("CoinPusher");
  Frames(3);
  Record();
  const long first = Time::frameCount;
  for (int i = 0; i < 5; ++i) {
    Press("InsertCoinBut");
    for (int f = 0; f < 40; ++f) Frame();
  }
  for (int f = 0; f < 120; ++f) Frame();
  auto starts = Mixer::Main().Starts();
  int clinks = Started(starts, "coin clink");
  EXPECT_GT(clinks, 0) << "dropped coins land on the heap";
  EXPECT_LE(clinks, static_cast<int>(Time::frameCount - first));
  EXPECT_EQ(Started(starts, "click"), 5) << "each press of the control";
}
