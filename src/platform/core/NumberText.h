#pragma once
#include <string>

namespace gf {

// The fewest significant digits that read back as the same float ("0.1", not "0.100000001"),
// in printf's %g form. Used where float to_chars is missing (the browser build's libc++).
std::string ShortestText(float f);

}  // namespace gf
