#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PrefsStore.h"

namespace gf::test {

// A fresh folder per test; no store is left open afterwards.
class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetQuiet(true);
    PrefsStore::Close();
    dir = std::filesystem::temp_directory_path() /
          ("gf-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = dir / "prefs.db";
  }
  void TearDown() override {
    PrefsStore::Close();
    std::filesystem::remove_all(dir);
  }
  // Files beside the store whose names start with "prefs.db.broken-".
  std::vector<std::filesystem::path> BrokenFiles() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("prefs.db.broken-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos)
        out.push_back(e.path());
    }
    return out;
  }

  std::filesystem::path dir;
  std::filesystem::path path;

 private:
  static inline int counter_ = 0;
};

// Reads one key straight from the file through a separate read-only connection, as text;
// empty when the key (or the file) is not there.
inline std::optional<std::string> ReadOnDisk(const std::filesystem::path& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        auto t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = t ? t : "";
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Runs SQL on the file with a connection of its own; fails the test on error.
inline void ExecOn(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

}  // namespace gf::test
