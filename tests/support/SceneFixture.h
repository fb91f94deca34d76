#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

// A fresh scene stepped with the fixed 1/60 s frame.
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gf::log::SetQuiet(true);
    gf::Time::Reset();
    gf::SceneManager::Reset();
    scene = std::make_unique<gf::Scene>();
    gf::Scene::SetCurrent(scene.get());
    loop = std::make_unique<gf::FrameLoop>(*scene);
  }
  void TearDown() override {
    loop.reset();
    scene.reset();
    gf::Scene::SetCurrent(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop->Step(1.0f / 60.0f);
  }
  std::unique_ptr<gf::Scene> scene;
  std::unique_ptr<gf::FrameLoop> loop;
};

// Records callbacks by name, in order, into a shared journal.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}
