#pragma once
#include <string>
#include <string_view>

namespace gf {

// The fewest significant digits that read back as the same float ("0.1", not "0.100000001"),
// in printf's %g form. Used where float to_chars is missing (the browser build's libc++).
std::string ShortestText(float f);

// Whole-text readers for numbers people type (scripts, recordings, options, settings, remote
// values): decimal digits only, no spaces, nothing after the number, and nothing the type
// cannot hold as written (no inf or NaN, no overflow, no underflow to a denormal or zero).
// On failure `out` is left as it was.
bool ReadFloat(std::string_view text, float& out);
bool ReadDouble(std::string_view text, double& out);
bool ReadLong(std::string_view text, long& out);                      // an optional sign, then digits
bool ReadUnsigned(std::string_view text, unsigned long long& out);  // digits only: "-1" is no count

}  // namespace gf
