#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace gf {

// Appends events as JSON lines to a file in the data folder, each with the game time and the
// frame: the local stand-in for the outside services that receive events. Fire-and-forget:
// a file that cannot be written costs one log line, then nothing until writing works again.
class EventLog {
 public:
  explicit EventLog(std::string fileName) : fileName_(std::move(fileName)) {}
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  void Append(nlohmann::json event);
  std::filesystem::path Path() const;
  long count() const { return count_; }

 private:
  std::string fileName_;
  long count_ = 0;
  long lost_ = 0;  // dropped since the last write that worked
};

}  // namespace gf
