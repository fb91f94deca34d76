#pragma once
#include <string>
#include <vector>

namespace gf::input {

// The languages the player's system (or browser) prefers, best first: "de-DE", "pt_BR", "ru".
// Empty when it says none.
std::vector<std::string> PreferredLocales();

}  // namespace gf::input
