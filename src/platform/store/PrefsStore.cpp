#include "platform/store/PrefsStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"

namespace gf {
namespace fs = std::filesystem;

namespace {

// A burst of writes lands in one transaction, and commits stay a few per second; together
// they keep every write within half a second of reaching the file.
constexpr auto kGather = std::chrono::milliseconds(50);
// Counted from the end of the last attempt, failed ones included, so a failing store is also
// retried at this pace.
constexpr auto kMinSpacing = std::chrono::milliseconds(200);
constexpr int kBusyTimeoutMs = 2000;
// How long the destructor goes on retrying a failed save.
std::chrono::milliseconds g_exitRetry{2000};

// The store of a context, closed with it.
struct StoreHandle {
  PrefsStore* store = nullptr;
  PrefsStore* aside = nullptr;  // the player's store while an in-memory one stands in front
  StoreHandle() = default;
  StoreHandle(const StoreHandle&) = delete;
  StoreHandle& operator=(const StoreHandle&) = delete;
  ~StoreHandle() {
    delete std::exchange(store, nullptr);
    delete std::exchange(aside, nullptr);
  }
};
StoreHandle& Handle() { return Context::Of<StoreHandle>(); }
// The process's, whichever context opens a store first (games may start on several threads).
std::atomic<bool> g_atExitRegistered{false};
std::atomic<bool> g_warnedImplicit{false};

// The cases follow the order of the alternatives in Value. WriteBatch stores the same index in the
// type column, so reordering the alternatives would misread existing files.
const char* TypeName(const PrefsStore::Value& v) {
  switch (v.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "string";
  }
}

std::string Quoted(std::string_view key) { return log::Cat('"', key, '"'); }

// The shortest text that reads back as the same float, so dumps show 0.1 and not 0.100000001.
double ShortestDouble(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  return std::strtod(ShortestText(f).c_str(), nullptr);
}

std::string Timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Finds the first free name: the stamped one, then the same with "-1", "-2" and so on, since the
// stamp only resolves seconds. symlink_status makes a dangling link count as taken.
fs::path BrokenName(const fs::path& path) {
  const std::string base = path.string() + ".broken-" + Timestamp();
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsCorruption(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Runs a statement that returns at most one text row; false on error.
bool QueryText(sqlite3* db, const char* sql, std::string& out, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return false;
  rc = sqlite3_step(st);
  // No row and a NULL column both count as success with an empty text, so callers that need a
  // value must test for empty.
  out.clear();
  if (rc == SQLITE_ROW) {
    if (const unsigned char* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_OK;
}

// Finalizes its statement on leaving scope, so the early returns in OpenFile leave none behind to
// block the later close. Check rc() before using get().
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_;
};

// A stored text as JSON can hold it: bytes that are not UTF-8 (a store written by hand or by
// another program) become "\\xNN", the rest is kept as it is.
std::string EscapedUtf8(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
      unsigned cp = b & (0xFF >> (n + 1));
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      // The smallest code point that needs each length. C3 A9 decodes to (3 << 6) | 0x29 = 0xE9,
      // which is at least 0x80 and is kept; C0 80 decodes to 0, is overlong and comes out as
      // "\xC0\x80".
      static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok) {
      out.append(s, i, n);
      i += n;
    } else {
      static const char* kHex = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      // Skips only the one bad byte, so a valid character right after it is still recognised.
      ++i;
    }
  }
  return out;
}

// Four random values of eight hex digits each make 32 digits. OpenFile puts the id straight into
// an SQL text, which relies on it holding nothing but hex digits.
std::string NewStoreId() {
  std::random_device rd;
  std::string id;
  static const char* kHex = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    unsigned v = rd();
    for (int k = 0; k < 8; ++k, v >>= 4) id += kHex[v & 0xF];
  }
  return id;
}

// The id a store file reads as, with or without a given write-ahead log replayed over it; empty
// when it cannot be read. Works on copies, so neither file is touched.
std::string StoreIdOf(const fs::path& db, const fs::path* wal) {
  std::error_code ec;
  static std::atomic<int> serial{0};  // stores may open on several threads
  fs::path dir = fs::temp_directory_path(ec) / ("gf-walcheck-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  std::string id;
  fs::path copy = dir / "s.db";
  if (!ec && fs::copy_file(db, copy, ec) && (!wal || fs::copy_file(*wal, copy.string() + "-wal", ec))) {
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      int rc = 0;
      if (!QueryText(c, "SELECT id FROM store LIMIT 1", id, rc)) id.clear();
    }
    sqlite3_close(c);
  }
  fs::remove_all(dir, ec);
  return id;
}

// A write-ahead log beside the store that another database wrote (a restored backup, a copied
// folder): replayed, it would silently replace the store's contents.
bool ForeignWal(const fs::path& path, std::string& ours, std::string& theirs) {
  fs::path wal = path.string() + "-wal";
  std::error_code ec;
  // A write-ahead log starts with a 32-byte header, so a file no longer than that has no changes
  // to replay.
  if (!fs::is_regular_file(wal, ec) || fs::file_size(wal, ec) <= 32 || !fs::is_regular_file(path, ec)) return false;
  ours = StoreIdOf(path, nullptr);
  if (ours.empty()) return false;  // a store whose id is not checkpointed yet: nothing to compare
  // An unreadable result is empty and so differs from ours: a log that spoils the store when
  // replayed counts as foreign too.
  theirs = StoreIdOf(path, &wal);
  return theirs != ours;
}

}  // namespace

// ---- the static access point ----

bool PrefsStore::Open(const fs::path& path, Writer writer) {
  Close();
  // Constructs the log's state before the exit hook is registered, so it outlives the hook.
  log::Debug("opening prefs store ", path.string());
  if (!g_atExitRegistered.exchange(true)) std::atexit([] { PrefsStore::Close(); });
  auto store = std::unique_ptr<PrefsStore>(new PrefsStore());
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);

  std::string ours, theirs;
  if (ForeignWal(path, ours, theirs)) {
    const std::string aside = path.string() + "-wal.stray-" + Timestamp();
    std::error_code e;
    fs::rename(path.string() + "-wal", aside, e);
    fs::remove(path.string() + "-shm", e);
    log::Warn("prefs store ", path.string(), ": its write-ahead log belongs to another database (store id ",
              theirs.empty() ? std::string("unreadable") : theirs, ", not ", ours, "); moved it to ", aside,
              " and kept the store as it was");
  }
  std::string why;
  OpenResult r = store->OpenFile(path, why);
  if (r == OpenResult::NotAStore) {
    // Leave the broken file and its journal exactly as found: no checkpoint into it.
    if (store->db_) sqlite3_db_config(store->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    store->CloseDb();
    const fs::path aside = BrokenName(path);
    std::error_code mv;
    fs::rename(path, aside, mv);
    if (mv) {
      log::Error("prefs store ", path.string(), " is not a usable store (", why, ") and cannot be moved to ",
                 aside.string(), ": ", mv.message(), "; keeping preferences in memory only");
      r = OpenResult::Failed;
      why.clear();
    } else {
      // Leftover journal files belong to the broken file; a fresh store must not replay them.
      for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = path.string() + suffix;
        std::error_code e;
        if (fs::exists(fs::symlink_status(side, e))) fs::rename(side, aside.string() + suffix, e);
      }
      log::Warn("prefs store ", path.string(), " is not a usable store (", why, "); moved it to ", aside.string(),
                " and started a fresh one");
      store->values_.clear();
      r = store->OpenFile(path, why);
      if (r == OpenResult::NotAStore) r = OpenResult::Failed;
    }
  }
  if (r == OpenResult::Failed) {
    store->CloseDb();
    if (!why.empty()) {
      log::Error("cannot open prefs store ", path.string(), ": ", why, "; keeping preferences in memory only");
    }
    store->values_.clear();
    store->path_.clear();
    store->unopened_ = path;
    Handle().store = store.release();
    return false;
  }
  store->StartWriter(writer);
  Handle().store = store.release();
  return true;
}

void PrefsStore::OpenInMemory() {
  Close();
  Handle().store = new PrefsStore();
}

PrefsStore& PrefsStore::Instance() {
  if (!Handle().store) {
    if (!g_warnedImplicit.exchange(true))
      log::Warn("prefs store used before it was opened; keeping preferences in memory only");
    OpenInMemory();
  }
  return *Handle().store;
}

bool PrefsStore::IsOpen() { return Handle().store != nullptr; }

void PrefsStore::SetExitRetry(std::chrono::milliseconds retry) { g_exitRetry = retry; }

void PrefsStore::Close() {
  if (Handle().aside) RestoreAside();
  PrefsStore* s = Handle().store;
  Handle().store = nullptr;
  delete s;
}

void PrefsStore::SetAside() {
  if (Handle().aside) return;
  Instance().Flush();
  Handle().aside = Handle().store;
  Handle().store = new PrefsStore();
}

void PrefsStore::RestoreAside() {
  if (!Handle().aside) return;
  delete Handle().store;
  Handle().store = Handle().aside;
  Handle().aside = nullptr;
}

bool PrefsStore::HasAside() { return Handle().aside != nullptr; }

PrefsStore::~PrefsStore() {
  if (db_) {
    StopWriter();
    Flush();
    // Locked by another program or a full disk: keep trying a little before giving up, then
    // say once what is lost, so a player is not told nothing while progress goes.
    const auto until = Clock::now() + g_exitRetry;
    while (PendingKeys(0).size() > 0 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Flush();
    }
    if (std::vector<std::string> lost = PendingKeys(8); !lost.empty()) {
      std::string list;
      for (const std::string& k : lost) list += (list.empty() ? "" : ", ") + Quoted(k);
      size_t total = PendingKeys(std::numeric_limits<size_t>::max()).size();
      if (total > lost.size()) list += log::Cat(" and ", total - lost.size(), " more");
      log::Error("prefs store ", path_.string(), ": could not save at exit; these changes are lost: ", list);
    }
  }
  // Said at the start and again here, where it costs the player: nothing of this run is kept.
  if (!unopened_.empty())
    log::Error("prefs store ", unopened_.string(), " could not be opened: this run's preferences were kept in memory only and are lost");
  CloseDb();
}

// A pending delete of everything takes one of the max places, and a max of 0 is treated as 1.
std::vector<std::string> PrefsStore::PendingKeys(size_t max) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  if (cleared_) out.push_back("(every key deleted)");
  for (const auto& k : dirty_) {
    if (out.size() >= std::max<size_t>(max, 1)) break;
    out.push_back(k);
  }
  return out;
}

// ---- opening a file ----

PrefsStore::OpenResult PrefsStore::OpenFile(const fs::path& path, std::string& why) {
  path_ = path;
  std::error_code ec;
  auto st = fs::symlink_status(path, ec);
  if (fs::exists(st) || fs::is_symlink(st)) {
    // Opened only as a regular file of its own: through a link the game would write wherever
    // the link points.
    if (fs::is_symlink(st)) {
      why = "a link is in its place";
      return OpenResult::NotAStore;
    }
    if (fs::is_directory(st)) {
      why = "a directory is in its place";
      return OpenResult::NotAStore;
    }
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      why = "not a regular file";
      return OpenResult::NotAStore;
    }
  }

  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
#ifdef SQLITE_OPEN_NOFOLLOW
  flags |= SQLITE_OPEN_NOFOLLOW;  // a link made between the check above and the open
#endif
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  auto fail = [&](const char* what) {
    const char* msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (IsCorruption(rc)) {
      why = msg;
      return OpenResult::NotAStore;
    }
    why = log::Cat(what, ": ", msg);
    return OpenResult::Failed;
  };
  if (rc != SQLITE_OK) return fail("open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  std::string text;
  if (!QueryText(db_, "PRAGMA journal_mode=WAL", text, rc)) return fail("journal mode");
  if (text != "wal") {
    why = "cannot switch to write-ahead logging (journal mode is " + text + ")";
    return OpenResult::Failed;
  }
  // In WAL mode NORMAL loses nothing when the process dies, only on power loss, and never corrupts.
  if (!QueryText(db_, "PRAGMA synchronous=NORMAL", text, rc)) return fail("synchronous");
  // The full check: quick_check passes a file whose index no longer matches its table, and
  // writing into one spreads the damage.
  if (!QueryText(db_, "PRAGMA integrity_check", text, rc)) return fail("integrity check");
  if (text != "ok") {
    why = "integrity check: " + text;
    return OpenResult::NotAStore;
  }

  // A file with a prefs table of the right shape is ours; an empty database becomes ours;
  // anything else is someone else's and is not touched beyond moving it aside.
  std::string count;
  if (!QueryText(db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='prefs'", count, rc))
    return fail("reading schema");
  // The game's tables in the game's shape: a store table of another shape failed every start
  // at its first write and kept play in memory, start after start, without moving it aside.
  // Tables of anyone else's beside them are left alone.
  std::string storeColumns;
  if (!QueryText(db_, "SELECT group_concat(name) FROM pragma_table_info('store')", storeColumns, rc))
    return fail("reading schema");
  if (!storeColumns.empty() && storeColumns != "id") {
    why = "its store table has other columns than (id)";
    return OpenResult::NotAStore;
  }
  if (count == "0") {
    std::string objects;
    if (!QueryText(db_, "SELECT count(*) FROM sqlite_master", objects, rc)) return fail("reading schema");
    if (objects != "0") {
      why = "it holds no prefs table";
      return OpenResult::NotAStore;
    }
    rc = sqlite3_exec(db_, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail("creating the table");
  } else {
    Statement info(db_, "PRAGMA table_info(prefs)");
    if (info.rc() != SQLITE_OK) {
      rc = info.rc();
      return fail("reading schema");
    }
    std::vector<std::string> columns;
    int keyPk = 0;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      auto name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
      columns.emplace_back(name ? name : "");
      if (columns.back() == "key") keyPk = sqlite3_column_int(info.get(), 5);
    }
    if (rc != SQLITE_DONE) return fail("reading schema");
    if (columns != std::vector<std::string>{"key", "type", "value"} || keyPk != 1) {
      why = "its prefs table has other columns than (key primary key, type, value)";
      return OpenResult::NotAStore;
    }
  }

  Statement select(db_, "SELECT key, type, value FROM prefs");
  if (select.rc() != SQLITE_OK) {
    rc = select.rc();
    return fail("reading values");
  }
  sqlite3_stmt* s = select.get();
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    const sqlite3_int64 type = sqlite3_column_int64(s, 1);
    const int col = sqlite3_column_type(s, 2);
    bool ok = false;
    if (type == static_cast<int>(Type::Int) && col == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        values_[key] = static_cast<std::int32_t>(v);
        ok = true;
      }
    } else if (type == static_cast<int>(Type::Float) && (col == SQLITE_FLOAT || col == SQLITE_INTEGER)) {
      double v = sqlite3_column_double(s, 2);
      if (!std::isfinite(v) || std::fabs(v) <= std::numeric_limits<float>::max()) {
        values_[key] = static_cast<float>(v);
        ok = true;
      }
    } else if (type == static_cast<int>(Type::String) && col == SQLITE_TEXT) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      values_[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, 2)));
      ok = true;
    }
    if (!ok) log::Warn("prefs store ", path.string(), ": key ", Quoted(key), " has a malformed value; ignoring it");
  }
  if (rc != SQLITE_DONE) return fail("reading values");

  // The store's own id, rewritten by every commit so that each write-ahead log carries it: a
  // stray log of another database is then told apart on open (see ForeignWal).
  if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS store (id TEXT NOT NULL)", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("creating the id table");
  std::string id;
  if (!QueryText(db_, "SELECT id FROM store LIMIT 1", id, rc)) return fail("reading the store id");
  if (id.empty()) {
    std::string sql = "INSERT INTO store (id) VALUES ('" + NewStoreId() + "')";
    if ((rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail("writing the store id");
  }
  const char* upsert =
      "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
  if ((rc = sqlite3_prepare_v3(db_, upsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK ||
      (rc = sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &erase_,
                               nullptr)) != SQLITE_OK ||
      (rc = sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &clear_, nullptr)) !=
          SQLITE_OK ||
      (rc = sqlite3_prepare_v3(db_, "UPDATE store SET id = id", -1, SQLITE_PREPARE_PERSISTENT, &touch_, nullptr)) !=
          SQLITE_OK)
    return fail("preparing statements");
  return OpenResult::Ok;
}

// Statements go first, since sqlite3_close refuses a connection that still has any. The pointers
// are reset, so a second call, as from the destructor after a failed open, does nothing.
void PrefsStore::CloseDb() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_finalize(clear_);
  sqlite3_finalize(touch_);
  upsert_ = erase_ = clear_ = touch_ = nullptr;
  if (db_) {
    if (sqlite3_close(db_) != SQLITE_OK) log::Error("prefs store ", path_.string(), ": close: ", sqlite3_errmsg(db_));
    db_ = nullptr;
  }
}

// ---- values ----

template <class T>
T PrefsStore::Get(std::string_view key, const T& def, const char* typeName) const {
  std::string mismatch;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    // Values are not converted between types: an int 3 read as a float gives the default. The
    // warning is given once per key, and is only noted here so that logging happens after the lock
    // is released.
    if (warnedKeys_.insert(std::string(key)).second) mismatch = TypeName(it->second);
  }
  if (!mismatch.empty())
    log::Warn("prefs key ", Quoted(key), " holds a ", mismatch, " but was read as ", typeName,
              "; reading the default");
  return def;
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t def) const { return Get(key, def, "int"); }
float PrefsStore::GetFloat(std::string_view key, float def) const { return Get(key, def, "float"); }
std::string PrefsStore::GetString(std::string_view key, std::string_view def) const {
  return Get(key, std::string(def), "string");
}

// True the first time a key is named. Get uses the same set, so a key already reported for its
// type is not reported again for its range, until DeleteAll empties the set.
bool PrefsStore::WarnOnce(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return warnedKeys_.insert(std::string(key)).second;
}

// Only the returned value is clamped; the stored one stays. With a range of 0..10 a stored 15
// reads as 10. The default goes through the same check, and lo must not exceed hi.
std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t def, std::int32_t lo, std::int32_t hi) const {
  std::int32_t v = GetInt(key, def);
  if (v >= lo && v <= hi) return v;
  std::int32_t c = std::clamp(v, lo, hi);
  if (WarnOnce(key))
    log::Warn("prefs key ", Quoted(key), " holds ", v, ", outside ", lo, "..", hi, "; reading ", c);
  return c;
}

float PrefsStore::GetFloat(std::string_view key, float def, float lo, float hi) const {
  float v = GetFloat(key, def);
  // Tested before the range because NaN fails both comparisons and would pass through the clamp
  // unchanged. Infinity gives the default as well, not the nearer bound.
  if (!std::isfinite(v)) {
    if (WarnOnce(key)) log::Warn("prefs key ", Quoted(key), " holds ", v, ", not a finite number; reading the default ", def);
    return def;
  }
  if (v >= lo && v <= hi) return v;
  float c = std::clamp(v, lo, hi);
  if (WarnOnce(key)) log::Warn("prefs key ", Quoted(key), " holds ", v, ", outside ", lo, "..", hi, "; reading ", c);
  return c;
}

bool PrefsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

// The caller holds mutex_. firstDirty_ is set only when a batch begins, so a steady stream of
// changes cannot keep pushing the commit back.
void PrefsStore::MarkDirtyLocked(std::string_view key) {
  if (!db_) return;
  if (dirty_.empty() && !cleared_) firstDirty_ = Clock::now();
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PrefsStore::Put(std::string_view key, Value value) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Setting what is already there (a save that rewrites every key) gives the writer nothing to do.
    if (it != values_.end() && it->second == value) return;
    // Must be read before MarkDirtyLocked, which makes the pending set non-empty.
    wake = dirty_.empty() && !cleared_;
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    MarkDirtyLocked(key);
  }
  // Only the first change of a batch wakes the writer; the rest ride along.
  if (wake && db_) wake_.notify_one();
  // The flag is a cheap hint read without the lock; a message missed here is picked up by a later
  // Put or Flush.
  if (hasWriterErrors_.load(std::memory_order_relaxed)) ReportWriterErrors();
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) { Put(key, value); }
void PrefsStore::SetFloat(std::string_view key, float value) {
  // NaN never equals itself, so Put would see a change each time, and SQLite stores a bound NaN as
  // NULL, which the loader would reject.
  if (std::isnan(value)) {
    log::Error("prefs key ", Quoted(key), ": refusing to store NaN; the key keeps its value");
    return;
  }
  Put(key, value);
}
void PrefsStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

void PrefsStore::DeleteKey(std::string_view key) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    wake = dirty_.empty() && !cleared_;
    values_.erase(it);
    // A pending key that is no longer in the map is what tells CommitPending to delete its row.
    MarkDirtyLocked(key);
  }
  if (wake && db_) wake_.notify_one();
}

void PrefsStore::WriteSoon() {
  {
    std::lock_guard lock(mutex_);
    if (!db_ || (dirty_.empty() && !cleared_)) return;
    urgent_ = true;
  }
  wake_.notify_one();
}

void PrefsStore::DeleteAll() {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    wake = dirty_.empty() && !cleared_;
    values_.clear();
    warnedKeys_.clear();
    // Deleting everything covers the changes pending so far. Keys set after this become pending
    // again and are written after the clear, in the same transaction if they arrive before the
    // commit.
    dirty_.clear();
    if (db_) {
      if (wake) firstDirty_ = Clock::now();
      cleared_ = true;
    }
  }
  if (wake && db_) wake_.notify_one();
}

nlohmann::json PrefsStore::Dump() const {
  nlohmann::json out = nlohmann::json::object();
  std::lock_guard lock(mutex_);
  for (const auto& [rawKey, value] : values_) {
    // A key can be as foreign as a value: JSON holds neither unless it is UTF-8.
    std::string key = EscapedUtf8(rawKey);
    if (auto i = std::get_if<std::int32_t>(&value)) out[key] = *i;
    else if (auto f = std::get_if<float>(&value)) out[key] = ShortestDouble(*f);
    else out[key] = EscapedUtf8(std::get<std::string>(value));
  }
  return out;
}

// Returns a copy, so the caller can change the store while walking the list.
std::vector<std::string> PrefsStore::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& kv : values_) keys.push_back(kv.first);
  return keys;
}

// ---- writing ----

void PrefsStore::Flush() {
  if (!db_) return;
  {
    std::lock_guard dbLock(dbMutex_);
    CommitPending();
  }
  ReportWriterErrors();
}

// The caller holds dbMutex_. The pending state is copied out under mutex_ and written after
// releasing it, so readers and setters do not wait for the disk.
bool PrefsStore::CommitPending() {
  Batch batch;
  {
    std::lock_guard lock(mutex_);
    batch.cleared = cleared_;
    cleared_ = false;
    batch.changes.reserve(dirty_.size());
    for (auto it = dirty_.begin(); it != dirty_.end();) {
      // The iterator moves on before its node is taken out, since extracting invalidates it. The
      // key can then be moved into the batch and not copied.
      auto node = dirty_.extract(it++);
      Change c;
      c.key = std::move(node.value());
      if (auto v = values_.find(c.key); v != values_.end()) {
        c.present = true;
        c.value = v->second;
      }
      batch.changes.push_back(std::move(c));
    }
  }
  if (!batch.cleared && batch.changes.empty()) return true;

  std::string error;
  const bool ok = WriteBatch(batch, error);
  std::lock_guard lock(mutex_);
  lastCommit_ = Clock::now();
  if (ok) {
    commits_.fetch_add(1, std::memory_order_relaxed);
    if (failing_) {
      writerErrors_.push_back({log::Level::Info, "prefs store " + path_.string() + " is being written again"});
      hasWriterErrors_ = true;
      failing_ = false;
    }
    return true;
  }
  // Nothing is dropped: the keys go back to pending and the map still holds their latest values.
  if (batch.cleared) cleared_ = true;
  // A key changed again during the write is already pending, and the insert leaves it so. The next
  // attempt takes its value from the map, not from this batch.
  for (auto& c : batch.changes) dirty_.insert(std::move(c.key));
  // Restarts the clock for the retry: with both times equal, the next attempt is due 200 ms after
  // this failure, as the 50 ms gather time is shorter.
  if (dirty_.size() > 0 || cleared_) firstDirty_ = lastCommit_;
  // One message when failures begin and one when writing works again, however many attempts lie
  // between.
  if (!failing_) {
    writerErrors_.push_back({log::Level::Error, "prefs store " + path_.string() + ": cannot write changes (" +
                                                    error + "); they stay in memory and will be retried"});
    hasWriterErrors_ = true;
    failing_ = true;
  }
  return false;
}

bool PrefsStore::WriteBatch(const Batch& batch, std::string& error) {
  auto check = [&](int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
    error = log::Cat(what, ": ", sqlite3_errmsg(db_));
    return false;
  };
  // Takes the write lock at the start, so waiting for another program happens here and not halfway
  // through the batch.
  if (!check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin")) return false;
  bool ok = check(sqlite3_step(touch_), "write");
  sqlite3_reset(touch_);
  // The clear has to run before the changes, or it would delete the rows just written.
  if (ok && batch.cleared) {
    ok = check(sqlite3_step(clear_), "clear");
    sqlite3_reset(clear_);
  }
  for (size_t i = 0; ok && i < batch.changes.size(); ++i) {
    const Change& c = batch.changes[i];
    const int keyLen = static_cast<int>(c.key.size());
    if (!c.present) {
      // SQLITE_STATIC makes SQLite use the text without copying it. The batch outlives the step,
      // and the bindings are cleared afterwards so no statement keeps a pointer into it.
      sqlite3_bind_text(erase_, 1, c.key.data(), keyLen, SQLITE_STATIC);
      ok = check(sqlite3_step(erase_), "delete");
      sqlite3_reset(erase_);
      sqlite3_clear_bindings(erase_);
      continue;
    }
    sqlite3_bind_text(upsert_, 1, c.key.data(), keyLen, SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(c.value.index()));
    if (auto iv = std::get_if<std::int32_t>(&c.value)) sqlite3_bind_int(upsert_, 3, *iv);
    else if (auto fv = std::get_if<float>(&c.value)) sqlite3_bind_double(upsert_, 3, static_cast<double>(*fv));
    else {
      const std::string& sv = std::get<std::string>(c.value);
      sqlite3_bind_text(upsert_, 3, sv.data(), static_cast<int>(sv.size()), SQLITE_STATIC);
    }
    ok = check(sqlite3_step(upsert_), "write");
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
  }
  if (ok) ok = check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), "commit");
  // Some errors, such as a full disk, can make SQLite roll back by itself. Autocommit still being
  // off shows that the transaction is open; left so, it would make the next BEGIN fail.
  if (!ok && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

void PrefsStore::StartWriter(Writer writer) {
  stop_ = false;
  if (writer == Writer::Thread) writer_ = std::thread([this] { WriterLoop(); });
}

bool PrefsStore::WriteIfDue() {
  if (!db_ || writer_.joinable()) return false;
  {
    std::lock_guard lock(mutex_);
    if (dirty_.empty() && !cleared_) return false;
    if (!urgent_ && Clock::now() < std::max(firstDirty_ + kGather, lastCommit_ + kMinSpacing)) return false;
    urgent_ = false;
  }
  bool ok;
  {
    std::lock_guard dbLock(dbMutex_);
    ok = CommitPending();
  }
  ReportWriterErrors();
  return ok;
}

void PrefsStore::StopWriter() {
  {
    // Set under the lock so the writer cannot test stop_, miss the change and then sleep through
    // the notify.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
}

void PrefsStore::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !dirty_.empty() || cleared_; });
    if (stop_) return;  // the closing thread writes the rest
    const auto due = std::max(firstDirty_ + kGather, lastCommit_ + kMinSpacing);
    if (wake_.wait_until(lock, due, [&] { return stop_ || urgent_; }) && stop_) return;
    urgent_ = false;
    lock.unlock();
    {
      std::lock_guard dbLock(dbMutex_);
      CommitPending();
    }
    lock.lock();
  }
}

void PrefsStore::ReportWriterErrors() {
  std::vector<std::pair<log::Level, std::string>> lines;
  {
    std::lock_guard lock(mutex_);
    // Taking the lines out under the lock means each is logged once, and the logging itself runs
    // without holding mutex_.
    lines.swap(writerErrors_);
    hasWriterErrors_ = false;
  }
  // Logged here, on the caller's thread: the log is not meant for the writer thread.
  for (const auto& [level, line] : lines) log::Write(level, line);
}

}  // namespace gf
