// The in-level haptics service's rate limit, the sound service and the remote configuration copy.
#include <fstream>

#include "level/RemoteConfig.h"
#include "platform/audio/Mixer.h"
#include "platform/sdk/LocalAdPanel.h"
#include "platform/ui/Ui.h"
#include "platform/sdk/HapticsDevice.h"
#include "services/Services.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"
#include "support/GameFixture.h"
#include "level/LevelRewards.h"

using namespace gf;

class HapticsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
    Services::HapticsPackage().SetHapticsActive(true);
    // Zeroed after the two opening frames, so Light() and Heavy() count only pulses made by the
    // test itself.
    Pulses().ResetCounters();
    h = Haptics::instance.Get();
    ASSERT_NE(h, nullptr);
  }
  int Light() { return Pulses().Count(ImpactStrength::Light); }
  int Heavy() { return Pulses().Count(ImpactStrength::Heavy); }
  Haptics* h = nullptr;
};

TEST_F(HapticsTest, AShotAndAHitInOneFrameGiveOnePulse) {
  h->CannonShootTaptics();
  h->CylinderTaptics();
  EXPECT_EQ(Light(), 1);
  // Three hits within three frames: still one pulse; the fourth frame frees it again.
  for (int i = 0; i < 3; ++i) {
    h->CylinderTaptics();
    Frames(1);
  }
  EXPECT_EQ(Light(), 1);
  // The loop's requests came 0, 1 and 2 frames after the pulse and were dropped. This step makes
  // it four frames, and the next request pulses.
  Frames(1);
  h->CylinderTaptics();
  EXPECT_EQ(Light(), 2);
}

TEST_F(HapticsTest, ObstacleGivesTwoHeavyPulsesOneFrameApartThenAPause) {
  h->ObstacleTaptics();
  EXPECT_EQ(Heavy(), 1);
  h->CylinderTaptics();  // cooling down: dropped, not delayed
  // The second heavy pulse needs no further call: one frame after the first, the service gives it
  // by itself.
  Frames(1);
  EXPECT_EQ(Heavy(), 2);
  EXPECT_EQ(Light(), 0);
  int pulsesBefore = Light();
  int frames = 0;
  // A light request serves as the probe. It is made before each step, and once it pulses no frame
  // is added, so frames holds how many were run after the second heavy pulse: dropped at 0, 1 and
  // 2, accepted at 3. The limit of 20 turns a service that never frees up into a failed
  // expectation instead of an endless loop.
  while (Light() == pulsesBefore && frames < 20) {
    h->CylinderTaptics();
    if (Light() == pulsesBefore) {
      Frames(1);
      ++frames;
    }
  }
  // Asked between frames, it lands in the fourth frame after the second pulse, no earlier.
  EXPECT_EQ(frames, 3);
}

TEST_F(HapticsTest, SwitchedOffNothingPulsesAndDirectPulsesAreNotLimited) {
  Services::HapticsPackage().SetHapticsActive(false);
  h->CannonShootTaptics();
  h->ObstacleTaptics();
  // Long enough for the obstacle's second pulse, due one frame after the first, so the zero below
  // covers both.
  Frames(2);
  HitAnimCallback cb;
  cb.LightHaptic();
  EXPECT_EQ(Pulses().TotalCount(), 0);
  Services::HapticsPackage().SetHapticsActive(true);
  Frames(5);  // the service cooled down meanwhile
  h->CannonShootTaptics();
  cb.LightHaptic();
  cb.RigidHaptic();
  cb.SoftHaptic();
  // One pulse from the service's shot and one from the direct callback in the same frame. If the
  // callback shared the rate limit, this would be 1.
  EXPECT_EQ(Light(), 2);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Rigid), 1);
  EXPECT_EQ(Pulses().Count(ImpactStrength::Soft), 1);
}

TEST_F(HapticsTest, VibrationSettingIsAppliedAtTheLevelStart) {
  Prefs().SetInt("Vibrations", 0);
  // The stored setting takes effect when a level starts, so each change is followed by a restart
  // and two frames before the haptics package is asked.
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FALSE(Services::HapticsPackage().HapticsActive());
  Prefs().SetInt("Vibrations", 1);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_TRUE(Services::HapticsPackage().HapticsActive());
}

TEST_F(HapticsTest, SoundsRestartFromTheBeginningAndTheSettingMutes) {
  SoundsManager* s = SoundsManager::instance.Get();
  ASSERT_NE(s, nullptr);
  // Clears whatever the level start may have left playing, so that the voice count below belongs
  // to the explosion alone.
  Mixer::Main().StopAll();
  for (int i = 0; i < 3; ++i) s->ExplosionSound();  // three starts in one frame: one voice
  EXPECT_EQ(Mixer::Main().VoiceCount(), 1u);
  EXPECT_TRUE(s->Explosion->IsPlaying());
  Prefs().SetInt("Sounds", 0);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FLOAT_EQ(Mixer::Main().MasterVolume(), 0.f);
  Prefs().SetInt("Sounds", 1);
  UiManager::instance->RestartButFunc();
  Frames(2);
  EXPECT_FLOAT_EQ(Mixer::Main().MasterVolume(), 1.f);
  Mixer::Main().StopAll();
}

// Remote configuration copied into the store, once per run, when it becomes ready.
class RemoteConfigCopyTest : public GameFixture {
 protected:
  // A derived fixture sets remote in its constructor, which GoogleTest runs before SetUp(), so the
  // text is there in time to be written. Null writes no file. The stored income of 123 differs
  // from the default of 100, so a value that was kept can be told from one that was replaced.
  void Prepare() override {
    Prefs().SetInt("LvlIncome", 123);
    if (remote) std::ofstream(dataDir / "remote-config.json") << remote;
  }
  // Runs frames until the remote configuration has arrived, at most 5 s.
  void UntilRemoteArrives() {
    // Running out of frames is not reported here, so the caller has to assert that the
    // configuration arrived.
    for (int i = 0; i < 300 && !Services::Analytics().IsRemoteConfigsReady(); ++i) Frames(1);
  }
  const char* remote = nullptr;
};

TEST_F(RemoteConfigCopyTest, WithoutARemoteConfigurationTheStoreKeepsItsValues) {
  Frames(3);
  EXPECT_EQ(Prefs().GetInt("LvlIncome", 100), 123);
  EXPECT_FALSE(RemoteConfig::GaDataFtched);
}

class RemoteConfigFileTest : public RemoteConfigCopyTest {
 protected:
  RemoteConfigFileTest() {
    // Texts and a bare JSON number are mixed on purpose of coverage: both forms must be read.
    // Grenades and BoosterType are absent, and the test expects their defaults, 10 and "NoAds", in
    // the store.
    remote = R"({"LvlIncome": "250", "CoinPusherPr": "55", "ShootDelay": "fast", "Magnets": " 7 ",
                 "BoosterDelay": "12.5", "MachineGun": 1.5})";
  }
};

TEST_F(RemoteConfigFileTest, EachKeyIsReadAsItsNumberAndABadOneStoresItsDefault) {
  // Until it arrives the game reads what the store holds, and asks again every frame.
  while (Time::unscaledTime < 1.9) Frames(1);
  EXPECT_FALSE(Services::Analytics().IsRemoteConfigsReady()) << "it takes its delay to arrive";
  EXPECT_FALSE(RemoteConfig::GaDataFtched);
  // Three times the stored income: 3 x 123 = 369. After the copy the same call gives 3 x 250 =
  // 750.
  EXPECT_EQ(LevelRewards::LevelReward(), 369);
  UntilRemoteArrives();
  ASSERT_TRUE(Services::Analytics().IsRemoteConfigsReady());
  EXPECT_LT(Time::unscaledTime, 2.1);
  ASSERT_TRUE(RemoteConfig::GaDataFtched) << "copied in the frame it arrives";
  EXPECT_EQ(Prefs().GetInt("LvlIncome", 0), 250);
  EXPECT_EQ(LevelRewards::LevelReward(), 750);
  EXPECT_EQ(Prefs().GetInt("CoinPusherPrice", 0), 55);
  // The remote key CoinPusherPr is stored under CoinPusherPrice, and its remote name must not
  // appear in the store.
  EXPECT_FALSE(Prefs().HasKey("CoinPusherPr"));
  EXPECT_FLOAT_EQ(Prefs().GetFloat("ShootDelay", 0), 0.25f) << "a malformed value stores the default, never 0";
  EXPECT_EQ(Prefs().GetInt("MachineGun", 0), 100) << "1.5 is not a whole number";
  EXPECT_EQ(Prefs().GetInt("Magnets", 0), 7);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("BoosterDelay", 0), 12.5f);
  EXPECT_EQ(Prefs().GetInt("Grenades", 0), 10);
  EXPECT_EQ(Prefs().GetString("BoosterType", ""), "NoAds");

  // Once per run: a later change of the remote values waits for the next start of the game.
  Prefs().SetInt("LvlIncome", 300);
  // A second copy would put the remote 250 back over the 300 just written.
  Ui()->RestartButFunc();
  Frames(3);
  EXPECT_EQ(Prefs().GetInt("LvlIncome", 0), 300);
}

class RemoteConfigBreakingValues : public RemoteConfigCopyTest {
 protected:
  RemoteConfigBreakingValues() {
    // Each value breaks a rule in its own way. "2000000000" still fits 32 bits, so it is read and
    // then clamped to 1000, while "1e30" is not a whole number and "NaN" is no number, so those
    // two give way to their defaults, 100 and 10. The zeros and negatives are raised to the lower
    // bound of their key.
    remote = R"({"BoosterDelay": "-1", "ShootDelay": "0", "LvlIncome": "1e30", "CannonUpgDla": "0",
                 "Magnets": "2000000000", "CoinPusherPr": "-5", "Grenades": "NaN", "MachineGun": 0})";
  }
  // A member is built before SetUp() runs, so lines logged while the game starts are captured too.
  log::Capture capture;
};

TEST_F(RemoteConfigBreakingValues, AreClampedToASoundRangeOrReplacedByTheDefaultWithOneLogLineEach) {
  UntilRemoteArrives();
  ASSERT_TRUE(RemoteConfig::GaDataFtched);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("BoosterDelay", 0), 1.f);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("ShootDelay", 0), 0.02f);
  EXPECT_EQ(Prefs().GetInt("LvlIncome", 0), 100) << "not a whole number of 32 bits: the default";
  EXPECT_EQ(Prefs().GetInt("CannonUpgDla", 0), 1);
  EXPECT_EQ(Prefs().GetInt("Magnets", 0), 1000);
  EXPECT_EQ(Prefs().GetInt("CoinPusherPrice", 0), 1);
  EXPECT_EQ(Prefs().GetInt("Grenades", 0), 10);
  EXPECT_EQ(Prefs().GetInt("MachineGun", 0), 1);
  // The log uses the remote names, hence CoinPusherPr here. The space after the key in the search
  // keeps it from matching a longer name such as CoinPusherPrice.
  for (const char* key : {"BoosterDelay", "ShootDelay", "LvlIncome", "CannonUpgDla", "Magnets", "CoinPusherPr",
                          "Grenades", "MachineGun"}) {
    int lines = 0;
    for (const std::string& l : capture.Lines())
      if (l.find(std::string("remote config: ") + key + " ") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << key;
  }
  EXPECT_EQ(LevelRewards::LevelReward(), 300);
}

TEST(RemoteConfigNumbers, WholeAndDecimalTextsAreReadStrictly) {
  struct Case {
    const char* text;
    bool whole;
    int w;
    bool decimal;
    float d;
  };
  // The two readers differ at the edges: 99999999999 is too large for a 32-bit int but fine as a
  // float, whereas 1e40 exceeds even the float range and both refuse it. A comma is no decimal
  // point, and nan and inf are refused although they are valid float spellings. The number is
  // compared only when the text is accepted, so nothing is fixed here about the output after a
  // refusal.
  for (const Case& c : {Case{"250", true, 250, true, 250.f}, Case{"-3", true, -3, true, -3.f},
                        Case{"0.25", false, 0, true, 0.25f}, Case{"1,5", false, 0, false, 0},
                        Case{"", false, 0, false, 0}, Case{"99999999999", false, 0, true, 99999999999.f},
                        Case{"nan", false, 0, false, 0}, Case{"inf", false, 0, false, 0},
                        Case{"1e40", false, 0, false, 0}, Case{"+", false, 0, false, 0}}) {
    int w = 0;
    float d = 0;
    EXPECT_EQ(RemoteConfig::ReadWhole(c.text, w), c.whole) << c.text;
    if (c.whole) {
      EXPECT_EQ(w, c.w) << c.text;
    }
    EXPECT_EQ(RemoteConfig::ReadDecimal(c.text, d), c.decimal) << c.text;
    if (c.decimal) {
      EXPECT_FLOAT_EQ(d, c.d) << c.text;
    }
  }
}

// The local ad network's full-screen panel: what a player sees and presses while an ad plays.
class AdPanelTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Frames(2);
    ReadyRewardedAd();
    // Each handler appends its word to seen, so the tests compare the order of the events as well
    // as which ones came.
    auto note = [this](const char* what) { return [this, what](const std::string&) { seen.push_back(what); }; };
    AdsNetwork::RewardedHandlers h;
    h.displayed = note("displayed");
    h.clicked = note("clicked");
    h.hidden = note("hidden");
    h.rewardReceived = [this](const std::string&, const std::string&, int) { seen.push_back("reward"); };
    Services::Ads().SetRewardedHandlers(h);
  }
  bool Shown(const std::string& name) {
    GameObject* g = app->scene().Find(name);
    return g && g->activeInHierarchy();
  }
  // Unlike Shown(), this does not check that the object was found, so call it only for one known
  // to exist.
  std::string TextOf(const std::string& name) { return app->scene().Find(name)->GetComponent<Text>()->text; }
  // Measured in unscaled time because the test sets timeScale to 0, where scaled time would never
  // reach the end. The 1e-9 avoids an extra frame when rounding leaves the sum of frame times just
  // short of it.
  void RunUnscaled(double seconds) {
    double end = Time::unscaledTime + seconds;
    while (Time::unscaledTime + 1e-9 < end) app->Frame();
  }
  std::vector<std::string> seen;
};

TEST_F(AdPanelTest, CountsDownInUnscaledSecondsAndEachControlReportsWhatItShould) {
  // Takes the graphic a tap at this point would hit and looks up its parents for the panel, so it
  // tells who receives the tap, not merely what is drawn there.
  auto onPanel = [this](glm::vec2 p) {
    Graphic* g = UiInput::Raycast(app->scene(), p);
    return g && g->gameObject()->GetComponentInParent<LocalAdPanel>();
  };
  const glm::vec2 below{270, 700};  // a point of the game under the panel
  EXPECT_FALSE(Shown("AdScreen"));
  EXPECT_FALSE(onPanel(below));
  Services::Ads().ShowRewardedAd(Services::settings().rewardedAdUnit);
  Time::timeScale = 0;  // as while any ad shows
  Frames(1);
  ASSERT_TRUE(Shown("AdScreen"));
  EXPECT_EQ(TextOf("AdTitle"), "Rewarded ad");
  EXPECT_EQ(TextOf("AdCountdown"), "Reward in 5");
  EXPECT_TRUE(onPanel(below)) << "the panel takes every tap";
  // With the frame above, slightly more than a second has passed. Just under 4 of the 5 seconds
  // remain, which rounds up to 4.
  RunUnscaled(1.0);
  EXPECT_EQ(TextOf("AdCountdown"), "Reward in 4");
  Press("AdClickArea");
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "clicked"}));
  // Brings the total past 5 seconds. The reward must be reported before the panel is hidden, and
  // the earlier click must not have ended the ad.
  RunUnscaled(4.0);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "clicked", "reward", "hidden"}));
  Frames(1);
  EXPECT_FALSE(Shown("AdScreen"));
  Time::timeScale = 1;

  // The next ad, closed before its end: hidden only, even once its time is over.
  ReadyRewardedAd();
  seen.clear();
  Services::Ads().ShowRewardedAd(Services::settings().rewardedAdUnit);
  Frames(30);
  Press("AdCloseBut");
  // Longer than the whole 5 second ad, so a reward still pending after the close would show up in
  // seen.
  RunUnscaled(6.0);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "hidden"}));
  EXPECT_FALSE(Shown("AdScreen"));
}

// Fractions round up, so 4.01 still reads 5 and 0.2 reads 1; the text reaches 0 only when no time
// is left.
TEST(AdPanelText, CountsWholeSecondsUp) {
  EXPECT_EQ(lang::English(LocalAdPanel::CountdownText(5)), "Reward in 5");
  EXPECT_EQ(lang::English(LocalAdPanel::CountdownText(4.01)), "Reward in 5");
  EXPECT_EQ(lang::English(LocalAdPanel::CountdownText(0.2)), "Reward in 1");
  EXPECT_EQ(lang::English(LocalAdPanel::CountdownText(0)), "Reward in 0");
}
