#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scene/Types.h"

// A level as a short code a player can pass on: "GF1." then the layout JSON (keys sorted, no
// spaces), deflated and base64url-encoded without padding. A code is outside input: Decode
// reads it within the loader's limits and lets through only the pieces a layout is made of,
// so it can name no file and no other template, and bind nothing to an operation.
namespace sharecode {

inline constexpr std::string_view kPrefix = "GF1.";
// A code longer than this is refused before it is decoded.
inline constexpr size_t kMaxCodeChars = 1u << 20;

// The layout's canonical text, the one a code carries.
std::string Canonical(const gf::Json& layout);
// Throws gf::LoadError when the layout holds a piece a code may not carry.
std::string Encode(const gf::Json& layout);
// The layout of a code; throws gf::LoadError saying "level code: ..." and what is wrong.
gf::Json Decode(std::string_view code);
// Throws gf::LoadError naming the node and what a level may not hold (a template other than
// the blocks, a component that is not a layout piece).
void CheckPieces(const gf::Json& layout, const std::string& file);

}  // namespace sharecode
