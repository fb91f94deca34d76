#pragma once
#include <optional>
#include <string>

#include "base/RunState.h"
#include "platform/scene/Visuals.h"

namespace gf {
class GameObject;
}

// The look the player chose for the level's blocks in the block shop. The level controller,
// which holds the skins, says which one before the layout loads; the world's blocks take it as
// they are made (the world cannot reach the controller, which is below it).
struct BlockSkin {
  std::string mesh;
  gf::Material material;
};

class BlockSkins {
 public:
  static void Use(const BlockSkin& skin) { current_ = skin; }
  static void UseNone() { current_ = std::nullopt; }
  static const std::optional<BlockSkin>& Current() { return current_; }
  // Gives a block's renderers (its own and its children's) the skin in use, if any.
  static void Apply(gf::GameObject& block);

 private:
  static inline RunState<std::optional<BlockSkin>> current_;
};
