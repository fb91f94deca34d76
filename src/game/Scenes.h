#pragma once

namespace gf {
class Scene;
}

// Build indices of the game's scenes.
enum SceneIndex { kLevelScene = 0, kCannonShop = 1, kHitShop = 2, kTrailShop = 3, kBlockShop = 4, kCoinPusher = 5 };

void BuildLevelScene(gf::Scene& scene);
void RegisterScenes();
void RegisterTemplates();
void RegisterGameTypes();
void RegisterTags();
// Puts every run-wide static of the game back to its start value (a fresh start of the app).
void ResetRunState();
