#include "platform/core/NumberText.h"

#include <charconv>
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

std::string ShortestTextBySearch(float f) {
  char buf[32];
  for (int digits = 1; digits < 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

}  // namespace

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// The shortest scientific form says how many digits are needed; %g at that precision is then the same text
// the search below finds, in two conversions instead of up to eighteen (a coin save has
// thousands of floats).
std::string ShortestText(float f) {
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  if (ec != std::errc() || !std::isfinite(f)) return ShortestTextBySearch(f);
  int digits = 0, zeros = 0;
  bool leading = true;
  for (const char* c = buf; c < end && *c != 'e'; ++c) {
    if (*c < '0' || *c > '9') continue;
    if (leading && *c == '0') continue;
    leading = false;
    if (*c == '0') {
      ++zeros;
    } else {
      digits += zeros + 1;
      zeros = 0;
    }
  }
  if (digits == 0) digits = 1;
  auto [gend, gec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, digits);
  float back = 0;
  if (gec != std::errc() || std::from_chars(buf, gend, back).ec != std::errc() || back != f) return ShortestTextBySearch(f);
  return std::string(buf, gend);
}
#else
std::string ShortestText(float f) { return ShortestTextBySearch(f); }
#endif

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
