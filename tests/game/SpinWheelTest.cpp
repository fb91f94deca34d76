/*
 * Runs the daily wheel inside a live level scene and checks its angle arithmetic, its prizes, the
 * days on which it is offered, and the labels and badges it shows. Prepare puts the device's day
 * and the stored preferences in place, and the wheel reports back through those same preferences,
 * which the tests read after collecting. Some tests set an angle and collect at once, while others
 * let the spin run and watch the controls appear in order.
 */
#include <cmath>
#include <optional>

#include "base/PrefsKeys.h"
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "support/GameFixture.h"
#include "level/SpinWheel.h"
#include "platform/core/DeviceClock.h"
#include "platform/scene/Scene.h"
#include "level/LevelRewards.h"
#include "platform/audio/Mixer.h"

using namespace gf;

// The daily wheel in the level scene, with the device's date set by the test.
class SpinWheelTest : public GameFixture {
 protected:
  // A derived fixture must set storedDay and daily before it calls this, since the fields are read
  // here and not again. With storedDay empty, DateOfPrevSpin is not written and reads as the
  // caller's fallback.
  void Prepare() override {
    SetDay(today);
    if (storedDay) Prefs().SetInt("DateOfPrevSpin", *storedDay);
    for (auto& [k, v] : daily) Prefs().SetFloat(k, v);
  }
  void TearDown() override {
    // The date source is shared by the whole process, so the test's day would carry over into the
    // next test if it were left set.
    Device::SetDateSource({});
    GameFixture::TearDown();
  }
  static void SetDay(int dayOfYear, int year = 2026) {
    Device::SetDateSource([=] { return LocalDate{year, 1, 1, dayOfYear}; });
  }
  SpinWheel* Wheel() {
    return app->scene().FindComponent<SpinWheel>();
  }
  GameObject* Object(const std::string& name) { return app->scene().FindIncludingInactive(name); }
  std::string TextOf(const std::string& name) {
    GameObject* g = Object(name);
    Text* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : "";
  }
  std::string BadgeText(int slot) {
    return Object("DailyPerk" + std::to_string(slot))->transform().GetChild(0)->gameObject()->GetComponent<Text>()->text;
  }

  int today = 100;
  std::optional<int> storedDay;
  std::vector<std::pair<std::string, float>> daily;
};

TEST(SpinWheelSectors, TheStopAngleChoosesTheSectorOnEachSideOfEveryEdge) {
  struct Case {
    float angle;
    int sector;
  } cases[] = {{0, 0},     {38.9f, 0}, {39, 1},     {77.9f, 1}, {78, 2},   {116.9f, 2}, {117, 3},
               {155.9f, 3}, {156, 4},   {194.9f, 4}, {195, 5},   {233.9f, 5}, {234, 6},   {272.9f, 6},
               {273, 7},   {311.9f, 7}, {312, 8},   {350.9f, 8}, {351, 9},   {359.9f, 9}};
  // The sector is the whole part of the angle over 39: 116.9 / 39 = 2.997 gives 2 and 117 / 39
  // gives 3. Nine such wedges end at 351, which leaves the last nine degrees as sector 9, the one
  // without a prize.
  for (const Case& c : cases) EXPECT_EQ(SpinWheel::SectorIndex(c.angle), c.sector) << c.angle;
  EXPECT_EQ(SpinWheel::PrizeOf(8), SpinWheel::Prize::Lives);
  EXPECT_EQ(SpinWheel::PrizeOf(9), SpinWheel::Prize::Nothing);
  // The collect pulse uses another divisor: at 78.5 sector 2 pays while sector 1 pulses.
  EXPECT_EQ(SpinWheel::SectorIndex(78.5f), 2);
  EXPECT_EQ(SpinWheel::SectorIndex(78.5f, SpinWheel::kPulseDivisor), 1);
  // Together with the line above, this holds the pulse divisor over 39.25 (78.5 / 2) and to at
  // most 39.6 (356.4 / 9).
  EXPECT_EQ(SpinWheel::SectorIndex(356.4f, SpinWheel::kPulseDivisor), 9);
  EXPECT_FLOAT_EQ(SpinWheel::NormalizeAngle(-1), 359);
  EXPECT_FLOAT_EQ(SpinWheel::NormalizeAngle(-720), 0);
  // Adding 360 to so small a negative rounds to exactly 360 in a float, which must come back as 0
  // to keep the result below 360.
  EXPECT_FLOAT_EQ(SpinWheel::NormalizeAngle(-1e-8f), 0);
}

TEST_F(SpinWheelTest, EachSectorPaysItsPrizeAndMarksTheDay) {
  struct Case {
    float angle;
    int gems;
    const char* key;  // the day-long bonus it raises, if any
    float value;
  } cases[] = {{10, 0, "DailyExtraAmmo", 1.05f},       {39, 200, nullptr, 0},  {116.9f, 0, "DailyExtraGems", 1.05f},
               {156, 0, "DailyBonusFrequently", 0.95f}, {195, 400, nullptr, 0}, {234, 0, "DailyExtraGems", 1.07f},
               {311.9f, 300, nullptr, 0},               {351, 0, nullptr, 0},   {359.9f, 0, nullptr, 0}};
  // Each case starts with no bonus, 50 gems and an unused day, so an earlier case cannot satisfy a
  // later one's checks. Sectors 3 and 8 pay lives and are not in the table.
  for (const Case& c : cases) {
    for (const char* k : {"DailyExtraAmmo", "DailyExtraGems", "DailyBonusFrequently"}) Prefs().SetFloat(k, 1);
    Prefs().SetInt("Gems", 50);
    Prefs().SetInt("DateOfPrevSpin", -1);
    Wheel()->SetAngle(c.angle);
    Wheel()->GetBonus();
    EXPECT_EQ(Prefs().GetInt("Gems", 0), 50 + c.gems) << c.angle;
    if (c.key) {
      EXPECT_FLOAT_EQ(Prefs().GetFloat(c.key, 1), c.value) << c.angle;
    }
    EXPECT_EQ(Prefs().GetInt("DateOfPrevSpin", -1), today) << c.angle;
    Frames(30);  // the reward pulse ends and the wheel closes
  }
  // The last gem prize was 50 + 300. The two cases after it reset the stored gems to 50 and pay
  // nothing, and the label still shows the last paid total.
  EXPECT_EQ(Object("GemsTotal")->GetComponent<Text>()->text, "350");
}

TEST_F(SpinWheelTest, ASpinTurnsFiveSecondsStopsOnAnEvenAngleAndOffersTheCollectControl) {
  Frames(2);
  ASSERT_TRUE(Shown("ShowSpinWheelButGO")) << "a new day offers the wheel";
  Wheel()->ShowSpinWheel();
  EXPECT_FALSE(Shown("ShowSpinWheelButGO"));
  EXPECT_TRUE(Shown("SpinRVBut"));
  // 1.4 s and then 1.6 s lie on either side of the 1.5 s wait; 4.9 s and 5.4 s below bracket the
  // five-second turn in the same way.
  RunUntil(Time::time + 1.4);
  EXPECT_FALSE(Shown("NoThanksButGO")) << "the decline control waits 1.5 s";
  RunUntil(Time::time + 0.2);
  EXPECT_TRUE(Shown("NoThanksButGO"));
  Wheel()->RvSpinReward();  // what the ad's reward runs
  EXPECT_FALSE(Shown("SpinRVBut"));
  EXPECT_FALSE(Shown("NoThanksButGO"));
  RunUntil(Time::time + 4.9);
  EXPECT_FALSE(Shown("GetBut")) << "still turning";
  RunUntil(Time::time + 0.5);
  EXPECT_TRUE(Shown("GetBut"));
  EXPECT_TRUE(Shown("SectorsShadow"));
  float a = Wheel()->angle();
  EXPECT_EQ(a, static_cast<float>(static_cast<int>(a))) << "start 0 minus an even whole turn";
  // Whole turns of 360 are even too, so bringing the angle into range keeps it even: 0 - 750 +
  // 1080 = 330.
  EXPECT_EQ(static_cast<int>(a) % 2, 0);
  Wheel()->GetBonus();
  Frames(60);  // half speed: the test layout is won after a second
  EXPECT_FALSE(Shown("Window")) << "collecting closes the wheel";
  EXPECT_EQ(Prefs().GetInt("DateOfPrevSpin", -1), today);
}

TEST_F(SpinWheelTest, TheWheelTicksAsEachWedgesEdgePassesThePointer) {
  Frames(2);
  Mixer::Main().StartCapture();
  auto ticks = [] {
    int n = 0;
    for (const VoiceStart& v : Mixer::Main().Starts()) n += v.clip == "wheel tick";
    return n;
  };
  Wheel()->SetAngle(10);
  Wheel()->SetAngle(30);
  EXPECT_EQ(ticks(), 0) << "within one wedge";
  Wheel()->SetAngle(40);
  EXPECT_EQ(ticks(), 1);
  Wheel()->ShowSpinWheel();
  Wheel()->RvSpinReward();
  RunUntil(Time::time + 5.5);
  // Five seconds of a wheel slowing from fast: many edges, at most a tick a frame.
  EXPECT_GT(ticks(), 20);
  Mixer::Main().StopCapture();
}

TEST_F(SpinWheelTest, DecliningKeepsTheDayOpen) {
  Wheel()->ShowSpinWheel();
  Wheel()->NoThanksBut();
  Frames(30);
  EXPECT_FALSE(Shown("Window"));
  EXPECT_EQ(Prefs().GetInt("DateOfPrevSpin", -1), -1);
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_TRUE(Shown("ShowSpinWheelButGO"));
}

class SpinWheelSameDay : public SpinWheelTest {
 protected:
  void Prepare() override {
    storedDay = 100;
    daily = {{"DailyExtraGems", 1.07f}};
    SpinWheelTest::Prepare();
  }
};

TEST_F(SpinWheelSameDay, SameDayKeepsTheBonusesAndANewDayEndsThem) {
  Frames(2);
  EXPECT_FALSE(Shown("ShowSpinWheelButGO"));
  EXPECT_TRUE(Shown("DailyPerk0"));
  EXPECT_EQ(BadgeText(0), "+7%");
  EXPECT_EQ(LevelRewards::LevelReward(), 321) << "3 x 100 x 1.07";

  SetDay(100, 2027);  // a year later on the same day of the year: the same day
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_FALSE(Shown("ShowSpinWheelButGO"));

  SetDay(99);  // the clock set back a day is another day
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_TRUE(Shown("ShowSpinWheelButGO"));
  EXPECT_FALSE(Shown("DailyPerksParent"));
  // The fallback 0 makes a missing key fail: the bonus must have been written back to 1, not just
  // ignored.
  EXPECT_FLOAT_EQ(Prefs().GetFloat("DailyExtraGems", 0), 1.f);
}

// Each wedge's upright label stays inside its wedge and the disk whatever the disk's turn.
TEST_F(SpinWheelTest, EveryWedgeLabelStaysInsideItsWedgeAtEveryTurn) {
  Wheel()->ShowSpinWheel();
  Frames(2);
  RectTransform* disk = Object("Disk")->GetComponent<RectTransform>();
  const float radius = disk->LocalRect().size().x * 0.5f;
  for (float turn : {0.f, 17.f, 45.f, 90.f, 133.f, 200.f, 311.f}) {
    Wheel()->SetAngle(turn);
    for (int k = 0; k < 9; ++k) {
      SCOPED_TRACE(testing::Message() << "turn " << turn << ", sector " << k);
      GameObject* icon = disk->transform().GetChild(k)->GetChild(0)->gameObject();
      UiRect label = icon->transform().GetChild(0)->gameObject()->GetComponent<RectTransform>()->ScreenRect();
      // The angle brings the chosen sector under 12 o'clock: at 58.5 the middle of sector 1 is at
      // 58.5 - 58.5 = 0. The result may lie far below zero, as with turn 0 and sector 8, where it
      // is -331.5.
      float mid = turn - (39.f * k + 19.5f);  // the wedge's middle, clockwise from 12 o'clock
      glm::vec2 c = disk->ScreenRect().center();
      // A wedge under 180 degrees and a disk are both convex, so four corners inside them put the
      // whole rectangle inside.
      for (glm::vec2 p : {label.min, label.max, glm::vec2(label.min.x, label.max.y), glm::vec2(label.max.x, label.min.y)}) {
        glm::vec2 d = p - c;
        // Screen y grows downwards, so -d.y is up; with x as the first argument the angle is 0 at
        // 12 o'clock and grows clockwise, like mid.
        float at = glm::degrees(std::atan2(d.x, -d.y));
        // Takes the difference the short way round: 28 against -331.5 is 359.5, which becomes
        // -0.5.
        float off = std::remainder(at - mid, 360.f);
        EXPECT_LE(std::abs(off), 19.5f) << "across the wedge's edge";
        EXPECT_LE(glm::length(d), radius) << "off the disk";
      }
    }
  }
}

// The wedge for a shorter booster wait and the badge it leaves say the same.
TEST_F(SpinWheelTest, TheShorterWaitWedgeAndItsBadgeAgree) {
  Wheel()->SetAngle(160.f);  // sector 4
  Wheel()->GetBonus();
  EXPECT_FLOAT_EQ(Prefs().GetFloat("DailyBonusFrequently", 1.f), 0.95f);
  ASSERT_TRUE(Shown("DailyPerk2"));
  GameObject* icon = Object("Disk")->transform().GetChild(4)->GetChild(0)->gameObject();
  EXPECT_EQ(icon->transform().GetChild(0)->gameObject()->GetComponent<Text>()->text, BadgeText(2));
}

TEST_F(SpinWheelTest, BadgesShowTheFirstTwoBonusesInForce) {
  auto badges = [&] {
    Wheel()->UpdatePerksBadges();
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i)
      if (Shown("DailyPerk" + std::to_string(i))) shown.push_back(i);
    return shown;
  };
  EXPECT_TRUE(badges().empty());
  EXPECT_FALSE(Shown("DailyPerksParent"));
  Prefs().SetFloat("DailyBonusFrequently", 0.95f);
  EXPECT_EQ(badges(), std::vector<int>({2}));
  // A shorter wait is stored as a factor below 1 and shown as a gain: 1 - 0.95 is +5%.
  EXPECT_EQ(BadgeText(2), "+5%");
  EXPECT_FALSE(Shown("SecondDailyPerkBonusBG"));
  Prefs().SetFloat("DailyExtraGems", 1.12f);
  // The slot depends on the bonus and on its place: gems shows in slot 3 as the second badge, but
  // in slot 0 when it is alone, as in SpinWheelSameDay.
  EXPECT_EQ(badges(), std::vector<int>({2, 3}));
  EXPECT_EQ(BadgeText(3), "+12%");
  EXPECT_TRUE(Shown("SecondDailyPerkBonusBG"));
  Prefs().SetFloat("DailyExtraAmmo", 1.05f);
  EXPECT_EQ(badges(), std::vector<int>({2, 4})) << "with all three in force the gems bonus has no badge";
}

class SpinWheelBadDay : public SpinWheelTest {
 protected:
  void Prepare() override {
    storedDay = 999;
    daily = {{"DailyExtraAmmo", 1.05f}};
    SpinWheelTest::Prepare();
  }
  log::Capture capture;
};

TEST_F(SpinWheelBadDay, AStoredDayThatIsNoDateOffersTheWheelWithOneLogLine) {
  Frames(2);
  EXPECT_TRUE(Shown("ShowSpinWheelButGO"));
  EXPECT_FLOAT_EQ(Prefs().GetFloat("DailyExtraAmmo", 0), 1.f);
  // Two frames have run, so a count of one also shows that the message is not repeated each frame.
  EXPECT_EQ(capture.Count("SpinWheel: stored DateOfPrevSpin 999 is not a day of the year; the wheel is offered"), 1);
}

// Level 121 plays the test layout 120: a wall across the line of fire.
class SpinWheelLivesTest : public SpinWheelTest {
 protected:
  void Prepare() override {
    Prefs().SetInt("CurLevel", 121);
    SpinWheelTest::Prepare();
  }
  void TearDown() override {
    // Runs after the test's locals are gone, also when an ASSERT ends the test early, so the
    // counting wrapper that refers to them is taken out here. An empty grant means that it was
    // never put in.
    if (grant) Boosters::GrantLives = grant;
    SpinWheelTest::TearDown();
  }
  std::string Hearts() {
    std::string s;
    for (int i = 0; i < 3; ++i) s += Shown("Heart" + std::to_string(i)) ? '1' : '0';
    return s;
  }
  std::function<void()> grant;  // the game's own, wired at start-up
};

TEST_F(SpinWheelLivesTest, TheLivesPrizeRunsTheLivesBoosterInTheLevel) {
  Frames(2);
  // Kept before the replacement, which calls it; the game's own grant thus still gives the lives
  // while the wrapper counts.
  grant = Boosters::GrantLives;
  ASSERT_TRUE(grant);
  int grants = 0;
  Boosters::GrantLives = [&] {
    ++grants;
    grant();
  };
  Press("TapToStart");
  Press("ShowSpinWheelButGO");
  Wheel()->SetAngle(130);
  // 130 / 39 is 3.33, so sector 3 pays here. Starting the coroutine directly lets the test choose
  // the turn, and with it the prize.
  Wheel()->StartRoutine(Wheel()->SpinCoroutine(720));  // a whole number of turns: it stops at 130
  RunUntil(Time::time + 5.5);
  ASSERT_TRUE(Shown("GetBut"));
  ASSERT_EQ(SpinWheel::PrizeOf(SpinWheel::SectorIndex(Wheel()->angle())), SpinWheel::Prize::Lives);
  Press("GetBut");
  Boosters* b = Boosters::Instance.Get();
  ASSERT_NE(b->CurrentBooster(), nullptr);
  EXPECT_EQ(b->CurrentBooster()->Type, Boosters::BoosterType::Lives);
  EXPECT_TRUE(b->CurrentBooster()->Active);
  EXPECT_EQ(Boosters::AmmoCount, 3);
  EXPECT_EQ(Health::Value, 3);
  EXPECT_EQ(grants, 1) << "the lives are given once";
  RunUntil(Time::time + 0.5);  // the reward pulse ends and the wheel closes
  EXPECT_FALSE(Shown("Window"));
  EXPECT_TRUE(Shown("HeartsPanel"));
  EXPECT_EQ(Hearts(), "111");

  // In play: a ball into the wall costs a heart, not the level.
  app->SetScriptedPointer(true, {270, 600});
  app->Frame();
  app->SetScriptedPointer(false, {270, 600});
  RunUntil(Time::time + 0.6);
  EXPECT_EQ(Health::Value, 2);
  EXPECT_EQ(Boosters::AmmoCount, 2);
  EXPECT_EQ(Hearts(), "110");
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_EQ(TextOf("BoosterTimerLabel"), "2");
}
