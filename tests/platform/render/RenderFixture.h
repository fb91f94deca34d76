#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Context.h"
#include "platform/render/Renderer.h"

namespace gf::render::testing {

// One offscreen context and renderer for a whole suite: compiling the shaders is the slow part.
class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    log::SetQuiet(true);
    context_ = Context::CreateOffscreen(540, 960);
    RendererOptions o;
    o.msaaSamples = 0;  // exact pixel values at edges are not the point here
    renderer_ = std::make_unique<Renderer>(*context_, o);
  }
  static void TearDownTestSuite() {
    renderer_.reset();
    context_.reset();
  }
  void SetUp() override {
    context_->Resize(540, 960);
    frame_ = Frame{};
    frame_.sky.colors = {glm::vec4(0.f, 0.f, 0.f, 1.f)};
    frame_.camera = Camera::LookAt({0.f, 0.f, -10.f}, {0.f, 0.f, 0.f});
    // Flat, light-free shading: a surface shows exactly its colour.
    frame_.light.intensity = 0.f;
    frame_.light.ambient = glm::vec3(1.f);
    frame_.light.hemisphere = 0.f;
  }

  PixelImage Draw() {
    renderer_->Render(frame_);
    return renderer_->ReadPixels();
  }
  // The pixel where a world point lands, in the 540×960 view.
  glm::ivec2 PixelOf(glm::vec3 world) const {
    auto v = frame_.camera.WorldToView(world, 540.f / 960.f);
    EXPECT_TRUE(v.has_value());
    return v ? glm::ivec2(*v * glm::vec2(540.f, 960.f)) : glm::ivec2(-1);
  }

  static inline std::unique_ptr<Context> context_;
  static inline std::unique_ptr<Renderer> renderer_;
  Frame frame_;
};

inline ::testing::AssertionResult ColorNear(glm::vec4 got, glm::vec4 want, float tol = 4.f / 255.f) {
  glm::vec4 d = glm::abs(got - want);
  if (d.r <= tol && d.g <= tol && d.b <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
                                       << want.g << ", " << want.b << ") tolerance " << tol;
}

}  // namespace gf::render::testing
