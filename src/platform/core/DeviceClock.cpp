/*
 * Answers today's date from a replaceable callback, or from the system clock while that callback
 * is empty.
 */
#include "platform/core/DeviceClock.h"

#include <ctime>

namespace gf {
namespace {
std::function<LocalDate()>& Source() {
  static std::function<LocalDate()> s;
  return s;
}
}  // namespace

LocalDate Device::Today() {
  if (Source()) return Source()();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and both months and year days from zero: 2 January 2025 arrives as
  // 125, 0, 2, 1.
  return LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_yday + 1};
}

void Device::SetDateSource(std::function<LocalDate()> source) { Source() = std::move(source); }

const std::string& Device::ApplicationIdentifier() {
  static const std::string id = "com.glassfall.game";
  return id;
}

}  // namespace gf
