// The player's own levels in the data folder, and a level from a share code played in the
// normal level scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/Resources.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"

namespace fs = std::filesystem;

namespace {
gf::Json BuiltIn(int n) {
  std::string text;
  EXPECT_TRUE(gf::ReadFile(gf::Paths::BuiltInAssets() / "Levels" / ("Level_" + std::to_string(n) + ".json"), text));
  return gf::Resources::ParseJson(text, "built-in");
}

class MyLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gf::log::SetQuiet(true);
    dir = fs::temp_directory_path() / ("gf-mylevels-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    gf::Paths::SetDataDir(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  gf::Context context;
  gf::Context::Scope in{context};
  fs::path dir;
};
}  // namespace

TEST_F(MyLevelsTest, SavedLevelsListAndLoadAsTheyWere) {
  EXPECT_TRUE(mylevels::List().empty());  // no folder yet
  mylevels::Save("Tower 2", BuiltIn(3));
  mylevels::Save("a-first_one", BuiltIn(17));
  mylevels::Save("Tower 2", BuiltIn(7));  // replaced in place
  auto all = mylevels::List();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "Tower 2");
  EXPECT_EQ(all[0].layout, BuiltIn(7));
  EXPECT_EQ(all[1].name, "a-first_one");
  EXPECT_EQ(mylevels::Load("a-first_one"), BuiltIn(17));
  // Nothing but the two level files is left behind (no temporaries).
  int files = 0;
  for (auto& e : fs::directory_iterator(dir / "MyLevels")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST_F(MyLevelsTest, RefusedSavesKeepWhatWasStored) {
  mylevels::Save("Mine", BuiltIn(3));
  const std::string tooLong(65, 'a');
  for (const std::string& bad : {std::string(), std::string("../x"), std::string("a/b"), std::string("dot.json"),
                                 std::string(" lead"), tooLong})
    EXPECT_THROW(mylevels::Save(bad, BuiltIn(3)), gf::LoadError) << bad;
  gf::Json scene = gf::Json::parse(R"({"children": [{"template": "Scenes/Level"}]})");
  EXPECT_THROW(mylevels::Save("Mine", scene), gf::LoadError);
  EXPECT_EQ(mylevels::Load("Mine"), BuiltIn(3));
  // A link in the folder's place is never written through.
  fs::remove_all(dir / "MyLevels");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "MyLevels");
  EXPECT_THROW(mylevels::Save("Mine", BuiltIn(3)), gf::LoadError);
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(MyLevelsTest, ADamagedLevelIsKeptAsideAndTheOthersStillList) {
  mylevels::Save("Good", BuiltIn(3));
  struct {
    const char* name;
    const char* text;
  } damaged[] = {{"Cut", "{\"name\": \"L\", \"children\": ["}, {"Hostile", R"({"template": "UI/WinScreen"})"}};
  for (auto& d : damaged) std::ofstream(dir / "MyLevels" / (std::string(d.name) + ".json")) << d.text;
  auto all = mylevels::List();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "Good");
  int aside = 0;
  for (auto& e : fs::directory_iterator(dir / "MyLevels"))
    aside += e.path().filename().string().find(".json.broken-") != std::string::npos;
  EXPECT_EQ(aside, 2);
  EXPECT_EQ(mylevels::List().size(), 1u);  // listed again: nothing more moves
  EXPECT_THROW(mylevels::Load("Cut"), gf::LoadError);
}

TEST_F(MyLevelsTest, ExportWritesALayoutAnAssetsFolderPlays) {
  fs::path assets = dir / "assets";
  mylevels::Export(BuiltIn(17), assets, 294);
  EXPECT_EQ(mylevels::ReadLevelFile(assets / "Levels" / "Level_294.json"), BuiltIn(17));
  EXPECT_THROW(mylevels::Export(BuiltIn(17), assets, 295), gf::LoadError);
  EXPECT_THROW(mylevels::Export(BuiltIn(17), assets, -1), gf::LoadError);
}

// The game playing a level from a code: its layout, not the stored level's, and a win that
// leaves the campaign where it was.
class CodeLevelTest : public GameFixture {
 protected:
  void Prepare() override {
    Prefs().SetInt("CurLevel", 4);
    mylevels::Play(sharecode::Decode(sharecode::Encode(BuiltIn(17))), "level code");
  }
};

TEST_F(CodeLevelTest, PlaysTheCodesLayoutAndAWinKeepsTheCampaignLevel) {
  Frames(2);
  EXPECT_NE(Obj("Tnt0"), nullptr);  // the code's block, which level 4 does not have
  std::vector<gf::GameObject*> gone;
  for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
  for (auto* c : UiManager::AllCylindersWatching) gone.push_back(c->gameObject());
  ASSERT_FALSE(gone.empty());
  for (gf::GameObject* g : gone) app->scene().Destroy(g);
  RunUntil(gf::Time::time + 6);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Finished);
  EXPECT_EQ(Prefs().GetInt("CurLevel", 0), 4);
}
