// The 3D part of a frame, drawn offscreen and read back.
#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"

namespace gf::render::testing {
namespace {

glm::mat4 At(glm::vec3 p, glm::vec3 size = glm::vec3(1.f)) { return glm::scale(glm::translate(glm::mat4(1.f), p), size); }

TEST_F(RenderTest, SkyRunsThroughItsStopsFromTopToBottom) {
  const glm::vec4 top(0.9f, 0.2f, 0.1f, 1.f), mid(0.1f, 0.8f, 0.3f, 1.f), bottom(0.2f, 0.3f, 0.95f, 1.f);
  frame_.sky.colors = {top, mid, bottom};
  PixelImage img = Draw();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  EXPECT_TRUE(ColorNear(img.Mean(0, 0, 539, 1), top, 6.f / 255.f));
  EXPECT_TRUE(ColorNear(img.Mean(0, 479, 539, 480), mid, 6.f / 255.f));
  EXPECT_TRUE(ColorNear(img.Mean(0, 958, 539, 959), bottom, 6.f / 255.f));
  // A quarter of the way down lies halfway between the first two stops.
  EXPECT_TRUE(ColorNear(img.Mean(0, 239, 539, 240), (top + mid) * 0.5f, 6.f / 255.f));
}

TEST_F(RenderTest, PrimitivesAppearWhereTheyProjectInTheirColour) {
  struct Case {
    const char* mesh;
    glm::vec3 at;
    glm::vec4 color;
  };
  const Case cases[] = {
      {"box", {2.f, 1.f, 2.f}, {0.9f, 0.2f, 0.1f, 1.f}},       // right of and above the centre
      {"cylinder", {-2.f, -1.5f, 0.f}, {0.1f, 0.8f, 0.2f, 1.f}},  // left, below
      {"sphere", {0.f, 3.f, 4.f}, {0.2f, 0.3f, 0.9f, 1.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    frame_.items = {{renderer_->Mesh(c.mesh), At(c.at), {c.color, 0.f}}};
    PixelImage img = Draw();
    glm::ivec2 p = PixelOf(c.at);
    EXPECT_TRUE(ColorNear(img.Mean(p.x - 2, p.y - 2, p.x + 2, p.y + 2), c.color, 8.f / 255.f));
    // Mirrored through the centre of the view there is only sky.
    EXPECT_TRUE(ColorNear(img.ColorAt(539 - p.x, 959 - p.y), glm::vec4(0.f, 0.f, 0.f, 1.f)));
  }
  // +X is to the right and +Y up on screen.
  EXPECT_GT(PixelOf({2.f, 1.f, 2.f}).x, 270);
  EXPECT_LT(PixelOf({2.f, 1.f, 2.f}).y, 480);
}

TEST_F(RenderTest, FacesAreSeenFromTheirFrontOnly) {
  // A one-sided plane facing +Y: visible from above, culled from below.
  frame_.items = {{renderer_->Mesh("plane"), At({0.f, 0.f, 0.f}, glm::vec3(4.f)), {glm::vec4(1.f, 1.f, 0.f, 1.f), 0.f}}};
  frame_.camera = Camera::LookAt({0.f, 6.f, -0.5f}, {0.f, 0.f, 0.f});
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 480), glm::vec4(1.f, 1.f, 0.f, 1.f)));
  frame_.camera = Camera::LookAt({0.f, -6.f, -0.5f}, {0.f, 0.f, 0.f});
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 480), glm::vec4(0.f, 0.f, 0.f, 1.f)));
}

TEST_F(RenderTest, NearerSolidHidesFartherOne) {
  // Submitted far-last so that only the depth test can get it right.
  frame_.items = {{renderer_->Mesh("box"), At({0.f, 0.f, -2.f}), {glm::vec4(1.f, 0.f, 0.f, 1.f), 0.f}},
                  {renderer_->Mesh("sphere"), At({0.f, 0.f, 3.f}, glm::vec3(3.f)), {glm::vec4(0.f, 1.f, 0.f, 1.f), 0.f}}};
  PixelImage img = Draw();
  EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), glm::vec4(1.f, 0.f, 0.f, 1.f), 8.f / 255.f));
}

TEST_F(RenderTest, GlassLetsTheSkyThroughBlended) {
  const glm::vec4 sky(0.9f, 0.9f, 0.2f, 1.f);
  frame_.sky.colors = {sky};
  Material glass{{0.1f, 0.3f, 1.f, 0.35f}, 0.f, glm::vec3(0.f), true};
  frame_.items = {{renderer_->Mesh("box"), At({0.f, 0.f, 0.f}, glm::vec3(3.f)), glass}};
  glm::vec4 c = Draw().Mean(265, 475, 275, 485);
  // Between the sky and the glass colour on every channel: yellow sky, blue glass.
  EXPECT_LT(c.b, 0.95f);
  EXPECT_GT(c.b, sky.b + 0.1f);
  EXPECT_LT(c.r, sky.r - 0.1f);
  EXPECT_GT(c.r, 0.2f);

  // The same material made opaque hides the sky.
  glass.glass = false;
  glass.color.a = 1.f;
  frame_.items[0].material = glass;
  EXPECT_TRUE(ColorNear(Draw().Mean(265, 475, 275, 485), glm::vec4(0.1f, 0.3f, 1.f, 1.f), 8.f / 255.f));
}

TEST_F(RenderTest, GlassIsSortedBackToFront) {
  // Two glass panes, red behind green: the near one's colour must dominate wherever they overlap.
  Material red{{1.f, 0.f, 0.f, 0.6f}, 0.f, glm::vec3(0.f), true}, green{{0.f, 1.f, 0.f, 0.6f}, 0.f, glm::vec3(0.f), true};
  frame_.items = {{renderer_->Mesh("box"), At({0.f, 0.f, -3.f}, {2.f, 2.f, 0.1f}), green},
                  {renderer_->Mesh("box"), At({0.f, 0.f, 2.f}, {4.f, 4.f, 0.1f}), red}};
  glm::vec4 c = Draw().Mean(268, 478, 272, 482);
  EXPECT_GT(c.g, c.r);
}

TEST_F(RenderTest, SolidsCastSoftShadows) {
  frame_.light = Light{};
  frame_.light.direction = {0.f, -1.f, 0.f};
  frame_.light.ambient = glm::vec3(0.3f);
  frame_.light.hemisphere = 0.f;
  frame_.camera = Camera::LookAt({0.f, 8.f, -6.f}, {0.f, 0.f, 0.f});
  frame_.light.shadowCenter = glm::vec3(0.f);
  frame_.light.shadowRadius = 10.f;
  // The box floats high enough for the camera to see the floor under it.
  frame_.items = {{renderer_->Mesh("plane"), At({0.f, 0.f, 0.f}, glm::vec3(10.f)), {glm::vec4(0.8f, 0.8f, 0.8f, 1.f), 0.f}},
                  {renderer_->Mesh("box"), At({0.f, 3.f, 0.f}), {glm::vec4(1.f, 0.f, 0.f, 1.f), 0.f}}};
  PixelImage lit = Draw();
  glm::ivec2 under = PixelOf({0.f, 0.f, 0.3f}), open = PixelOf({3.f, 0.f, 0.3f});
  float shadowed = lit.ColorAt(under.x, under.y).g, bright = lit.ColorAt(open.x, open.y).g;
  EXPECT_LT(shadowed, bright * 0.8f);

  // No shadows: the same spot is as bright as the open floor.
  frame_.light.shadows = false;
  PixelImage flat = Draw();
  EXPECT_NEAR(flat.ColorAt(under.x, under.y).g, bright, 4.f / 255.f);

  // The edge is soft: between the umbra and the open floor there are in-between values.
  frame_.light.shadows = true;
  frame_.light.shadowSoftness = 4.f;
  PixelImage soft = Draw();
  glm::ivec2 edge0 = PixelOf({0.2f, 0.f, 0.3f}), edge1 = PixelOf({0.8f, 0.f, 0.3f});
  int between = 0;
  for (int x = edge0.x; x <= edge1.x; ++x) {
    float g = soft.ColorAt(x, edge0.y).g;
    if (g > shadowed + 0.03f && g < bright - 0.03f) ++between;
  }
  EXPECT_GE(between, 2);
}

// The sky is drawn once and copied into the frames after it, until its colours change.
TEST_F(RenderTest, TheSkyIsDrawnAgainWhenItsColoursChange) {
  const glm::vec4 red(0.9f, 0.1f, 0.1f, 1.f), blue(0.1f, 0.2f, 0.9f, 1.f);
  frame_.sky.colors = {red};
  Draw();
  PixelImage img = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 0);
  EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), red));
  frame_.sky.colors = {blue, blue};
  img = Draw();
  EXPECT_EQ(renderer_->Stats().drawCalls, 1);
  EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), blue));
  EXPECT_TRUE(ColorNear(Draw().ColorAt(270, 10), blue));
}

TEST_F(RenderTest, InstancingDrawsOneMeshAndMaterialClassInOneCall) {
  for (int i = 0; i < 40; ++i)
    frame_.items.push_back({renderer_->Mesh("cylinder"), At({float(i % 8) - 4.f, float(i / 8) - 2.f, 2.f}, glm::vec3(0.5f)),
                            {glm::vec4(i / 40.f, 0.5f, 1.f - i / 40.f, 1.f), 0.3f}});
  Draw();
  Draw();
  const FrameStats& s = renderer_->Stats();
  EXPECT_EQ(s.instances, 40);
  EXPECT_EQ(s.drawCalls, 1);  // the cylinders (no light, so no shadow pass; the sky is copied)
  EXPECT_GE(s.triangles, 40 * 4 * 12);  // at least a 12-sided cylinder each
}

TEST_F(RenderTest, SmallCurvedShapesUseFewerTriangles) {
  auto draw = [&](float z) {
    frame_.items = {{renderer_->Mesh("sphere"), At({0.f, 0.f, z}), {glm::vec4(0.f, 0.f, 1.f, 1.f), 0.f}}};
    PixelImage img = Draw();
    EXPECT_TRUE(ColorNear(img.ColorAt(270, 480), glm::vec4(0.f, 0.f, 1.f, 1.f), 8.f / 255.f)) << "at z " << z;
    return renderer_->Stats().triangles;
  };
  int64_t nearTris = draw(-5.f), farTris = draw(40.f);
  EXPECT_LT(farTris, nearTris);
}

TEST_F(RenderTest, EmissionAndParticlesAndTrailsAddLight) {
  frame_.light.ambient = glm::vec3(0.f);
  frame_.items = {{renderer_->Mesh("sphere"), At({-2.f, 2.f, 0.f}), {glm::vec4(0.f, 0.f, 0.f, 1.f), 0.f, {0.f, 1.f, 0.f}}}};
  frame_.particles = {{{2.f, 2.f, 0.f}, 1.f, glm::vec4(1.f, 0.5f, 0.f, 1.f), 0.f, ParticleShape::Circle, false}};
  Trail trail;
  for (int i = 0; i < 6; ++i) trail.points.push_back({{-3.f + i * 1.2f, -2.f, 0.f}, 0.6f, glm::vec4(0.f, 0.6f, 1.f, 1.f)});
  frame_.trails = {trail};
  PixelImage img = Draw();
  glm::ivec2 e = PixelOf({-2.f, 2.f, 0.f}), p = PixelOf({2.f, 2.f, 0.f}), t = PixelOf({0.f, -2.f, 0.f});
  EXPECT_TRUE(ColorNear(img.ColorAt(e.x, e.y), glm::vec4(0.f, 1.f, 0.f, 1.f), 8.f / 255.f));
  EXPECT_GT(img.ColorAt(p.x, p.y).r, 0.8f);
  EXPECT_GT(img.ColorAt(t.x, t.y).b, 0.5f);
  // The trail fades out towards its edges.
  glm::ivec2 edge = PixelOf({0.f, -2.28f, 0.f});
  EXPECT_LT(img.ColorAt(edge.x, edge.y).b, img.ColorAt(t.x, t.y).b);
}

TEST_F(RenderTest, RingsAreHollowAndShardsThinAlongTheirTurn) {
  frame_.sky.colors = {glm::vec4(0.f, 0.f, 0.f, 1.f)};
  const glm::vec4 white(1.f);
  auto lit = [](const PixelImage& img, glm::ivec2 q) { return img.ColorAt(q.x, q.y).r > 0.5f; };
  // A ring two metres across: dark in the middle, bright on its rim.
  frame_.particles = {{{0.f, 0.f, 0.f}, 2.f, white, 0.f, ParticleShape::Ring, false}};
  PixelImage img = Draw();
  EXPECT_FALSE(lit(img, PixelOf({0.f, 0.f, 0.f})));
  EXPECT_TRUE(lit(img, PixelOf({0.78f, 0.f, 0.f})));
  EXPECT_TRUE(lit(img, PixelOf({0.f, -0.78f, 0.f})));
  // A shard is long along its rotation and thin across it.
  for (float turn : {0.f, 90.f}) {
    SCOPED_TRACE(turn);
    frame_.particles = {{{0.f, 0.f, 0.f}, 2.f, white, turn, ParticleShape::Shard, false}};
    img = Draw();
    glm::vec3 along = turn == 0.f ? glm::vec3(0.6f, 0.f, 0.f) : glm::vec3(0.f, 0.6f, 0.f);
    glm::vec3 across = turn == 0.f ? glm::vec3(0.f, 0.6f, 0.f) : glm::vec3(-0.6f, 0.f, 0.f);
    EXPECT_TRUE(lit(img, PixelOf({0.f, 0.f, 0.f})));
    EXPECT_TRUE(lit(img, PixelOf(along)));
    EXPECT_TRUE(lit(img, PixelOf(-along)));
    EXPECT_FALSE(lit(img, PixelOf(across)));
  }
}

TEST_F(RenderTest, BadItemsAreSkippedWithAnError) {
  log::Capture cap;
  frame_.items = {{MeshId{999}, At({0.f, 0.f, 0.f}), {}}};
  frame_.sky.colors.clear();
  PixelImage img = Draw();
  EXPECT_TRUE(cap.Contains("mesh id 999"));
  EXPECT_TRUE(cap.Contains("the sky has 0 colours"));
  EXPECT_EQ(renderer_->Stats().instances, 0);
  EXPECT_FALSE(img.Empty());
}

TEST_F(RenderTest, MeshesAreFoundByNameAndBadOnesRefused) {
  EXPECT_TRUE(renderer_->FindMesh("capsule"));
  EXPECT_FALSE(renderer_->FindMesh("teapot"));
  try {
    renderer_->Mesh("teapot");
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("'teapot'"), std::string::npos);
  }
  MeshData bad = shapes::Box();
  bad.indices[4] = 1000;
  EXPECT_THROW(renderer_->CreateMesh(bad, "broken"), std::invalid_argument);
  EXPECT_THROW(renderer_->CreateMesh(shapes::Box(), "box"), std::invalid_argument);  // name taken
  MeshId id = renderer_->CreateMesh(shapes::Cone(), "spike");
  EXPECT_EQ(renderer_->FindMesh("spike"), id);
}

}  // namespace
}  // namespace gf::render::testing

namespace gf::render::testing {
namespace {

TEST_F(RenderTest, AScaledSceneIsStretchedIntoTheFrameAndTheUiStaysSharp) {
  const glm::vec4 red(0.9f, 0.1f, 0.1f, 1.f), white(1.f);
  frame_.items = {{renderer_->Mesh("box"), At({0.f, 0.f, 0.f}, glm::vec3(2.f)), {red, 0.f}}};
  frame_.ui.Panel({{40, 40}, {41, 900}}, {white});  // one pixel wide: any scaling would smear it
  PixelImage full = Draw();
  renderer_->SetSceneScale(0.25f);
  PixelImage low = Draw();
  renderer_->SetSceneScale(1.f);
  ASSERT_EQ(low.width, full.width);
  ASSERT_EQ(low.height, full.height);
  // The 3D view fills the same place (centre and corners), drawn from a quarter of the pixels.
  EXPECT_TRUE(ColorNear(low.ColorAt(270, 480), red));
  EXPECT_TRUE(ColorNear(low.ColorAt(500, 100), full.ColorAt(500, 100)));
  int softer = 0;
  glm::ivec2 edge = PixelOf({1.f, 0.f, -1.f});
  for (int x = edge.x - 6; x <= edge.x + 6; ++x) softer += low.At(x, 480) != full.At(x, 480);
  EXPECT_GT(softer, 0) << "the box's edge is as sharp as in full: the scale did nothing";
  for (int y = 40; y < 900; y += 7) {
    ASSERT_EQ(low.At(40, y), full.At(40, y)) << "the UI was scaled, row " << y;
    ASSERT_EQ(low.At(41, y), full.At(41, y)) << "the UI was scaled, row " << y;
  }
}

}  // namespace
}  // namespace gf::render::testing
