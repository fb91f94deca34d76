/*
 * Drives AnimatorComponent on scene nodes frame by frame and checks which properties its curves
 * write, when clip events reach a behaviour, and how controllers are read from and written to
 * JSON. The fixture gives one node a three-state controller; the playback tests set a trigger or
 * call Play, advance with Frames and compare against values worked out from straight-line curves.
 * A frame is 1/60 s multiplied by Time::timeScale, which is shared by the whole process. The last
 * tests skip the prepared node and go through FieldReader, ControllerToJson and
 * Resources::InstantiateJson, down to the wording of load errors.
 */
#include <cmath>
#include <limits>

#include "platform/anim/AnimJson.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"
#include "support/SceneFixture.h"

using namespace gf;

namespace {

// Stands for the game's small behaviours that clip events call by name.
struct HitCallback : Behaviour {
  // Counts calls, because an inactive object looks the same after one call as after two.
  int disables = 0;
  void DisableObject() {
    ++disables;
    gameObject()->SetActive(false);
  }
  // The operation name has to equal the function string in the clip's event, and the type name is
  // what a JSON template writes under "type".
  static void Describe() { RegisterType<HitCallback>("TestHitCallback").Op("DisableObject", &HitCallback::DisableObject); }
};

// Idle waits; the trigger "Go" lifts the node by 3 over one second; "Hit" plays a clip whose
// event hides the object halfway.
AnimatorController LiftController() {
  AnimatorController c;
  c.name = "Lift";
  c.parameters = {{"Go", ParameterType::Trigger}};
  AnimatorState idle{"Idle", {"idle", 1.f, true, {}, {}}};
  // The curve holds absolute heights, not offsets: once this state plays, the node's authored y of
  // 5 is replaced by 3 times the elapsed seconds.
  AnimatorState rise{"Rise", {"rise", 1.f, false, {{"posY", AnimationCurve::Linear(0, 0, 1, 3)}}, {}}};
  // No transition leads here, so tests enter it with Play. Scale is 1 plus the elapsed seconds,
  // which makes the play position readable from the node.
  AnimatorState hit{"Hit", {"hit", 1.f, false, {{"scale", AnimationCurve::Linear(0, 1, 1, 2)}}, {{0.5f, "DisableObject"}}}};
  c.states = {idle, rise, hit};
  c.transitions = {{std::string(kAnyState), "Rise", {{ConditionMode::Trigger, "Go"}}}};
  return c;
}

}  // namespace

class AnimatorSceneTest : public SceneFixture {
 protected:
  // The scene comes from the base class, so that runs first. The types are registered before any
  // component is added or template loaded.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterUiTypes();
    RegisterAnimTypes();
    HitCallback::Describe();
    node = scene->CreateObject("Node");
    // Three different non-zero values, so that a write to the wrong axis, or a reset to zero,
    // shows up.
    node->transform().SetLocalPosition({1, 5, 2});
    anim = node->AddComponent<AnimatorComponent>(std::make_shared<const AnimatorController>(LiftController()));
  }
  void TearDown() override {
    // Time scale is static state; a test that leaves it at 0.5 would slow down the next one.
    Time::Reset();
    SceneFixture::TearDown();
  }
  float Y() const { return node->transform().localPosition().y; }

  GameObject* node = nullptr;
  AnimatorComponent* anim = nullptr;
};

TEST_F(AnimatorSceneTest, TriggerMovesTheNodeAlongTheCurveAndLeavesOtherPropertiesAlone) {
  Frames(20);
  EXPECT_EQ(node->transform().localPosition(), glm::vec3(1, 5, 2));  // Idle animates nothing
  anim->SetTrigger("Go");
  struct Step {
    int frames;
    float y;
  };
  // The steps add up: 15, 30, 60 and 90 frames are 0.25, 0.5, 1 and 1.5 s, giving 0.75, 1.5, 3 and
  // again 3, since the finished clip holds its last value.
  for (Step s : {Step{15, 0.75f}, Step{15, 1.5f}, Step{30, 3.f}, Step{30, 3.f}}) {
    Frames(s.frames);
    EXPECT_NEAR(Y(), s.y, 1e-4f);
  }
  EXPECT_EQ(anim->CurrentState(), "Rise");
  EXPECT_FLOAT_EQ(node->transform().localPosition().x, 1);
  EXPECT_FLOAT_EQ(node->transform().localPosition().z, 2);
  EXPECT_EQ(node->transform().localScale(), glm::vec3(1));
}

TEST_F(AnimatorSceneTest, FollowsTheScaledFrameTimeAndHoldsWhenFrozenOrDisabled) {
  anim->SetTrigger("Go");
  Frames(6);  // 0.1 s
  EXPECT_NEAR(Y(), 0.3f, 1e-4f);
  Time::timeScale = 0;
  Frames(30);
  EXPECT_NEAR(Y(), 0.3f, 1e-4f);
  Time::timeScale = 0.5f;
  Frames(12);  // 0.2 s of real time is 0.1 s of game time
  EXPECT_NEAR(Y(), 0.6f, 1e-4f);
  Time::timeScale = 1;
  anim->SetEnabled(false);
  // At full speed these 12 frames would have added 0.6 if the disabled animator still ran.
  Frames(12);
  EXPECT_NEAR(Y(), 0.6f, 1e-4f);
}

TEST_F(AnimatorSceneTest, TriggerSetWhileTimeIsStoppedWaitsForTime) {
  Time::timeScale = 0;
  anim->SetTrigger("Go");
  Frames(10);
  EXPECT_EQ(anim->CurrentState(), "Idle");
  EXPECT_FLOAT_EQ(Y(), 5);
  Time::timeScale = 1;
  Frames(6);
  // The trigger was kept, not dropped, during the pause. The height of 0.3 after 0.1 s shows that
  // the ten stopped frames added nothing to the clip's time.
  EXPECT_EQ(anim->CurrentState(), "Rise");
  EXPECT_NEAR(Y(), 0.3f, 1e-4f);
}

TEST_F(AnimatorSceneTest, ClipEventCallsTheNamedOperationOnceAndAPooledObjectCanPlayAgain) {
  auto* cb = node->AddComponent<HitCallback>();
  anim->Play("Hit");
  Frames(29);  // 0.483 s
  EXPECT_EQ(cb->disables, 0);
  Frames(1);   // passes 0.5 s
  EXPECT_EQ(cb->disables, 1);
  EXPECT_FALSE(node->activeSelf());
  Frames(60);
  // The event hid the node halfway through, and a further second on the inactive object does not
  // fire it again.
  EXPECT_EQ(cb->disables, 1);

  // The hit-effect pool re-uses the object: activate, play again from the start.
  node->SetActive(true);
  EXPECT_EQ(anim->CurrentState(), "Idle");  // re-enabled animators start afresh
  anim->Play("Hit");
  Frames(15);
  // 0.25 s into the clip gives 1.25. Had it resumed from the event at 0.5 s, the scale would be
  // 1.75.
  EXPECT_NEAR(node->transform().localScale().x, 1.25f, 1e-4f);
  Frames(30);
  EXPECT_EQ(cb->disables, 2);
}

TEST_F(AnimatorSceneTest, ExplicitEventCallbackWinsOverTheByNameCall) {
  auto* cb = node->AddComponent<HitCallback>();
  int explicitCalls = 0;
  // A callback registered under the event's function name replaces the call to the behaviour, so
  // the node stays active and the clip runs to its end.
  anim->SetEventCallback("DisableObject", [&] { ++explicitCalls; });
  anim->Play("Hit");
  Frames(60);
  EXPECT_EQ(explicitCalls, 1);
  EXPECT_EQ(cb->disables, 0);
  EXPECT_TRUE(node->activeSelf());
  anim->SetEventCallback("DisableObject", nullptr);  // back to the behaviours
  // Hit is still the current state here; Play must rewind it, or the event time would not be
  // passed a second time.
  anim->Play("Hit");
  Frames(60);
  EXPECT_EQ(cb->disables, 1);
}

TEST_F(AnimatorSceneTest, AppliesRotationScaleAlphaActiveAndUiPosition) {
  AnimatorController c;
  c.name = "Props";
  auto at1 = [](float v0, float v1) { return AnimationCurve::Linear(0, v0, 1, v1); };
  // "scale" and "scaleY" both drive the y axis. The single-axis curve has to win there, leaving x
  // at 2 and y at 3.
  c.states = {{"All",
               {"all", 1.f, false,
                {{"rotY", at1(0, 90)},
                 {"scale", at1(1, 2)},
                 {"scaleY", at1(1, 3)},
                 {"alpha", at1(1, 0.25f)},
                 {"active", at1(1, 0)},
                 {"posX", at1(0, 40)}},
                {}}}};
  auto ctl = std::make_shared<const AnimatorController>(c);

  // A world node: rotation about Y keeps the authored X and Z angles.
  GameObject* w = scene->CreateObject("World");
  w->transform().SetLocalEulerAngles({30, 0, 10});
  // "active" switches the children, not the animated node itself, which stays active and keeps its
  // animator running.
  GameObject* child = scene->CreateObject("Child", w);
  w->AddComponent<AnimatorComponent>(ctl);
  // A UI node with a group: posX moves the anchored position, alpha goes to the group.
  GameObject* ui = scene->CreateObject("Ui");
  auto* rt = ui->AddComponent<RectTransform>();
  auto* group = ui->AddComponent<CanvasGroup>();
  // With both a group and an image present, alpha goes to the group alone and the image's own
  // colour stays opaque.
  auto* img = ui->AddComponent<Image>();
  ui->AddComponent<AnimatorComponent>(ctl);
  // A UI node with only a text: alpha goes to its colour.
  GameObject* label = scene->CreateObject("Label");
  label->AddComponent<RectTransform>();
  auto* text = label->AddComponent<Text>();
  label->AddComponent<AnimatorComponent>(ctl);

  Frames(15);  // a quarter of the way
  glm::vec3 e = w->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 30, 1e-3f);
  EXPECT_NEAR(e.y, 22.5f, 1e-3f);
  EXPECT_NEAR(e.z, 10, 1e-3f);
  EXPECT_TRUE(child->activeSelf());
  // 75 frames in all, or 1.25 s, so each curve is past its last key and holds its end value.
  Frames(60);
  EXPECT_NEAR(w->transform().localEulerAngles().y, 90, 1e-3f);
  EXPECT_NEAR(w->transform().localScale().x, 2, 1e-5f);
  EXPECT_NEAR(w->transform().localScale().y, 3, 1e-5f);
  EXPECT_FALSE(child->activeSelf());
  EXPECT_TRUE(w->activeSelf());
  EXPECT_NEAR(w->transform().localPosition().x, 40, 1e-4f);
  EXPECT_NEAR(rt->anchoredPosition.x, 40, 1e-4f);
  EXPECT_FLOAT_EQ(ui->transform().localPosition().x, 0);
  EXPECT_FLOAT_EQ(group->alpha, 0.25f);
  EXPECT_FLOAT_EQ(img->color.a, 1);
  EXPECT_FLOAT_EQ(text->color.a, 0.25f);
}

TEST_F(AnimatorSceneTest, CurveKeysReadAsLinesOrHermiteKeys) {
  LoadContext ctx;
  AnimationCurve lines;
  // Two-number keys are joined by straight lines: 0.25 s is a quarter of the way from 0 to 2, and
  // 1.5 s is halfway back down from 2 to 0.
  FieldReader<AnimationCurve>::Read(Json::parse("[[2, 0], [0, 0], [1, 2]]"), lines, ctx);  // any order
  EXPECT_FLOAT_EQ(lines.Evaluate(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(lines.Evaluate(1.5f), 1.f);
  AnimationCurve hermite;
  // Four-number keys are time, value, in tangent and out tangent. "step" reads as an infinite out
  // tangent, so the value 1 holds until the key at 2 s.
  FieldReader<AnimationCurve>::Read(Json::parse(R"([[0, 0, 0, 0], [1, 1, 0, "step"], [2, 5, 0, 0]])"), hermite, ctx);
  EXPECT_FLOAT_EQ(hermite.Evaluate(0.5f), 0.5f);  // eased: symmetric about the middle
  EXPECT_LT(hermite.Evaluate(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(hermite.Evaluate(1.5f), 1.f);  // stepped span holds
  EXPECT_TRUE(std::isinf(hermite.Keys()[1].outTangent));
}

TEST_F(AnimatorSceneTest, ControllerSurvivesAJsonRoundTrip) {
  AnimatorController c = LiftController();
  c.parameters.push_back({"Open", ParameterType::Bool, true});
  c.states[0].speed = 0.5f;
  // JSON has no number for infinity, so this key checks that a stepped tangent still gets through
  // the text form.
  c.states[0].clip.curves["rotZ"] = AnimationCurve({{0, 0, 0, std::numeric_limits<float>::infinity()}, {0.5f, 10, 1, 2}});
  c.transitions.push_back({"Rise", "Idle", {{ConditionMode::IfFalse, "Open"}}, true, 0.75f});
  c.transitions.push_back({std::string(kAnyState), "Hit", {{ConditionMode::IfTrue, "Open"}}, false, 1, true});
  // Deliberately not the first state, so a lost default would be noticed.
  c.defaultState = "Rise";

  Json j = ControllerToJson(c);
  // Going through dump and parse tests the actual text, not just the in-memory Json.
  auto back = ParseAnimatorController(Json::parse(j.dump()), "roundtrip");
  EXPECT_EQ(ControllerToJson(*back), j);
  // The fields are also checked one by one, because a field that ControllerToJson left out would
  // be missing from both sides of the comparison above.
  ASSERT_EQ(back->states.size(), 3u);
  EXPECT_EQ(back->defaultState, "Rise");
  EXPECT_TRUE(back->parameters[1].defaultValue);
  EXPECT_FLOAT_EQ(back->states[0].speed, 0.5f);
  const auto& keys = back->states[0].clip.curves.at("rotZ").Keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(std::isinf(keys[0].outTangent));
  EXPECT_FLOAT_EQ(keys[1].outTangent, 2);
  const auto& events = back->states[2].clip.events;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].function, "DisableObject");
  EXPECT_FLOAT_EQ(events[0].time, 0.5f);
  const AnimatorTransition& t = back->transitions[1];
  EXPECT_TRUE(t.hasExitTime);
  EXPECT_FLOAT_EQ(t.exitTime, 0.75f);
  EXPECT_EQ(t.conditions[0].mode, ConditionMode::IfFalse);
  EXPECT_TRUE(back->transitions[2].canTransitionToSelf);
  EXPECT_FALSE(back->transitions[0].hasExitTime);
}

TEST_F(AnimatorSceneTest, TemplateAuthoredAnimatorPlaysAndCallsItsEvent) {
  // The template gives neither a default state nor a clip length: play starts in the first state,
  // and the length comes from the last key at 0.5 s.
  Json tpl = Json::parse(R"({
    "name": "HitFx",
    "components": [
      {"type": "TestHitCallback"},
      {"type": "Animator", "controller": {
        "parameters": [{"name": "Show", "type": "trigger"}],
        "states": [
          {"name": "Hidden"},
          {"name": "Shown", "clip": {"curves": {"posY": [[0, 0], [0.5, 2]]},
                                     "events": [{"time": 0.5, "name": "DisableObject"}]}}
        ],
        "transitions": [{"from": "Hidden", "to": "Shown", "conditions": [{"trigger": "Show"}]}]
      }}
    ]})");
  GameObject* fx = Resources::InstantiateJson(tpl, "HitFx.json");
  auto* a = fx->GetComponent<AnimatorComponent>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->controller()->states[1].clip.length, 0.5f);  // from its last key
  ASSERT_TRUE(a->type()->FindOperation("SetTrigger"));
  (*a->type()->FindOperation("SetTrigger"))(*a, Json("Show"));  // as a UI binding calls it
  Frames(15);
  EXPECT_NEAR(fx->transform().localPosition().y, 1.f, 1e-4f);
  // Now at 0.5 s, exactly the clip's end; an event placed there must still fire.
  Frames(15);
  EXPECT_EQ(fx->GetComponent<HitCallback>()->disables, 1);
  EXPECT_FALSE(fx->activeSelf());
}

TEST_F(AnimatorSceneTest, BadControllerDescriptionNamesFileNodeFieldAndPlace) {
  struct Case {
    const char* controller;
    std::vector<const char*> expect;
  };
  // Each controller has one mistake, paired with the fragments its message must contain, usually
  // the path inside the controller and the reason.
  const Case cases[] = {
      {R"({"states": [{"name": "A", "speeed": 1}]})", {"states[0].speeed", "unknown key"}},
      {R"({"states": [{"name": "A", "clip": {"curves": {"posY": [[0, 0], [1]]}}}]})",
       {"states[0].clip.curves.posY[1]", "expected [time, value]"}},
      {R"({"states": [{"name": "A", "clip": {"curves": {"posY": [[0, 0], [0, 1]]}}}]})", {"posY[1]", "two keys at time"}},
      {R"({"states": [{"name": "A", "clip": {"events": [{"time": "late", "name": "X"}]}}]})",
       {"states[0].clip.events[0].time", "expected a number"}},
      {R"({"states": [{"name": "A", "clip": {"length": 1, "events": [{"time": 2, "name": "X"}]}}]})", {"outside the clip"}},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
       {"no state named 'B'"}},
      {R"({"parameters": [{"name": "P", "type": "bool"}], "states": [{"name": "A"}],
           "transitions": [{"from": "A", "to": "A", "conditions": [{"trigger": "P"}]}]})",
       {"parameter 'P' is a bool"}},
      {R"({"parameters": [{"name": "P", "type": "float"}], "states": [{"name": "A"}]})",
       {"parameters[0].type", "\"trigger\" or \"bool\""}},
      {R"({"states": []})", {"states", "at least one state"}},
  };
  for (const Case& c : cases) {
    // The animator sits on a child node so that the message has to give the full path, Root/Cam.
    Json tpl = {{"name", "Root"},
                {"children", {{{"name", "Cam"}, {"components", {{{"type", "Animator"}, {"controller", Json::parse(c.controller)}}}}}}}};
    // Stays empty if loading succeeds, and then each search below fails.
    std::string error;
    try {
      Resources::InstantiateJson(tpl, "Levels/Bad.json");
    } catch (const LoadError& e) {
      error = e.what();
    }
    SCOPED_TRACE(c.controller);
    for (const char* part : {"Levels/Bad.json", "node 'Root/Cam'", "component 'Animator'", "field 'controller'"})
      EXPECT_NE(error.find(part), std::string::npos) << error;
    for (const char* part : c.expect) EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}
