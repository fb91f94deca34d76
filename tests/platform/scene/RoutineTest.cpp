/*
 * Runs coroutines started on a behaviour and checks when they resume and what ends them. The
 * routines write to the runner's log or count steps; the tests move time on with Frames(n), at 60
 * frames a second, and then read the result. A routine runs up to its first wait inside
 * StartRoutine, so its first entry is there before a frame has passed.
 */
#include "platform/scene/Types.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {
struct Runner : Behaviour {
  std::vector<std::string> log;
  bool flag = false;
  int steps = 0;

  Routine Seconds(double s) {
    log.push_back("begin");
    co_await WaitSeconds{s};
    log.push_back("after@" + std::to_string(Time::frameCount));
  }
  Routine Frames3() {
    for (int i = 0; i < 3; ++i) {
      ++steps;
      co_await NextFrame{};
    }
  }
  Routine Fixed() {
    co_await NextFixedStep{};
    log.push_back(Time::inFixedStep ? "in-fixed" : "not-fixed");
  }
  Routine UntilFlag() {
    // The condition is a named local, so it stays alive in the coroutine's frame for the whole
    // wait.
    auto f = [this] { return flag; };
    co_await WaitUntil{f};
    log.push_back("flag@" + std::to_string(Time::frameCount));
  }
  Routine Parent() {
    // Awaiting the handle holds the parent until the child's 0.1 s, six frames, are over.
    RoutineHandle child = StartRoutine(Seconds(0.1));
    co_await child;
    log.push_back("parent-done");
  }
  Routine Named() {
    log.push_back("named");
    co_return;
  }
  void Poke() { log.push_back("poke@" + std::to_string(Time::frameCount)); }
  static void Describe() {
    // StartRoutine finds Named and Invoke finds Poke by these strings, so they must match the
    // names the tests pass.
    RegisterType<Runner>("Runner").Routine("Named", &Runner::Named).Op("Poke", &Runner::Poke);
  }
};
}  // namespace

class RoutineTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Runner::Describe();
    r = scene->CreateObject("R")->AddComponent<Runner>();
  }
  Runner* r = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndSecondsAreGameTime) {
  r->StartRoutine(r->Seconds(0.5));
  EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
  // 0.5 s is 30 frames: 29 run here, 10 pass with time stopped, and one more ends the wait in
  // frame 40.
  Frames(29);
  EXPECT_EQ(r->log.size(), 1u);
  Time::timeScale = 0;
  Frames(10);  // stopped game time holds the wait
  EXPECT_EQ(r->log.size(), 1u);
  Time::timeScale = 1;
  Frames(1);
  EXPECT_EQ(r->log.back(), "after@40");
}

TEST_F(RoutineTest, FrameFixedAndConditionWaits) {
  r->StartRoutine(r->Frames3());
  EXPECT_EQ(r->steps, 1);
  Frames(1);
  EXPECT_EQ(r->steps, 2);
  Frames(5);
  EXPECT_EQ(r->steps, 3);
  r->StartRoutine(r->Fixed());
  // Two frames span 0.033 s, more than one fixed step of 0.02 s, so the wait is sure to end.
  Frames(2);
  EXPECT_EQ(r->log, (std::vector<std::string>{"in-fixed"}));
  r->StartRoutine(r->UntilFlag());
  Frames(3);
  r->flag = true;
  long frame = Time::frameCount;
  Frames(1);
  EXPECT_EQ(r->log.back(), "flag@" + std::to_string(frame + 1));
  // A condition that already holds does not wait at all.
  size_t n = r->log.size();
  r->StartRoutine(r->UntilFlag());
  EXPECT_EQ(r->log.size(), n + 1);
}

TEST_F(RoutineTest, StopByHandleAndEndWithOwner) {
  // A finished Seconds writes two entries and one that was stopped writes just "begin", so the log
  // size goes 1, 2, then 4.
  RoutineHandle h = r->StartRoutine(r->Seconds(0.1));
  EXPECT_TRUE(scene->routines().Running(h));
  r->StopRoutine(h);
  Frames(20);
  EXPECT_EQ(r->log.size(), 1u);
  r->StartRoutine(r->Seconds(0.1));
  r->gameObject()->SetActive(false);  // deactivating the object ends its routines
  r->gameObject()->SetActive(true);
  Frames(20);
  EXPECT_EQ(r->log.size(), 2u);
  r->StartRoutine(r->Seconds(0.1));
  r->SetEnabled(false);  // a disabled behaviour's routines go on
  Frames(20);
  EXPECT_EQ(r->log.size(), 4u);
  r->SetEnabled(true);
  r->StartRoutine(r->Seconds(0.1));
  scene->Destroy(r->gameObject());
  Frames(20);
  EXPECT_EQ(scene->routines().Count(), 0u);
}

TEST_F(RoutineTest, NestedByNameAndInvoke) {
  r->StartRoutine(r->Parent());
  Frames(10);
  EXPECT_EQ(r->log.back(), "parent-done");
  r->StartRoutine("Named");
  EXPECT_EQ(r->log.back(), "named");
  r->Invoke("Poke", 0.25f);
  Frames(14);
  EXPECT_EQ(r->log.back(), "named");
  Frames(1);  // 0.25 s after frame 10 is frame 25
  EXPECT_EQ(r->log.back(), "poke@25");
  r->Invoke("Poke", 0.1f);
  r->CancelInvoke();
  Frames(20);
  EXPECT_EQ(r->log.back(), "poke@25");
}
