#pragma once

// Build indices of the game's scenes; the level scene is 0.
enum SceneIndex { kLevelScene = 0, kCannonShop = 1, kHitShop = 2, kTrailShop = 3, kBlockShop = 4, kCoinPusher = 5, kEditor = 6 };
