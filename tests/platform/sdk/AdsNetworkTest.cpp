// The local ad network and the main-thread queue its notifications travel through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/LocalAdsNetwork.h"
#include "platform/core/MainThread.h"
#include "platform/time/Time.h"

namespace gf {
namespace {

// Steps a clock by hand, sixty frames to the second, and compares the order and timing of what the
// queue and the ad network report with expected lines. Start gives a network its handlers and key
// and runs frames until it is initialised; a test then calls the network, runs more frames and
// reads the Recorder. Clock and queue are static, so the fixture resets both before a test.
// Notifications must not arrive inside the call that causes them, so outcomes are checked after a
// later frame.
constexpr double kFrame = 1.0 / 60.0;
const std::string kUnit = "0123456789abcdef";

// Frames as the frame loop runs them: the clock moves, then the queue is pumped.
void Frame() {
  // The count and the clock must both move before the pump, since Pump runs nothing in the frame
  // the work was posted in.
  ++Time::frameCount;
  Time::unscaledTime += kFrame;
  MainThread::Pump();
}
void Frames(double seconds) {
  // The end is fixed before the first frame. The 1e-9 in the loop absorbs rounding from adding up
  // sixtieths, which could otherwise cost a frame too many. Frames(0.3) runs 18 frames; zero or
  // less runs none.
  double end = Time::unscaledTime + seconds;
  while (Time::unscaledTime + 1e-9 < end) Frame();
}

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetQuiet(true);
    Time::Reset();
    MainThread::Clear();
  }
  void TearDown() override { MainThread::Clear(); }
};

TEST_F(SdkTest, PostedWorkRunsInALaterFrameOnceDueAndWhatItPostsWaitsAgain) {
  std::vector<std::string> ran;
  MainThread::Post([&] { ran.push_back("now"); });
  // Posted before the shorter delay to show that due time, not posting order, decides: 0.2 seconds
  // is 12 frames and 0.3 is 18.
  MainThread::Post([&] { ran.push_back("late"); }, 0.3);
  MainThread::Post([&] { ran.push_back("soon"); }, 0.2);
  MainThread::Pump();  // the same frame: nothing
  EXPECT_TRUE(ran.empty());
  Frame();
  ASSERT_EQ(ran, std::vector<std::string>{"now"});
  MainThread::Post([&] {
    ran.push_back("outer");
    MainThread::Post([&] { ran.push_back("inner"); });
  });
  Frame();
  EXPECT_EQ(ran.back(), "outer");
  Frame();
  EXPECT_EQ(ran.back(), "inner");
  // Three frames have run already, so 18 more make 21, or 0.35 seconds, which is past both delays.
  Frames(0.3);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "outer", "inner", "soon", "late"}));
  EXPECT_EQ(MainThread::Pending(), 0u);
}

// Every notification of the network as a line, with the frame it arrived in.
struct Recorder {
  std::vector<std::string> seen;
  AdsNetwork::RewardedHandlers Handlers() {
    // The handlers keep a pointer to this recorder, so it must stay where it is while a network
    // can still call them.
    auto note = [this](std::string s) { seen.push_back(std::move(s)); };
    return {
        [note](const std::string& u) { note("loaded " + u); },
        [note](const std::string& u, int c) { note("loadFailed " + u + " " + std::to_string(c)); },
        [note](const std::string& u, int c) { note("displayFailed " + u + " " + std::to_string(c)); },
        [note](const std::string& u) { note("displayed " + u); },
        [note](const std::string& u) { note("clicked " + u); },
        [note](const std::string& u) { note("hidden " + u); },
        [note](const std::string& u, const std::string&, int) { note("reward " + u); },
    };
  }
};

class AdsTest : public SdkTest {
 protected:
  // Handlers and key go in before Initialize, because without a key the network does not start. It
  // must not count as initialised when Initialize returns; the frame added to initSeconds leaves
  // room for the callback.
  void Start(LocalAdsSettings s) {
    ads = std::make_unique<LocalAdsNetwork>(s);
    ads->SetRewardedHandlers(rec.Handlers());
    ads->SetSdkKey("key");
    bool done = false;
    ads->Initialize([&] { done = true; });
    EXPECT_FALSE(ads->IsInitialized());
    Frames(s.initSeconds + kFrame);
    ASSERT_TRUE(done);
    ASSERT_TRUE(ads->IsInitialized());
  }
  // Calls `what` and checks that nothing was reported inside the call.
  template <class F>
  void Call(F what) {
    size_t before = rec.seen.size();
    what();
    EXPECT_EQ(rec.seen.size(), before) << "a notification arrived inside the call";
  }
  // A pointer, so that Start can build the network with a test's own settings and a test can
  // destroy it while work is still queued.
  std::unique_ptr<LocalAdsNetwork> ads;
  Recorder rec;
};

enum class Viewer { Watches, ClosesEarly, Clicks };
struct ShowCase {
  const char* name;
  double adSeconds;
  Viewer viewer;
  std::vector<std::string> expected;  // after the ad was loaded
};

class AdsShowTest : public AdsTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(AdsShowTest, ReportsWhatTheViewerDidAndNothingInsideACall) {
  const ShowCase& c = GetParam();
  LocalAdsSettings s;
  s.adSeconds = c.adSeconds;
  Start(s);
  Call([&] { ads->LoadRewardedAd(kUnit); });
  // With a load time of 0.5 seconds this is 28 frames, and the 3 below make 31: the ad must turn
  // ready in between, neither early nor more than a frame late.
  Frames(s.loadSeconds - 2 * kFrame);
  EXPECT_FALSE(ads->IsRewardedAdReady(kUnit));
  Frames(3 * kFrame);
  ASSERT_TRUE(ads->IsRewardedAdReady(kUnit));
  ASSERT_EQ(rec.seen, std::vector<std::string>{"loaded " + kUnit});
  rec.seen.clear();

  Call([&] { ads->ShowRewardedAd(kUnit); });
  EXPECT_FALSE(ads->IsRewardedAdReady(kUnit)) << "a shown ad is used up";
  EXPECT_TRUE(ads->Showing());
  Frame();
  if (c.viewer == Viewer::ClosesEarly) {
    // Half of 5 seconds is 150 frames, so the ad closes before its reward is due and no reward
    // line may follow.
    Frames(c.adSeconds / 2);
    Call([&] { ads->Close(); });
  } else if (c.viewer == Viewer::Clicks) {
    Call([&] { ads->Click(); });
  }
  Frames(c.adSeconds + 2 * kFrame);
  EXPECT_EQ(rec.seen, c.expected);
  EXPECT_FALSE(ads->Showing());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdsShowTest,
    ::testing::Values(ShowCase{"WatchedToTheEnd", 5, Viewer::Watches, {"displayed " + kUnit, "reward " + kUnit, "hidden " + kUnit}},
                      ShowCase{"ClosedEarly", 5, Viewer::ClosesEarly, {"displayed " + kUnit, "hidden " + kUnit}},
                      ShowCase{"Clicked", 5, Viewer::Clicks,
                               {"displayed " + kUnit, "clicked " + kUnit, "reward " + kUnit, "hidden " + kUnit}},
                      ShowCase{"ZeroSecondsPaysAtOnce", 0, Viewer::Watches,
                               {"displayed " + kUnit, "reward " + kUnit, "hidden " + kUnit}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, TheRewardComesAfterTheAdsLengthInUnscaledTime) {
  Start({});
  ads->LoadRewardedAd(kUnit);
  Frames(0.6);
  rec.seen.clear();
  Time::timeScale = 0;  // the game pauses while an ad shows; the ad does not
  ads->ShowRewardedAd(kUnit);
  // These are 298 of the ad's 300 frames, counted from the show call and not from the displayed
  // line a frame later. The last two bring the reward and hidden lines, making three.
  Frames(5 - 2 * kFrame);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"displayed " + kUnit});
  EXPECT_NEAR(ads->SecondsLeft(), 2 * kFrame, 1e-6);
  Frames(2 * kFrame);
  EXPECT_EQ(rec.seen.size(), 3u);
  Time::timeScale = 1;
}

struct LoadCase {
  const char* name;
  AdFill fill;
  double readyAfter;  // < 0: never
  std::vector<std::string> expected;
};

class AdsLoadTest : public AdsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AdsLoadTest, LoadsAsTheFillSettingSays) {
  const LoadCase& c = GetParam();
  LocalAdsSettings s;
  s.fill = c.fill;
  Start(s);
  Call([&] { ads->LoadRewardedAd(kUnit); });
  // A load that gets no ad reports its failure when a fill would have been ready, so the same half
  // second is used.
  double wait = c.readyAfter >= 0 ? c.readyAfter : 0.5;
  Frames(wait - 2 * kFrame);
  EXPECT_TRUE(rec.seen.empty());
  Frames(3 * kFrame);
  EXPECT_EQ(ads->IsRewardedAdReady(kUnit), c.readyAfter >= 0);
  // Showing an ad that is not ready would add a displayFailed line, so the None case skips it and
  // expects loadFailed alone.
  if (ads->IsRewardedAdReady(kUnit)) Call([&] { ads->ShowRewardedAd(kUnit); });
  Frames(2 * kFrame);
  EXPECT_EQ(rec.seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdsLoadTest,
    ::testing::Values(
        LoadCase{"Fill", AdFill::Fill, 0.5, {"loaded " + kUnit, "displayed " + kUnit}},
        LoadCase{"None", AdFill::None, -1, {"loadFailed " + kUnit + " " + std::to_string(LocalAdsNetwork::kNoFill)}},
        LoadCase{"FailShow",
                 AdFill::FailShow,
                 0.5,
                 {"loaded " + kUnit, "displayFailed " + kUnit + " " + std::to_string(LocalAdsNetwork::kDisplayFailed)}},
        LoadCase{"Slow", AdFill::Slow, LocalAdsNetwork::kSlowLoadSeconds, {"loaded " + kUnit, "displayed " + kUnit}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, MisuseIsReportedLaterNeverInsideTheCall) {
  LocalAdsNetwork raw;
  Recorder r;
  raw.SetRewardedHandlers(r.Handlers());
  raw.LoadRewardedAd(kUnit);  // before initialisation
  log::Capture cap;
  raw.Initialize([] { FAIL() << "no key: the SDK must not start"; });
  EXPECT_TRUE(cap.Has("ads: initialised without an SDK key; no ads this run"));
  EXPECT_TRUE(r.seen.empty());
  Frames(1);
  EXPECT_EQ(r.seen, std::vector<std::string>{"loadFailed " + kUnit + " " + std::to_string(LocalAdsNetwork::kNotInitialized)});
  EXPECT_FALSE(raw.IsInitialized());

  Start({});
  Call([&] { ads->ShowRewardedAd(kUnit); });  // nothing loaded
  Frame();
  EXPECT_EQ(rec.seen, std::vector<std::string>{"displayFailed " + kUnit + " " + std::to_string(LocalAdsNetwork::kNotReady)});
}

TEST_F(AdsTest, NothingArrivesFromANetworkThatIsGone) {
  Start({});
  ads->LoadRewardedAd(kUnit);
  // The load takes half a second and no frame has run since it was asked for, so it is still
  // pending when the network goes.
  ads.reset();
  Frames(1);  // would touch freed memory if it ran
  EXPECT_TRUE(rec.seen.empty());
}

}  // namespace
}  // namespace gf
