// The screen checker: a small clean screen passes at every size; each planted fault fails it,
// named; a ring is read back from the picture. And the level scene at every size: the whole
// screen used, its controls inside it, the targets and the cannon in view.
#include <functional>

#include "platform/present/ScenePresenter.h"
#include "platform/render/Font.h"
#include "platform/scene/Visuals.h"
#include "shooting/Cannon.h"
#include "support/GameFixture.h"
#include "support/SceneFixture.h"
#include "tools/ScreenCheck.h"
#include "world/Cylinder.h"

using namespace gf;
using screencheck::Violation;

namespace {

void UseScreen(const screencheck::ScreenSize& s) { UiScreen::Set(input::Letterbox::Fit(s.width, s.height).uiSize); }

}  // namespace

class ScreenCheckTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    // A panel along the bottom edge with two controls, and a title at the top.
    GameObject* bar = scene->CreateObject("Bar", canvas);
    auto* rt = bar->AddComponent<RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 140};
    bar->AddComponent<Image>()->color = {0.1f, 0.1f, 0.2f, 1};
    play = AddButton("Play", bar, {-120, 0}, {200, 90});
    shop = AddButton("Shop", bar, {120, 0}, {200, 90});
    title = AddText("Title", canvas, {0.5f, 0}, {0, 80}, {400, 70}, "GLASSFALL");
  }
  void TearDown() override {
    UiScreen::Reset();
    SceneFixture::TearDown();
  }
  GameObject* AddButton(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    GameObject* g = scene->CreateObject(name, parent);
    AddRect(g, {0.5f, 0.5f}, pos, size);
    g->AddComponent<Image>()->color = {0.2f, 0.6f, 1, 1};
    g->AddComponent<Button>();
    return g;
  }
  GameObject* AddText(const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                      const std::string& text) {
    GameObject* g = scene->CreateObject(name, parent);
    AddRect(g, anchor, pos, size);
    auto* t = g->AddComponent<Text>();
    t->text = text;
    t->fontSize = 40;
    return g;
  }
  std::vector<Violation> Check() { return screencheck::CheckTree(*scene, fonts, {"test", "state", "en", "540x960"}); }
  static std::string Lines(const std::vector<Violation>& v) {
    std::string s;
    for (const Violation& x : v) s += x.Line() + "\n";
    return s;
  }

  render::FontAtlas fonts{render::kDefaultFontRegular, render::kDefaultFontBold};
  GameObject *canvas = nullptr, *play = nullptr, *shop = nullptr, *title = nullptr;
};

TEST_F(ScreenCheckTest, ACleanScreenPassesAtEverySize) {
  for (const auto& size : screencheck::DefaultSizes()) {
    UseScreen(size);
    std::vector<Violation> v = Check();
    EXPECT_TRUE(v.empty()) << size.Name() << "\n" << Lines(v);
  }
}

TEST_F(ScreenCheckTest, EachPlantedFaultFailsNamingItsObjects) {
  struct Case {
    const char* fault;
    std::function<void()> plant;
    const char* rule;
    const char* object;
  };
  const Case cases[] = {
      {"two overlapping buttons", [&] { play->GetComponent<RectTransform>()->anchoredPosition.x = 40; }, "overlapping controls", "Bar/Play"},
      {"a text too long for its box",
       [&] { title->GetComponent<Text>()->text = "THE LONGEST TITLE THAT EVER GRACED A GAME"; }, "text cut short", "Canvas/Title"},
      {"a control off screen", [&] { shop->GetComponent<RectTransform>()->anchoredPosition.x = 900; }, "control off screen", "Bar/Shop"},
      {"a 40 px button", [&] { play->GetComponent<RectTransform>()->sizeDelta = {40, 40}; }, "control under 9 mm", "Bar/Play"},
      {"two texts on each other", [&] { AddText("Subtitle", canvas, {0.5f, 0}, {20, 90}, {300, 60}, "TAP"); }, "texts overlap",
       "Canvas/Subtitle"},
      {"a label spilling out of its card",
       [&] {
         GameObject* card = scene->CreateObject("Card", canvas);
         AddRect(card, {0.5f, 0.5f}, {0, 0}, {160, 120});
         card->AddComponent<Image>()->color = {1, 1, 1, 1};
         AddText("Price", card, {0.5f, 0.5f}, {0, 0}, {320, 60}, "x1.5 5 min");
       },
       "text leaves its panel", "Card/Price"},
      {"a clear panel over a control",
       [&] {
         GameObject* g = scene->CreateObject("Glass", canvas);
         AddRect(g, {0.5f, 1}, {-120, -70}, {260, 120});
         g->AddComponent<Image>()->color = {1, 1, 1, 0.05f};
       },
       "control covered", "Bar/Play under Canvas/Glass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TearDown();
    SetUp();
    c.plant();
    for (const auto& size : screencheck::DefaultSizes()) {
      UseScreen(size);
      std::vector<Violation> v = Check();
      bool named = false;
      for (const Violation& x : v) named = named || (x.rule == c.rule && x.objects.find(c.object) != std::string::npos);
      EXPECT_TRUE(named) << size.Name() << ": wanted " << c.rule << " naming " << c.object << ", got\n" << Lines(v);
    }
  }
}

TEST_F(ScreenCheckTest, APanelThatDimsTheScreenTakesWhatIsUnderItOutOfPlay) {
  // A modal with a dimmer: the bar's controls are under it, and so is the title under its text.
  GameObject* modal = scene->CreateObject("Modal", canvas);
  modal->AddComponent<RectTransform>()->Stretch();
  modal->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
  AddText("Question", modal, {0.5f, 0}, {0, 80}, {400, 70}, "SURE?");
  AddButton("Yes", modal, {0, 0}, {200, 90});
  std::vector<Violation> v = Check();
  EXPECT_TRUE(v.empty()) << Lines(v);
}

TEST_F(ScreenCheckTest, TheRingIsReadBackFromThePicture) {
  auto ring = [&](const std::string& name, float fill, glm::vec4 color) {
    GameObject* g = scene->CreateObject(name, canvas);
    AddRect(g, {0.5f, 0.5f}, {0, -100}, {240, 240});
    auto* img = g->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = 120;
    img->fillMethod = Image::Fill::Radial;
    img->fillAmount = fill;
    img->raycastTarget = false;
    return img;
  };
  ScenePresenter presenter(false);
  for (float fill : {0.1f, 0.3f, 0.6f, 0.95f}) {
    Image* r = ring("Ring", fill, {0.1f, 0.8f, 0.4f, 1});
    std::vector<Violation> v = screencheck::CheckRings(*scene, presenter, {"test", "ring", "en", "540x960"});
    EXPECT_TRUE(v.empty()) << fill << "\n" << Lines(v);
    Destroy(r->gameObject());
    Frames(1);
  }
  // Planted: what shows is another fill over it (a stale copy at 80%), not the ring's 30%.
  ring("Ring", 0.3f, {0.1f, 0.8f, 0.4f, 1});
  ring("StaleRing", 0.8f, {0.9f, 0.3f, 0.2f, 1});
  std::vector<Violation> v = screencheck::CheckRings(*scene, presenter, {"test", "ring", "en", "540x960"});
  ASSERT_EQ(v.size(), 1u) << Lines(v);
  EXPECT_EQ(v[0].rule, "ring fill wrong");
  EXPECT_NE(v[0].objects.find("Canvas/Ring at 30%"), std::string::npos) << v[0].objects;
}

// The level scene as laid out at each size.
class ScreenSizesTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.assetDirs.clear(); }  // the built-in layouts
  void TearDown() override {
    UiScreen::Reset();
    GameFixture::TearDown();
  }
};

TEST_F(ScreenSizesTest, TheLevelUsesTheWholeScreenAndKeepsTargetsAndCannonInView) {
  Frames(3);
  for (const auto& size : screencheck::DefaultSizes()) {
    SCOPED_TRACE(size.Name());
    UseScreen(size);
    Frames(1);
    glm::vec2 screen = UiScreen::Size();
    // The bars reach the screen's edges: the settings control sits in the top left corner,
    // the restart control in the top right one, the shop in the bottom left one.
    UiRect settings = Obj("SettingsButGO")->GetComponent<RectTransform>()->ScreenRect();
    UiRect restart = Obj("InGameRestartButGO")->GetComponent<RectTransform>()->ScreenRect();
    UiRect shopBut = Obj("ShopButGO")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_LT(settings.min.x, 40.f);
    EXPECT_GT(restart.max.x, screen.x - 40.f);
    EXPECT_GT(shopBut.max.y, screen.y - 120.f);
    EXPECT_LT(shopBut.min.x, 60.f);
    // A notch and a home bar: the bars keep clear of them.
    UiScreen::SetSafeInsets({0, 60, 0, 40});
    EXPECT_NEAR(Obj("SettingsButGO")->GetComponent<RectTransform>()->ScreenRect().min.y, settings.min.y + 60, 1e-3f);
    EXPECT_NEAR(Obj("ShopButGO")->GetComponent<RectTransform>()->ScreenRect().max.y, shopBut.max.y - 40, 1e-3f);
    UiScreen::SetSafeInsets(glm::vec4(0.f));
    // Every cylinder and the cannon inside the view, as the renderer frames it.
    Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    std::vector<glm::vec3> points;
    for (auto* c : UiManager::AllCylinders) points.push_back(c->transform().position());
    ASSERT_FALSE(points.empty());
    Cannon* cannon = app->scene().FindComponent<Cannon>();
    ASSERT_NE(cannon, nullptr);
    points.push_back(cannon->transform().position());
    for (glm::vec3 p : points) {
      auto v = cam->WorldToView(p, UiScreen::Aspect());
      ASSERT_TRUE(v.has_value());
      EXPECT_GT(v->x, 0.05f);
      EXPECT_LT(v->x, 0.95f);
      EXPECT_GT(v->y, 0.02f);
      EXPECT_LT(v->y, 0.98f);
    }
  }
}
