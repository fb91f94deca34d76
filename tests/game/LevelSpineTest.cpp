/*
 * Runs the level scene frame by frame and checks how the stored level number, the layout in play,
 * the win condition and the registered cylinders follow from one another. A test stores its level
 * either in Prepare, before the first scene loads, or later, followed by a restart that makes the
 * scene read it. Restarts and next-level calls need frames to run before their results are read.
 * Much of the checked state is static or stored in preferences, so it outlives the scene that
 * wrote it.
 */
#include <fstream>

#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Types.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"
#include "level/UpgradeOffer.h"

using namespace gf;

namespace {
std::string TextOf(const std::string& name) {
  auto texts = Application::Instance()->DumpTexts();
  return texts.contains(name) ? texts[name].get<std::string>() : "<none>";
}
// Counts matching lines, not matches: two hits on one line add one. A file that cannot be opened
// counts as 0.
int CountLines(const std::filesystem::path& file, const std::string& fragment) {
  std::ifstream f(file);
  std::string line;
  int n = 0;
  while (std::getline(f, line)) n += line.find(fragment) != std::string::npos;
  return n;
}
}  // namespace

class LevelSpineTest : public GameFixture {
 protected:
  void Prepare() override {
    if (level > 0) Prefs().SetInt("CurLevel", level);
  }
  // Zero leaves CurLevel unwritten, so the game starts from its own default.
  int level = 0;
};

TEST_F(LevelSpineTest, FreshRunPlaysLayoutZeroAsLevelOne) {
  Frames(1);
  ASSERT_NE(Ui(), nullptr);
  EXPECT_EQ(Ui()->layoutIndex(), 0);
  EXPECT_EQ(TextOf("CurLevelText"), "Level 1");
  EXPECT_EQ(TextOf("GemsTotal"), "0");
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  // The fallback differs from the expected value, so this passes only if the level start has
  // stored the mode.
  EXPECT_EQ(Prefs().GetString("BoosterType", "Ads"), "NoAds");
  EXPECT_NE(app->scene().Find("TapToStart"), nullptr);
}

class LevelNumberTest : public LevelSpineTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void Prepare() override {
    // Must be set before the base Prepare runs, because that is where the number is written.
    level = GetParam().first;
    LevelSpineTest::Prepare();
  }
};

// The layout is (level - 1) % 295: 295 gives 294, 296 wraps to 0, and 591 gives 590 % 295 = 0. The
// text keeps the unwrapped number.
TEST_P(LevelNumberTest, LevelNumberPicksLayoutModulo295) {
  Frames(1);
  EXPECT_EQ(Ui()->layoutIndex(), GetParam().second);
  EXPECT_EQ(TextOf("CurLevelText"), "Level " + std::to_string(GetParam().first));
}
INSTANTIATE_TEST_SUITE_P(Levels, LevelNumberTest,
                         ::testing::Values(std::make_pair(1, 0), std::make_pair(2, 1), std::make_pair(295, 294),
                                           std::make_pair(296, 0), std::make_pair(591, 0)));

TEST_F(LevelSpineTest, RestartKeepsTheNumberAndNextLevelRaisesItByOne) {
  Frames(1);
  UiInput::FindButton(app->scene(), "InGameRestartButGO")->Click();
  Frames(2);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 1), 1);
  EXPECT_EQ(TextOf("CurLevelText"), "Level 1");
  EXPECT_EQ(SceneManager::LoadCount(), 2);
  // Capturing starts after the restart, so the first captured line belongs to LoadNextLevel.
  log::Capture cap;
  Ui()->LoadNextLevel();
  Frames(2);
  EXPECT_EQ(cap.Lines()[0], "LoadNextLevel");
  EXPECT_TRUE(cap.Has("Callback_LoadNextLevel"));
  EXPECT_EQ(Prefs().GetInt("CurLevel", 1), 2);
  EXPECT_EQ(Ui()->layoutIndex(), 1);
  EXPECT_EQ(TextOf("CurLevelText"), "Level 2");
}

TEST_F(LevelSpineTest, EmptyLayoutIsWonAtTheOneSecondMarkNotBefore) {
  RunUntil(1.0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
  EXPECT_FALSE(Ui()->GameFinished);
  RunUntil(1.05);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
  EXPECT_TRUE(Ui()->GameFinished);
}

TEST_F(LevelSpineTest, CylindersRegisterOnceAndLeaveWhenDestroyed) {
  Prefs().SetInt("CurLevel", 2);
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_EQ(UiManager::AllCylinders.size(), 3u);
  EXPECT_EQ(UiManager::AllCylindersWatching.size(), 1u);
  // The total spans both lists: 3 + 1.
  EXPECT_EQ(UiManager::CylindersCount(), 4);
  // Each cylinder now rides the platform node.
  GameObject* platform = app->scene().Find("Platform");
  for (Cylinder* c : UiManager::AllCylinders) EXPECT_EQ(c->gameObject()->parent(), platform);
  RunUntil(3.0);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);  // cylinders still there
  Destroy(UiManager::AllCylinders[0]->gameObject());
  Frames(1);
  EXPECT_EQ(UiManager::CylindersCount(), 3);
  Ui()->RestartButFunc();
  Frames(1);
  EXPECT_EQ(UiManager::CylindersCount(), 0);  // the old ones left with their scene
  Frames(1);
  EXPECT_EQ(UiManager::CylindersCount(), 4);  // the new ones registered before the first frame
}

TEST_F(LevelSpineTest, OpenIsLoggedAtEveryLoadOfTheLevelScene) {
  Frames(1);
  Ui()->RestartButFunc();
  Frames(2);
  Ui()->RestartButFunc();
  Frames(2);
  // One load at the start plus two restarts. The closing quote in the next fragment keeps Level_10
  // and the like from matching Level_1.
  EXPECT_EQ(CountLines(AppEventsFile(), "\"name\":\"Open\""), 3);
  EXPECT_EQ(CountLines(AnalyticsFile(), "\"name\":\"Level_1\""), 3);
}

TEST_F(LevelSpineTest, RestartAfterAFailureStartsInStarted) {
  Frames(1);
  UiManager::gameCondition = GameCondition::Failed;
  Ui()->RestartButFunc();
  Frames(2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
}

TEST_F(LevelSpineTest, TemporaryPerksRunOnAcrossLevelsButOnlyInTheLevelScene) {
  Frames(1);
  UpgradeOffer::temporaryPerks.push_back({1, 2.0f});
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(1), 1.5f);
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(0), 1.f);
  Frames(30);
  Ui()->RestartButFunc();
  Frames(1);
  ASSERT_EQ(UpgradeOffer::temporaryPerks.size(), 1u);
  // 30 frames before the restart and 1 after it make 31/60 s, leaving about 1.483 s. The tolerance
  // is far below one frame, so a skipped or doubled tick fails.
  EXPECT_NEAR(UpgradeOffer::temporaryPerks[0].time, 2.0f - 31 / 60.f, 1e-3);
  // A scene without the controller: the perk waits.
  SceneManager::Register(7, "Empty", [](Scene&) {});
  SceneManager::LoadScene(7);
  // 120 frames are 2 s, longer than the perk has left, so it would be gone if it were still
  // counting down.
  Frames(120);
  ASSERT_EQ(UpgradeOffer::temporaryPerks.size(), 1u);
  SceneManager::LoadScene(0);
  // 200 frames are about 3.33 s: 1 s at full speed plus 2.33 s at half speed gives about 2.17 s of
  // game time, more than the remaining 1.48 s.
  Frames(200);  // the empty layout is won at 1 s, and the win screen runs at half speed
  EXPECT_TRUE(UpgradeOffer::temporaryPerks.empty());
  EXPECT_FLOAT_EQ(UiManager::GetCurTempPerkBonus(1), 1.f);
}

TEST_F(LevelSpineTest, TapToStartHidesTheOverlay) {
  Frames(1);
  UiInput::FindButton(app->scene(), "TapToStart")->Click();
  // The lookup has to include inactive objects, since the click has just switched this one off.
  EXPECT_FALSE(app->scene().FindIncludingInactive("TapToStart")->activeSelf());
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Started);
}

TEST_F(LevelSpineTest, MissingLayoutIsAnErrorNamingThePath) {
  Resources::SetSearchPaths({GF_TEST_ASSETS});  // without the built-in layouts
  Prefs().SetInt("CurLevel", 6);  // layout 5 is not among the test layouts
  Ui()->RestartButFunc();
  try {
    // The restart call sits outside the try: the load, and with it the error, is expected while
    // frames run.
    Frames(2);
    FAIL() << "expected a load error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Levels/Level_5"), std::string::npos) << e.what();
  }
}

TEST_F(LevelSpineTest, BrokenLayoutNamesFileNodeAndField) {
  // Level 101 selects layout 100, the file the message must name.
  Prefs().SetInt("CurLevel", 101);
  Ui()->RestartButFunc();
  try {
    Frames(2);
    FAIL() << "expected a load error";
  } catch (const LoadError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("Level_100.json"), std::string::npos) << m;
    EXPECT_NE(m.find("node 'Level_100/Platform'"), std::string::npos) << m;
    EXPECT_NE(m.find("component 'Spinner'"), std::string::npos) << m;
  }
}

TEST_F(LevelSpineTest, BackgroundAdvancesOnlyWithTheNextLevel) {
  Frames(1);
  EXPECT_EQ(Prefs().GetInt("_backgroundId", 0), 0);
  Ui()->RestartButFunc();
  Frames(1);
  EXPECT_EQ(Prefs().GetInt("_backgroundId", 0), 0);
  Ui()->LoadNextLevel();
  Frames(1);
  EXPECT_EQ(Prefs().GetInt("_backgroundId", 0), 1);
  // Past the end of the list the first gradient comes again.
  Prefs().SetInt("_backgroundId", 9);
  Ui()->LoadNextLevel();
  Frames(1);
  EXPECT_EQ(Prefs().GetInt("_backgroundId", 0), 0);
}
