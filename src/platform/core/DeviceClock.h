#pragma once
#include <functional>
#include <string>

namespace gf {

struct LocalDate {
  int year = 1970;
  int month = 1;      // 1-12
  int day = 1;        // 1-31
  int dayOfYear = 1;  // 1-366
};

// The device's local date and the application identifier. Tests replace the date source.
class Device {
 public:
  static LocalDate Today();
  static void SetDateSource(std::function<LocalDate()> source);  // empty restores the real clock
  static const std::string& ApplicationIdentifier();
};

}  // namespace gf
