/*
 * Runs a block that opens and closes when a ball strikes it, sounds a knock for a struck cube, and
 * fills a grid with copies of a prefab. A ball's hit starts one routine, which holds the busy
 * flag, the two parts' positions and the stripe's colour until the block has closed again; hits in
 * between are ignored. The grid is built once at start, after its spacing has been measured. Its
 * cubes are charged to the layout's object limit while the fields load, before the cubes exist.
 */
#include "world/Mover.h"
#include "base/BlockSkin.h"

#include "base/Tags.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "services/SoundsManager.h"

using namespace gf;

void Mover::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  if (!other || !other->CompareTag(tags::Ball) || Activated) return;
  if (SoundsManager* s = SoundsManager::instance.Get()) s->MoverSound();
  StartRoutine(ActivateMover());
}

void Mover::Place(float t) {
  if (Mover1) Mover1->transform().SetLocalPosition({0, t, 0});
  if (Mover2) Mover2->transform().SetLocalPosition({0, -t, 0});
}

void Mover::Show(const Material& m) {
  if (MeshRenderer* r = meshRenderer.Get()) r->material = m;
}

Routine Mover::ActivateMover() {
  Activated = true;
  Show(ActiveRed);
  float t = 0;
  do {
    // The parts move 10 units a second: with a fixed step of 0.02 s, t gains 0.2 and opening takes
    // about five steps.
    t += 10.f * Time::fixedDeltaTime;
    Place(t);
    co_await NextFixedStep{};
  } while (t < 1.f);
  // The last step may overshoot, so both parts are set to exactly 1.
  Place(1.f);
  co_await WaitSeconds{3.0};
  // Closing starts from the t that opening ended with, which may be a little above 1.
  while (t > 0) {
    t -= 10.f * Time::fixedDeltaTime;
    Place(t);
    co_await NextFixedStep{};
  }
  Place(0.f);
  Activated = false;
  Show(StdRed);
}


void Mover::Describe() {
  RegisterType<Mover>("Mover")
      .Field("Mover1", &Mover::Mover1)
      .Field("Mover2", &Mover::Mover2)
      .Field("meshRenderer", &Mover::meshRenderer)
      .Field("StdRed", &Mover::StdRed)
      .Field("ActiveRed", &Mover::ActiveRed);
}

void Cube::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  if (!other || !other->CompareTag(tags::Ball)) return;
  // Loudness grows with impact speed up to a cap: 10 units a second gives 0.4, 25 or more gives 1.
  if (SoundsManager* s = SoundsManager::instance.Get()) s->CubeSound(std::min(1.f, glm::length(c.relativeVelocity) / 25.f));
}

void Cube::Describe() { RegisterType<Cube>("Cube"); }

void CreativeGenerator::Start() {
  _cubePrefab = kCubePath;
  // The spacing is the template's own size along X; reading it costs one throwaway copy.
  GameObject* probe = Resources::Instantiate(_cubePrefab, gameObject());
  _size = probe->transform().localScale().x;
  probe->SetActive(false);
  Destroy(probe);
  Generate();
}

void CreativeGenerator::Generate() {
  if (_x <= 0 || _y <= 0 || _z <= 0) return;
  float py = 0;
  for (int j = 0; j < _y; ++j, py += _size) {
    float px = 0;
    for (int i = 0; i < _x; ++i, px += _size) {
      float pz = 0;
      for (int k = 0; k < _z; ++k, pz += _size) {
        GameObject* cube = Resources::Instantiate(_cubePrefab, gameObject());
        cube->transform().SetLocalPosition({px, py, pz});
        BlockSkins::Apply(*cube);
      }
    }
  }
}

void CreativeGenerator::Describe() {
  auto count = [](int CreativeGenerator::*m) {
    return [m](CreativeGenerator& g, const Json& j, LoadContext& c) {
      auto cubes = [&g] { return g._x > 0 && g._y > 0 && g._z > 0 ? long(g._x) * g._y * g._z : 0L; };
      // Fields arrive one at a time, so each is charged the growth it causes: 4, 5, then 6 charge
      // 0, 0 and 120.
      const long before = cubes();
      FieldReader<int>::Read(j, g.*m, c);
      if (g.*m > 64) c.Fail("at most 64 cubes along an axis, got " + j.dump());
      // The cubes count against the layout's object limit now, not when the grid fills.
      Resources::CountGenerated(cubes() - before, c);
    };
  };
  RegisterType<CreativeGenerator>("CreativeGenerator")
      .Field("_x", count(&CreativeGenerator::_x))
      .Field("_y", count(&CreativeGenerator::_y))
      .Field("_z", count(&CreativeGenerator::_z));
}
