// UI drawing: panels, fills, group alpha, pictures, text, letterboxing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stb_image.h>
#include <unistd.h>

#include "RenderFixture.h"
#include "platform/render/Pictures.h"
#include "platform/render/UiPass.h"

namespace gf::render::testing {
namespace {

const glm::vec4 kBlack(0.f, 0.f, 0.f, 1.f);
const glm::vec4 kRed(1.f, 0.f, 0.f, 1.f);

// Share of pixels in [x0,x1]×[y0,y1] whose red channel is above half.
float RedShare(const PixelImage& img, int x0, int y0, int x1, int y1) {
  int n = 0, red = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x, ++n) red += img.At(x, y).r > 127;
  return n ? float(red) / n : 0.f;
}

TEST_F(RenderTest, PanelFillsItsRectWithItsColour) {
  frame_.ui.Panel({{100, 200}, {300, 400}}, {kRed});
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.Mean(102, 202, 298, 398), kRed));
  EXPECT_TRUE(ColorNear(img.Mean(60, 200, 96, 400), kBlack));   // left of it
  EXPECT_TRUE(ColorNear(img.Mean(100, 404, 300, 440), kBlack));  // below it
  EXPECT_EQ(renderer_->Stats().uiQuads, 1);
}

TEST_F(RenderTest, RoundedPanelLeavesItsCornersAndDrawsOutlineAndShadow) {
  PanelStyle s{kRed};
  s.cornerRadius = 40.f;
  s.outlineColor = glm::vec4(0.f, 0.f, 1.f, 1.f);
  s.outlineWidth = 6.f;
  s.shadow = 8.f;
  s.shadowColor = glm::vec4(0.f, 1.f, 0.f, 1.f);
  s.shadowOffset = {0.f, 20.f};
  frame_.ui.Panel({{100, 200}, {300, 400}}, s);
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(103, 203), kBlack));                      // cut corner
  EXPECT_TRUE(ColorNear(img.ColorAt(200, 300), kRed));                        // inside
  EXPECT_TRUE(ColorNear(img.ColorAt(102, 300), glm::vec4(0.f, 0.f, 1.f, 1.f)));  // outline
  EXPECT_GT(img.ColorAt(200, 412).g, 0.5f);                                   // shadow below
  EXPECT_LT(img.ColorAt(200, 436).g, 0.1f);                                   // and it fades
}

TEST_F(RenderTest, FillAmountCoversThatShareOfTheRect) {
  struct Case {
    Fill fill;
    float amount;
    glm::ivec2 filled, empty;  // a pixel of each part
  };
  const Case cases[] = {
      {Fill::Horizontal, 0.5f, {150, 300}, {250, 300}},  // left half
      {Fill::Vertical, 0.5f, {200, 380}, {200, 220}},    // bottom half
      {Fill::Radial, 0.25f, {260, 240}, {140, 240}},     // clockwise from 12: the top-right quarter
      {Fill::Radial, 0.75f, {140, 360}, {140, 240}},     // all but the top-left quarter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fill) * 100 + int(c.amount * 100));
    frame_.ui.Clear();
    PanelStyle s{kRed};
    s.fill = c.fill;
    s.fillAmount = c.amount;
    frame_.ui.Panel({{100, 200}, {300, 400}}, s);
    PixelImage img = Draw();
    EXPECT_TRUE(ColorNear(img.ColorAt(c.filled.x, c.filled.y), kRed));
    EXPECT_TRUE(ColorNear(img.ColorAt(c.empty.x, c.empty.y), kBlack));
    EXPECT_NEAR(RedShare(img, 100, 200, 299, 399), c.amount, 0.02f);
  }
}

// A ring's radial fill read back around the clock: lit exactly over the swept angle, in every
// quarter, for fills that end in each of them.
TEST_F(RenderTest, RadialFillLightsTheSweptAngleInEveryQuarter) {
  const glm::vec2 c(200.f, 300.f);
  for (float amount : {0.1f, 0.3f, 0.5f, 0.6f, 0.8f, 0.9f, 0.99f}) {
    SCOPED_TRACE(amount);
    frame_.ui.Clear();
    PanelStyle s{kRed};
    s.fill = Fill::Radial;
    s.fillAmount = amount;
    frame_.ui.Panel({c - 100.f, c + 100.f}, s);
    PixelImage img = Draw();
    for (int deg = 5; deg < 360; deg += 10) {
      float swept = amount * 360.f;
      if (std::abs(deg - swept) < 4.f) continue;  // the edge itself is antialiased
      float a = glm::radians(float(deg));
      // Clockwise from 12 o'clock on a screen whose y runs down.
      glm::ivec2 p(c + 70.f * glm::vec2(std::sin(a), -std::cos(a)));
      SCOPED_TRACE(deg);
      EXPECT_EQ(img.At(p.x, p.y).r > 127, deg < swept);
    }
    EXPECT_NEAR(RedShare(img, 100, 200, 299, 399), amount, 0.02f);
  }
}

TEST_F(RenderTest, GroupAlphaScalesTheBlendAndNests) {
  frame_.ui.PushAlpha(0.5f);
  frame_.ui.Panel({{0, 0}, {100, 100}}, {glm::vec4(1.f)});
  frame_.ui.PushAlpha(0.5f);
  frame_.ui.Panel({{200, 0}, {300, 100}}, {glm::vec4(1.f)});
  frame_.ui.PopAlpha();
  frame_.ui.PopAlpha();
  frame_.ui.Panel({{400, 0}, {500, 100}}, {glm::vec4(1.f, 1.f, 1.f, 0.5f)});
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(50, 50), glm::vec4(0.5f, 0.5f, 0.5f, 1.f), 3.f / 255.f));
  EXPECT_TRUE(ColorNear(img.ColorAt(250, 50), glm::vec4(0.25f, 0.25f, 0.25f, 1.f), 3.f / 255.f));
  EXPECT_TRUE(ColorNear(img.ColorAt(450, 50), glm::vec4(0.5f, 0.5f, 0.5f, 1.f), 3.f / 255.f));
  EXPECT_THROW(frame_.ui.PopAlpha(), std::logic_error);
}

TEST_F(RenderTest, TextDrawsItsColourInsideItsMeasuredBox) {
  TextStyle s;
  s.size = 60.f;
  s.color = kRed;
  s.align = Align::Left;
  frame_.ui.Text({{40, 300}, {500, 400}}, "HELLO", s);
  PixelImage img = Draw();
  glm::vec2 size = renderer_->MeasureText("HELLO", s);
  // Red ink lies between the left edge and the measured width, and nowhere else.
  int minX = 9999, maxX = -1, minY = 9999, maxY = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y).r > 127) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no text drawn";
  EXPECT_NEAR(minX, 40 + 4, 5);  // the H's side bearing
  EXPECT_LE(maxX, 40 + size.x);
  EXPECT_GT(maxX, 40 + size.x - 12);
  EXPECT_GE(minY, 300);
  EXPECT_LE(maxY, 400);
  EXPECT_NEAR((minY + maxY) * 0.5f, 350.f, 6.f);  // capitals centred in the rect

  // Right aligned, the ink ends at the rect's right edge.
  frame_.ui.Clear();
  s.align = Align::Right;
  frame_.ui.Text({{40, 300}, {500, 400}}, "HELLO", s);
  img = Draw();
  EXPECT_GT(RedShare(img, 440, 320, 499, 380), 0.1f);
  EXPECT_EQ(RedShare(img, 40, 320, 200, 380), 0.f);
}

TEST_F(RenderTest, GlyphsFirstSeenLaterDrawAsOnAFreshAtlas) {
  // Only the atlas rows of new glyphs are uploaded: glyphs met on a later frame must read
  // the same as on a renderer whose first upload was the whole atlas.
  TextStyle s;
  s.size = 70.f;
  s.color = kRed;
  auto draw = [&](Renderer& r, const char* text) {
    frame_.ui.Clear();
    frame_.ui.Text({{20, 300}, {520, 420}}, text, s);
    r.Render(frame_);
    return r.ReadPixels();
  };
  draw(*renderer_, "HELLO 42");
  PixelImage later = draw(*renderer_, "Qj&%@#");
  RendererOptions o;
  o.msaaSamples = 0;
  Renderer fresh(*context_, o);
  PixelImage first = draw(fresh, "Qj&%@#");
  ASSERT_GT(RedShare(first, 20, 300, 519, 419), 0.05f) << "no text drawn";
  int differ = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 20; x < 520; ++x) differ += !ColorNear(later.ColorAt(x, y), first.ColorAt(x, y), 2.f / 255.f);
  EXPECT_EQ(differ, 0);
}

TEST_F(RenderTest, CyrillicDrawsItsOwnGlyphsNotQuestionMarks) {
  TextStyle s;
  s.size = 70.f;
  s.color = kRed;
  auto draw = [&](const char* text) {
    frame_.ui.Clear();
    frame_.ui.Text({{20, 300}, {520, 420}}, text, s);
    return Draw();
  };
  PixelImage cyrillic = draw("ЖЁСТКО");
  PixelImage marks = draw("??????");
  ASSERT_GT(RedShare(cyrillic, 20, 300, 519, 419), 0.05f) << "no text drawn";
  int differ = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 20; x < 520; ++x) differ += !ColorNear(cyrillic.ColorAt(x, y), marks.ColorAt(x, y), 0.1f);
  EXPECT_GT(differ, 2000) << "the letters drew as the missing-glyph mark";
}

TEST_F(RenderTest, TextOutlineAndShadowSurroundTheGlyphs) {
  TextStyle s;
  s.size = 80.f;
  s.color = kRed;
  s.outlineColor = glm::vec4(0.f, 0.f, 1.f, 1.f);
  s.outlineWidth = 5.f;
  s.shadowColor = glm::vec4(0.f, 1.f, 0.f, 1.f);
  s.shadowOffset = {0.f, 14.f};
  frame_.ui.Text({{0, 400}, {540, 560}}, "I", s);
  PixelImage img = Draw();
  // Across the stem of the I: outline, fill, outline.
  int y = 480;
  int firstBlue = -1, firstRed = -1;
  for (int x = 200; x < 340 && (firstBlue < 0 || firstRed < 0); ++x) {
    glm::u8vec4 p = img.At(x, y);
    if (firstBlue < 0 && p.b > 127) firstBlue = x;
    if (firstRed < 0 && p.r > 127) firstRed = x;
  }
  ASSERT_GE(firstBlue, 0);
  ASSERT_GE(firstRed, 0);
  EXPECT_NEAR(firstRed - firstBlue, 5, 2);
  // The shadow shows under the bottom of the stem.
  int bottom = 0;
  for (int yy = 400; yy < 560; ++yy)
    if (img.At(270, yy).r > 127) bottom = yy;
  EXPECT_GT(img.At(270, bottom + 12).g, 127);
}

TEST_F(RenderTest, WrappedTextStaysInsideItsWidth) {
  TextStyle s;
  s.size = 30.f;
  s.color = kRed;
  s.wrap = true;
  frame_.ui.Text({{170, 100}, {370, 700}}, "a long line of words that cannot fit in one row", s);
  PixelImage img = Draw();
  EXPECT_EQ(RedShare(img, 0, 100, 168, 700), 0.f);
  EXPECT_EQ(RedShare(img, 372, 100, 539, 700), 0.f);
  glm::vec2 m = renderer_->MeasureText("a long line of words that cannot fit in one row", s, 200.f);
  EXPECT_LE(m.x, 200.f);
  EXPECT_GT(m.y, 3 * 30.f);
}

TEST_F(RenderTest, EveryPictureDrawsInsideItsSquare) {
  for (const std::string& name : pictures::Names()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(renderer_->HasPicture(name));
    frame_.ui.Clear();
    frame_.ui.Picture({{170, 380}, {370, 580}}, name);
    PixelImage img = Draw();
    int ink = 0, outside = 0;
    for (int y = 350; y < 610; ++y)
      for (int x = 140; x < 400; ++x) {
        glm::u8vec4 p = img.At(x, y);
        bool lit = p.r + p.g + p.b > 60;
        bool in = x >= 160 && x < 380 && y >= 370 && y < 590;
        (in ? ink : outside) += lit;
      }
    EXPECT_GT(ink, 200 * 200 / 12) << "too little of the picture";
    EXPECT_LT(ink, 200 * 200) << "the whole square is covered";
    EXPECT_EQ(outside, 0);
  }
  EXPECT_FALSE(renderer_->HasPicture("teapot"));
}

TEST_F(RenderTest, PictureTintFillAndUnknownIds) {
  frame_.ui.Picture({{20, 20}, {220, 220}}, "plus", {kRed});
  PictureStyle half{glm::vec4(1.f)};
  half.fill = Fill::Horizontal;
  half.fillAmount = 0.5f;
  frame_.ui.Picture({{300, 20}, {500, 220}}, "plus", half);
  log::Capture cap;
  frame_.ui.Picture({{20, 600}, {220, 800}}, "no_such_picture");
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(120, 120), kRed));
  EXPECT_TRUE(ColorNear(img.ColorAt(340, 120), glm::vec4(1.f)));  // left arm
  EXPECT_TRUE(ColorNear(img.ColorAt(460, 120), kBlack));          // right arm cut away
  EXPECT_TRUE(cap.Contains("'no_such_picture'"));
  EXPECT_GT(img.ColorAt(40, 700).r, 0.5f);  // the stand-in is drawn so the gap shows
}

TEST_F(RenderTest, UiIsDrawnInOneRunPerShaderUnlessTheStackingForbids) {
  for (int i = 0; i < 30; ++i) {
    Rect r = Rect::FromCenter({40.f + (i % 6) * 90.f, 100.f + (i / 6) * 150.f}, {70, 70});
    if (i % 3 == 0) frame_.ui.Panel(r, {kRed, std::nullopt, 12.f});
    if (i % 3 == 1) frame_.ui.Picture(r, pictures::Names()[i % pictures::Names().size()]);
    if (i % 3 == 2) frame_.ui.Text(r, "42");
  }
  Draw();  // first sight of these pictures draws them into the picture atlas
  frame_.ui.Panel({{0, 900}, {10, 910}}, {kRed});  // a changed list is drawn as it is
  Draw();
  // Nothing overlaps: the shapes, then the pictures and glyphs; the sky is copied from the last frame.
  EXPECT_EQ(renderer_->Stats().drawCalls, 2);

  // Panels and text stacked in turn at one place: more runs than are worth their draw calls,
  // so the whole list is one draw, in order.
  frame_.ui.Clear();
  Rect at = Rect::FromCenter({270.f, 480.f}, {200, 100});
  for (int i = 0; i < 4; ++i) {
    frame_.ui.Panel(at, {glm::vec4(0.2f * float(i), 0.f, 1.f, 1.f)});
    frame_.ui.Text(at, "88");
  }
  frame_.ui.Panel(at, {kRed});
  PixelImage img = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 1);
  EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), kRed));  // the last panel is on top
}

// Quads take lighter versions of the UI shader (panels and shadows; pictures and glyphs) in
// runs, moved ahead of earlier quads only where they do not overlap: the picture must be the
// one the full shader draws in the list's order.
TEST_F(RenderTest, SplitUiShadersDrawAsTheFullShaderInOrder) {
  frame_.sky.colors = {glm::vec4(0.9f, 0.9f, 0.8f, 1.f)};
  auto build = [&](Fill fill) {
    // A horizontal fill of a whole quad masks nothing, but needs the full shader.
    frame_.ui.Clear();
    PanelStyle dim{glm::vec4(0.f, 0.f, 0.f, 1.f)};
    dim.alpha = 0.5f;
    dim.fill = fill;
    frame_.ui.Panel({{10.3f, 20.6f}, {530.4f, 940.2f}}, dim);  // edges between pixels
    frame_.ui.Text(Rect::FromCenter({270.f, 200.f}, {300, 60}), "42");
    PanelStyle rounded{kRed, std::nullopt, 16.f};
    rounded.fill = fill;
    frame_.ui.Panel(Rect::FromCenter({270.f, 200.f}, {120, 40}), rounded);  // over the text
    PictureStyle plus;
    plus.fill = fill;
    frame_.ui.Picture(Rect::FromCenter({120.f, 420.f}, {120, 120}), "plus", plus);
    PanelStyle rotated{glm::vec4(0.1f, 0.9f, 0.2f, 1.f)};
    rotated.bottomColor = glm::vec4(0.1f, 0.2f, 0.9f, 1.f);
    rotated.rotation = 20.f;
    rotated.fill = fill;
    frame_.ui.Panel(Rect::FromCenter({270.f, 700.f}, {160, 90}), rotated);
    PanelStyle shadowed{glm::vec4(1.f), std::nullopt, 10.f};
    shadowed.shadow = 8.f;
    shadowed.outlineColor = glm::vec4(0.2f, 0.2f, 0.2f, 1.f);
    shadowed.outlineWidth = 3.f;
    shadowed.fill = fill;
    frame_.ui.Panel(Rect::FromCenter({400.f, 420.f}, {140, 90}), shadowed);
  };
  auto worst = [](const PixelImage& a, const PixelImage& b) {
    int w = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) w = std::max(w, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return a.rgba.size() == b.rgba.size() ? w : 255;
  };
  build(Fill::Horizontal);
  Draw();  // draws the plus into the picture atlas
  build(Fill::None);
  PixelImage split = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 3);  // shapes, pictures and glyphs, the panel over the text
  build(Fill::Horizontal);
  PixelImage full = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 3);  // full shader, the text, the panel over it
  EXPECT_LE(worst(full, split), 1);
  EXPECT_TRUE(ColorNear(split.ColorAt(270, 200), kRed));
  EXPECT_TRUE(ColorNear(split.ColorAt(120, 420), glm::vec4(1.f)));  // the plus
  EXPECT_FALSE(ColorNear(split.ColorAt(270, 900), split.ColorAt(5, 900)));  // the backdrop darkens

  // The same list again goes into a layer of its own, then the layer alone is copied over
  // the scene: the picture stays, to within rounding.
  Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 4);  // the runs into the layer, the layer over the scene
  PixelImage layered = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 1);
  EXPECT_LE(worst(full, layered), 2);
}

// A layer kept for an unchanging UI must never show a stale picture: not after the list
// changes, nor after the drawable is resized, nor over a changing scene.
TEST_F(RenderTest, UiLayerFollowsEveryChange) {
  auto panel = [&](glm::vec4 color) {
    frame_.ui.Clear();
    frame_.ui.Panel(Rect::FromCenter({270.f, 480.f}, {200, 100}), {color, std::nullopt, 12.f});
    frame_.ui.Text(Rect::FromCenter({270.f, 200.f}, {300, 60}), "42");
  };
  panel(kRed);
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 1);
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 480), kRed));
  const glm::vec4 blue(0.f, 0.f, 1.f, 1.f);
  panel(blue);
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 480), blue));
  Draw();
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 480), blue));
  // The sky behind changes under the same UI.
  const glm::vec4 green(0.1f, 0.8f, 0.2f, 1.f);
  frame_.sky.colors = {green};
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(10, 900), green));
  EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), blue));
  context_->Resize(1080, 1920);
  for (int i = 0; i < 3; ++i) img = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 1);
  EXPECT_TRUE(ColorNear(img.ColorAt(540, 960), blue));
  EXPECT_TRUE(ColorNear(img.ColorAt(540, 1300), green));
  EXPECT_TRUE(ColorNear(img.ColorAt(540 + 190, 960), blue));   // the panel's right end, at the new scale
  EXPECT_TRUE(ColorNear(img.ColorAt(540 + 210, 960), green));  // and just past it
}

TEST_F(RenderTest, WideDrawableIsFilledAndTheUiGrowsAcrossIt) {
  context_->Resize(960, 540);
  const glm::vec4 sky(0.2f, 0.6f, 0.9f, 1.f);
  frame_.sky.colors = {sky};
  const input::Letterbox want = input::Letterbox::Fit(960, 540);
  frame_.ui.Panel({{0, 0}, {54, 96}}, {kRed});                                   // top left
  frame_.ui.Panel({{want.uiSize.x - 54, 0}, {want.uiSize.x, 96}}, {kRed});        // top right
  PixelImage img = Draw();
  ASSERT_EQ(img.width, 960);
  const input::Letterbox& lb = renderer_->Letterbox();
  EXPECT_EQ(lb.viewSize, glm::ivec2(960, 540));
  EXPECT_EQ(lb.viewOrigin, glm::ivec2(0, 0));
  EXPECT_TRUE(ColorNear(img.ColorAt(10, 270), sky));  // where the bars were
  EXPECT_TRUE(ColorNear(img.ColorAt(950, 270), sky));
  EXPECT_TRUE(ColorNear(img.ColorAt(2, 2), kRed));
  EXPECT_TRUE(ColorNear(img.ColorAt(957, 2), kRed));
  EXPECT_TRUE(ColorNear(img.ColorAt(34, 60), sky));  // 54×96 units are 30×54 pixels here
}

TEST_F(RenderTest, ReadPixelsIsTopRowFirstAndSavesAsPng) {
  frame_.ui.Panel({{0, 0}, {540, 10}}, {kRed});
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(5, 0), kRed));
  EXPECT_TRUE(ColorNear(img.ColorAt(5, 959), kBlack));
  EXPECT_EQ(img.At(5, 500).a, 255);

  auto dir = std::filesystem::temp_directory_path() / ("gf-render-" + std::to_string(::getpid()));
  std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(renderer_->SavePng(path));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_GT(data[0], 250);     // red at the top left
  EXPECT_LT(data[(959 * 540) * 4], 5);
  stbi_image_free(data);
  std::filesystem::remove_all(dir);

  log::Capture cap;
  EXPECT_FALSE(renderer_->SavePng("/proc/no/such/dir/shot.png"));
  EXPECT_TRUE(cap.Contains("/proc/no/such/dir/shot.png"));
}

// The overlay canvas draws again only where quads differ: the box must take in every quad
// that changed, came or went, at either end or in the middle, and nothing when none did.
TEST(UiChangedBoxTest, TakesInEveryQuadThatDiffers) {
  auto quad = [](float x, float y, float colour = 1.f) {
    std::vector<UiVertex> q(4);
    const glm::vec2 corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
      q[i].pos = glm::vec2(x, y) + corners[i];
      q[i].color = glm::vec4(colour);
    }
    return q;
  };
  auto list = [&](std::initializer_list<std::vector<UiVertex>> quads) {
    std::vector<UiVertex> v;
    for (const auto& q : quads) v.insert(v.end(), q.begin(), q.end());
    return v;
  };
  const auto a = quad(0, 0), b = quad(100, 0), c = quad(0, 200), d = quad(300, 300);
  struct Case {
    const char* what;
    std::vector<UiVertex> before, now;
    std::optional<glm::vec4> box;
  };
  const Case cases[] = {
      {"the same", list({a, b, c}), list({a, b, c}), std::nullopt},
      {"both empty", {}, {}, std::nullopt},
      {"one recoloured", list({a, b, c}), list({a, quad(100, 0, 0.5f), c}), glm::vec4(100, 0, 110, 10)},
      {"one moved: old and new place", list({a, b, c}), list({a, quad(100, 50), c}), glm::vec4(100, 0, 110, 60)},
      {"two apart changed", list({a, b, c}), list({quad(0, 0, 0.f), b, quad(0, 200, 0.f)}), glm::vec4(0, 0, 10, 210)},
      {"one came in the middle", list({a, b, c}), list({a, b, d, c}), glm::vec4(300, 300, 310, 310)},
      {"one came at the end", list({a, b}), list({a, b, d}), glm::vec4(300, 300, 310, 310)},
      {"one came at the start", list({b, c}), list({d, b, c}), glm::vec4(300, 300, 310, 310)},
      {"the last went", list({a, b, d}), list({a, b}), glm::vec4(300, 300, 310, 310)},
      {"all went", list({a, d}), {}, glm::vec4(0, 0, 310, 310)},
      {"a repeat removed", list({a, a, a}), list({a, a}), glm::vec4(0, 0, 10, 10)},
  };
  for (const Case& k : cases) {
    std::optional<glm::vec4> box = UiPass::ChangedBox(k.before, k.now);
    ASSERT_EQ(box.has_value(), k.box.has_value()) << k.what;
    if (box) {
      EXPECT_EQ(*box, *k.box) << k.what;
    }
  }
}

}  // namespace
}  // namespace gf::render::testing
