#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

// A layout's winning taps, stored beside the layout: "show me" plays them to the player and the
// layout checker records and replays them.

// A press of the pointer, `frame` frames after the level scene was loaded.
struct SolutionTap {
  int frame = 0;
  glm::vec2 pos{0.f};
};

// A won attempt: replayed in a fresh game with the same seed, the same taps win again.
struct Solution {
  int layout = -1;
  uint64_t seed = 0;
  std::vector<SolutionTap> taps;
  nlohmann::json ToJson() const;
  std::string ToText() const;  // the JSON as stored: one tap a line
  // Throws std::runtime_error naming `where` and the bad field.
  static Solution FromJson(const nlohmann::json& j, const std::string& where);
};

// The stored solution file of a layout: beside the layout file that the game would load, from
// the asset folders or the built-in assets. LoadSolution throws std::runtime_error for a bad file.
std::filesystem::path SolutionPath(int layout, const std::vector<std::filesystem::path>& assetDirs);
std::optional<Solution> LoadSolution(int layout, const std::vector<std::filesystem::path>& assetDirs);
