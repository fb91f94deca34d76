#include "platform/core/NumberText.h"

#include <cstdio>
#include <cstdlib>

namespace gf {

std::string ShortestText(float f) {
  char buf[32];
  for (int digits = 1; digits < 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

}  // namespace gf
