#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
// so a crash leaves either the old or the new content. The temporary has a name of its own for
// each write and is created exclusively, never through a link, so two writers cannot share it
// and a link planted at a temporary's name is never followed. Returns false on failure, saying
// why in `why` when given, else in the log.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content, std::string* why = nullptr);
// Writes an output the user named (a report, a dump) in place, every write and the close
// checked, so a full disk is a failure and not an empty file. False with `why` on failure.
bool WriteTextFile(const std::filesystem::path& path, const std::string& content, std::string& why);
// How many files WriteFileAtomic has replaced in this run (the browser build copies the data
// folder to lasting storage when this moves).
std::uint64_t FilesReplaced();
// The mark some editors put before UTF-8 text; the game's text readers skip it.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The most any file the game reads may hold unless its reader says otherwise.
inline constexpr std::uint64_t kMaxReadBytes = 16u << 20;
// Reads a whole regular file of at most `maxBytes`. False when it is missing, unreadable, not a
// regular file (a folder, a device, a FIFO: read without blocking, so a FIFO never stalls the
// game) or larger than the limit; `why` then says which ("larger than the limit of N bytes").
bool ReadFile(const std::filesystem::path& path, std::string& out, std::uint64_t maxBytes = kMaxReadBytes,
              std::string* why = nullptr);
// Opens `path` for appending, creating it; refuses a link or anything but a regular file.
// Returns the descriptor, or -1 with errno set (ELOOP for a link).
int OpenForAppend(const std::filesystem::path& path);

}  // namespace gf
