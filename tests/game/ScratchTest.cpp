#include "game/Bot.h"
#include "level/Health.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Ui.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "world/Platform.h"
#include "support/GameFixture.h"
#include <cstdio>
using namespace gf;
class ScratchTest : public GameFixture {
 protected:
  void Configure(AppOptions& o) override { o.assetDirs.clear(); o.seed = 1 + 151 * 16; }
  void Prepare() override { Prefs().SetInt("CurLevel", 152); }
};
TEST_F(ScratchTest, Sweeper) {
  app->AddDriver(std::make_unique<Bot>(0, "", false));
  OutObstacle* sw = nullptr;
  for (int f = 0; f < 800; ++f) {
    app->Frame();
    if (!sw && !Scene::Current()->FindComponents<OutObstacle>().empty()) sw = Scene::Current()->FindComponents<OutObstacle>()[0];
    if (Pointer::Down()) std::printf("tap t=%.3f  sweeper x=%.3f\n", Time::time, sw ? sw->transform().position().x : 0.f);
    for (Ball* b : Scene::Current()->FindComponents<Ball>())
      if (b->transform().position().z > 3.5 && b->transform().position().z < 5.5)
        std::printf("   ball z=%.2f y=%.2f t=%.3f sweeper x=%.3f moving=%d\n", b->transform().position().z, b->transform().position().y, Time::time, sw->transform().position().x, b->moving());
    if (Health::Value <= 0) { std::printf("HIT t=%.3f\n", Time::time); break; }
  }
}
