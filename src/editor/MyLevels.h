#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Solution.h"
#include "platform/scene/Types.h"

// The levels a player made, one layout file each in the data folder's `MyLevels/`
// (`<name>.json`, the layout format). Each write goes through a temporary renamed over the
// file, so a crash leaves the old level or the new one.
namespace mylevels {

struct Level {
  std::string name;
  gf::Json layout;
};

std::filesystem::path Folder();  // <data folder>/MyLevels
// A name is 1-64 letters, digits, spaces, '-' or '_' (it becomes the file name).
bool ValidName(const std::string& name);
// Throws gf::LoadError on a bad name, a layout with a piece a level may not hold, or a failed
// write; the level stored before under that name is then untouched.
void Save(const std::string& name, const gf::Json& layout);
// Every readable level, by name. A file that does not read as a level is renamed
// `<name>.json.broken-<stamp>` (kept, no longer listed) with a log line saying why.
std::vector<Level> List();
// The files List has set aside in this run and nobody was told of yet ("Tower.json"), each
// once: the editor shows them.
std::vector<std::string> TakeSetAside();
// One level; throws gf::LoadError naming the file when it is missing or damaged.
gf::Json Load(const std::string& name);
// Writes the layout as `<assets>/Levels/Level_<n>.json` for an `--assets` folder (n 0-294).
// `assets` is made when missing; throws gf::LoadError when it, or its `Levels`, is a link or
// not a folder (nothing is written then).
void Export(const gf::Json& layout, const std::filesystem::path& assets, int n);
// Export as the file already holding this very layout, else the first free number; returns
// the number. Throws gf::LoadError as Export does, or when all 295 are taken.
int ExportFree(const gf::Json& layout, const std::filesystem::path& assets);
// Where the editor exports: <data folder>/Export (an `--assets` folder).
std::filesystem::path ExportFolder();
// Makes the level scene play this layout (as "Levels/Player", named `source` in load errors)
// instead of the stored level's, from its next load on; the HUD shows the layout's name.
// `solution`: taps the checker won it with, for "show me" (none: no demonstration).
// It also turns the boosters off (a player's level plays without them) and makes its win play
// it again (UiManager::PlayerReturnScene); the editor that plays a level says where to go back.
void Play(const gf::Json& layout, const std::string& source, std::optional<Solution> solution = std::nullopt);
// The layout Play was given last in this run, or null.
std::shared_ptr<const gf::Json> Playing();
// A folder of player levels (`<name>.json` and no `Levels/` inside, as `MyLevels/` is): true
// when the checker should read it through StageFolder.
bool IsPlayerFolder(const std::filesystem::path& dir);
// Copies the folder's levels, each read as outside input, in name order to
// `<staged>/Levels/Level_<i>.json`, so the layout checker reads them as an assets folder.
// Returns the names in layout order; throws gf::LoadError naming the first file that does not
// read as a level, or a folder of more levels than a check takes.
std::vector<std::string> StageFolder(const std::filesystem::path& dir, const std::filesystem::path& staged);
// Reads one level file: within the loader's limits, with only the pieces a level may hold.
gf::Json ReadLevelFile(const std::filesystem::path& file);

}  // namespace mylevels
