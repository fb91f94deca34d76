/*
 * Turns floats into short text and reads whole strings back as numbers. The readers share
 * ReadWith, which screens the characters, runs the given strto conversion and stores the result
 * only once every check has passed.
 */
#include "platform/core/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace gf {
namespace {

// strto* skip leading spaces and take hexadecimal, "inf" and "nan": none of those is typed
// as a decimal number.
bool DecimalChars(std::string_view t, std::string_view allowed) {
  return !t.empty() && t.find_first_not_of(allowed) == std::string_view::npos;
}

template <typename T, typename Convert>
bool ReadWith(std::string_view text, std::string_view allowed, T& out, Convert convert) {
  if (!DecimalChars(text, allowed)) return false;
  const std::string s(text);
  char* end = nullptr;
  // A successful strto call leaves errno alone, so an old ERANGE would otherwise reject a good
  // number.
  errno = 0;
  T v = convert(s.c_str(), &end);
  // The character screen still admits "1-2" and "+". Conversion of the first stops after the 1 and
  // of the second never starts, so end falls short of the text's end.
  if (end != s.c_str() + s.size() || errno == ERANGE) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) return false;
  }
  out = v;
  return true;
}

constexpr std::string_view kDecimal = "+-0123456789.eE";
constexpr std::string_view kSigned = "+-0123456789";
constexpr std::string_view kDigits = "0123456789";

}  // namespace

std::string ShortestText(float f) {
  char buf[32];
  // Tries ever longer forms until one reads back equal: 16777216 fails at seven digits as
  // 1.677722e+07 and succeeds at eight. Nine digits are enough for any float.
  for (int digits = 1; digits < 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

bool ReadFloat(std::string_view text, float& out) {
  return ReadWith(text, kDecimal, out, [](const char* s, char** e) { return std::strtof(s, e); });
}
bool ReadDouble(std::string_view text, double& out) {
  return ReadWith(text, kDecimal, out, [](const char* s, char** e) { return std::strtod(s, e); });
}
bool ReadLong(std::string_view text, long& out) {
  return ReadWith(text, kSigned, out, [](const char* s, char** e) { return std::strtol(s, e, 10); });
}
bool ReadUnsigned(std::string_view text, unsigned long long& out) {
  return ReadWith(text, kDigits, out, [](const char* s, char** e) { return std::strtoull(s, e, 10); });
}

}  // namespace gf
