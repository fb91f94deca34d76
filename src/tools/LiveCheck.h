#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/LevelCheck.h"
#include "tools/LayoutCheck.h"

// The layout checker as the editor runs it on every change: the verdicts that need no play
// first (near-copy, reach), then stillness, then the bot's play, each reported as it lands.
namespace livecheck {

// The editor's checker (levelcheck::Install) on these asset folders (searched before the
// built-in assets, as the game searches them).
void Install(std::vector<std::filesystem::path> assetDirs);

// One check; `stop` throws to abandon it. Runs in the current context (a fresh one).
void Check(const levelcheck::Job& job, const std::vector<std::filesystem::path>& assetDirs,
           const std::function<void()>& stop, const std::function<void(levelcheck::Badge)>& report);

// A player's level about to play with no solution yet (a share code): checks it in the
// background so "show me" can play the checker's taps once it is offered.
void CheckForShowMe(const gf::Json& layout);

// The signature of each layout the campaign plays (Level_0 first), made once per asset
// folders and kept for the process: the layouts on disk do not change while it runs.
const std::vector<layoutcheck::Signature>& BuiltInSignatures(const std::vector<std::filesystem::path>& assetDirs);

}  // namespace livecheck
