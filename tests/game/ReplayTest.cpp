// One seed and one tap sequence give one final state, bit for bit: what a replay relies on.
#include <vector>

#include "platform/scene/StateHash.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

class ReplayTest : public GameFixture {
 protected:
  void Prepare() override { Prefs().SetInt("CurLevel", 2); }
  // Starts afresh, plays the taps (frame numbers) and returns the hash after `frames` frames.
  std::uint64_t Play(const std::vector<int>& taps, int frames) {
    TearDown();
    SetUp();
    for (int f = 0; f < frames; ++f) {
      bool down = false;
      for (int t : taps) down = down || t == f;
      app->SetScriptedPointer(down, glm::vec2(270, 600));
      app->Frame();
      if (f == 1) gf::UiInput::FindButton(app->scene(), "TapToStart")->Click();
    }
    return gf::StateHash(app->scene());
  }
};

TEST_F(ReplayTest, TheSameSeedAndTapsEndInTheSameState) {
  const std::vector<int> taps{30, 50, 70, 95};
  std::uint64_t first = Play(taps, 150);
  EXPECT_EQ(Play(taps, 150), first);
  // Another rhythm of taps ends elsewhere: the hash sees the bodies' poses.
  EXPECT_NE(Play({30, 50, 85, 95}, 150), first);
  EXPECT_NE(Play({}, 150), first);
}
