#pragma once
#include <memory>

#include "platform/app/Application.h"

// Sets up an application for Glassfall: types, templates, scenes, the dump-state fields.
// Call Init() and LoadFirstScene() on the result.
std::unique_ptr<gf::Application> MakeGame(gf::AppOptions opts);

// Folders above the game (the editor) add their types and scenes to every game made from then
// on: `setup` runs in MakeGame after the game's own registrations. Adding one twice keeps one.
using FolderSetup = void (*)();
void AddFolderSetup(FolderSetup setup);
