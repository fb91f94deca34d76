#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gf {

// The player's durable key-value preferences: int32, float and string values by
// case-sensitive key. Every call works on an in-memory map at once; a background thread
// writes the changed keys to SQLite in one transaction a few times a second, so a write
// is on disk within half a second and a crash never corrupts the file.
//
// One store is open at a time in each game context (platform/context), reached through
// Instance(). Open/Close/Instance belong to the thread running that context; the getters and
// setters are safe from any thread.
class PrefsStore {
 public:
  enum class Type : int { Int = 0, Float = 1, String = 2 };
  using Value = std::variant<std::int32_t, float, std::string>;

  // Who writes the changes to the file: a background thread, or the caller through
  // WriteIfDue (the browser has one thread).
#ifdef __EMSCRIPTEN__
  enum class Writer { Thread, Caller, Default = Caller };
#else
  enum class Writer { Thread, Caller, Default = Thread };
#endif
  // Opens (or creates) the store file, closing the open store first. A file that is not a
  // usable store is moved aside to "<name>.broken-<YYYYMMDD-HHMMSS>" and a fresh one made.
  // Returns false when no file could be used at all; the store then lives in memory only.
  static bool Open(const std::filesystem::path& path, Writer writer = Writer::Default);
  // A store with no file, for tests and tools.
  static void OpenInMemory();
  // The open store; before any Open it is an in-memory one (with a warning).
  static PrefsStore& Instance();
  static bool IsOpen();
  // Writes what is pending and closes. Also runs at exit. A store that cannot be written
  // (locked by another program, a full disk) is retried for `SetExitRetry` (2 s) first.
  static void Close();
  static void SetExitRetry(std::chrono::milliseconds retry);
  // Puts an empty in-memory store in front of the open one, which stays open (its writer
  // still writes what was pending) but is not reached until RestoreAside; for a run that must
  // leave no trace in the player's store. Close also closes a store set aside.
  static void SetAside();
  static void RestoreAside();
  static bool HasAside();

  std::int32_t GetInt(std::string_view key, std::int32_t def) const;
  float GetFloat(std::string_view key, float def) const;
  std::string GetString(std::string_view key, std::string_view def) const;
  // Reads kept within [lo, hi]: a value outside is clamped, a float that is not finite reads
  // as def; either with one log line naming the key. What is stored is left as it is.
  std::int32_t GetInt(std::string_view key, std::int32_t def, std::int32_t lo, std::int32_t hi) const;
  float GetFloat(std::string_view key, float def, float lo, float hi) const;
  void SetInt(std::string_view key, std::int32_t value);
  void SetFloat(std::string_view key, float value);  // NaN is refused: SQLite cannot keep it
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every pending change now, on this thread; waits for a write in progress.
  void Flush();
  // Has the writer write what is pending at once instead of after its usual gathering, off
  // this thread: for what a player earns, which must not wait for the next batch.
  void WriteSoon();
  // With Writer::Caller the main loop calls this every frame: it writes the pending changes
  // once they are due, as the writer thread would. True if it wrote them.
  bool WriteIfDue();
  // Transactions written so far, so a caller can tell that the file has changed.
  std::uint64_t Commits() const { return commits_.load(std::memory_order_relaxed); }

  // Every key with its typed value; keys in sorted order. Texts that are not UTF-8 show their
  // stray bytes as "\xNN".
  nlohmann::json Dump() const;
  std::vector<std::string> Keys() const;
  // The store file; empty in memory.
  const std::filesystem::path& Path() const { return path_; }
  bool InMemory() const { return db_ == nullptr; }

  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  struct Change {
    std::string key;
    bool present = false;
    Value value;
  };
  struct Batch {
    bool cleared = false;
    std::vector<Change> changes;
  };
  enum class OpenResult { Ok, NotAStore, Failed };

  PrefsStore() = default;
  OpenResult OpenFile(const std::filesystem::path& path, std::string& why);
  void CloseDb();
  template <class T> T Get(std::string_view key, const T& def, const char* typeName) const;
  void Put(std::string_view key, Value value);
  void MarkDirtyLocked(std::string_view key);
  bool WarnOnce(std::string_view key) const;
  std::vector<std::string> PendingKeys(size_t max) const;  // not yet on disk, at most max (>= 1)  // true the first time for this key
  // Swaps the pending changes out and writes them; the caller holds dbMutex_.
  bool CommitPending();
  bool WriteBatch(const Batch& batch, std::string& error);
  void WriterLoop();
  void ReportWriterErrors();
  void StartWriter(Writer writer);
  void StopWriter();

  std::filesystem::path path_;
  std::filesystem::path unopened_;  // the file that could not be opened: play kept to memory
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* touch_ = nullptr;

  // Guards the map and the pending changes; held only for map work, never for SQL.
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
  bool cleared_ = false;
  Clock::time_point firstDirty_{};
  Clock::time_point lastCommit_{};
  bool urgent_ = false;  // WriteSoon: the next write is due now
  mutable std::set<std::string, std::less<>> warnedKeys_;
  std::vector<std::pair<log::Level, std::string>> writerErrors_;
  std::atomic<bool> hasWriterErrors_{false};
  std::atomic<std::uint64_t> commits_{0};
  bool failing_ = false;

  // Orders commits: a batch swapped out first is written first.
  std::mutex dbMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace gf
