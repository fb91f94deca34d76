#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"

// On a cannon model whose balls do not start at the cannon's own position: the points of one
// volley, in world space and firing order. The cannon takes them when it builds the model.
class CannonSpawnPoints : public gf::Behaviour {
 public:
  std::vector<glm::vec3> Points;
  static void Describe();
};
