/*
 * Hands the game's nine tag names to the resource loader.
 */
#include "base/Tags.h"

#include "platform/scene/Resources.h"

void tags::Declare() {
  gf::Resources::DeclareTags({Untagged, Ball, Cylinder, Obstacle, Platform, UnparentTrigger, Coin, GiftBall, MainCamera});
}
