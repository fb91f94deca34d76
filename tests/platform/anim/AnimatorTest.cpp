/*
 * Drives an Animator through a small four-state controller and checks how parameters, exit times,
 * looping and events move it between states. The fixture gives one shared controller to one
 * Animator and records its event callbacks twice, as counts in fired and as a sequence in order. A
 * test sets a parameter or calls Play, then passes time with Update and reads back the state, its
 * time and the curve values. Parameters act only at the next Update, while Play switches the state
 * at once. The last test damages fresh copies of the same controller and expects the Animator
 * constructor to refuse them.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"

namespace gf {
namespace {

AnimatorController MakeController() {
  AnimatorController c;
  c.name = "Camera";
  c.parameters = {{"Shake", ParameterType::Trigger}, {"Hit", ParameterType::Trigger}, {"Active", ParameterType::Bool}};
  // posY rises from 0 to 1 over the one-second clip, so its value equals the time within the loop.
  AnimatorState idle{"Idle", {"idle", 1.0f, true, {{"posY", AnimationCurve::Linear(0, 0, 1, 1)}}, {{0.0f, "IdleStart"}}}};
  // rotZ climbs 20 per second, so 0.1 s reads as 2. The event sits exactly on the end of the clip,
  // the same moment at which the exit transition leaves.
  AnimatorState shake{"Shake", {"shake", 0.5f, false, {{"rotZ", AnimationCurve::Linear(0, 0, 0.5f, 10)}}, {{0.5f, "ShakeEnd"}}}};
  // Tock is listed before Tick although it comes later, so the tests that expect Tick first also
  // prove that events fire by time and not by list position.
  AnimatorState active{"Active",
                       {"active", 1.0f, true, {{"scale", AnimationCurve::EaseInOut(0, 1, 1, 2)}},
                        {{0.9f, "Tock"}, {0.1f, "Tick"}}}};
  AnimatorState pulse{"Pulse", {"pulse", 1.0f, true, {}, {}}};
  // BadControllersAreRejectedWithTheCulprit picks states and transitions by index, so reordering
  // either list changes what that test breaks.
  c.states = {idle, shake, active, pulse};
  // Exit times are fractions of the clip: 1.0 on Shake means 0.5 s, and 0.5 on Active means
  // half-way through its one-second loop. Active to Pulse needs Hit and the bool together with
  // that moment.
  c.transitions = {
      {std::string(kAnyState), "Shake", {{ConditionMode::Trigger, "Shake"}}},
      {"Shake", "Idle", {}, true, 1.0f},
      {"Idle", "Active", {{ConditionMode::IfTrue, "Active"}}},
      {"Active", "Idle", {{ConditionMode::IfFalse, "Active"}}},
      {"Active", "Pulse", {{ConditionMode::Trigger, "Hit"}, {ConditionMode::IfTrue, "Active"}}, true, 0.5f},
  };
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() : anim(std::make_shared<const AnimatorController>(MakeController())) {
    for (const char* name : {"IdleStart", "ShakeEnd", "Tick", "Tock"}) {
      // The name is captured as a pointer, which stays valid because it points at a string
      // literal.
      anim.SetEventCallback(name, [this, name] {
        ++fired[name];
        order.push_back(name);
      });
    }
  }
  void SetUp() override { log::SetQuiet(true); }
  void TearDown() override { log::SetQuiet(false); }

  Animator anim;
  std::map<std::string, int> fired;
  std::vector<std::string> order;
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndReportsItsProperties) {
  EXPECT_EQ(anim.CurrentState(), "Idle");
  anim.Update(0.25f);
  EXPECT_FLOAT_EQ(*anim.Value("posY"), 0.25f);
  // rotZ belongs to the clip of Shake, so it has no value at all in Idle, rather than a value of
  // zero.
  EXPECT_FALSE(anim.Value("rotZ").has_value());
  anim.Update(1.0f);  // loops round
  EXPECT_FLOAT_EQ(*anim.Value("posY"), 0.25f);
  // Normalised time keeps counting whole loops, 1.25 here, while the curve is read at the fraction
  // 0.25.
  EXPECT_FLOAT_EQ(anim.NormalizedTime(), 1.25f);
  EXPECT_EQ(fired["IdleStart"], 2);
}

TEST_F(AnimatorTest, TriggerTransitionsAtTheNextUpdateAndIsConsumed) {
  anim.SetTrigger("Shake");
  EXPECT_TRUE(anim.IsTriggerSet("Shake"));
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Shake");
  // The transition is taken before time moves, so the new state receives the whole 0.1 s step.
  EXPECT_FLOAT_EQ(anim.StateTime(), 0.1f);
  EXPECT_FLOAT_EQ(*anim.Value("rotZ"), 2.0f);
  EXPECT_FALSE(anim.Value("posY").has_value());
  EXPECT_FALSE(anim.IsTriggerSet("Shake"));
  // Already shaking: the trigger waits (no restart) and fires once the state is left.
  anim.SetTrigger("Shake");
  anim.Update(0.1f);
  EXPECT_FLOAT_EQ(anim.StateTime(), 0.2f);
  EXPECT_TRUE(anim.IsTriggerSet("Shake"));
  anim.Update(0.35f);  // exit at 0.5 into Idle, which the waiting trigger leaves at once
  EXPECT_EQ(anim.CurrentState(), "Shake");
  // 0.2 + 0.35 = 0.55 passes the 0.5 s exit by 0.05. Idle uses up none of that, so all of it lands
  // in the second shake.
  EXPECT_NEAR(anim.StateTime(), 0.05f, 1e-6f);
  EXPECT_FALSE(anim.IsTriggerSet("Shake"));
}

TEST_F(AnimatorTest, ResetTriggerCancelsIt) {
  anim.SetTrigger("Shake");
  anim.ResetTrigger("Shake");
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Idle");
}

TEST_F(AnimatorTest, BoolTransitionsFollowTheValue) {
  // A bool that was never set reads as false.
  EXPECT_FALSE(anim.GetBool("Active"));
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Idle");
  anim.SetBool("Active", true);
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Active");
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Active");  // a bool is not consumed
  anim.SetBool("Active", false);
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_FLOAT_EQ(anim.StateTime(), 0.1f);
}

TEST_F(AnimatorTest, ExitTimeLeavesAtTheEndAndCarriesTheRestOfTheStep) {
  anim.Play("Shake");
  anim.Update(0.2f);
  anim.Update(0.2f);
  EXPECT_EQ(anim.CurrentState(), "Shake");
  // The third step reaches 0.6 s, leaves at 0.5 and hands the remaining 0.1 s to Idle. ShakeEnd at
  // 0.5 still fires, and before the first event of Idle.
  anim.Update(0.2f);
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_NEAR(anim.StateTime(), 0.1f, 1e-6f);
  EXPECT_NEAR(*anim.Value("posY"), 0.1f, 1e-6f);
  EXPECT_EQ(order, (std::vector<std::string>{"ShakeEnd", "IdleStart"}));
}

TEST_F(AnimatorTest, LoopingStateOffersItsExitTimeOnEveryPass) {
  anim.SetBool("Active", true);
  // A step of zero takes the transition without adding time, so the times below count from exactly
  // 0.
  anim.Update(0.0f);
  ASSERT_EQ(anim.CurrentState(), "Active");
  // Hit asked for before the half-way point leaves there.
  anim.SetTrigger("Hit");
  anim.Update(0.3f);
  EXPECT_EQ(anim.CurrentState(), "Active");
  // From 0.3 to 0.6 the step crosses the exit at 0.5, which leaves 0.1 s for Pulse.
  anim.Update(0.3f);
  EXPECT_EQ(anim.CurrentState(), "Pulse");
  EXPECT_NEAR(anim.StateTime(), 0.1f, 1e-6f);

  // Asked for after it, it waits for the next loop's half-way point.
  anim.Play("Active");
  anim.Update(0.6f);
  anim.SetTrigger("Hit");
  anim.Update(0.3f);
  EXPECT_EQ(anim.CurrentState(), "Active");
  // The step runs from 0.9 to 1.6. The next half-way point is at 1.5, so again 0.1 s is left over.
  anim.Update(0.7f);
  EXPECT_EQ(anim.CurrentState(), "Pulse");
  EXPECT_NEAR(anim.StateTime(), 0.1f, 1e-5f);
  EXPECT_EQ(fired["Tick"], 3);  // 0.1 in the first run, 0.1 and 1.1 in the second
  // The first run left at 0.5, before Tock at 0.9 was reached; only the second run passes it.
  EXPECT_EQ(fired["Tock"], 1);
}

TEST_F(AnimatorTest, EventsFireOncePerCrossingAlsoAcrossLoops) {
  anim.SetBool("Active", true);
  // The bool must be true as well, or the IfFalse transition would take the animator back to Idle.
  anim.Play("Active");
  anim.Update(2.5f);
  EXPECT_EQ(order, (std::vector<std::string>{"Tick", "Tock", "Tick", "Tock", "Tick"}));
  // 150 frames add 2.5 s and bring Tick at 3.1 and 4.1 and Tock at 2.9, 3.9 and 4.9, which makes
  // five of each.
  for (int i = 0; i < 150; ++i) anim.Update(1.0f / 60.0f);  // to 5 s in frames
  EXPECT_EQ(fired["Tick"], 5);
  EXPECT_EQ(fired["Tock"], 5);

  // Steps that land exactly on the loop point fire the event at 0 once per loop.
  anim.SetBool("Active", false);
  anim.Play("Idle");
  for (int i = 0; i < 8; ++i) anim.Update(0.25f);
  EXPECT_EQ(fired["IdleStart"], 3);  // at 0, 1 and 2
}

TEST_F(AnimatorTest, PlayStartsTheStateFromItsBeginning) {
  anim.SetBool("Active", true);
  anim.Play("Active");
  anim.Update(0.5f);
  EXPECT_EQ(fired["Tick"], 1);
  anim.Play("Active");
  // Play rewinds without waiting for an Update, and the curve values can be read at once.
  EXPECT_FLOAT_EQ(anim.StateTime(), 0.0f);
  EXPECT_FLOAT_EQ(*anim.Value("scale"), 1.0f);
  anim.Update(0.2f);
  EXPECT_EQ(fired["Tick"], 2);
}

TEST_F(AnimatorTest, CallbackMayPlayAnotherStateMidUpdate) {
  anim.SetBool("Active", true);
  anim.SetEventCallback("ShakeEnd", [this] { anim.Play("Active"); });
  anim.Play("Shake");
  // The callback runs at 0.5 s, in the middle of the step. The other half second is dropped, not
  // given to Active, and the exit from Shake to Idle is no longer taken.
  anim.Update(1.0f);
  EXPECT_EQ(anim.CurrentState(), "Active");
  EXPECT_FLOAT_EQ(anim.StateTime(), 0.0f);
  EXPECT_EQ(fired["IdleStart"], 0);
  anim.Update(0.2f);
  EXPECT_EQ(fired["Tick"], 1);
}

TEST_F(AnimatorTest, UnknownNamesAreLoggedOnceAndIgnored) {
  log::Capture cap;
  anim.SetTrigger("Nope");
  anim.SetTrigger("Nope");
  // Shake exists, but as a trigger, so this reports the wrong type instead of an unknown name.
  anim.SetBool("Shake", true);
  anim.SetBool("Shake", true);
  anim.Play("Missing");
  anim.Play("Missing");
  anim.Update(0.1f);
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_EQ(cap.Count("animator 'Camera': no trigger named 'Nope' (SetTrigger)"), 1);
  EXPECT_EQ(cap.Count("animator 'Camera': 'Shake' is a trigger, not a bool (SetBool)"), 1);
  EXPECT_EQ(cap.Count("animator 'Camera': no state named 'Missing' (Play)"), 1);

  // This animator has no callbacks. Three seconds in Active cross Tick and Tock three times each,
  // yet each is reported once.
  Animator bare(std::make_shared<const AnimatorController>(MakeController()));
  bare.SetBool("Active", true);
  bare.Play("Active");
  bare.Update(3.0f);
  EXPECT_EQ(cap.Count("animator 'Camera': no callback for event 'Tick' of clip 'active'"), 1);
  // Three lines come from the bad names above and two from the events without a callback.
  EXPECT_EQ(cap.Lines().size(), 5u);
}

TEST(AnimatorController, BadControllersAreRejectedWithTheCulprit) {
  struct Case {
    std::function<void(AnimatorController&)> breakIt;
    const char* message;
  };
  // Each entry breaks one rule. Clearing the exit time of transition 1 leaves it with no condition
  // either, and 0.7 lies beyond the 0.5 s clip of Shake.
  const Case cases[] = {
      {[](auto& c) { c.transitions[2].to = "Gone"; }, "transition 2 (Idle -> Gone): no state named 'Gone'"},
      {[](auto& c) { c.transitions[0].conditions[0].parameter = "Active"; },
       "parameter 'Active' is a bool, the condition needs a trigger"},
      {[](auto& c) { c.transitions[1].hasExitTime = false; }, "transition 1 (Shake -> Idle): has neither"},
      {[](auto& c) { c.states[1].clip.events[0].time = 0.7f; }, "state 'Shake': clip 'shake' event 0 ('ShakeEnd')"},
      {[](auto& c) { c.states[2].clip.length = 0; }, "state 'Active': clip 'active' length"},
      {[](auto& c) { c.states[3].name = "Idle"; }, "two states are named 'Idle'"},
      {[](auto& c) { c.defaultState = "Nowhere"; }, "default state 'Nowhere' does not exist"},
      {[](auto& c) { c.transitions[3].conditions[0].parameter = "Ghost"; }, "no parameter named 'Ghost'"},
  };
  for (const Case& k : cases) {
    // A fresh controller for each case keeps one breakage from hiding another.
    AnimatorController c = MakeController();
    k.breakIt(c);
    try {
      Animator a(std::make_shared<const AnimatorController>(c));
      ADD_FAILURE() << "accepted: " << k.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("animator controller 'Camera': "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace gf
