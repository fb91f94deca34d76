#pragma once
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"

// A block of two parts that spring apart along its Y axis when a ball strikes it, show the
// active look for three seconds and close again. Our renderers carry one material each, so the
// state shows on a renderer of its own (the stripe) rather than on a third material slot.
class Mover : public gf::Behaviour {
 public:
  gf::Ref<gf::GameObject> Mover1;
  gf::Ref<gf::GameObject> Mover2;
  gf::Ref<gf::MeshRenderer> meshRenderer;
  gf::Material StdRed;
  gf::Material ActiveRed;

  void OnCollisionEnter(const gf::Collision& c) override;
  gf::Routine ActivateMover();
  bool activated() const { return Activated; }
  static void Describe();

 private:
  void Place(float t);
  void Show(const gf::Material& m);
  bool Activated = false;
};

// A marker on the cubes of a generator's grid.
class Cube : public gf::Behaviour {
 public:
  void OnCollisionEnter(const gf::Collision& c) override;  // a knock the player hears
  static void Describe();
};

// Fills a box-shaped grid with copies of "Prefabs/Creative_Cube" when the level starts.
class CreativeGenerator : public gf::Behaviour {
 public:
  static constexpr const char* kCubePath = "Prefabs/Creative_Cube";
  int _x = 0, _y = 0, _z = 0;
  float _size = 1.f;
  std::string _cubePrefab = kCubePath;

  void Start() override;
  void Generate();
  static void Describe();
};
