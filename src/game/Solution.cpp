/*
 * Stores and loads the taps that win a layout as a small JSON file. On the way out frames become
 * seconds, and on the way in seconds become frames again, so kFrame must be the same on both
 * sides. LoadSolution finds the file through SolutionPath, parses it and hands it to
 * Solution::FromJson, which throws at the first bad field. A missing file gives nullopt, while a
 * broken one throws.
 */
#include "game/Solution.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "platform/app/Application.h"
#include "platform/core/Paths.h"
#include "platform/ui/Ui.h"

namespace fs = std::filesystem;
using namespace gf;

namespace {
constexpr double kFrame = Application::kFixedFrame;
constexpr std::int64_t kMaxLayout = 100000;  // as --only takes them
// Keeps 1/scale steps: with 1e4, 1.23456 becomes 1.2346; with 10, 270.04 becomes 270.0.
double Round(double v, double scale) { return std::round(v * scale) / scale; }
}  // namespace

nlohmann::json Solution::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const SolutionTap& t : taps)
    list.push_back({Round(t.frame * kFrame, 1e4), Round(static_cast<double>(t.pos.x), 10), Round(static_cast<double>(t.pos.y), 10)});
  return {{"comment", "Taps that win this layout: [seconds from the level start, x, y] in UI units, with the seed of the run."},
          {"layout", layout},
          {"seed", seed},
          {"taps", list}};
}

std::string Solution::ToText() const {
  nlohmann::json j = ToJson();
  std::string out = "{\n";
  for (const char* key : {"comment", "layout", "seed"}) out += " \"" + std::string(key) + "\": " + j[key].dump() + ",\n";
  out += " \"taps\": [";
  for (size_t i = 0; i < j["taps"].size(); ++i) out += (i ? ",\n  " : "\n  ") + j["taps"][i].dump();
  out += "\n ]\n}\n";
  return out;
}

Solution Solution::FromJson(const nlohmann::json& j, const std::string& where) {
  // Always throws, so the lines after each check can rely on what was checked.
  auto bad = [&](const std::string& what) { throw std::runtime_error(where + ": " + what); };
  if (!j.is_object()) bad("expected an object");
  Solution s;
  // Read wide and checked: 4294967296 must not wrap into layout 0.
  if (!j.contains("layout") || !j["layout"].is_number_integer() || j["layout"].get<std::int64_t>() < 0 ||
      j["layout"].get<std::int64_t>() > kMaxLayout)
    bad("field 'layout': expected a layout number from 0 to " + std::to_string(kMaxLayout) + ", got " +
        (j.contains("layout") ? j["layout"].dump() : std::string("nothing")));
  s.layout = j["layout"].get<int>();
  if (!j.contains("seed") || !j["seed"].is_number_unsigned()) bad("field 'seed': expected a whole number >= 0");
  s.seed = j["seed"].get<uint64_t>();
  if (!j.contains("taps") || !j["taps"].is_array()) bad("field 'taps': expected a list");
  // Holds the last frame taken by the previous tap; -1 lets the first tap fall on frame 0.
  int last = -1;
  for (size_t i = 0; i < j["taps"].size(); ++i) {
    const auto& t = j["taps"][i];
    std::string at = "field 'taps' item " + std::to_string(i) + ": ";
    if (!t.is_array() || t.size() != 3 || !t[0].is_number() || !t[1].is_number() || !t[2].is_number())
      bad(at + "expected [seconds, x, y]");
    double sec = t[0].get<double>();
    // The cap comes before the cast, so the frame number fits an int. Written as !(sec >= 0), the
    // test would refuse NaN too.
    if (!(sec >= 0) || sec > 3600) bad(at + "time out of range");
    int frame = static_cast<int>(std::lround(sec / kFrame));
    if (frame <= last) bad(at + "taps must follow one another by at least two frames");
    SolutionTap tap{frame, {t[1].get<float>(), t[2].get<float>()}};
    if (!(tap.pos.x >= 0 && tap.pos.x <= kRefWidth && tap.pos.y >= 0 && tap.pos.y <= kRefHeight))
      bad(at + "position off the screen");
    s.taps.push_back(tap);
    // A tap at frame 10 sets this to 11, so the next one may start at frame 12 at the earliest.
    last = frame + 1;  // a tap is held for one frame
  }
  return s;
}

// The first folder that holds the layout file decides, with the built-in assets searched last. The
// returned path need not exist, and a solution in a later folder is not considered. Empty when no
// folder has the layout.
fs::path SolutionPath(int layout, const std::vector<fs::path>& assetDirs) {
  std::vector<fs::path> dirs = assetDirs;
  dirs.push_back(Paths::BuiltInAssets());
  std::string name = "Level_" + std::to_string(layout);
  std::error_code ec;
  for (const fs::path& d : dirs)
    if (fs::is_regular_file(d / "Levels" / (name + ".json"), ec)) return d / "Levels" / (name + ".solution.json");
  return {};
}

std::optional<Solution> LoadSolution(int layout, const std::vector<fs::path>& assetDirs) {
  fs::path p = SolutionPath(layout, assetDirs);
  std::error_code ec;
  if (p.empty() || !fs::is_regular_file(p, ec)) return std::nullopt;
  std::string text, why;
  if (!ReadFile(p, text, kMaxReadBytes, &why)) throw std::runtime_error(p.string() + ": cannot read (" + why + ")");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(p.string() + ": not JSON: " + e.what());
  }
  Solution s = Solution::FromJson(j, p.string());
  // Catches a solution copied or renamed from another layout, whose taps would be played on the
  // wrong one.
  if (s.layout != layout) throw std::runtime_error(p.string() + ": field 'layout': the file is for layout " + std::to_string(layout));
  return s;
}

