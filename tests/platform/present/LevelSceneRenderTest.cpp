// The level scene drawn offscreen: what a player would see.
#include <set>

#include "level/Tutorial.h"
#include "platform/present/ScenePresenter.h"
#include "platform/scene/SceneManager.h"
#include "platform/render/Pictures.h"
#include "platform/ui/Ui.h"
#include "shooting/Cannon.h"
#include "platform/scene/Visuals.h"
#include "support/GameFixture.h"
#include "world/Cylinder.h"

using namespace gf;

class LevelSceneRenderTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.assetDirs.clear(); }  // the built-in layouts
  void SetUp() override {
    GameFixture::SetUp();
    auto p = std::make_unique<ScenePresenter>(false);
    presenter = p.get();
    app->SetPresenter(std::move(p));
    Frames(3);
  }
  render::PixelImage Draw() {
    presenter->Draw(app->scene());
    return presenter->renderer().ReadPixels();
  }
  // Where a world point lands in the picture (the view fills a 540×960 offscreen surface).
  glm::ivec2 PixelOf(glm::vec3 world, const render::PixelImage& img) {
    Camera* cam = Camera::Main();
    render::Camera c;
    c.position = cam->transform().position();
    c.rotation = cam->transform().rotation();
    c.fieldOfView = cam->fieldOfView;
    auto v = c.WorldToView(world, static_cast<float>(img.width) / img.height);
    EXPECT_TRUE(v.has_value());
    return {static_cast<int>(v->x * img.width), static_cast<int>(v->y * img.height)};
  }
  ScenePresenter* presenter = nullptr;
};

TEST_F(LevelSceneRenderTest, SkyCylinderAndTextShow) {
  render::PixelImage img = Draw();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  // The first sky gradient runs from #4aa8ff at the top to a near white at the bottom.
  glm::vec4 top = img.Mean(200, 2, 340, 8);
  EXPECT_NEAR(top.r, 0x4a / 255.f, 0.08f);
  EXPECT_NEAR(top.b, 1.f, 0.08f);
  glm::vec4 low = img.Mean(500, 800, 530, 820);  // right of the cannon, clear of every control
  EXPECT_GT(low.r, top.r + 0.3f) << "the sky lightens towards the bottom";
  // A glass cylinder stands where the camera sees it, tinted, not sky.
  ASSERT_FALSE(UiManager::AllCylinders.empty());
  Cylinder* c = UiManager::AllCylinders[0];
  glm::ivec2 p = PixelOf(c->transform().position(), img);
  glm::vec4 sky = img.Mean(p.x - 60, 8, p.x - 50, 10);
  glm::vec4 at = img.Mean(p.x - 1, p.y - 1, p.x + 1, p.y + 1);
  float diff = glm::length(glm::vec3(at) - glm::vec3(sky));
  EXPECT_GT(diff, 0.1f) << "pixel " << p.x << "," << p.y;
  // The level label: white glyphs on the sky in its rectangle.
  auto* label = app->scene().Find("CurLevelText")->GetComponent<RectTransform>();
  UiRect r = label->ScreenRect();
  int white = 0;
  for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
    for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
      glm::vec4 px = img.ColorAt(x, y);
      white += px.r > 0.95f && px.g > 0.95f && px.b > 0.95f;
    }
  EXPECT_GT(white, 200) << "the text 'Level 1' is drawn";
  EXPECT_LE(presenter->Stats().drawCalls, 60);
}

TEST_F(LevelSceneRenderTest, TheFailScreenDimsTheView) {
  render::PixelImage before = Draw();
  UiManager::instance->StartRoutine("GameFailed");
  RunUntil(gf::Time::time + 1.0);
  render::PixelImage after = Draw();
  glm::vec4 a = before.Mean(100, 400, 440, 600), b = after.Mean(100, 400, 440, 600);
  EXPECT_LT(b.r + b.g + b.b, 0.6f * (a.r + a.g + a.b)) << "the fail screen's dimming layer covers the play";
  EXPECT_TRUE(app->scene().Find("RestartBut"));
}

// Every picture the level scene shows or may switch to is in the picture set: an unknown id
// draws a magenta placeholder.
TEST_F(LevelSceneRenderTest, EveryPictureTheLevelSceneNamesExists) {
  const std::vector<std::string> names = render::pictures::Names();
  const std::set<std::string> known(names.begin(), names.end());
  std::vector<std::string> used;
  for (Image* img : app->scene().FindComponents<Image>(true))
    if (!img->picture.empty()) used.push_back(img->picture);
  Cannon* cannon = Cannon::instance.Get();
  ASSERT_NE(cannon, nullptr);
  used.insert(used.end(), cannon->PositivePerks.begin(), cannon->PositivePerks.end());
  used.insert(used.end(), cannon->NegativePerks.begin(), cannon->NegativePerks.end());
  UiManager* ui = UiManager::instance.Get();
  ASSERT_TRUE(ui->Win && ui->Hud);
  used.insert(used.end(), ui->Win->BonuseSprites.begin(), ui->Win->BonuseSprites.end());
  used.insert(used.end(), ui->Win->hidenBoostes.begin(), ui->Win->hidenBoostes.end());
  const UpgradeOffer* offer = ui->gameObject()->GetComponent<UpgradeOffer>();
  ASSERT_NE(offer, nullptr);
  used.insert(used.end(), offer->temporaryPerksSprites.begin(), offer->temporaryPerksSprites.end());
  const PlayHud& hud = *ui->Hud;
  for (const std::string* s : {&hud.VibrationsOn, &hud.VibrationsOff, &hud.SoundsOn, &hud.SoundsOff}) used.push_back(*s);
  ASSERT_GT(used.size(), 30u);
  for (const std::string& id : used) {
    EXPECT_TRUE(id.empty() || known.count(id)) << "no picture '" << id << "'";
  }
}

// Every text of every scene, shown or not, fits its box on one line at its size: the wheel's
// wedges, the upgrade card, the revive title, the controls' captions, the shops' tabs.
TEST_F(LevelSceneRenderTest, EveryTextFitsItsBox) {
  for (int index = 0; index <= 5; ++index) {  // the level scene, the four shops, the coin pusher
    SCOPED_TRACE(index);
    if (index > 0) {
      SceneManager::LoadScene(index);
      Frames(2);
    }
    for (Text* t : app->scene().FindComponents<Text>(true)) {
      if (t->wrap || t->text.empty()) continue;
      auto* rt = t->gameObject()->GetComponent<RectTransform>();
      if (!rt) continue;
      render::TextStyle style;
      style.size = t->fontSize;
      style.bold = t->bold;
      glm::vec2 size = presenter->renderer().MeasureText(t->text, style);
      glm::vec2 box = rt->LocalRect().size();
      EXPECT_LE(size.x, box.x + 0.5f) << t->gameObject()->name << " \"" << t->text << "\" " << size.x << " in " << box.x;
    }
  }
}

// The teaching's lines, each shown in the same box, fit it on one line.
TEST_F(LevelSceneRenderTest, EveryTeachingLineFitsTheHintBox) {
  Text* hint = app->scene().FindIncludingInactive("TutorialHint")->GetComponent<Text>();
  const glm::vec2 box = hint->gameObject()->GetComponent<RectTransform>()->LocalRect().size();
  render::TextStyle style;
  style.size = hint->fontSize;
  style.bold = hint->bold;
  for (const Tutorial::Lesson& l : Tutorial::Lessons()) {
    glm::vec2 size = presenter->renderer().MeasureText(l.hint, style);
    EXPECT_LE(size.x, box.x) << "\"" << l.hint << "\" " << size.x << " in " << box.x;
  }
}

