/*
 * Keeps the player's levels as JSON files in the data folder, hands one to the level scene to
 * play, and copies levels into numbered assets folders. Reading goes through ReadLevelFile and
 * writing through Write, and both hold a layout to the same allowed pieces as a share code. A file
 * that does not load throws gf::LoadError; List catches that, tries to move the file aside and
 * remembers its name until TakeSetAside hands it over. Play keeps its own copy of the layout,
 * which a registered builder turns into objects later.
 */
#include "editor/MyLevels.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "editor/ShareCode.h"
#include "base/RunState.h"
#include "boosters/Boosters.h"
#include "game/ShowMe.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/Resources.h"

namespace mylevels {
namespace fs = std::filesystem;
using gf::LoadError;

namespace {
// A real folder, never a link planted in the data folder's place.
void MakeFolder(const fs::path& dir) {
  std::error_code ec;
  // symlink_status looks at the path itself; status would follow a link and report the folder
  // behind it.
  auto st = fs::symlink_status(dir, ec);
  if (fs::is_symlink(st)) throw LoadError(dir.string() + ": is a link; levels are only written into a real folder");
  if (fs::exists(st) && !fs::is_directory(st)) throw LoadError(dir.string() + ": is not a folder");
  if (!fs::exists(st)) fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(fs::symlink_status(dir, ec)))
    throw LoadError(dir.string() + ": cannot make the folder" + (ec ? " (" + ec.message() + ")" : ""));
}

// ExportFree compares files with these exact bytes, so a new indent or line end would make levels
// exported before count as different ones.
std::string Text(const gf::Json& layout) { return layout.dump(2) + "\n"; }

void Write(const fs::path& file, const gf::Json& layout) {
  sharecode::CheckPieces(layout, file.filename().string());
  std::string why;
  if (!gf::WriteFileAtomic(file, Text(layout), &why)) throw LoadError(why);
}

RunState<std::vector<std::string>> setAside;  // damaged files moved aside, not yet shown
}  // namespace

fs::path Folder() { return gf::Paths::DataDir() / "MyLevels"; }

// The name becomes part of a path, and neither a dot nor a slash passes: "../x" is refused, so the
// file stays directly in its folder. The empty test comes first because front() and back() need a
// character.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == ' ' || name.back() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
  });
}

void Save(const std::string& name, const gf::Json& layout) {
  if (!ValidName(name))
    throw LoadError("level name '" + name + "': use 1-64 letters, digits, spaces, - or _");
  MakeFolder(Folder());
  Write(Folder() / (name + ".json"), layout);
}

gf::Json ReadLevelFile(const fs::path& file) {
  std::string text, why;
  if (!gf::ReadFile(file, text, gf::Resources::kMaxFileBytes, &why))
    throw LoadError(file.string() + ": cannot read file (" + why + ")");
  gf::Json layout = gf::Resources::ParseJson(text, file.string());
  sharecode::CheckPieces(layout, file.string());
  return layout;
}

gf::Json Load(const std::string& name) {
  if (!ValidName(name)) throw LoadError("level name '" + name + "': use 1-64 letters, digits, spaces, - or _");
  return ReadLevelFile(Folder() / (name + ".json"));
}

std::vector<Level> List() {
  std::vector<Level> out;
  std::error_code ec;
  // No folder yet means no levels, not an error; a link in its place lists nothing either.
  if (!fs::is_directory(fs::symlink_status(Folder(), ec))) return out;
  // Paths are gathered before any file is read, because the loop below renames files and a
  // directory changed during iteration may or may not show the change.
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(Folder(), ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string name = f.stem().string();
    if (!ValidName(name)) continue;  // not one the game wrote
    try {
      out.push_back({name, ReadLevelFile(f)});
    } catch (const LoadError& e) {
      fs::path aside = f;
      aside += ".broken-" + std::to_string(std::time(nullptr));
      // A rename can replace an existing file, so a free name is found first: a second Tower.json
      // set aside within the same second gets "-1" after its stamp. The new names no longer end in
      // .json, so later listings pass over them.
      for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = f.string() + ".broken-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(n);
      std::error_code mv;
      fs::rename(f, aside, mv);
      gf::log::Error("my level '", name, "' is damaged (", e.what(), "); the file is kept as ",
                     mv ? std::string("(could not be moved aside)") : aside.filename().string());
      // Left in place it would be met again at the next listing: told once either way.
      if (std::find(setAside->begin(), setAside->end(), f.filename().string()) == setAside->end())
        setAside.push_back(f.filename().string());
    }
  }
  return out;
}

std::vector<std::string> TakeSetAside() {
  std::vector<std::string> out = std::move(setAside.value());
  setAside.value().clear();
  return out;
}

namespace {
RunState<std::shared_ptr<const gf::Json>> played;  // the layout Play was given last
}  // namespace

void Play(const gf::Json& layout, const std::string& source, std::optional<Solution> solution) {
  // Throws before any state below changes, so a refused layout leaves the previous one set up.
  sharecode::CheckPieces(layout, source);
  std::string name;
  if (auto it = layout.find("name"); it != layout.end() && it->is_string()) name = it->get<std::string>();
  // A name a player may give (the file names' rule); anything else reads as no name.
  UiManager::PlayerLevelName = ValidName(name) ? name : std::string();
  ShowMe::PlayerSolution = std::move(solution);
  ShowMe::PlayerSolutionSource = nullptr;
  // One copy shared by `played` and the builder, so the caller's layout may go away before the
  // scene loads.
  auto shared = std::make_shared<const gf::Json>(layout);
  played = shared;
  Boosters::Off = true;
  // Reset on each call, so a caller that wants another return scene has to set it after Play.
  UiManager::PlayerReturnScene = -1;
  gf::Resources::RegisterBuilder("Levels/Player", [shared, source](gf::Scene&, gf::GameObject* parent) {
    return gf::Resources::InstantiateJson(*shared, source, parent);
  });
  UiManager::PlayerLayout = std::string("Levels/Player");
}

std::shared_ptr<const gf::Json> Playing() { return played.value(); }

namespace {
std::vector<fs::path> LevelFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json" && ValidName(e.path().stem().string())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}
}  // namespace

bool IsPlayerFolder(const fs::path& dir) {
  std::error_code ec;
  return !fs::exists(dir / "Levels", ec) && !LevelFiles(dir).empty();
}

std::vector<std::string> StageFolder(const fs::path& dir, const fs::path& staged) {
  std::vector<fs::path> files = LevelFiles(dir);
  if (files.size() > static_cast<size_t>(UiManager::LEVELS_COUNT))
    throw LoadError(dir.string() + ": " + std::to_string(files.size()) + " levels, more than the " +
                    std::to_string(UiManager::LEVELS_COUNT) + " one check takes");
  std::vector<std::string> names;
  for (const fs::path& f : files) {
    // names.size() before the push is this file's number, which keeps names[i] paired with
    // Level_i.json: A.json and B.json become Level_0 and Level_1. If a file throws, those staged
    // before it stay on disk.
    Export(ReadLevelFile(f), staged, static_cast<int>(names.size()));
    names.push_back(f.stem().string());
  }
  return names;
}

void Export(const gf::Json& layout, const fs::path& assets, int n) {
  if (n < 0 || n >= UiManager::LEVELS_COUNT)
    throw LoadError("export: layout number " + std::to_string(n) + " is not from 0 to " +
                    std::to_string(UiManager::LEVELS_COUNT - 1));
  MakeFolder(assets);
  MakeFolder(assets / "Levels");
  Write(assets / "Levels" / ("Level_" + std::to_string(n) + ".json"), layout);
}

int ExportFree(const gf::Json& layout, const fs::path& assets) {
  const std::string text = Text(layout);
  int free = -1;
  // The scan goes on after a free number is found, since a later file may hold this very text:
  // with 0 taken by another level, 1 free and 2 holding this one, the result is 2 and 1 stays
  // free.
  for (int n = 0; n < UiManager::LEVELS_COUNT; ++n) {
    fs::path file = assets / "Levels" / ("Level_" + std::to_string(n) + ".json");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
      if (free < 0) free = n;
      continue;
    }
    // The same level exported again keeps its number rather than filling the folder.
    std::string old;
    if (gf::ReadFile(file, old, text.size() + 1, nullptr) && old == text) {
      Export(layout, assets, n);
      return n;
    }
  }
  if (free < 0)
    throw LoadError((assets / "Levels").string() + ": all " + std::to_string(UiManager::LEVELS_COUNT) +
                    " level numbers are taken");
  Export(layout, assets, free);
  return free;
}

fs::path ExportFolder() { return gf::Paths::DataDir() / "Export"; }

}  // namespace mylevels
