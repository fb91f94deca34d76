#pragma once
#include <string>

// The system clipboard: SDL's where a window (or the offscreen driver) runs, the page's in the
// browser (from the press that asked for it). The last text copied is also kept for the run, so
// a headless run and its tests read what the player would paste.
namespace gf::clipboard {

// True when the system took it; the run keeps the text either way.
bool Copy(const std::string& text);
// What Copy was given last in this run ("" if nothing).
const std::string& Last();

}  // namespace gf::clipboard
