#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <limits>
#include <thread>

#include "StoreTestSupport.h"

namespace gf {
namespace {

using test::ExecOn;
using test::ReadOnDisk;

class PrefsMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetQuiet(true);
    PrefsStore::OpenInMemory();
  }
  void TearDown() override { PrefsStore::Close(); }
  // Asks for the instance on each call, so no reference is held across a Close.
  PrefsStore& S() { return PrefsStore::Instance(); }
};

TEST_F(PrefsMemory, AbsentKeysReadAsTheirDefaultAndReadingCreatesNothing) {
  EXPECT_EQ(S().GetInt("CurLevel", 1), 1);
  // A second default for the same key is honoured too, so the first read did not fix the value at
  // 1.
  EXPECT_EQ(S().GetInt("CurLevel", -7), -7);
  EXPECT_FLOAT_EQ(S().GetFloat("ShootDelay", 0.25f), 0.25f);
  EXPECT_EQ(S().GetString("BoosterType", "Ads"), "Ads");
  EXPECT_FALSE(S().HasKey("CurLevel"));
  EXPECT_FALSE(S().HasKey("ShootDelay"));
  EXPECT_FALSE(S().HasKey("BoosterType"));
  EXPECT_TRUE(S().Keys().empty());
  // An empty store dumps as an empty object; a JSON null would not compare equal to it.
  EXPECT_EQ(S().Dump(), nlohmann::json::object());
}

TEST_F(PrefsMemory, WrittenValuesAreReadBackAtOnceAndKeysAreCaseSensitive) {
  S().SetInt("Gems", 42);
  S().SetFloat("MultiplierTime", 12.5f);
  S().SetString("BoosterType", "NoAds");
  EXPECT_EQ(S().GetInt("Gems", 0), 42);
  EXPECT_FLOAT_EQ(S().GetFloat("MultiplierTime", 0.f), 12.5f);
  EXPECT_EQ(S().GetString("BoosterType", "Ads"), "NoAds");
  EXPECT_EQ(S().GetInt("gems", 0), 0);
  EXPECT_FALSE(S().HasKey("GEMS"));

  S().SetInt("Gems", std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(S().GetInt("Gems", 0), std::numeric_limits<std::int32_t>::min());
  S().SetString("BoosterType", "");
  EXPECT_EQ(S().GetString("BoosterType", "Ads"), "");  // stored empty is not absent
  // The comparison includes order: keys come back sorted, not in the order they were written. The
  // lookups of "gems" and "GEMS" have added nothing.
  EXPECT_EQ(S().Keys(), (std::vector<std::string>{"BoosterType", "Gems", "MultiplierTime"}));
}

TEST_F(PrefsMemory, ReadingWithAnotherTypeGivesTheDefaultAndWarnsOncePerKey) {
  S().SetFloat("Cannon3Perk5", 0.5f);
  S().SetString("BoosterType", "NoAds");
  // Capturing starts after the writes, so the line count below covers the reads alone.
  log::Capture cap;
  EXPECT_EQ(S().GetInt("Cannon3Perk5", 9), 9);
  EXPECT_EQ(S().GetInt("Cannon3Perk5", 9), 9);
  EXPECT_EQ(S().GetString("Cannon3Perk5", "d"), "d");
  EXPECT_FLOAT_EQ(S().GetFloat("BoosterType", 2.f), 2.f);
  // Three mismatched reads of this key, two as int and one as string, give one warning. It names
  // the type of the first read; the later read as string is silent.
  EXPECT_EQ(cap.Count("prefs key \"Cannon3Perk5\" holds a float but was read as int; reading the default"), 1);
  EXPECT_TRUE(cap.Has("prefs key \"BoosterType\" holds a string but was read as float; reading the default"));
  EXPECT_EQ(cap.Lines().size(), 2u);
  // The stored value is untouched and still reads with its own type.
  EXPECT_FLOAT_EQ(S().GetFloat("Cannon3Perk5", 0.f), 0.5f);
}

TEST_F(PrefsMemory, DeleteAllMakesEveryKeyReadItsDefaultAgain) {
  S().SetInt("CurLevel", 17);
  S().SetFloat("DailyExtraGems", 2.f);
  S().SetString("BoosterType", "NoAds");
  S().DeleteAll();
  EXPECT_EQ(S().GetInt("CurLevel", 1), 1);
  EXPECT_FLOAT_EQ(S().GetFloat("DailyExtraGems", 1.f), 1.f);
  EXPECT_EQ(S().GetString("BoosterType", "Ads"), "Ads");
  EXPECT_TRUE(S().Keys().empty());
  // The emptied store must still take new writes.
  S().SetInt("CurLevel", 2);
  EXPECT_EQ(S().GetInt("CurLevel", 1), 2);
}

TEST_F(PrefsMemory, DumpGivesEachKeyItsTypedJsonValue) {
  S().SetInt("Gems", 7);
  S().SetFloat("ShootDelay", 0.1f);
  S().SetFloat("Whole", 3.f);
  S().SetString("BoosterType", "NoAds");
  const nlohmann::json d = S().Dump();
  // An ASSERT because d is const: indexing a missing key of a const json object is undefined, so a
  // short dump has to stop here.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_TRUE(d["Gems"].is_number_integer());
  EXPECT_EQ(d["Gems"], 7);
  // Floats stay floats even when whole, and show the shortest text that reads back the same.
  EXPECT_TRUE(d["Whole"].is_number_float());
  EXPECT_TRUE(d["ShootDelay"].is_number_float());
  // Widening 0.1f to double directly would print 0.10000000149011612. The dump has to hold the
  // double nearest to the short text instead.
  EXPECT_EQ(d["ShootDelay"].dump(), "0.1");
  EXPECT_EQ(d["BoosterType"], "NoAds");
}

// Each case goes through the store once as a value and once as a key. Escaping is needed because
// nlohmann's dump() throws on invalid UTF-8 by default. An invalid byte becomes four visible
// characters, so 0xFF reads as a backslash followed by xFF.
TEST_F(PrefsMemory, DumpShowsTextThatIsNotUtf8Escaped) {
  struct Case {
    std::string stored, dumped;
  };
  // The first case has valid sequences of two, three and four bytes. The last is the first two of
  // the three bytes of the euro sign, so each byte is escaped separately.
  const Case cases[] = {
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xaf", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xaf"},  // kept as it is
      {"a\xff\xfe", "a\\xFF\\xFE"},
      {"\xc0\xaf", "\\xC0\\xAF"},              // overlong '/'
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},    // a surrogate
      {"\xe2\x82", "\\xE2\\x82"},              // cut short
  };
  for (const Case& c : cases) {
    S().SetString("Name", c.stored);
    nlohmann::json d = S().Dump();
    EXPECT_EQ(d["Name"].get<std::string>(), c.dumped);
    EXPECT_NO_THROW((void)d.dump());
    EXPECT_EQ(S().GetString("Name", ""), c.stored) << "the stored text itself is left alone";
    // The same bytes as a key (a store written by another program).
    S().DeleteAll();
    S().SetInt(c.stored, 7);
    nlohmann::json k = S().Dump();
    EXPECT_EQ(k[c.dumped], 7);
    EXPECT_NO_THROW((void)k.dump());
    S().DeleteAll();
  }
}

// Finite values are clamped to the nearer bound: -5 in 1..100 reads 1, and 1e30 in 0.01..10 reads
// 10 although the default is 0.25. Infinity has no usable size, so it reads the default 1 and not
// the bound 10. An absent key gives its default without a warning.
TEST_F(PrefsMemory, BoundedReadsClampOrFallBackAndWarnOncePerKey) {
  S().SetInt("Level", -5);
  S().SetFloat("Factor", std::numeric_limits<float>::infinity());
  S().SetFloat("Delay", 1e30f);
  log::Capture cap;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(S().GetInt("Level", 1, 1, 100), 1);
    EXPECT_EQ(S().GetFloat("Factor", 1.f, 0.f, 10.f), 1.f);
    EXPECT_EQ(S().GetFloat("Delay", 0.25f, 0.01f, 10.f), 10.f);
    EXPECT_EQ(S().GetInt("Absent", 7, 1, 100), 7);
  }
  EXPECT_EQ(cap.Count("prefs key \"Level\" holds -5, outside 1..100; reading 1"), 1);
  EXPECT_EQ(cap.Count("prefs key \"Factor\" holds inf, not a finite number; reading the default 1"), 1);
  EXPECT_EQ(cap.Count("prefs key \"Delay\" holds 1e+30, outside 0.01..10; reading 10"), 1);
  // Three rounds over four keys leave three lines: one for each bad value, none for the absent
  // key.
  EXPECT_EQ(cap.Lines().size(), 3u);
  EXPECT_EQ(S().GetInt("Level", 0), -5) << "what is stored is left as it is";
}

TEST_F(PrefsMemory, NaNIsRefusedWithAnErrorNamingTheKey) {
  S().SetFloat("MultiplierTime", 4.f);
  log::Capture cap;
  // The refused write must not clear the key either: the earlier 4 is still read below.
  S().SetFloat("MultiplierTime", std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(cap.Has("prefs key \"MultiplierTime\": refusing to store NaN; the key keeps its value"));
  EXPECT_FLOAT_EQ(S().GetFloat("MultiplierTime", 0.f), 4.f);
}

TEST_F(PrefsMemory, InstanceWithoutOpenFallsBackToMemory) {
  PrefsStore::Close();
  // Has to come before the next Instance() call, which opens a memory store by itself and would
  // make this true.
  EXPECT_FALSE(PrefsStore::IsOpen());
  PrefsStore::Instance().SetInt("Gems", 3);
  EXPECT_TRUE(PrefsStore::IsOpen());
  EXPECT_TRUE(PrefsStore::Instance().InMemory());
  EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 3);
}

// ---- on disk ----

using PrefsFile = test::StoreFolder;

// Quotes, SQL, UTF-8 and an embedded NUL: all only ever bound, never spliced into SQL.
constexpr char kAwkward[] = "a'b\"c; DROP TABLE prefs;--\xc3\xa9\0z";
// The length is passed explicitly because the text contains a NUL: built from the pointer alone,
// the string would stop there and lose its last two characters. The -1 drops only the literal's
// own terminator.
const std::string kAwkwardText(kAwkward, sizeof kAwkward - 1);

TEST_F(PrefsFile, ValuesSurviveCloseAndReopenWithTheirTypes) {
  ASSERT_TRUE(PrefsStore::Open(path));
  auto& s = PrefsStore::Instance();
  EXPECT_FALSE(s.InMemory());
  s.SetInt("CurLevel", 12);
  s.SetInt("Min", std::numeric_limits<std::int32_t>::min());
  s.SetFloat("ShootDelay", 0.1f);
  s.SetFloat("Neg", -1e30f);
  s.SetString("BoosterType", "NoAds");
  s.SetString("Empty", "");
  s.SetString("Text", kAwkwardText);
  // The same awkward bytes serve as a key here and as a value above, so both columns are covered.
  s.SetInt(kAwkwardText, 8);
  s.SetString("x'); DELETE FROM prefs; --", "key with quotes");
  s.SetInt("Gone", 5);
  s.DeleteKey("Gone");
  // No Flush before this: Close itself has to save the pending writes and the deletion.
  PrefsStore::Close();

  ASSERT_TRUE(PrefsStore::Open(path));
  auto& r = PrefsStore::Instance();
  EXPECT_EQ(r.GetInt("CurLevel", 1), 12);
  EXPECT_EQ(r.GetInt("Min", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(r.GetFloat("ShootDelay", 0.f), 0.1f);  // bit for bit
  EXPECT_EQ(r.GetFloat("Neg", 0.f), -1e30f);
  EXPECT_EQ(r.GetString("BoosterType", "Ads"), "NoAds");
  EXPECT_TRUE(r.HasKey("Empty"));
  EXPECT_EQ(r.GetString("Empty", "d"), "");
  EXPECT_EQ(r.GetString("Text", ""), kAwkwardText);
  EXPECT_EQ(r.GetInt(kAwkwardText, 0), 8);
  EXPECT_EQ(r.GetString("x'); DELETE FROM prefs; --", ""), "key with quotes");
  EXPECT_FALSE(r.HasKey("Gone"));
  // Types come back too: an int stays an int.
  EXPECT_EQ(r.GetFloat("CurLevel", -1.f), -1.f);
  // Ten keys were set and one deleted, which leaves nine; a key split or cut at a quote or NUL
  // would show up here or in the reads above.
  EXPECT_EQ(r.Keys().size(), 9u);
  EXPECT_TRUE(BrokenFiles().empty());
}

// A store set aside (the show-me demonstration plays with an empty one) is neither read nor
// written meanwhile, comes back as it was, and is saved even if the run ends before that.
TEST_F(PrefsFile, AStoreSetAsideIsUntouchedAndComesBackOrIsSavedAtClose) {
  // The first pass restores the store before closing. The second closes while it is still aside,
  // and Close must then save the original values, not those of the demonstration.
  for (bool restore : {true, false}) {
    SCOPED_TRACE(restore ? "restored" : "closed while aside");
    ASSERT_TRUE(PrefsStore::Open(path));
    PrefsStore::Instance().SetInt("Gems", 40);
    PrefsStore::SetAside();
    auto& demo = PrefsStore::Instance();
    EXPECT_TRUE(demo.InMemory());
    EXPECT_TRUE(demo.Keys().empty());
    demo.SetInt("Gems", 999);
    demo.SetInt("CurLevel", 5);
    if (restore) {
      PrefsStore::RestoreAside();
      EXPECT_FALSE(PrefsStore::HasAside());
      EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 40);
      EXPECT_FALSE(PrefsStore::Instance().HasKey("CurLevel"));
    }
    PrefsStore::Close();
    ASSERT_TRUE(PrefsStore::Open(path));
    EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 40);
    EXPECT_FALSE(PrefsStore::Instance().HasKey("CurLevel"));
    // Empties the file so that the second pass cannot succeed on the 40 saved by the first.
    PrefsStore::Instance().DeleteAll();
    PrefsStore::Close();
  }
}

TEST_F(PrefsFile, DeleteAllReachesTheFileAndLaterWritesSurviveIt) {
  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Instance().SetInt("CurLevel", 9);
  PrefsStore::Instance().SetInt("Gems", 300);
  // Puts both rows on disk first, so that DeleteAll has to remove them from the file and not
  // merely drop pending writes.
  PrefsStore::Instance().Flush();
  PrefsStore::Instance().DeleteAll();
  // Written after the deletion and possibly saved together with it; if the order were lost, this
  // value would be deleted too.
  PrefsStore::Instance().SetInt("Gems", 1);
  PrefsStore::Close();

  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_EQ(PrefsStore::Instance().Keys(), std::vector<std::string>{"Gems"});
  EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 1);
}

TEST_F(PrefsFile, FlushPutsPendingWritesOnDiskBeforeItReturns) {
  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Instance().SetInt("Gems", 55);
  PrefsStore::Instance().SetString("BoosterType", "NoAds");
  PrefsStore::Instance().Flush();
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "55");
  EXPECT_EQ(ReadOnDisk(path, "BoosterType"), "NoAds");
}

// Polls the file through a second connection; the bound is generous, the promise is 0.5 s.
bool AppearsOnDisk(const std::filesystem::path& path, const std::string& key, const std::optional<std::string>& want,
                   double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Taken before the read, and the limit is tested after it, so the file is looked at at least
    // once however slow the machine is.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A want of nullopt waits for the key to be gone, which lets the same loop serve deletions.
    if (ReadOnDisk(path, key) == want) return true;
    if (seconds > 5.0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(PrefsFile, WritesAndDeletionsReachTheFileWithoutFlush) {
  ASSERT_TRUE(PrefsStore::Open(path));
  auto& s = PrefsStore::Instance();
  double t = 0;
  s.SetInt("CurLevel", 4);
  ASSERT_TRUE(AppearsOnDisk(path, "CurLevel", "4", t));
  RecordProperty("write_seconds", std::to_string(t));

  // A burst of overwrites: the last value is the one that lands.
  for (int i = 0; i < 1000; ++i) s.SetInt("CurLevel", i);
  ASSERT_TRUE(AppearsOnDisk(path, "CurLevel", "999", t));

  s.DeleteKey("CurLevel");
  ASSERT_TRUE(AppearsOnDisk(path, "CurLevel", std::nullopt, t));

  s.SetInt("Gems", 1);
  // The row must be seen on disk before DeleteAll; otherwise its absence afterwards would prove
  // nothing.
  ASSERT_TRUE(AppearsOnDisk(path, "Gems", "1", t));
  s.DeleteAll();
  ASSERT_TRUE(AppearsOnDisk(path, "Gems", std::nullopt, t));
}

// The browser's store: no writer thread, the main loop calls WriteIfDue every frame. Nothing
// reaches the file until a call finds the changes due (gathered for 50 ms, 200 ms after the
// last write), and a write that fails stays pending for the next due call.
// WriteSoon makes what is pending due at once: the very next WriteIfDue writes it, with no
// gathering time, and it is on disk before the call returns.
TEST_F(PrefsFile, WriteSoonMakesThePendingChangesDueAtOnce) {
  ASSERT_TRUE(PrefsStore::Open(path, PrefsStore::Writer::Caller));
  auto& s = PrefsStore::Instance();
  s.WriteSoon();  // nothing pending: nothing to hurry
  EXPECT_FALSE(s.WriteIfDue());
  s.SetInt("Gems", 7);
  s.WriteSoon();
  EXPECT_TRUE(s.WriteIfDue());
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "7");
  s.SetInt("Gems", 8);
  s.WriteSoon();
  EXPECT_TRUE(s.WriteIfDue()) << "also right after the last write";
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "8");
  PrefsStore::Close();
}

TEST_F(PrefsFile, WithTheCallerAsWriterWriteIfDueWritesOnlyWhenDue) {
  using Clock = std::chrono::steady_clock;
  ASSERT_TRUE(PrefsStore::Open(path, PrefsStore::Writer::Caller));
  auto& s = PrefsStore::Instance();
  EXPECT_FALSE(s.WriteIfDue());  // nothing pending

  // Calls WriteIfDue like a frame loop until it writes; returns the seconds from `from`.
  auto writeWhenDue = [&](Clock::time_point from) {
    while (!s.WriteIfDue()) {
      if (Clock::now() - from > std::chrono::seconds(5)) return -1.0;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::chrono::duration<double>(Clock::now() - from).count();
  };

  s.SetInt("Gems", 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadOnDisk(path, "Gems"), std::nullopt) << "no thread writes behind the caller's back";
  // The spacing runs from the commit, which comes after this moment (from a moment taken after
  // the commit the next write may rightly come a little under 200 ms later).
  const auto committed = Clock::now();
  EXPECT_TRUE(s.WriteIfDue());
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "7");
  EXPECT_FALSE(s.WriteIfDue());  // written, nothing pending

  s.SetInt("Gems", 8);
  s.DeleteKey("Gems");
  s.SetString("BoosterType", "NoAds");
  const double spaced = writeWhenDue(committed);
  EXPECT_GE(spaced, 0.2) << "200 ms after the last commit";
  EXPECT_EQ(ReadOnDisk(path, "Gems"), std::nullopt);
  EXPECT_EQ(ReadOnDisk(path, "BoosterType"), "NoAds");

  // Another connection holds the write lock: the due write fails, keeps its change and is
  // written by a later due call once the lock is gone.
  sqlite3* blocker = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &blocker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  log::Capture cap;
  s.SetInt("Gems", 9);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(s.WriteIfDue());
  EXPECT_TRUE(cap.Contains("cannot write changes"));
  sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(blocker);
  EXPECT_GT(writeWhenDue(Clock::now()), 0.0);
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "9");

  // Close writes what is pending without a call.
  s.SetInt("CurLevel", 3);
  PrefsStore::Close();
  EXPECT_EQ(ReadOnDisk(path, "CurLevel"), "3");
}

TEST_F(PrefsFile, AFailedWriteKeepsItsChangesAndRetriesThem) {
  ASSERT_TRUE(PrefsStore::Open(path));
  auto& s = PrefsStore::Instance();
  s.SetInt("Gems", 1);
  // Gives the file a known older value, so the read under the lock can tell 1 on disk from 2 in
  // memory.
  s.Flush();

  // Another connection holds the write lock, so the store's commits fail after their busy wait.
  sqlite3* blocker = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &blocker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  log::Capture cap;
  s.SetInt("Gems", 2);
  s.SetString("BoosterType", "NoAds");
  // Flush returns even though its commit failed; the two changes have to stay pending for the
  // Flush after the lock is released.
  s.Flush();
  EXPECT_TRUE(cap.Contains("cannot write changes"));
  // The file can be read while the blocker holds the write lock, because a write-ahead log lets
  // readers continue beside a writer.
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "1");
  EXPECT_EQ(s.GetInt("Gems", 0), 2);

  sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(blocker);
  s.Flush();
  EXPECT_TRUE(cap.Contains("is being written again"));
  EXPECT_EQ(ReadOnDisk(path, "Gems"), "2");
  EXPECT_EQ(ReadOnDisk(path, "BoosterType"), "NoAds");
}

// At exit a locked store is tried again for a while; what still cannot be written is named once.
TEST_F(PrefsFile, ALockedStoreAtExitIsRetriedThenWhatIsLostIsNamed) {
  // In the first pass the lock is released while Close is still retrying, so everything is saved.
  // In the second it is held until Close has given up, so the old value stays on disk and the lost
  // keys are named.
  for (bool releaseSoon : {true, false}) {
    std::filesystem::remove(path);
    ASSERT_TRUE(PrefsStore::Open(path));
    PrefsStore::Instance().SetInt("Gems", 1);
    PrefsStore::Instance().Flush();
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &blocker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    PrefsStore::Instance().SetInt("Gems", 2);
    PrefsStore::Instance().SetInt("CurLevel", 9);
    std::thread release;
    if (releaseSoon)
      release = std::thread([blocker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // after the first busy wait
        sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
      });
    log::Capture cap;
    PrefsStore::Close();
    // Joined before the connection is closed, because the thread uses it. In the second pass no
    // thread was started and joinable() is false.
    if (release.joinable()) release.join();
    // Frees the lock in the second pass. In the first the transaction has already ended, and the
    // error SQLite returns for that is ignored.
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    if (releaseSoon) {
      EXPECT_FALSE(cap.Contains("could not save")) << cap.Lines().back();
      EXPECT_EQ(ReadOnDisk(path, "Gems"), "2");
    } else {
      // The lost keys appear in one line in sorted order, "CurLevel" before "Gems", although Gems
      // was written first.
      EXPECT_EQ(cap.Count(std::string("prefs store ") + path.string() +
                          ": could not save at exit; these changes are lost: \"CurLevel\", \"Gems\""),
                1);
      EXPECT_EQ(ReadOnDisk(path, "Gems"), "1");
    }
  }
}

// A write-ahead log left beside the store by another database (a copied folder, a restored
// backup) is moved aside, not replayed over the player's progress; the store's own log still is.
TEST_F(PrefsFile, AStrayWriteAheadLogOfAnotherStoreIsMovedAside) {
  namespace fs = std::filesystem;
  const fs::path other = path.string() + ".other";
  ASSERT_TRUE(PrefsStore::Open(other));
  PrefsStore::Instance().SetInt("Gems", 999);
  PrefsStore::Instance().SetInt("CurLevel", 50);
  PrefsStore::Instance().Flush();
  const fs::path strayCopy = path.string() + ".stray";
  // Copied before Close because SQLite normally folds the log into the database and deletes it
  // when the last connection closes.
  fs::copy_file(other.string() + "-wal", strayCopy);  // the other store's log while it is open
  PrefsStore::Close();

  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Instance().SetInt("Gems", 1);
  PrefsStore::Close();
  // The main file is complete and closed at this point, so the foreign log is the only thing wrong
  // with it. Replaying it would bring in 999 gems and level 50.
  fs::copy_file(strayCopy, path.string() + "-wal", fs::copy_options::overwrite_existing);

  log::Capture cap;
  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 1);
  EXPECT_FALSE(PrefsStore::Instance().HasKey("CurLevel"));
  EXPECT_TRUE(cap.Contains(": its write-ahead log belongs to another database")) << (cap.Lines().empty() ? "" : cap.Lines()[0]);
  int strays = 0;
  // Each comparison adds 0 or 1. The test's own copies, which end in .other and .stray, do not
  // begin with this prefix and are not counted.
  for (auto& e : fs::directory_iterator(path.parent_path()))
    strays += e.path().filename().string().find("prefs.db-wal.stray-") == 0;
  EXPECT_EQ(strays, 1);

  // The store's own log, left by a crash, is still replayed.
  PrefsStore::Instance().SetInt("Gems", 2);
  PrefsStore::Instance().Flush();
  // Log and main file are copied while the store is open, which is the pair a killed process would
  // leave. Close then tidies both, so the copies are put back afterwards to recreate the crash.
  fs::copy_file(path.string() + "-wal", strayCopy, fs::copy_options::overwrite_existing);
  fs::copy_file(path, path.string() + ".db-copy");
  PrefsStore::Close();
  // Clears a log that Close may have left; remove does not fail when there is none.
  fs::remove(path.string() + "-wal");
  fs::copy_file(path.string() + ".db-copy", path, fs::copy_options::overwrite_existing);
  fs::copy_file(strayCopy, path.string() + "-wal");
  log::Capture cap2;
  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 2);
  EXPECT_FALSE(cap2.Contains("belongs to another"));
}

TEST_F(PrefsFile, AGoodStoreKeepsEverythingAndSkipsOnlyAMalformedRow) {
  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Instance().SetInt("Gems", 10);
  PrefsStore::Instance().SetString("BoosterType", "NoAds");
  PrefsStore::Close();
  // The rows are bad in three ways: text where a number is expected, 5000000000 beyond the int32
  // limit of 2147483647, and a type of 7. The additional table must not make the store count as
  // broken. The inserts name no columns, so they depend on the order key, type, value.
  ExecOn(path,
         "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);"
         "INSERT INTO prefs VALUES ('Bad', 0, 'not a number'), ('Huge', 0, 5000000000), ('Odd', 7, 1)");

  log::Capture cap;
  ASSERT_TRUE(PrefsStore::Open(path));
  auto& s = PrefsStore::Instance();
  EXPECT_EQ(s.GetInt("Gems", 0), 10);
  EXPECT_EQ(s.GetString("BoosterType", "Ads"), "NoAds");
  EXPECT_FALSE(s.HasKey("Bad"));
  EXPECT_FALSE(s.HasKey("Huge"));
  EXPECT_FALSE(s.HasKey("Odd"));
  for (const char* key : {"\"Bad\"", "\"Huge\"", "\"Odd\""})
    EXPECT_TRUE(cap.Contains(std::string("key ") + key + " has a malformed value")) << key;
  EXPECT_TRUE(BrokenFiles().empty());
}

// What sits in the store's place before the first open.
struct BrokenCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  void (*make)(const std::filesystem::path&);
  // The exact text expected between the parentheses of the log line.
  const char* reason;
};

// A fixed pattern, so each run sees the same file: the first bytes are 13 and then (7919 + 13) &
// 0xff = 252, which cannot be SQLite's opening text. Other tests rely on the length of 4096 to
// recognise the file after it has been moved.
void Garbage(const std::filesystem::path& p) {
  std::ofstream f(p, std::ios::binary);
  for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 7919 + 13) & 0xff));
}
// The file inside lets a test check that the folder was moved with its contents.
void Directory(const std::filesystem::path& p) {
  std::filesystem::create_directories(p);
  std::ofstream(p / "inside.txt") << "keep me";
}
void OtherDatabase(const std::filesystem::path& p) { ExecOn(p, "CREATE TABLE scores (name TEXT, points INTEGER)"); }
// The table name is right and only the columns are wrong, so finding a prefs table is not enough
// to accept the file.
void WrongColumns(const std::filesystem::path& p) { ExecOn(p, "CREATE TABLE prefs (name TEXT, data BLOB)"); }
void TornHeader(const std::filesystem::path& p) {
  // Creates the right columns, so this case can only fail on the damaged header and not on the
  // table check.
  ExecOn(p, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
  // Keeps the magic string but ruins the page size and the rest of the header.
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  // SQLite's header begins with a 16-byte magic string followed by the page size. The 80 bytes
  // written cover offsets 16 to 95 and make the page size 0x5a5a, which is not a power of two.
  f.seekp(16);
  for (int i = 0; i < 80; ++i) f.put('\x5a');
}

class PrefsBroken : public test::StoreFolder, public ::testing::WithParamInterface<BrokenCase> {};

// Runs once for each way the place can be occupied. The single log line must name the reason and
// the new location, and the replacement must be a real file store that keeps its values.
TEST_P(PrefsBroken, IsMovedAsideWithOneLogLineAndAFreshStoreWorks) {
  GetParam().make(path);
  log::Capture cap;
  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_FALSE(PrefsStore::Instance().InMemory());
  EXPECT_TRUE(PrefsStore::Instance().Keys().empty());

  const auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 1u);
  const std::string expected = "prefs store " + path.string() + " is not a usable store (" + GetParam().reason +
                               "); moved it to " + broken[0].string() + " and started a fresh one";
  EXPECT_TRUE(cap.Has(expected)) << ::testing::PrintToString(cap.Lines());
  // The 2 is the first digit of the year in the time stamp.
  EXPECT_NE(broken[0].filename().string().find("prefs.db.broken-2"), std::string::npos);
  // The exact length rules out a counter at the end, since nothing else was moved in this folder.
  EXPECT_EQ(broken[0].filename().string().size(), std::string("prefs.db.broken-YYYYMMDD-HHMMSS").size());

  PrefsStore::Instance().SetInt("CurLevel", 3);
  PrefsStore::Close();
  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_EQ(PrefsStore::Instance().GetInt("CurLevel", 1), 3);
  // Reopening the fresh store must not move it aside as well.
  EXPECT_EQ(BrokenFiles().size(), 1u);
}

// The names at the end label the runs. "file is not a database" is SQLite's own wording, while the
// other reasons describe checks of the place and the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsBroken,
    ::testing::Values(BrokenCase{"Garbage", Garbage, "file is not a database"},
                      BrokenCase{"Directory", Directory, "a directory is in its place"},
                      BrokenCase{"OtherDatabase", OtherDatabase, "it holds no prefs table"},
                      BrokenCase{"WrongColumns", WrongColumns,
                                 "its prefs table has other columns than (key primary key, type, value)"},
                      BrokenCase{"TornHeader", TornHeader, "file is not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFile, BrokenFilesAreKeptAsTheyWereAndNeverOverwritten) {
  Directory(path);
  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Close();
  // Clears away the fresh store with its log and shared-memory file, so the garbage is alone in
  // its place.
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
  Garbage(path);
  ASSERT_TRUE(PrefsStore::Open(path));  // most likely within the same second: gets a counter

  auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 2u);
  // Puts the directory first: a bare time stamp sorts before the same stamp with a suffix and
  // before any later one.
  std::sort(broken.begin(), broken.end());
  EXPECT_TRUE(std::filesystem::is_directory(broken[0]));
  std::ifstream inside(broken[0] / "inside.txt");
  std::string text;
  std::getline(inside, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_EQ(std::filesystem::file_size(broken[1]), 4096u);
}

TEST_F(PrefsFile, AStaleJournalOfABrokenFileIsMovedWithIt) {
  // A store whose journal holds a change to the values' page only, left behind by a crash;
  // then the main file is clobbered, so the journal alone cannot make a store of it.
  ASSERT_TRUE(PrefsStore::Open(path));
  PrefsStore::Instance().SetInt("Gems", 77);
  PrefsStore::Instance().Flush();
  // Moves 77 into the main file and empties the log, so the log copied below holds only what the
  // next Flush adds.
  ExecOn(path, "PRAGMA wal_checkpoint(TRUNCATE)");
  PrefsStore::Instance().SetInt("Gems", 78);
  PrefsStore::Instance().Flush();
  // Taken while the store is open, since closing the last connection normally deletes the log.
  std::filesystem::copy_file(path.string() + "-wal", dir / "saved-wal");
  PrefsStore::Close();
  Garbage(path);
  std::filesystem::copy_file(dir / "saved-wal", path.string() + "-wal");

  ASSERT_TRUE(PrefsStore::Open(path));
  const auto broken = BrokenFiles();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(broken[0]), 4096u);  // as found, nothing replayed into it
  // The log must follow the broken file under its new name; left behind, it would sit beside the
  // fresh store.
  EXPECT_TRUE(std::filesystem::exists(broken[0].string() + "-wal"));
  // Neither the 77 of the ruined file nor the 78 of its log may turn up in the fresh store.
  EXPECT_FALSE(PrefsStore::Instance().HasKey("Gems"));
  PrefsStore::Instance().SetInt("CurLevel", 2);
  PrefsStore::Close();
  ASSERT_TRUE(PrefsStore::Open(path));
  EXPECT_EQ(PrefsStore::Instance().Keys(), std::vector<std::string>{"CurLevel"});
}

TEST_F(PrefsFile, AnUnreachableLocationIsNotMovedAndTheStoreLivesInMemory) {
  std::ofstream(dir / "afile") << "not a folder";
  // A plain file stands where the parent folder should be, so no store can be created there and
  // there is nothing to move aside.
  const auto where = dir / "afile" / "prefs.db";
  log::Capture cap;
  EXPECT_FALSE(PrefsStore::Open(where));
  EXPECT_TRUE(cap.Contains("cannot open prefs store " + where.string()));
  EXPECT_TRUE(cap.Contains("keeping preferences in memory only"));
  EXPECT_TRUE(PrefsStore::Instance().InMemory());
  PrefsStore::Instance().SetInt("Gems", 2);
  // Flushing has to be harmless without a file: the value is still readable afterwards.
  PrefsStore::Instance().Flush();
  EXPECT_EQ(PrefsStore::Instance().GetInt("Gems", 0), 2);
  std::ifstream f(dir / "afile");
  std::string text;
  std::getline(f, text);
  EXPECT_EQ(text, "not a folder");
  EXPECT_TRUE(BrokenFiles().empty());
}

}  // namespace
}  // namespace gf
