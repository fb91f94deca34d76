#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The coin poses of the coin-pusher machine, as stored in "CoinsData.json" of the data folder:
// {"Position":[{"x":..,"y":..,"z":..},..],"Rotation":[{"x":..,"y":..,"z":..,"w":..},..]},
// compact, keys in this order, each number the shortest text that reads back to the same float.
struct CoinsPositions {
  std::vector<glm::vec3> Position;
  std::vector<glm::quat> Rotation;

  std::string ToJson() const;
  // Appends the JSON to `out` (reused between saves, so no allocation once it has grown).
  void AppendJson(std::string& out) const;

  // What a machine may hold. Each pair of coins in contact costs the physics world, so a pile
  // at one spot costs far more than the same coins spread: before they reach the world, coins
  // are dropped past kMaxCoins, within kMinSpacing of a coin kept before them, or where a coin
  // would have more than kMaxNeighbours others within kNear (about a coin's width) around it or
  // around one of those. Coins stacked flat lie a coin's thickness (0.05) apart and stay; a
  // played machine has at most 7 neighbours to a coin. Returns how many were dropped.
  static constexpr size_t kMaxCoins = 2000;
  static constexpr float kMinSpacing = 0.04f;
  static constexpr float kNear = 0.3f;
  static constexpr int kMaxNeighbours = 12;
  size_t KeepWithinBudget();

  struct Parsed;
  // Reads a save's text. A text that is not this record gives the longest sound prefix of its
  // coins (possibly none) and says what was wrong in `Parsed::problem`.
  static Parsed Parse(const std::string& text);
};

struct CoinsPositions::Parsed {
  CoinsPositions coins;
  std::string problem;  // empty when the whole text was sound
};

// The save file: read at scene start, written whole through a temporary beside it, flushed and
// renamed, on a thread of its own so a save costs the main thread only the serialising.
class CoinsSaveFile {
 public:
  explicit CoinsSaveFile(std::filesystem::path path);
  ~CoinsSaveFile();  // writes what is pending before it returns
  CoinsSaveFile(const CoinsSaveFile&) = delete;
  CoinsSaveFile& operator=(const CoinsSaveFile&) = delete;

  static std::filesystem::path DefaultPath();  // <data folder>/CoinsData.json
  // A larger file is not read (a machine of 1,000 coins saves about 110 KB): it is broken.
  static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

  // The stored coins. A missing, empty or broken file gives the sound part (or nothing) with one
  // log line; a broken file is moved aside as "CoinsData.json.broken-<time>" so no later save
  // overwrites it.
  CoinsPositions Load();
  // Queues `json` for writing; a newer save replaces one not yet written.
  void Save(std::string json);
  // Waits until every queued save is on disk.
  void Flush();
  const std::filesystem::path& path() const { return path_; }

 private:
  void Run();
  std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::optional<std::string> pending_;
  bool writing_ = false;
  bool stop_ = false;
  bool failing_ = false;  // the last write failed: said once, and again when writing works
  void Write(const std::string& text);
  std::thread thread_;
};
