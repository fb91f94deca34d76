#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace gf {

// Where the game keeps its data and finds its assets.
class Paths {
 public:
  // $XDG_DATA_HOME/glassfall, else ~/.local/share/glassfall; created when missing.
  static std::filesystem::path DefaultDataDir();
  static void SetDataDir(const std::filesystem::path& dir);  // creates it
  static const std::filesystem::path& DataDir();
  // Built-in assets: next to the executable ("assets/"), else the source tree's.
  static std::filesystem::path BuiltInAssets();
};

// Writes a file through a temporary beside it, flushed and renamed over the target,
// so a crash leaves either the old or the new content. Returns false and logs on failure.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content);
// How many files WriteFileAtomic has replaced in this run (the browser build copies the data
// folder to lasting storage when this moves).
std::uint64_t FilesReplaced();
// Reads a whole file; false when it is missing, unreadable or a directory.
bool ReadFile(const std::filesystem::path& path, std::string& out);

}  // namespace gf
