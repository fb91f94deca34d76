#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"

// A 3D model shown in the middle of a UI element: the model is a scene object of its own that
// follows the element on screen (a sliding page, a growing panel) and shows while the element
// does. The UI draws over the 3D world, so what lies over the element must let it through.
class UiModel : public gf::Behaviour {
 public:
  std::string Model;             // template path
  float Size = 60;               // UI units one model unit spans, at the element's own size;
                                 // 0 keeps the model's own scale (particle effects)
  float Depth = 20;              // distance in front of the camera
  glm::vec3 Rotation{0.f};       // Euler angles, as seen by a camera looking straight at it
  glm::vec2 Offset{0.f};         // from the element's centre, UI units
  float Replay = 0;              // > 0: the model's particle effect plays again this often (s)

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;
  gf::GameObject* Instance() const { return model_.Get(); }
  // Puts the model where the element is now.
  void Follow();
  static void Describe();

 private:
  gf::Ref<gf::GameObject> model_;
  float sinceReplay_ = 0;
};
