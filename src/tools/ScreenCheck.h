#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace gf {
class Application;
class Scene;
class ScenePresenter;
namespace render {
class FontAtlas;
}
}  // namespace gf

// The screen checker: drives the game into each screen and state, lays it out at each screen
// size and language, and checks the UI tree (and the picture, for rings) for what a player
// would see as broken: controls on top of each other or too small for a finger, texts cut,
// spilling or on top of each other, anything off screen, a control hidden under a panel.
namespace screencheck {

struct ScreenSize {
  int width = 540, height = 960;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// Phones tall and short, the reference, a tablet and a landscape window.
const std::vector<ScreenSize>& DefaultSizes();

// 9 mm of a screen on which 540 UI units are 70 mm.
constexpr float kMinTapUnits = 9.f * 540.f / 70.f;

struct Where {
  std::string screen, state, language, size;
};

struct Violation {
  Where where;
  std::string rule;     // "overlapping controls", "text cut short", ...
  std::string objects;  // the objects' paths, and what was measured
  std::string Line() const;
};

// A known violation kept out of the failures until it is mended: screen ("*" for any), rule,
// and a piece of the objects' text it names. docs/screen-check.md lists why each is there.
struct KnownException {
  std::string screen, rule, objects;
  bool Matches(const Violation& v) const;
};
const std::vector<KnownException>& KnownExceptions();

// The checks that read the UI tree of `scene` as laid out on the current screen
// (gf::UiScreen). `fonts` measures the texts as they are drawn; `lint` gets a line for each
// text that needed its floor size.
std::vector<Violation> CheckTree(gf::Scene& scene, gf::render::FontAtlas& fonts, const Where& where,
                                 std::vector<std::string>* lint = nullptr);
// Draws the scene and reads every radial fill back from the picture at a few angles.
std::vector<Violation> CheckRings(gf::Scene& scene, gf::ScenePresenter& presenter, const Where& where);

struct Options {
  std::filesystem::path outDir;  // screenshots; empty: none
  std::vector<std::string> languages{"en"};
  std::vector<ScreenSize> sizes = DefaultSizes();
  std::vector<std::string> only;  // screens to check; empty: all
  bool verbose = false;
};

// The languages there are strings for.
const std::vector<std::string>& Languages();
// "" when the options can be followed, else why not (an unknown language or screen).
std::string CheckOptions(const Options& o);

// A screen in one state, reached from a fresh game: `prepare` writes the store before the
// first scene loads, `reach` plays to the state and returns "" or why it could not.
struct State {
  std::string screen, state;
  std::function<void()> prepare;
  std::function<std::string(gf::Application&)> reach;
  std::string ads = "fill";  // the local ad network's fill
};
const std::vector<State>& States();

// Checks every state at every size and language; prints a line per violation and per lint, and
// a summary. 0 when nothing but known exceptions was found.
int Run(const Options& o, std::ostream& out);

}  // namespace screencheck
