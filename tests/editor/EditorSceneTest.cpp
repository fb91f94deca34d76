// The editor scene driven as a finger drives it: pieces placed by taps, picked and dragged on
// the ground plane, refused where they cannot stand; PLAY in the level scene and back to the
// same level, selection and history; save and share.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/Language.h"
#include "base/PrefsKeys.h"
#include "base/SceneIndex.h"
#include "boosters/Boosters.h"
#include "editor/EditorTypes.h"
#include "editor/LevelEditor.h"
#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "platform/core/Paths.h"
#include "platform/input/Clipboard.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "game/ShowMe.h"
#include "support/GameFixture.h"
#include "tools/LiveCheck.h"
#include "world/Cylinder.h"

using namespace gf;
using edit::PieceKind;

class EditorSceneTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override {
    InstallEditor();
    o.startScene = startScene;
  }
  int startScene = kEditor;
  LevelEditor* Editor() { return app->scene().FindComponent<LevelEditor>(); }
  LevelEditor::Session& S() { return *LevelEditor::Current.value(); }
  const std::vector<edit::Piece>& Pieces() { return S().level.pieces(); }

  // The UI point where a ground point shows.
  glm::vec2 UiAt(glm::vec2 ground) {
    Camera* cam = Editor()->camera.Get();
    auto v = cam->WorldToView({ground.x, Editor()->GroundY, ground.y}, UiScreen::Aspect());
    EXPECT_TRUE(v.has_value());
    glm::vec2 size = UiScreen::Size();
    return {v->x * size.x, (1.f - v->y) * size.y};
  }
  void PointerTo(bool down, glm::vec2 ground) {
    app->SetScriptedPointer(down, UiAt(ground));
    Frames(1);
  }
  void Tap(glm::vec2 ground) {
    PointerTo(true, ground);
    PointerTo(false, ground);
  }
  // Down at `from`, held through a few frames on the way, let go at `to`; `during` runs while
  // it is still held at `to`.
  void Drag(glm::vec2 from, glm::vec2 to, const std::function<void()>& during = {}) {
    PointerTo(true, from);
    for (int i = 1; i <= 4; ++i) PointerTo(true, from + (to - from) * (i / 4.f));
    if (during) during();
    PointerTo(false, to);
  }
  void Choose(int brush) {
    if (S().brush != brush) Editor()->Brush(brush);
    Frames(1);
  }
  // Platform at (0, 10) with a cylinder at (1, 10) on it.
  void BuildSmall() {
    Press("EmptyBut");
    Frames(1);
    Choose(0);  // platform
    Tap({0.f, 10.f});
    Choose(1);  // glass
    Tap({1.f, 10.f});
    Editor()->Brush(1);  // the same brush again puts it away: taps select
    Frames(1);
  }
};

TEST_F(EditorSceneTest, TapsPlaceDragsMoveAndUndoStepsBack) {
  Frames(2);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Shown("StartPanel"));
  BuildSmall();
  ASSERT_EQ(Pieces().size(), 2u);
  EXPECT_EQ(Pieces()[0].kind, PieceKind::Platform);
  EXPECT_EQ(Pieces()[0].at, glm::vec2(0.f, 10.f));
  EXPECT_EQ(Pieces()[1].kind, PieceKind::Cylinder);
  EXPECT_EQ(Pieces()[1].at, glm::vec2(1.f, 10.f));
  EXPECT_EQ(S().brush, -1);

  // A press on the platform away from its glass drags the platform, and the glass with it.
  Drag({-1.5f, 10.f}, {-1.5f, 14.f});
  EXPECT_EQ(Pieces()[0].at, glm::vec2(0.f, 14.f));
  EXPECT_EQ(Pieces()[1].at, glm::vec2(1.f, 14.f));
  EXPECT_EQ(S().selected, 0);
  EXPECT_TRUE(Shown("Inspector"));
  EXPECT_FALSE(Shown("Palette"));

  // A tap on the glass selects it, not the platform under it.
  Tap({1.f, 14.f});
  EXPECT_EQ(S().selected, 1);

  // Dragged off its platform the glass turns red with the reason, and stays where it was.
  bool red = false;
  std::string reason;
  Drag({1.f, 14.f}, {8.f, 14.f}, [&] {
    for (MeshRenderer* m : Obj("Stage")->GetComponentsInChildren<MeshRenderer>())
      if (m->material.color.r > 0.9f && m->material.color.g < 0.3f) red = true;
    reason = Obj("StatusText")->GetComponent<Text>()->text;
  });
  EXPECT_TRUE(red);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Pieces()[1].at, glm::vec2(1.f, 14.f));

  // Undo takes the move back (glass and all), redo makes it again.
  Press("UndoBut");
  EXPECT_EQ(Pieces()[0].at, glm::vec2(0.f, 10.f));
  EXPECT_EQ(Pieces()[1].at, glm::vec2(1.f, 10.f));
  Press("RedoBut");
  EXPECT_EQ(Pieces()[0].at, glm::vec2(0.f, 14.f));

  // Delete on the inspector: the platform takes its glass.
  Tap({-1.5f, 14.f});
  ASSERT_EQ(S().selected, 0);
  Press("DeleteBut");
  EXPECT_TRUE(Pieces().empty());
  Press("UndoBut");
  EXPECT_EQ(Pieces().size(), 2u);
}

// The inspector's rows change the selected piece one undoable step at a time.
TEST_F(EditorSceneTest, TheInspectorStepsFieldsTurnsAndCopies) {
  Frames(2);
  BuildSmall();
  Tap({-1.5f, 10.f});
  ASSERT_EQ(S().selected, 0);
  EXPECT_EQ(Obj("Label0")->GetComponent<Text>()->text, "RADIUS");
  Press("PlusBut0");
  EXPECT_FLOAT_EQ(Pieces()[0].radius, 2.65f);
  EXPECT_EQ(Obj("Value0")->GetComponent<Text>()->text, "2.65");
  Press("MinusBut2");  // turn speed, 4 a step
  EXPECT_FLOAT_EQ(Pieces()[0].turn, 52.f);
  Press("UndoBut");
  EXPECT_FLOAT_EQ(Pieces()[0].turn, 56.f);
  // A quarter turn in six steps carries the glass round the platform's centre.
  for (int i = 0; i < 6; ++i) Press("TurnRightBut");
  EXPECT_NEAR(glm::distance(Pieces()[1].at, Pieces()[0].at), 1.f, 0.15f);
  EXPECT_GT(std::fabs(Pieces()[1].at.y - 10.f), 0.8f);
  // Glass: a toggle, and no turning (tapped once the inspector that covers it has gone).
  Press("DoneBut");
  Tap(Pieces()[1].at);
  ASSERT_EQ(S().selected, 1);
  EXPECT_FALSE(Shown("TurnButs"));
  Press("PlusBut0");
  EXPECT_EQ(Pieces()[1].watching, 1.f);
  EXPECT_EQ(Obj("Value0")->GetComponent<Text>()->text, "ON");
  // A copy of the glass, beside it, selected.
  Press("CopyPieceBut");
  ASSERT_EQ(Pieces().size(), 3u);
  EXPECT_EQ(S().selected, 2);
  EXPECT_EQ(Pieces()[2].kind, PieceKind::Cylinder);
  EXPECT_NE(Pieces()[2].at, Pieces()[1].at);
  Press("DoneBut");
  EXPECT_TRUE(Shown("Palette"));
}

// A checker's verdict names an object of the layout; the badge rings the piece it came from.
TEST_F(EditorSceneTest, TheBadgesObjectIsFoundAmongThePieces) {
  Frames(2);
  BuildSmall();
  Json layout = S().level.ToLayout("x");
  std::string glass, platform;
  for (const Json& group : layout["children"])
    for (const Json& n : group.value("children", Json::array())) {
      if (n.value("tag", "") == "Cylinder") glass = group["name"].get<std::string>() + "/" + n["name"].get<std::string>();
      if (n.value("tag", "") == "Platform") platform = group["name"].get<std::string>() + "/" + n["name"].get<std::string>();
    }
  ASSERT_FALSE(glass.empty());
  EXPECT_EQ(Editor()->PieceOfPath(glass), 1);
  EXPECT_EQ(Editor()->PieceOfPath(platform), 0);
  EXPECT_EQ(Editor()->PieceOfPath("CatchFloor"), -1);
  EXPECT_EQ(Editor()->PieceOfPath("Nowhere/At/All"), -1);
  Editor()->SetBadge("unstable: C0_0 slides off", Editor()->PieceOfPath(glass));
  EXPECT_TRUE(Shown("HighlightMarker"));
  EXPECT_EQ(Obj("BadgeText")->GetComponent<Text>()->text, "unstable: C0_0 slides off");
}

TEST_F(EditorSceneTest, PlayRunsTheLevelAndComesBackWhereItLeftOff) {
  Frames(2);
  int campaign = prefs::Get(keys::CurLevel);
  BuildSmall();
  Tap({1.f, 10.f});
  ASSERT_EQ(S().selected, 1);
  const std::vector<edit::Piece> built = Pieces();
  Press("PlayBut");
  Frames(2);
  ASSERT_EQ(SceneManager::ActiveBuildIndex(), kLevelScene);
  EXPECT_EQ(UiManager::CylindersCount(), 1);
  EXPECT_TRUE(Boosters::Off.value());
  EXPECT_TRUE(Shown("EditCopyBut"));
  EXPECT_EQ(Obj("EditCopyCaption")->GetComponent<Text>()->text, "EDIT");

  // Won: the glass is gone; going on goes back to the editor.
  std::vector<GameObject*> gone;
  for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
  for (GameObject* g : gone) Destroy(g);
  for (int i = 0; i < 1200 && !Shown("NoThanks"); ++i) Frames(1);
  ASSERT_TRUE(Shown("NoThanks"));
  Press("NoThanks");
  Frames(2);
  ASSERT_EQ(SceneManager::ActiveBuildIndex(), kEditor);
  EXPECT_EQ(Pieces(), built);
  EXPECT_EQ(S().selected, 1);
  EXPECT_TRUE(S().level.CanUndo());
  EXPECT_FALSE(Shown("StartPanel"));
  EXPECT_FALSE(Boosters::Off.value());
  EXPECT_TRUE(UiManager::PlayerLayout.value().empty());
  EXPECT_EQ(prefs::Get(keys::CurLevel), campaign);  // the campaign did not move
  Press("UndoBut");
  EXPECT_EQ(Pieces().size(), 1u);
}

TEST_F(EditorSceneTest, SaveNamesTheLevelAndShareCopiesItsCode) {
  Frames(2);
  Press("EmptyBut");
  Press("PlayBut");  // nothing to knock off: refused with the reason
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveBuildIndex(), kEditor);
  EXPECT_EQ(Obj("StatusText")->GetComponent<Text>()->text, "Place a glass cylinder first");

  Press("NewBut");  // the start panel again
  BuildSmall();
  Press("SaveBut");
  std::vector<mylevels::Level> saved = mylevels::List();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "My level 1");
  EXPECT_EQ(saved[0].layout, S().level.ToLayout("My level 1"));
  EXPECT_EQ(Obj("NameText")->GetComponent<Text>()->text, "My level 1");
  // Saved again under its name, not as a second level.
  Drag({-1.5f, 10.f}, {-1.5f, 12.f});
  Press("SaveBut");
  saved = mylevels::List();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].layout, S().level.ToLayout("My level 1"));

  Press("ShareBut");
  EXPECT_TRUE(Shown("SharePanel"));
  const std::string code = clipboard::Last();
  std::string shown = Obj("ShareCodeText")->GetComponent<Text>()->text;
  shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
  EXPECT_EQ(shown, code);
  EXPECT_EQ(sharecode::Decode(code), S().level.ToLayout("My level 1"));
  // Taps on the stage wait while the code shows.
  Editor()->Brush(2);
  Tap({5.f, 20.f});
  EXPECT_EQ(Pieces().size(), 2u);
  Press("CloseShareBut");
  EXPECT_FALSE(Shown("SharePanel"));
}

TEST_F(EditorSceneTest, StartsFromACopyOfABuiltInLevel) {
  Frames(2);
  Press("CopyNextBut");
  Press("CopyNextBut");
  EXPECT_EQ(Obj("CopyCaption")->GetComponent<Text>()->text, "COPY LEVEL 3");
  Press("CopyBut");
  EXPECT_FALSE(Shown("StartPanel"));
  std::string why;
  edit::EditLevel built = edit::EditLevel::FromLayout(mylevels::ReadLevelFile(Resources::FindFile("Levels/Level_2")), &why);
  ASSERT_EQ(why, "");
  EXPECT_EQ(S().level.ToLayout("x"), built.ToLayout("x"));
  EXPECT_FALSE(S().level.CanUndo());
  EXPECT_TRUE(S().name.empty());  // a copy: saved as a level of its own
  // Round the campaign's end.
  Press("NewBut");
  Press("CopyPrevBut");
  Press("CopyPrevBut");
  Press("CopyPrevBut");
  EXPECT_EQ(Obj("CopyCaption")->GetComponent<Text>()->text, "COPY LEVEL 295");
}

// The view pans with a drag on the empty ground; a piece selected is never left under the
// inspector.
TEST_F(EditorSceneTest, TheViewPansAndKeepsTheSelectionClearOfTheInspector) {
  Frames(2);
  Press("EmptyBut");
  edit::Piece platform;
  platform.at = {0.f, 0.f};  // by the cannon: under the palette as the scene first shows it
  ASSERT_TRUE(S().level.Place(platform));
  Editor()->Changed();
  Frames(1);
  auto top = [&](const char* panel) { return Obj(panel)->GetComponent<RectTransform>()->ScreenRect().min.y; };
  EXPECT_GT(UiAt({0.f, 0.f}).y, top("Palette"));
  const glm::vec2 g0 = *Editor()->GroundAt({440.f, 520.f});
  for (float y : {520.f, 500.f, 440.f, 380.f, 320.f}) {
    app->SetScriptedPointer(true, {440.f, y});
    Frames(1);
  }
  app->SetScriptedPointer(false, {440.f, 320.f});
  Frames(1);
  EXPECT_LT(S().view.y, -1.f);
  EXPECT_NEAR(glm::distance(*Editor()->GroundAt({440.f, 320.f}), g0), 0.f, 0.3f);  // it followed the finger
  EXPECT_EQ(Pieces().size(), 1u);                                                  // and placed nothing
  EXPECT_EQ(S().selected, -1);
  ASSERT_LT(UiAt({0.f, 0.f}).y, top("Palette"));
  Tap({0.f, 0.f});
  ASSERT_EQ(S().selected, 0);
  ASSERT_TRUE(Shown("Inspector"));
  Frames(1);
  EXPECT_LT(UiAt({0.f, 0.f}).y, top("Inspector"));
  EXPECT_GT(UiAt({0.f, 0.f}).y, Obj("BadgeChip")->GetComponent<RectTransform>()->ScreenRect().max.y);
  // The view is never panned off the area pieces may use.
  for (int i = 0; i < 3; ++i) Editor()->Pan({0.f, -40.f});
  EXPECT_EQ(S().view.y, -18.f);
}

// The player's saved levels, a page at a time; one opened keeps its name when saved again.
class SavedLevelsTest : public EditorSceneTest {
 protected:
  void Prepare() override {
    for (int i = 1; i <= 5; ++i) {
      edit::EditLevel l;
      edit::Piece platform;
      platform.at = {0.f, 8.f + static_cast<float>(i)};
      l.Place(platform);
      mylevels::Save("Tower " + std::to_string(i), l.ToLayout("Tower " + std::to_string(i)));
    }
  }
};

TEST_F(SavedLevelsTest, ThePanelListsThemAndOneOpensUnderItsName) {
  Frames(2);
  EXPECT_EQ(Obj("SavedCaption0")->GetComponent<Text>()->text, "Tower 1");
  EXPECT_EQ(Obj("SavedCaption3")->GetComponent<Text>()->text, "Tower 4");
  EXPECT_FALSE(Shown("NoSavedText"));
  Press("MoreBut");  // the next page: the fifth alone
  EXPECT_EQ(Obj("SavedCaption0")->GetComponent<Text>()->text, "Tower 5");
  EXPECT_FALSE(Shown("SavedBut1"));
  Press("SavedBut0");
  EXPECT_FALSE(Shown("StartPanel"));
  EXPECT_EQ(S().name, "Tower 5");
  ASSERT_EQ(Pieces().size(), 1u);
  EXPECT_EQ(Pieces()[0].at, glm::vec2(0.f, 13.f));
  Drag({-1.5f, 13.f}, {-1.5f, 14.f});
  Press("SaveBut");
  std::vector<mylevels::Level> all = mylevels::List();
  ASSERT_EQ(all.size(), 5u);  // saved over itself
  EXPECT_EQ(all[4].layout, S().level.ToLayout("Tower 5"));
}

// A saved level that no longer reads as one is moved aside, and the start panel names it once.
class DamagedLevelTest : public EditorSceneTest {
 protected:
  void Prepare() override {
    edit::EditLevel l;
    edit::Piece platform;
    platform.at = {0.f, 10.f};
    l.Place(platform);
    mylevels::Save("Tower", l.ToLayout("Tower"));
    std::ofstream(mylevels::Folder() / "Broken.json") << "{\"children\": [";
  }
};

TEST_F(DamagedLevelTest, TheStartPanelNamesTheFileKeptAsideOnce) {
  Frames(2);
  ASSERT_TRUE(Shown("StartPanel"));
  ASSERT_TRUE(Shown("NoticeText"));
  EXPECT_EQ(Obj("NoticeText")->GetComponent<Text>()->text, "Damaged, kept aside: Broken.json");
  EXPECT_EQ(Obj("SavedCaption0")->GetComponent<Text>()->text, "Tower");
  EXPECT_FALSE(Shown("SavedBut1"));
  EXPECT_FALSE(std::filesystem::exists(mylevels::Folder() / "Broken.json"));
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(mylevels::Folder()))
    aside += e.path().filename().string().rfind("Broken.json.broken-", 0) == 0;
  EXPECT_EQ(aside, 1);
  Press("CopyNextBut");  // the same visit: still said
  EXPECT_TRUE(Shown("NoticeText"));
  Press("CloseStartBut");
  Press("NewBut");
  EXPECT_FALSE(Shown("NoticeText"));
}

// A shared level playing: its edit control opens a copy in the editor.
class EditACopyTest : public EditorSceneTest {
 protected:
  void Configure(AppOptions& o) override {
    startScene = kLevelScene;
    EditorSceneTest::Configure(o);
  }
  void Prepare() override {
    edit::EditLevel l;
    edit::Piece platform;
    platform.at = {0.f, 9.f};
    l.Place(platform);
    l.PlaceBrush(edit::PaletteEntry::Brush::Ring, {0.f, 9.f}, 6, 1.8f);
    shared = l.ToLayout("Shared");
    mylevels::Play(sharecode::Decode(sharecode::Encode(shared)), "level code");
  }
  Json shared;
};

TEST_F(EditACopyTest, OpensTheSharedLevelAsACopy) {
  Frames(2);
  EXPECT_EQ(UiManager::CylindersCount(), 6);
  ASSERT_TRUE(Shown("EditCopyBut"));
  EXPECT_EQ(Obj("EditCopyCaption")->GetComponent<Text>()->text, "EDIT A COPY");
  Press("EditCopyBut");
  Frames(2);
  ASSERT_EQ(SceneManager::ActiveBuildIndex(), kEditor);
  EXPECT_FALSE(Shown("StartPanel"));
  EXPECT_EQ(S().level.ToLayout("Shared"), shared);
  EXPECT_TRUE(S().name.empty());
  EXPECT_TRUE(UiManager::PlayerLayout.value().empty());
  // Back in the campaign the stored level plays again, with its boosters.
  Press("BackBut");
  Frames(2);
  EXPECT_EQ(SceneManager::ActiveBuildIndex(), kLevelScene);
  EXPECT_FALSE(Shown("EditCopyBut"));
  EXPECT_FALSE(Boosters::Off.value());
}

// With the tools' checker installed, each change is checked in the background: the badge says
// what it found, and PLAY hands its win to "show me".
class EditorWithCheckerTest : public EditorSceneTest {
 protected:
  void Configure(AppOptions& o) override {
    livecheck::Install({});  // the built-in layouts (the test ones hold pieces only tests know)
    EditorSceneTest::Configure(o);
  }
  // Frames until the badge is final for the level as it is (the check runs on its own thread).
  std::string Verdict() {
    for (int i = 0; i < 6000; ++i) {
      Frames(1);
      std::string t = Obj("BadgeText")->GetComponent<Text>()->text;
      if (t != "checking..." && !t.empty() && Editor()->check().Current().final) return t;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "no verdict";
  }
};

TEST_F(EditorWithCheckerTest, TheBadgeFollowsEveryChangeAndPlayTakesItsWin) {
  Frames(2);
  Press("EmptyBut");
  Choose(0);
  Tap({0.f, 10.f});
  Choose(1);
  Tap({1.f, 10.f});
  Tap({-1.f, 10.f});
  const std::string verdict = Verdict();
  EXPECT_EQ(verdict.rfind("stable, won in", 0), 0u) << verdict;
  EXPECT_EQ(Editor()->highlighted, -1);
  Press("PlayBut");
  Frames(2);
  ASSERT_EQ(SceneManager::ActiveBuildIndex(), kLevelScene);
  EXPECT_TRUE(ShowMe::PlayerSolution.value().has_value());
  // Back, and a copy of a built-in level: the badge says so.
  Press("EditCopyBut");
  Frames(2);
  ASSERT_EQ(SceneManager::ActiveBuildIndex(), kEditor);
  Press("NewBut");
  S().copyLevel = 48;
  Press("CopyBut");
  EXPECT_EQ(Verdict(), "near-copy of level 48");
}

// The saved levels on the start panel, each checked in turn by one background check.
class SavedLevelsCheckedTest : public EditorWithCheckerTest {
 protected:
  void Prepare() override {
    edit::EditLevel good, bare;
    edit::Piece platform;
    platform.at = {0.f, 10.f};
    good.Place(platform);
    bare.Place(platform);
    for (float x : {1.f, -1.f}) {
      edit::Piece glass;
      glass.kind = PieceKind::Cylinder;
      glass.at = {x, 10.f};
      ASSERT_TRUE(good.Place(glass));
    }
    mylevels::Save("A good one", good.ToLayout("A good one"));
    mylevels::Save("B bare", bare.ToLayout("B bare"));
    mylevels::Save("C copy", mylevels::ReadLevelFile(Resources::FindFile(UiManager::LevelPath(47, 0))));
  }
  std::string Row(int i) { return Obj("SavedBadge" + std::to_string(i))->GetComponent<Text>()->text; }
};

TEST_F(SavedLevelsCheckedTest, EachSavedLevelGetsItsVerdictInTurn) {
  Frames(2);
  ASSERT_TRUE(Shown("StartPanel"));
  ASSERT_TRUE(Editor()->checkingSaved());
  // One queue: a row has its verdict only once every row above it has its final one.
  bool inTurn = true;
  for (int i = 0; i < 6000 && Editor()->checkingSaved(); ++i) {
    Frames(1);
    bool waiting = false;
    for (int r = 0; r < 3; ++r) {
      bool done = Row(r).rfind("checking", 0) != 0;
      if (done && waiting) inTurn = false;
      waiting = waiting || !done;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(inTurn);
  ASSERT_FALSE(Editor()->checkingSaved());
  EXPECT_EQ(Row(0).rfind("stable, won in", 0), 0u) << Row(0);
  EXPECT_EQ(Row(1), "no cylinder to knock off");
  EXPECT_EQ(Row(2), "near-copy of level 48");
  // Closed and shown again: the verdicts are kept, not checked again.
  Press("CloseStartBut");
  Press("NewBut");
  EXPECT_FALSE(Editor()->checkingSaved());
  EXPECT_EQ(Row(2), "near-copy of level 48");
  // A save may make another level a near-copy: the page is checked afresh.
  Press("CloseStartBut");
  Press("SaveBut");
  Press("NewBut");
  EXPECT_TRUE(Editor()->checkingSaved());
  EXPECT_EQ(Row(2), "checking...");
}

// EXPORT writes the level for an --assets folder in the data folder and says where.
TEST_F(EditorSceneTest, ExportWritesTheLevelForAnAssetsFolder) {
  Frames(2);
  BuildSmall();
  Press("ShareBut");
  Press("ExportBut");
  const std::filesystem::path levels = Paths::DataDir() / "Export/Levels";
  EXPECT_EQ(mylevels::ReadLevelFile(levels / "Level_0.json"), S().level.ToLayout("My level"));
  EXPECT_EQ(Obj("ExportText")->GetComponent<Text>()->text, "Exported as " + (levels / "Level_0.json").string());
  Press("ExportBut");  // the same level again: the same file
  EXPECT_FALSE(std::filesystem::exists(levels / "Level_1.json"));
  Press("CloseShareBut");
  Drag({-1.5f, 10.f}, {-1.5f, 12.f});
  Press("ShareBut");
  EXPECT_EQ(Obj("ExportText")->GetComponent<Text>()->text, "");
  Press("ExportBut");  // another level: the next number
  EXPECT_EQ(mylevels::ReadLevelFile(levels / "Level_1.json"), S().level.ToLayout("My level"));
}

// The palette's and the inspector's texts come from the model: each must be in every table.
TEST(EditorTexts, EveryPaletteAndInspectorTextIsInEveryTable) {
  Context c;
  Context::Scope in(c);
  language::LoadTables();
  std::set<std::string> texts;
  for (const edit::PaletteEntry& e : edit::EditLevel::Palette()) {
    texts.insert(e.label);
    // Each kind on a stage of its own, where it can stand, for its rows.
    edit::EditLevel level;
    edit::Piece platform;
    platform.at = {0.f, 10.f};
    ASSERT_TRUE(level.Place(platform));
    for (glm::vec2 at : {glm::vec2(1.f, 10.f), glm::vec2(0.f, 10.f - platform.radius + 0.35f), glm::vec2(6.f, 22.f),
                         glm::vec2(0.f, 22.f)}) {
      edit::Piece p = e.piece;
      p.at = at;
      if (e.kind == PieceKind::Platform || !level.Place(p)) continue;
      for (const edit::Field& f : level.Fields(static_cast<int>(level.pieces().size()) - 1)) {
        texts.insert(f.label);
        texts.insert(f.choices.begin(), f.choices.end());
      }
      break;
    }
    for (const edit::Field& f : level.Fields(0)) texts.insert(f.label);
  }
  EXPECT_GT(texts.size(), 20u);  // the kinds' names and their fields'
  for (const std::string& code : lang::Codes()) {
    if (code == "en") continue;
    for (const std::string& t : texts) EXPECT_TRUE(lang::Has(*lang::Find(code), t)) << code << ": " << t;
  }
}
