// A coin-pusher save from outside (hand-edited, torn, another program's file): read as the scene
// reads it. Its answer must be a sound prefix: as many positions as rotations, every value
// finite, every rotation of unit length, and a text called whole must be exactly the coins it
// holds (written again, it reads back the same). A crash or an escaping exception is a fault.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "shop/CoinsSave.h"

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckSound(const CoinsPositions& c) {
  if (c.Position.size() != c.Rotation.size()) std::abort();
  for (size_t i = 0; i < c.Position.size(); ++i) {
    const glm::quat& q = c.Rotation[i];
    if (!Finite(c.Position[i]) || !std::isfinite(q.w) || !Finite(glm::vec3(q.x, q.y, q.z))) std::abort();
    if (std::fabs(glm::length(q) - 1.f) > 1e-5f) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // In memory where there is a /dev/shm: each save is flushed with fsync, which a disk makes slow.
  static const fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                              ("gf-fuzz-coins-" + std::to_string(::getpid()));
  // Gone at exit: /dev/shm is memory, and every fuzzing process leaves a folder.
  static const struct Tidy {
    ~Tidy() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } tidy;
  static bool once = [] {
    gf::log::SetQuiet(true);
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CoinsPositions::Parsed r = CoinsPositions::Parse(text);
  CheckSound(r.coins);
  // A prefix of what the text holds: each coin is its entry in the file, read as floats.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!r.coins.Position.empty()) {
    if (!j.is_object()) std::abort();
    const nlohmann::json &pos = j.at("Position"), &rot = j.at("Rotation");
    if (r.coins.Position.size() > std::min(pos.size(), rot.size())) std::abort();
    for (size_t i = 0; i < r.coins.Position.size(); ++i)
      for (const char* k : {"x", "y", "z"})
        if (static_cast<float>(pos[i].at(k).get<double>()) != r.coins.Position[i][k[0] - 'x']) std::abort();
  }
  if (r.problem.empty() && j.is_object() && j.at("Position").size() != r.coins.Position.size()) std::abort();
  // Written and read again, the coins come back: positions exactly, rotations as unit quaternions.
  const CoinsPositions::Parsed again = CoinsPositions::Parse(r.coins.ToJson());
  if (!again.problem.empty() || again.coins.Position != r.coins.Position) std::abort();
  for (size_t i = 0; i < r.coins.Rotation.size(); ++i) {
    const glm::quat d = again.coins.Rotation[i] - r.coins.Rotation[i];
    if (glm::length(d) > 1e-6f) std::abort();
  }

  // The file reader gives the same coins, and moves a broken file aside rather than keep it.
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "CoinsData.json", std::ios::binary);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  CoinsPositions loaded;
  {
    CoinsSaveFile file(dir / "CoinsData.json");
    loaded = file.Load();
  }
  // ... thinned to the machine's budget: an ordered subset, no coin on another, none crowded.
  CoinsPositions budget = r.coins;
  budget.KeepWithinBudget();
  if (loaded.Position != budget.Position || loaded.Rotation != budget.Rotation) std::abort();
  if (loaded.Position.size() > CoinsPositions::kMaxCoins) std::abort();
  if (loaded.Position.size() <= 300) {
    for (size_t i = 0; i < loaded.Position.size(); ++i) {
      int near = 0;
      for (size_t k = 0; k < loaded.Position.size(); ++k) {
        if (k == i) continue;
        const float d = glm::distance(loaded.Position[i], loaded.Position[k]);
        if (d < CoinsPositions::kMinSpacing) std::abort();
        near += d < CoinsPositions::kNear;
      }
      if (near > CoinsPositions::kMaxNeighbours) std::abort();
    }
  }
  if (fs::exists(dir / "CoinsData.json") != r.problem.empty()) std::abort();
  return 0;
}
