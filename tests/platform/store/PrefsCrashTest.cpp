// The store after the process dies mid-write: kill -9 at a random moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>

#include "StoreTestSupport.h"

namespace gf {
namespace {

using Clock = std::chrono::steady_clock;

// Writes in a loop and keeps telling the parent the newest value written at least half a
// second ago: the store promises that one is on disk. Never returns.
[[noreturn]] void Writer(const std::filesystem::path& path, int out) {
  if (!PrefsStore::Open(path)) _exit(2);
  auto& s = PrefsStore::Instance();
  std::deque<std::pair<Clock::time_point, std::int32_t>> history;
  std::int32_t confirmed = 0;
  const auto start = Clock::now();
  for (std::int32_t i = 1;; ++i) {
    s.SetInt("Counter", i);
    s.SetString("Text", std::to_string(i));
    s.SetFloat("Float", static_cast<float>(i % 1000));
    const auto now = Clock::now();
    history.emplace_back(now, i);
    while (!history.empty() && history.front().first <= now - std::chrono::milliseconds(500)) {
      confirmed = history.front().second;
      history.pop_front();
    }
    if (::write(out, &confirmed, sizeof confirmed) != sizeof confirmed) _exit(3);
    if (now - start > std::chrono::seconds(20)) _exit(4);  // the parent is gone
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

using PrefsCrash = test::StoreFolder;

TEST_F(PrefsCrash, KillNineKeepsEveryWriteOlderThanHalfASecond) {
  std::random_device rd;
  const unsigned seed = rd();
  std::mt19937 rng(seed);
  RecordProperty("seed", std::to_string(seed));
  std::uniform_int_distribution<int> killAfterMs(700, 1600);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Writer(path, fds[1]);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);

    std::int32_t reported = 0;
    auto drain = [&] {
      std::int32_t buf[256];
      ssize_t n;
      while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        const auto whole = static_cast<size_t>(n) / sizeof(std::int32_t);
        if (whole) reported = std::max(reported, buf[whole - 1]);
        // Writes of four bytes to a pipe are atomic, so reads never split a value.
      }
      return n == 0;  // end of file
    };
    const auto killAt = Clock::now() + std::chrono::milliseconds(killAfterMs(rng));
    while (Clock::now() < killAt) {
      pollfd p{fds[0], POLLIN, 0};
      ::poll(&p, 1, 5);
      drain();
    }
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer exited early, status " << status;
    while (!drain()) {
    }
    ::close(fds[0]);
    ASSERT_GT(reported, 0) << "the writer confirmed nothing before it was killed";

    log::Capture cap;
    ASSERT_TRUE(PrefsStore::Open(path));
    auto& s = PrefsStore::Instance();
    const std::int32_t counter = s.GetInt("Counter", 0);
    EXPECT_GE(counter, reported);
    EXPECT_GE(std::stoi(s.GetString("Text", "0")), reported);
    EXPECT_TRUE(BrokenFiles().empty());
    EXPECT_FALSE(cap.Contains("not a usable store"));
    RecordProperty("round" + std::to_string(round), std::to_string(counter - reported) + " newer than confirmed");
    PrefsStore::Close();
  }
}

}  // namespace
}  // namespace gf
