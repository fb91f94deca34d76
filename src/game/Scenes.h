#pragma once
#include "base/SceneIndex.h"

// Scenes are templates under assets/Scenes, registered by build index and name.
void RegisterScenes();
void RegisterTemplates();
void RegisterGameTypes();
void RegisterTags();
// Puts every run-wide static of the game back to its start value (a fresh start of the app).
void ResetRunState();
