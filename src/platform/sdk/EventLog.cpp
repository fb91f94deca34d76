#include "platform/sdk/EventLog.h"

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
  if (f) f << event.dump() << '\n';
  if (!f) {
    if (!failing_) log::Warn("cannot append to ", Path().string(), "; events are dropped until it works again");
    failing_ = true;
    return;
  }
  failing_ = false;
  ++count_;
}

}  // namespace gf
