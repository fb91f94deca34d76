#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/sdk/EventLog.h"

namespace fs = std::filesystem;
using namespace gf;

// An event file that cannot be written (here a directory in its place, as good as a full disk)
// is reported once, not per event, and again once when it works, with what was dropped.
TEST(EventLogTest, AFailingFileIsReportedOnceAndItsRecoveryOnce) {
  fs::path dir = fs::temp_directory_path() / ("gf-events-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  Paths::SetDataDir(dir);
  log::SetQuiet(true);
  fs::create_directories(dir / "e.jsonl");
  EventLog events("e.jsonl");
  log::Capture cap;
  for (int i = 0; i < 3; ++i) events.Append({{"kind", "x"}, {"name", std::string("bad \xff text")}});
  EXPECT_EQ(cap.Lines().size(), 1u);
  EXPECT_TRUE(cap.Contains("cannot append to " + (dir / "e.jsonl").string()));
  fs::remove(dir / "e.jsonl");
  events.Append({{"kind", "x"}, {"name", std::string("bad \xff text")}});
  EXPECT_TRUE(cap.Contains("is being written again; 3 events were dropped"));
  EXPECT_EQ(events.count(), 1);
  std::ifstream f(dir / "e.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(f, line));
  EXPECT_NE(line.find("bad "), std::string::npos) << "text that is not UTF-8 is written replaced, not thrown on";
  fs::remove_all(dir);
}
