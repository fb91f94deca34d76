#pragma once
#include "base/SceneIndex.h"

namespace gf {
class Scene;
}


void BuildLevelScene(gf::Scene& scene);
void RegisterScenes();
void RegisterTemplates();
void RegisterGameTypes();
void RegisterTags();
// Puts every run-wide static of the game back to its start value (a fresh start of the app).
void ResetRunState();
