#include "platform/sdk/EventLog.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/time/Time.h"

namespace gf {

std::filesystem::path EventLog::Path() const { return Paths::DataDir() / fileName_; }

void EventLog::Append(nlohmann::json event) {
  event["time"] = Time::time;
  event["frame"] = Time::frameCount;
  std::ofstream f(Path(), std::ios::app);
  if (f) {
    f << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    f.close();  // a full disk shows only here
  }
  if (!f) {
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
