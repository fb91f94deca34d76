// The upgrade offer and temporary perks, the rate-us prompt, the settings toggles and the
// debug tools, driven through the level scene.
#include "base/PrefsKeys.h"
#include "level/DebugWindow.h"
#include "shooting/Cannon.h"
#include "level/RateUsWindow.h"
#include "platform/audio/Mixer.h"
#include "platform/scene/Scene.h"
#include "platform/sdk/UrlOpener.h"
#include "support/GameFixture.h"
#include "level/UpgradeOffer.h"
#include "level/Settings.h"

using namespace gf;

// Drives the level scene through its panels, by calling the handlers behind the controls or by
// scripted pointer taps, then reads back what is shown, what is stored and what the services
// recorded. Level restarts are the main tool: they tell state that must live on, such as the
// offer's delay and the running perks, from what is counted or applied again at each start. Timed
// behaviour is set up by writing the delay or a perk's time directly, then running game time to
// just short of a limit and just past it.
class FlowPanelsTest : public GameFixture {
 protected:
  // The rating tests compare this address with what the recording opener was asked to open, so the
  // two must stay equal.
  void Configure(AppOptions& o) override { o.settings.push_back({"store_url", "https://example.com/glassfall", "test"}); }
  // Finds hidden objects too, so a test can read a panel's parts whether or not it is open.
  GameObject* Object(const std::string& name) { return app->scene().FindIncludingInactive(name); }
  void Restart() {
    Ui()->RestartButFunc();
    Frames(2);
  }
};

TEST_F(FlowPanelsTest, TheFirstOfferComesAfterItsDelayAcrossLevelLoadsAndNeverOffersARunningKind) {
  Prefs().SetInt("CannonUpgDla", 3);
  UpgradeOffer::CannonUpgDla = -100.f;
  // With kinds 1 to 5 running, kind 0 is the one choice left, so the pick cannot vary between
  // runs.
  UpgradeOffer::temporaryPerks.value() = std::vector<TemporaryPerk>{{1, 300}, {2, 300}, {3, 300}, {4, 300}, {5, 300}};
  Restart();
  RunUntil(Time::time + 1.5);
  EXPECT_FALSE(Shown("CannonUpgRoot"));
  Restart();  // the delay runs on across a level load
  RunUntil(Time::time + 2.0);
  ASSERT_TRUE(Shown("CannonUpgRoot"));
  EXPECT_EQ(Home<UpgradeOffer>()->UpgPerkInd, 0) << "the only kind not running";
  EXPECT_TRUE(Shown("CannonUpgBut0"));
  EXPECT_FALSE(Shown("CannonUpgBut1"));
}

TEST_F(FlowPanelsTest, AGrantRunsFiveMinutesAtOnePointFiveShowsItsBadgeAndOffersAnotherKindAtOnce) {
  // A delay of zero makes the offer due at once, so its kind is already chosen when it is read
  // below.
  UpgradeOffer::CannonUpgDla = 0.f;
  Restart();
  Frames(2);
  int first = Home<UpgradeOffer>()->UpgPerkInd;
  Home<UpgradeOffer>()->CannonUpgrade();  // what the offer's ad pays
  ASSERT_EQ(UpgradeOffer::temporaryPerks.size(), 1u);
  EXPECT_EQ(UiManager::GetCurTempPerkBonus(first), 1.5f);
  // There are six kinds, 0 to 5, and the modulo wraps 5 round to 0; a kind that was not granted
  // keeps the neutral factor of 1.
  EXPECT_EQ(UiManager::GetCurTempPerkBonus((first + 1) % 6), 1.f);
  EXPECT_NE(Home<UpgradeOffer>()->UpgPerkInd, first) << "the next offer comes at once for another kind";
  EXPECT_TRUE(Shown("CannonUpgBut" + std::to_string(Home<UpgradeOffer>()->UpgPerkInd)));
  EXPECT_TRUE(Shown("TempPerks0"));
  EXPECT_EQ(Object("TempPerks0")->transform().GetChild(1)->gameObject()->GetComponent<Image>()->picture,
            "perk_" + std::to_string(first));
  Restart();
  // The tolerance covers the few frames that tick between the grant and this check.
  EXPECT_NEAR(UpgradeOffer::temporaryPerks[0].time, 300.f, 0.2f) << "kept across a restart";
  // Less than one frame is left, so the perk runs out within the two frames that follow.
  UpgradeOffer::temporaryPerks[0].time = 0.01f;
  Frames(2);
  EXPECT_TRUE(UpgradeOffer::temporaryPerks.empty());
  EXPECT_FALSE(Shown("TempPerks0"));
}

TEST_F(FlowPanelsTest, TwoPerksShowGroupOneInListOrderAndTheSurvivorMovesUp) {
  // Group n shows n + 1 perks, and in it child i + 1 is the icon of perk i. Two perks therefore
  // use group 1, children 1 and 2; when the one-second perk ends, kind 5 moves to group 0, child
  // 1.
  UpgradeOffer::temporaryPerks.value() = std::vector<TemporaryPerk>{{1, 1.f}, {5, 300.f}};
  Home<UpgradeOffer>()->UpdatePerksBadges();
  auto icon = [&](int group, int child) {
    return Object("TempPerks" + std::to_string(group))->transform().GetChild(child)->gameObject()->GetComponent<Image>()->picture;
  };
  EXPECT_TRUE(Shown("TempPerks1"));
  EXPECT_EQ(icon(1, 1), "perk_1");
  EXPECT_EQ(icon(1, 2), "perk_5");
  RunUntil(Time::time + 1.1);
  EXPECT_FALSE(Shown("TempPerks1"));
  EXPECT_TRUE(Shown("TempPerks0"));
  EXPECT_EQ(icon(0, 1), "perk_5");
}

TEST_F(FlowPanelsTest, TheRateUsPromptOpensEveryTenthStartUntilRatedAndRatingOpensTheStorePage) {
  // The cast is to a reference, so any other opener throws here instead of letting the test go on
  // without a record.
  auto& opener = dynamic_cast<RecordingUrlOpener&>(Services::Opener());
  Frames(2);
  EXPECT_EQ(RateUsWindow::LastShowTime(), 1) << "the first level start counted";
  for (int start = 2; start <= 9; ++start) Restart();
  EXPECT_FALSE(Shown("RateUsWindow/Window") || Shown("Panel")) << "not at the ninth";
  Restart();
  ASSERT_TRUE(Shown("Panel")) << "the tenth start opens it";
  EXPECT_EQ(RateUsWindow::LastShowTime(), 0);
  auto* group = Object("RateUsNoThanks")->GetComponent<CanvasGroup>();
  // With the two frames of the restart this is about 1.43 s, just inside the invisible time; the
  // next wait ends at about 2.1 s, when the fade must be complete.
  RunUntil(Time::time + 1.4);
  EXPECT_FLOAT_EQ(group->alpha, 0.f) << "the decline control is invisible for 1.5 s";
  RunUntil(Time::time + 0.7);
  EXPECT_FLOAT_EQ(group->alpha, 1.f);
  RateUsWindow::Instance->Close();
  EXPECT_FALSE(Shown("Panel"));
  // Opening set the count back to 0, so ten more starts are needed, not nine as after the first
  // level start.
  for (int i = 0; i < 10; ++i) Restart();
  ASSERT_TRUE(Shown("Panel")) << "declining opens it again ten starts later";
  RateUsWindow::Instance->Rate();
  EXPECT_EQ(opener.opened, std::vector<std::string>({"https://example.com/glassfall"}));
  // Twenty starts are two full rounds of the count, so a prompt that was merely put off would show
  // up.
  for (int i = 0; i < 20; ++i) Restart();
  EXPECT_FALSE(Shown("Panel")) << "never again after rating";
}

// Taps that go on as the prompt opens at a level start, right where its rate control is, never
// open the store page; a tap after the finger has rested a moment does.
TEST_F(FlowPanelsTest, TapsContinuingThroughTheRateUsPromptNeverOpenTheStorePage) {
  auto& opener = dynamic_cast<RecordingUrlOpener&>(Services::Opener());
  Frames(2);
  // Nine starts are already counted, so the restart below is the tenth and opens the prompt.
  Prefs().SetInt("RateUsLastShowTime", 9);
  Restart();
  ASSERT_TRUE(Shown("Panel"));
  glm::vec2 at = Object("RateBut")->GetComponent<RectTransform>()->ScreenRect().center();
  auto tap = [&] {
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    Frames(17);  // one tap every 0.3 s
  };
  // Fifteen taps last 4.5 s, so it is not enough for the prompt to have been open a while: the 0.3
  // s rhythm itself must keep the control from acting.
  for (int i = 0; i < 15; ++i) tap();
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(Shown("Panel"));
  // Together with the 17 released frames of the last tap, the finger has rested for nearly a
  // second.
  RunUntil(Time::time + 0.7);
  tap();
  EXPECT_EQ(opener.opened, std::vector<std::string>({"https://example.com/glassfall"}));
}

TEST_F(FlowPanelsTest, SettingsTogglesFlipAndWriteEachTime) {
  ASSERT_TRUE(Shown("SettingsButGO"));
  Home<Settings>()->SettingsBut();
  EXPECT_TRUE(Shown("SettingsPanel"));
  EXPECT_FALSE(Shown("GemsMultiplierRoot"));
  EXPECT_FALSE(Shown("SpinWheelGO"));
  Home<Settings>()->SoundsBut();
  // The fallback is the opposite of the expected value, here and in the reads below, so a key that
  // was never written fails the check.
  EXPECT_EQ(Prefs().GetInt("Sounds", 1), 0);
  EXPECT_EQ(Mixer::Main().MasterVolume(), 0.f);
  EXPECT_EQ(Object("SoundsButImg")->GetComponent<Image>()->picture, "sound_off");
  Home<Settings>()->SoundsBut();
  EXPECT_EQ(Prefs().GetInt("Sounds", 0), 1);
  EXPECT_EQ(Mixer::Main().MasterVolume(), 1.f);
  EXPECT_EQ(Object("SoundsButImg")->GetComponent<Image>()->picture, "sound_on");
  Home<Settings>()->VibrationsBut();
  EXPECT_EQ(Prefs().GetInt("Vibrations", 1), 0);
  EXPECT_FALSE(Services::HapticsPackage().HapticsActive());
  EXPECT_EQ(Object("VibrationsButImg")->GetComponent<Image>()->picture, "vibration_off");
  Restart();
  EXPECT_FALSE(Services::HapticsPackage().HapticsActive()) << "applied again at the level start";
  EXPECT_EQ(Object("VibrationsButImg")->GetComponent<Image>()->picture, "vibration_off");
  // The panel is closed after the restart, so the first call opens it and the second closes it,
  // which must bring the level's own controls back.
  Home<Settings>()->SettingsBut();
  Home<Settings>()->SettingsBut();
  EXPECT_FALSE(Shown("SettingsPanel"));
  EXPECT_TRUE(Shown("GemsMultiplierRoot"));
}

// The debug gesture as a finger makes it: five taps on the level label during play open the
// window and fire no shot.
TEST_F(FlowPanelsTest, FiveTapsOnTheLevelLabelOpenTheDebugWindowAndFireNothing) {
  Frames(2);
  Press("TapToStart");
  Frames(30);
  int shots = 0;
  // The address of the counter is the key of the listener. It has to be removed under the same key
  // before the test ends, because the listener refers to a local variable.
  Cannon::OnShoot.value().Add(&shots, [&shots] { ++shots; });
  glm::vec2 at = Object("CurLevelText")->GetComponent<RectTransform>()->ScreenRect().center();
  for (int i = 0; i < DebugWindow::kSecretTaps; ++i) {
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    Frames(12);
  }
  Cannon::OnShoot.value().Remove(&shots);
  // Searched below its own root, since the rate-us prompt also has a child named Window.
  EXPECT_TRUE(Object("DebugWindow")->transform().Find("Window")->gameObject()->activeInHierarchy());
  EXPECT_EQ(shots, 0);
}

TEST_F(FlowPanelsTest, SetLevelsKeepsGemsAndUnlocksAndClearDataStartsOver) {
  Prefs().SetInt("CurLevel", 120);
  Prefs().SetInt("Gems", 777);
  Prefs().SetInt("OpenedBonuses", 5);
  Home<DebugWindow>()->OpenAllInShop();
  auto* debug = app->scene().FindComponent<DebugWindow>(true);
  ASSERT_NE(debug, nullptr);
  for (int i = 0; i < DebugWindow::kSecretTaps; ++i) debug->SecretTap();
  EXPECT_TRUE(Object("DebugWindow")->transform().Find("Window")->gameObject()->activeInHierarchy()) << "five taps open it";
  debug->SetLevels(1);
  Frames(2);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), 1);
  EXPECT_EQ(DebugWindow::LevelsType(), 1);
  EXPECT_NE(Object("Level_0_set1"), nullptr) << "level 1 plays layout 0 of the chosen set";
  EXPECT_EQ(Object("CurLevelText")->GetComponent<Text>()->text, "Level 1");
  EXPECT_EQ(Prefs().GetInt("Gems", 0), 777);
  EXPECT_EQ(Prefs().GetInt("OpenedBonuses", 0), 5);
  EXPECT_EQ(Prefs().GetInt("OpenedCannons", 0), 12);
  EXPECT_EQ(Prefs().GetInt("OpenedHits", 0), 9);
  EXPECT_EQ(Prefs().GetInt("OpenedTrails", 0), 9);

  {
    log::Capture cap;
    // Level numbers start at 1 and layouts at 0, so level 2 asks the set for layout 1. The log
    // capture lives only in this block and counts the fallback message of this restart.
    Prefs().SetInt("CurLevel", 2);
    Restart();
    EXPECT_NE(Object("Level_1"), nullptr) << "a layout the set lacks is the built-in one";
    EXPECT_EQ(cap.Count("level set 1 has no Levels1/Level_1; the built-in layout plays"), 1);
  }
  // Looked up again, because the pointer found above dates from before the level was loaded anew.
  app->scene().FindComponent<DebugWindow>(true)->SetLevels(0);
  Frames(2);
  EXPECT_NE(Object("Level_0"), nullptr) << "set 0 is the built-in one";
  EXPECT_EQ(Object("Level_0_set1"), nullptr);

  // Sound is switched off first, so that full volume after the clear proves the setting was really
  // reset.
  Home<Settings>()->SoundsBut();
  app->scene().FindComponent<ForTest>(true)->ClearData();
  Restart();
  EXPECT_EQ(Object("CurLevelText")->GetComponent<Text>()->text, "Level 1");
  EXPECT_EQ(Object("GemsTotal")->GetComponent<Text>()->text, "0");
  EXPECT_EQ(Mixer::Main().MasterVolume(), 1.f);
  EXPECT_TRUE(Services::HapticsPackage().HapticsActive());
  // The restart itself is the first start counted after the clear, hence 1 and not 0.
  EXPECT_EQ(RateUsWindow::LastShowTime(), 1) << "the rate-us count starts over";
}

// The drift and the leave take 16 + 5 = 21 s. The loop stops at 21.2 s, when the reloaded delay of
// 10 has run for about 0.2 s and stands near 9.8. After 9 more seconds about 0.8 s is left, so the
// offer is still away; another 1.5 s brings it.
TEST_F(FlowPanelsTest, AnOfferDriftsSixteenSecondsLeavesInFiveAndTheNextWaitsForTheStoredDelay) {
  Prefs().SetInt("CannonUpgDla", 10);
  UpgradeOffer::CannonUpgDla = 0.f;
  Restart();
  Time::timeScale = 1.f;  // the test layout is won after a second: keep full speed
  ASSERT_TRUE(Shown("CannonUpgRoot"));
  auto* root = Object("CannonUpgRoot")->GetComponent<RectTransform>();
  double shownAt = Time::time;
  glm::vec2 prev = root->anchoredPosition;
  float maxStep = 0;
  while (Time::time - shownAt < 21.2) {
    Frames(1);
    // Set again after each frame, as the win may change the time scale while the loop runs.
    Time::timeScale = 1.f;
    maxStep = std::max(maxStep, glm::length(root->anchoredPosition - prev));
    prev = root->anchoredPosition;
  }
  EXPECT_LE(maxStep, 1.5f + 1e-4f) << "at most 1.5 UI units a frame";
  EXPECT_GT(root->anchoredPosition.x, 100.f) << "leaving to the right";
  EXPECT_NEAR(UpgradeOffer::CannonUpgDla, 9.8f, 0.2f) << "the stored delay is reloaded after the leave";
  Object("CannonUpgRoot")->SetActive(false);  // to see the next one come
  auto runFor = [&](double s) {
    for (double end = Time::time + s; Time::time < end;) {
      Frames(1);
      Time::timeScale = 1.f;
    }
  };
  runFor(9.0);
  EXPECT_FALSE(Shown("CannonUpgRoot"));
  runFor(1.5);
  EXPECT_TRUE(Shown("CannonUpgRoot"));
}

// No kind is left to offer: the root still appears, but without a button, and the badges use the
// last group, the one for six perks.
TEST_F(FlowPanelsTest, WithSixPerksRunningTheOfferShowsNoButton) {
  UpgradeOffer::temporaryPerks.value() = std::vector<TemporaryPerk>{{0, 300}, {1, 300}, {2, 300}, {3, 300}, {4, 300}, {5, 300}};
  UpgradeOffer::CannonUpgDla = 0.f;
  Restart();
  EXPECT_TRUE(Shown("CannonUpgRoot"));
  for (int k = 0; k < 6; ++k) EXPECT_FALSE(Shown("CannonUpgBut" + std::to_string(k))) << k;
  EXPECT_TRUE(Shown("TempPerks5"));
}
