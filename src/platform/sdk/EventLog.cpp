#include "platform/sdk/EventLog.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/time/Time.h"

namespace gf {

std::filesystem::path EventLog::Path() const { return Paths::DataDir() / fileName_; }

void EventLog::Append(nlohmann::json event) {
  event["time"] = Time::time;
  event["frame"] = Time::frameCount;
  // Never through a link: an event log planted as a link would append to any file it names.
  bool ok = false;
  int fd = OpenForAppend(Path());
  if (fd >= 0) {
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ok = ::close(fd) == 0 && ok;  // a full disk may show only here
  }
  if (!ok) {
    // Once, not per event: a full disk would otherwise fill the log as well.
    if (lost_++ == 0)
      log::Warn("cannot append to ", Path().string(), ": ", std::strerror(errno),
                "; events are dropped until it can be written again");
    return;
  }
  if (lost_ > 0) {
    log::Info(Path().string(), " is being written again; ", lost_, " events were dropped");
    lost_ = 0;
  }
  ++count_;
}

}  // namespace gf
