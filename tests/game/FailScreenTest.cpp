// The fail screen as a player meets it: the obstacle that ended the attempt stays in sight and
// marked, the caption and the restart control keep off it, the restart control keeps away from
// where the player was tapping and takes no tap in its first moment.
#include "level/FailScreen.h"
#include "level/Health.h"
#include <cmath>
#include <random>

#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

using namespace gf;

namespace {
bool Overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
UiRect Grown(UiRect r, float by) { return {r.min - by, r.max + by}; }
}  // namespace

class FailScreenTest : public GameFixture {
 protected:
  FailScreenTest() { adFill = "none"; }  // no revive offer
  void Prepare() override { Prefs().SetInt("CurLevel", 121); }  // one life, a wall in the line of fire
  UiRect RectOf(const std::string& name) { return Obj(name)->GetComponent<RectTransform>()->ScreenRect(); }
  bool Shown(const std::string& name) { return Obj(name)->activeInHierarchy(); }
  void Tap(glm::vec2 at) {
    app->SetScriptedPointer(true, at);
    app->Frame();
    app->SetScriptedPointer(false, at);
    app->Frame();
  }
  // Starts the level and fires into the wall with taps at these points.
  void FailWithTaps(const std::vector<glm::vec2>& taps) {
    Frames(2);
    UiInput::FindButton(app->scene(), "TapToStart")->Click();
    RunUntil(0.5);
    for (glm::vec2 t : taps) Tap(t);
    RunUntil(1.0);
    ASSERT_EQ(UiManager::gameCondition, GameCondition::Failed);
  }
  void UntilRestartShows() {
    for (int i = 0; i < 180 && !Shown("RestartBut"); ++i) app->Frame();
    ASSERT_TRUE(Shown("RestartBut"));
  }
  glm::vec2 OnScreen(glm::vec3 world) {
    // The view fills the 540×960 screen; the camera looks along its forward axis.
    const Transform& t = Camera::Main()->transform();
    glm::vec3 d = world - t.position();
    float z = glm::dot(d, t.forward());
    float h = std::tan(glm::radians(Camera::Main()->fieldOfView) * 0.5f) * z;
    return {kRefWidth * 0.5f + glm::dot(d, t.right()) / h * kRefHeight * 0.5f, kRefHeight * 0.5f * (1.f - glm::dot(d, t.up()) / h)};
  }
  bool Restarted() { return UiManager::gameCondition == GameCondition::Started && Health::Value == 1; }
};

TEST_F(FailScreenTest, TheObstacleStaysMarkedAndTheControlsKeepOffItAndOffTheLastTaps) {
  // The restart control's usual place is right under these taps.
  std::vector<glm::vec2> taps{{270, 560}, {300, 600}};
  FailWithTaps(taps);
  UntilRestartShows();

  ASSERT_TRUE(Shown("CauseMarker"));
  UiRect mark = RectOf("CauseMarker");
  EXPECT_TRUE(Grown(mark, 10).Contains(OnScreen(Obj("Wall")->transform().position())))
      << "the mark sits on the wall that was hit";
  EXPECT_FALSE(Overlap(RectOf("LevelFailedText"), mark)) << "the caption leaves the wall in sight";
  UiRect restart = RectOf("RestartBut");
  EXPECT_FALSE(Overlap(restart, mark));
  EXPECT_FALSE(Overlap(restart, RectOf("LevelFailedText")));
  for (glm::vec2 t : taps) EXPECT_FALSE(Grown(restart, 40).Contains(t)) << "tap at " << t.x << "," << t.y;
}

TEST_F(FailScreenTest, TheRestartControlTakesNoTapInItsFirstMomentNorAPressBegunThen) {
  FailWithTaps({{270, 600}});
  UntilRestartShows();
  glm::vec2 at = RectOf("RestartBut").center();
  float guard = Obj("FailScreen")->GetComponent<FailScreen>()->RestartGuard;

  Tap(at);  // the player's next shot, a moment after the control appeared
  Frames(2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed) << "a tap in the first moment restarts nothing";

  // A press begun during the wait and let go after it is not a tap on the control either.
  app->SetScriptedPointer(true, at);
  RunUntil(Time::time + guard + 0.3);
  app->SetScriptedPointer(false, at);
  Frames(2);
  EXPECT_EQ(UiManager::gameCondition, GameCondition::Failed);

  Tap(at);
  Frames(2);
  EXPECT_TRUE(Restarted()) << "after the wait a tap restarts";
}

struct RestartCase {
  const char* what;
  std::optional<glm::vec2> cause;
  std::vector<glm::vec2> taps;
  bool showMeNearCaption = false;  // only a place by the caption or the mark is clear of the taps
};

TEST(FailScreenPlacement, TheRestartAndShowMeControlsFindRoomAwayFromMarkCaptionAndTaps) {
  const RestartCase cases[] = {
      {"nothing in the way", std::nullopt, {}},
      {"taps on its usual place", std::nullopt, {{270, 557}, {200, 600}}},
      {"taps below it", std::nullopt, {{270, 420}, {270, 680}}},
      {"the mark on its usual place", glm::vec2{270, 560}, {{270, 700}}, true},
      {"taps around the restart control", std::nullopt, {{270, 600}, {270, 780}, {270, 240}}, true},
      {"taps everywhere", glm::vec2{100, 360}, {{270, 250}, {270, 450}, {270, 557}, {270, 690}, {270, 790}}},
  };
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(c.what);
    float captionY = FailScreen::CaptionY(c.cause);
    if (c.cause) {
      EXPECT_GE(std::abs(captionY - c.cause->y), 50.f + FailScreen::kMarkRadius);
    }
    float restart = FailScreen::RestartY(c.cause, captionY, c.taps);
    // The show-me control, offered beside it, keeps clear of the same things and of it.
    float showMe = FailScreen::ShowMeY(c.cause, captionY, restart, c.taps);
    EXPECT_GE(std::abs(showMe - restart), 100.f) << "clear of the restart control";
    for (float y : {restart, showMe}) {
      EXPECT_GE(y, 150.f);
      EXPECT_LE(y, 800.f) << "on screen, above the cannon's bottom edge";
      UiRect r{{120, y - 50}, {420, y + 50}};
      // The show-me control gives up the caption and the mark before the taps.
      if (y == restart || !c.showMeNearCaption) {
        EXPECT_GE(std::abs(y - captionY), 100.f) << "clear of the caption";
        if (c.cause) {
          EXPECT_FALSE(Grown(r, FailScreen::kMarkRadius).Contains(*c.cause));
        }
      }
      if (std::string(c.what) == "taps everywhere") continue;  // some tap is near wherever it goes
      float clearance = y == showMe ? FailScreen::kShowMeTapClearance - 1.f : 40.f;
      for (glm::vec2 t : c.taps) EXPECT_FALSE(Grown(r, clearance).Contains(t)) << t.y;
    }
  }
}

// Taps still coming where the player aimed: wherever some place beside the restart control
// leaves a fingertip's long reach (80) from every recent tap, the show-me control takes one,
// whatever the mark and the caption would have preferred.
TEST(FailScreenPlacement, ShowMeKeepsEightyFromTheLastTapsWheneverAnyPlaceAllowsIt) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(60.f, 480.f), y(150.f, 820.f);
  auto room = [](const std::vector<glm::vec2>& taps, float cy) {
    UiRect r{{120, cy - 50}, {420, cy + 50}};
    float least = 1e9f;
    for (glm::vec2 t : taps) {
      glm::vec2 d = glm::max(glm::max(r.min - t, t - r.max), glm::vec2(0.f));
      least = std::min(least, glm::length(d));
    }
    return least;
  };
  int checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<glm::vec2> taps;
    for (int k = 0, n = 1 + trial % 3; k < n; ++k) taps.push_back({x(rng), y(rng)});
    std::optional<glm::vec2> cause;
    if (trial % 2) cause = glm::vec2{x(rng), y(rng)};
    float captionY = FailScreen::CaptionY(cause);
    float restart = FailScreen::RestartY(cause, captionY, taps);
    // Some place (on screen, off the restart control) with room to spare?
    bool allowed = false;
    for (float cy = 190.f; cy <= 780.f && !allowed; cy += 1.f)
      allowed = std::abs(cy - restart) >= 120.f && room(taps, cy) >= 90.f;
    if (!allowed) continue;
    ++checked;
    float showMe = FailScreen::ShowMeY(cause, captionY, restart, taps);
    SCOPED_TRACE(trial);
    EXPECT_GE(room(taps, showMe), FailScreen::kShowMeTapClearance);
    EXPECT_GE(std::abs(showMe - restart), 100.f);
  }
  EXPECT_GT(checked, 100);
}

// The mark just above the caption, the finger still tapping below it: no place clears all three,
// and the show-me control gives up the least of mark and caption: it goes over the mark's top
// edge, not over the caption.
TEST(FailScreenPlacement, ShowMeComesLeastIntoTheMarkAndCaptionWhenItCannotClearBoth) {
  const glm::vec2 mark{278, 305};
  const std::vector<glm::vec2> taps{{270, 600}};
  float captionY = FailScreen::CaptionY(mark);
  float restart = FailScreen::RestartY(mark, captionY, taps);
  float showMe = FailScreen::ShowMeY(mark, captionY, restart, taps);
  EXPECT_GE(std::abs(showMe - captionY), 100.f) << "the caption stays readable";
  EXPECT_GE(600.f - (showMe + 50.f), FailScreen::kShowMeTapClearance);
  EXPECT_LT(showMe, mark.y) << "above the mark, its edge at most";
}
