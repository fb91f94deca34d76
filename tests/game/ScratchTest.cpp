/*
 * Lets a bot play one stored level for 60 seconds of game time and prints what happens near the
 * end, when two cylinders or fewer remain. It holds no expectations: the printed taps, near
 * passes, shot predictions and cylinder poses are its result.
 */
#include "game/Bot.h"
#include "level/Health.h"
#include "platform/physics/Components.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Ui.h"
#include "shooting/Ball.h"
#include "shooting/Cannon.h"
#include "world/Cylinder.h"
#include "world/Platform.h"
#include "support/GameFixture.h"
#include <cstdio>
using namespace gf;
class ScratchTest : public GameFixture {
 protected:
  // The seed comes to 2818; 176 is one less than the level number stored in Prepare().
  void Configure(AppOptions& o) override { o.assetDirs.clear(); o.seed = 1 + 176 * 16 + 1; }
  void Prepare() override { Prefs().SetInt("CurLevel", 177); }
};
TEST_F(ScratchTest, Stuck) {
  auto bot = std::make_unique<Bot>(0, "", false);
  bot->ActAsRetry(1, true);
  // Ownership passes to the app here, so the bot has to be set up before this line.
  app->AddDriver(std::move(bot));
  double next = 0;
  while (Time::time < 60) {
    app->Frame();
    if (Pointer::Down() && UiManager::AllCylinders.size() <= 2) {
      std::printf("tap t=%.2f:", Time::time);
      for (auto* c : UiManager::AllCylinders) std::printf(" (%.2f %.2f %.2f)", c->transform().position().x, c->transform().position().y, c->transform().position().z);
      std::printf("\n");
    }
    for (Ball* b : Scene::Current()->FindComponents<Ball>()) {
      glm::vec3 bp = b->transform().position();
      for (auto* c : UiManager::AllCylinders) {
        glm::vec3 cp = c->transform().position();
        // Compares x and z only, so a ball passing above or below a cylinder is printed too.
        if (UiManager::AllCylinders.size() <= 2 && std::abs(bp.z - cp.z) < 0.6 && std::abs(bp.x - cp.x) < 0.6)
          std::printf("   ball %.2f %.2f %.2f near cyl %.2f %.2f %.2f\n", bp.x, bp.y, bp.z, cp.x, cp.y, cp.z);
      }
    }
    if (UiManager::AllCylinders.size() <= 2 && Time::time > 26 && Time::time < 32 && Time::frameCount % 6 == 0) {
      float ht = -1;
      Bot::Shot sh = Bot::Predict(Cannon::instance->shootPositions[0], &ht, 0.f);
      glm::vec3 cp = UiManager::AllCylinders[0]->transform().position();
      std::printf("  predict t=%.2f -> %d (ht %.2f) cyl %.2f %.2f\n", Time::time, int(sh), ht, cp.x, cp.z);
    }
    if (Time::time >= next) {
      // Gives a full listing at 0, 5, 10 seconds and so on.
      next += 5;
      std::printf("t=%.1f\n", Time::time);
      for (auto* c : UiManager::AllCylinders) {
        glm::vec3 p = c->transform().position();
        auto* rb = c->MyRigidbody();
        // A cylinder without a body is printed as standing still. In the line below, an up value
        // near 1 means upright and near 0 lying on its side.
        glm::vec3 v = rb ? rb->velocity() : glm::vec3(0);
        std::printf("  %s at %.2f %.2f %.2f v %.2f %.2f %.2f parent %s up %.2f\n", c->gameObject()->name.c_str(), p.x, p.y, p.z, v.x, v.y, v.z,
                    c->gameObject()->parent() ? c->gameObject()->parent()->name.c_str() : "-", c->transform().up().y);
      }
    }
  }
}
