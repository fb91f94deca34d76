#pragma once
#include <memory>

#include "platform/app/Application.h"

// Sets up an application for Glassfall: types, templates, scenes, the dump-state fields.
// Call Init() and LoadFirstScene() on the result.
std::unique_ptr<gf::Application> MakeGame(gf::AppOptions opts);
