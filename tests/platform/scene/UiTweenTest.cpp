/*
 * Drives the UI and the tweens through the real frame loop on a stretched canvas. Layout tests
 * read screen rectangles straight after setting them up, while taps need a pressed and a released
 * frame to become clicks. Tween tests count frames of 1/60 s, so each expected value follows from
 * the number of frames run.
 */
#include "platform/scene/Types.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Ui.h"
#include "support/SceneFixture.h"

using namespace gf;

class UiTweenTest : public SceneFixture {
 protected:
  // Pointer and input state is static and outlives a test, so both are reset before the canvas is
  // built.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterUiTypes();
    Pointer::Reset();
    UiInput::Reset();
    canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
  }
  // A tap is one frame pressed and one released at the same point. The pointer is set before the
  // input is processed, so that frame sees the new state.
  void Tap(glm::vec2 p) {
    for (bool pressed : {true, false}) {
      loop->Step(1.f / 60.f, [&] {
        Pointer::BeginFrame(pressed, p);
        UiInput::Process(*scene);
      });
    }
  }
  GameObject* canvas = nullptr;
};

TEST_F(UiTweenTest, RectLayoutFollowsAnchorsPivotAndScale) {
  GameObject* panel = scene->CreateObject("Panel", canvas);
  RectTransform* rt = AddRect(panel, {1, 0}, {-100, 50}, {120, 40});  // top right anchor
  // The anchor is at (540, 0) on this 540-wide screen. The offset puts the centre at (440, 50),
  // and half the size, (60, 20), taken off gives a minimum of (380, 30).
  UiRect r = rt->ScreenRect();
  EXPECT_FLOAT_EQ(r.min.x, 540 - 100 - 60);
  EXPECT_FLOAT_EQ(r.min.y, 50 - 20);
  GameObject* child = scene->CreateObject("Child", panel);
  child->AddComponent<RectTransform>()->Stretch();
  panel->transform().SetLocalScale({0.5f, 0.5f, 1});
  UiRect c = child->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(c.size().x, 60);
  EXPECT_FLOAT_EQ(c.center().x, 540 - 100);  // scaled about the pivot
  EXPECT_FLOAT_EQ(c.center().y, 50);
}

TEST_F(UiTweenTest, TapClicksTheTopmostButtonAndMarksPointerOverUi) {
  int clicks = 0, under = 0;
  GameObject* back = scene->CreateObject("Back", canvas);
  AddRect(back, {0.5f, 0.5f}, {0, 0}, {200, 200});
  back->AddComponent<Image>();
  back->AddComponent<Button>()->AddListener([&] { ++under; });
  // Front shares its parent with Back and comes after it, so it takes the tap where the two
  // overlap.
  GameObject* front = scene->CreateObject("Front", canvas);
  AddRect(front, {0.5f, 0.5f}, {0, 0}, {100, 100});
  front->AddComponent<Image>();
  GameObject* label = scene->CreateObject("Label", front);  // texts are not raycast targets
  label->AddComponent<RectTransform>()->Stretch();
  label->AddComponent<Text>()->text = "Go";
  front->AddComponent<Button>()->AddListener([&] { ++clicks; });
  Tap({270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(under, 0);
  // 80 to the right is beyond Front's half width of 50 but within Back's 100.
  Tap({270 + 80, 480});
  EXPECT_EQ(under, 1);
  Tap({10, 10});
  EXPECT_EQ(clicks + under, 2);
  EXPECT_FALSE(Pointer::OverUi());
  // A group that stops raycasts lets taps through; an inactive button is not found by name.
  front->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Tap({270, 480});
  EXPECT_EQ(under, 2);
  front->SetActive(false);
  EXPECT_EQ(UiInput::FindButton(*scene, "Front"), nullptr);
  EXPECT_NE(UiInput::FindButton(*scene, "Back"), nullptr);
}

TEST_F(UiTweenTest, GroupAlphaMultipliesAndButtonsCallOperationsByName) {
  struct Target : Behaviour {
    int got = -1;
    void Take(int v) { got = v; }
    static void Describe() { RegisterType<Target>("Target").Op("Take", &Target::Take); }
  };
  Target::Describe();
  GameObject* g = scene->CreateObject("G", canvas);
  g->AddComponent<RectTransform>();
  g->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* img = scene->CreateObject("I", g);
  img->AddComponent<RectTransform>();
  auto* im = img->AddComponent<Image>();
  im->color.a = 0.5f;
  EXPECT_FLOAT_EQ(im->EffectiveAlpha(), 0.25f);
  GameObject* t = scene->CreateObject("T");
  auto* target = t->AddComponent<Target>();
  auto* b = img->AddComponent<Button>();
  // The component type and operation are given as text and looked up through the registration, so
  // Describe has to come first.
  b->Bind(t, "Target", "Take", 7);
  b->Click();
  EXPECT_EQ(target->got, 7);
}

TEST_F(UiTweenTest, TweensRunInGameTimeWithDelayAndCompletion) {
  GameObject* go = scene->CreateObject("X");
  int done = 0;
  tween::Scale(go, glm::vec3(0.01f), 0.3f).OnComplete([&] { ++done; });
  Frames(9);  // 0.15 s: halfway in time, further along with the easing
  float mid = go->transform().localScale().x;
  // 0.505 is the midpoint between 1 and 0.01; being below it after half the time shows the easing
  // at work.
  EXPECT_LT(mid, 0.505f);
  EXPECT_GT(mid, 0.01f);
  // Thirty frames at zero time scale must not advance the tween. The nine after them complete its
  // 18 frames, or 0.3 s.
  Time::timeScale = 0;
  Frames(30);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, mid);
  Time::timeScale = 1;
  Frames(9);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 0.01f);
  float v = 0;
  tween::Value(go, 0, 10, 0.5f, [&](float x) { v = x; }).Delay(0.5f).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(v, 0, 1e-3);  // the delay has just run out
  // 15 frames are 0.25 s, half of the linear tween's length, so the value is half of 10.
  Frames(15);
  EXPECT_NEAR(v, 5, 0.05);
  // A tween dies with its target.
  scene->Destroy(go);
  // This frame carries out the deferred destruction; the next 30 would show a tween that still
  // ran.
  Frames(1);
  Frames(30);
  EXPECT_EQ(tween::System().Count(), 0u);
}
