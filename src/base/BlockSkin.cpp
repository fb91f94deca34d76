/*
 * Replaces the material of every renderer of a block, but its mesh only when the skin names one.
 */
#include "base/BlockSkin.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

using namespace gf;

void BlockSkins::Apply(GameObject& block) {
  const auto& skin = current_.value();
  if (!skin) return;
  for (MeshRenderer* r : block.GetComponentsInChildren<MeshRenderer>()) {
    if (!skin->mesh.empty()) r->mesh = skin->mesh;
    r->material = skin->material;
  }
}
