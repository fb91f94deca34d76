/*
 * Turns the coins' poses into JSON and back, and keeps that text in a file. Outside the browser a
 * thread owned by CoinsSaveFile does the writing: Save leaves the newest text under the mutex, Run
 * picks it up, and Flush waits until nothing is pending or being written. Loading flushes first,
 * then parses, then thins out the coins, and moves a damaged file aside. What can be read before
 * the damage is still used.
 */
#include "shop/CoinsSave.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;
using gf::log::Error;

namespace {

void AppendFloat(std::string& out, float v) {
  // Shortest text that reads back to the same float; whole numbers keep a ".0" ("1.0"). JSON
  // has no infinity.
  if (!std::isfinite(v)) {
    // A number has to stand here all the same, since Parse stops at the first coin that lacks one.
    out += "0.0";
    return;
  }
  std::string s = gf::ShortestText(v);
  out += s;
  if (s.find_first_of(".e") == std::string::npos) out += ".0";
}

// The key goes in without escaping, so it must be a plain character.
void AppendField(std::string& out, char key, float v, bool first) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
  AppendFloat(out, v);
}

// A finite single-precision value from a JSON number, else nothing.
std::optional<float> FiniteFloat(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  double d = it->get<double>();
  // The range is tested before the cast, because converting a double beyond float's range is
  // undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace

// Adds to whatever the string already holds, so a caller that reuses its buffer clears it first.
void CoinsPositions::AppendJson(std::string& out) const {
  out += "{\"Position\":[";
  for (size_t i = 0; i < Position.size(); ++i) {
    if (i) out += ',';
    const glm::vec3& p = Position[i];
    out += '{';
    AppendField(out, 'x', p.x, true);
    AppendField(out, 'y', p.y, false);
    AppendField(out, 'z', p.z, false);
    out += '}';
  }
  out += "],\"Rotation\":[";
  for (size_t i = 0; i < Rotation.size(); ++i) {
    if (i) out += ',';
    const glm::quat& q = Rotation[i];
    out += '{';
    AppendField(out, 'x', q.x, true);
    AppendField(out, 'y', q.y, false);
    AppendField(out, 'z', q.z, false);
    AppendField(out, 'w', q.w, false);
    out += '}';
  }
  out += "]}";
}

std::string CoinsPositions::ToJson() const {
  std::string s;
  AppendJson(s);
  return s;
}

// A problem and coins can come back together: the coins are then the sound ones before the fault.
// With 5 positions and 4 rotations, up to 4 coins load and the mismatch is reported.
CoinsPositions::Parsed CoinsPositions::Parse(const std::string& text) {
  Parsed r;
  if (text.empty()) {
    r.problem = "the file is empty";
    return r;
  }
  // With exceptions turned off, bad text gives a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    r.problem = "the file is not JSON";
    return r;
  }
  if (!j.is_object()) {
    r.problem = "the file is not a JSON object";
    return r;
  }
  auto pos = j.find("Position"), rot = j.find("Rotation");
  if (pos == j.end() || !pos->is_array() || rot == j.end() || !rot->is_array()) {
    r.problem = "\"Position\" and \"Rotation\" are not both arrays";
    return r;
  }
  size_t n = std::min(pos->size(), rot->size());
  if (pos->size() != rot->size())
    r.problem = "\"Position\" has " + std::to_string(pos->size()) + " entries and \"Rotation\" " +
                std::to_string(rot->size());
  for (size_t i = 0; i < n; ++i) {
    const auto& p = (*pos)[i];
    const auto& q = (*rot)[i];
    std::optional<float> px, py, pz, qx, qy, qz, qw;
    if (p.is_object()) px = FiniteFloat(p, "x"), py = FiniteFloat(p, "y"), pz = FiniteFloat(p, "z");
    if (q.is_object()) qx = FiniteFloat(q, "x"), qy = FiniteFloat(q, "y"), qz = FiniteFloat(q, "z"), qw = FiniteFloat(q, "w");
    bool sound = px && py && pz && qx && qy && qz && qw;
    glm::quat rq = sound ? glm::quat(*qw, *qx, *qy, *qz) : glm::quat();
    float len = glm::length(rq);
    if (!sound || !std::isfinite(len) || len < 1e-6f) {
      r.problem = "coin " + std::to_string(i) + " has no finite position and rotation";
      // Stops here and does not skip the coin, so what is loaded is an unbroken run from the
      // start.
      break;
    }
    r.coins.Position.push_back({*px, *py, *pz});
    r.coins.Rotation.push_back(rq / len);
  }
  return r;
}

// Goes through the coins in order and keeps each one that fits with those already kept, so earlier
// coins win. Kept coins move down within the same arrays; kept never passes i, so no unread coin
// is overwritten.
size_t CoinsPositions::KeepWithinBudget() {
  // A grid of cells kNear wide: a coin is compared with those in its cell and the 26 around.
  auto cellOf = [](float v) { return static_cast<std::int64_t>(std::floor(std::clamp(v, -1e6f, 1e6f) / kNear)); };
  // Different cells may share a key, which is why the distance is still measured for each coin
  // found.
  auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
    return (static_cast<std::uint64_t>(x) * 73856093u) ^ (static_cast<std::uint64_t>(y) * 19349663u) ^
           (static_cast<std::uint64_t>(z) * 83492791u);
  };
  std::unordered_multimap<std::uint64_t, size_t> cells;
  std::vector<int> neighbours;  // of each kept coin
  std::vector<size_t> near;
  size_t kept = 0;
  const size_t n = std::min(Position.size(), Rotation.size());
  for (size_t i = 0; i < n && kept < kMaxCoins; ++i) {
    const glm::vec3 p = Position[i];
    const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
    near.clear();
    bool crowded = false;
    for (std::int64_t dx = -1; dx <= 1 && !crowded; ++dx)
      for (std::int64_t dy = -1; dy <= 1 && !crowded; ++dy)
        for (std::int64_t dz = -1; dz <= 1 && !crowded; ++dz) {
          auto [b, e] = cells.equal_range(key(cx + dx, cy + dy, cz + dz));
          for (auto it = b; it != e && !crowded; ++it) {
            const float d = glm::distance(Position[it->second], p);
            if (d >= kNear) continue;
            // Rejects the coin if it nearly coincides with a kept one, if that one already has its
            // full number of neighbours, or if this coin would get one too many itself.
            crowded = d < kMinSpacing || neighbours[it->second] >= kMaxNeighbours ||
                      static_cast<int>(near.size()) >= kMaxNeighbours;
            near.push_back(it->second);
          }
        }
    if (crowded) continue;
    // Counts rise only once the coin is accepted, so a rejected coin takes up nobody's allowance.
    for (size_t k : near) ++neighbours[k];
    Position[kept] = p;
    Rotation[kept] = Rotation[i];
    neighbours.push_back(static_cast<int>(near.size()));
    // Stores the index after moving down, the one that Position and neighbours now use.
    cells.emplace(key(cx, cy, cz), kept);
    ++kept;
  }
  const size_t dropped = Position.size() - kept;
  Position.resize(kept);
  Rotation.resize(kept);
  return dropped;
}

void CoinsSaveFile::Write(const std::string& text) {
  std::string why;
  if (gf::WriteFileAtomic(path_, text, &why)) {
    // Logged only when a write succeeds after a failure, so normal saving stays quiet.
    if (failing_) gf::log::Info("coin pusher: ", path_.string(), " is being saved again");
    failing_ = false;
    return;
  }
  // Once, not at every save (six a second): a full disk would fill the log as well.
  if (!failing_) Error("coin pusher: ", why, "; the machine is not saved until it can be written again");
  failing_ = true;
}

#ifdef __EMSCRIPTEN__
// The browser page has one thread: saves are written on the main loop.
CoinsSaveFile::CoinsSaveFile(fs::path path) : path_(std::move(path)) {}
CoinsSaveFile::~CoinsSaveFile() = default;
// The write is finished on return, which leaves Flush nothing to wait for.
void CoinsSaveFile::Save(std::string json) { Write(json); }
void CoinsSaveFile::Flush() {}
void CoinsSaveFile::Run() {}
#else
// The thread starts inside the initializer list, so each member that Run uses has to be declared
// before thread_.
CoinsSaveFile::CoinsSaveFile(fs::path path) : path_(std::move(path)), thread_([this] { Run(); }) {}

CoinsSaveFile::~CoinsSaveFile() {
  {
    std::lock_guard l(mutex_);
    // Set under the mutex, so the writer cannot miss it between testing its condition and going to
    // sleep. The join then lasts until a pending save has been written.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

#endif

fs::path CoinsSaveFile::DefaultPath() { return gf::Paths::DataDir() / "CoinsData.json"; }

CoinsPositions CoinsSaveFile::Load() {
  // A save still on its way has to land first, or an older state would be read.
  Flush();
  std::error_code ec;
  if (!fs::exists(path_, ec)) {
    Error("coin pusher: ", path_.string(), " is missing; the machine starts empty");
    return {};
  }
  CoinsPositions::Parsed r;
  // Checked before reading, so an oversized file is never brought into memory; it loads no coins
  // and is moved aside as damaged.
  if (const std::uintmax_t size = fs::file_size(path_, ec); !ec && size > kMaxFileBytes) {
    r.problem = "the file is " + std::to_string(size) + " bytes, more than the limit of " +
                std::to_string(kMaxFileBytes);
  } else {
    std::string text, why;
    if (!gf::ReadFile(path_, text, kMaxFileBytes, &why)) {
      Error("coin pusher: cannot read ", path_.string(), " (", why, "); the machine starts empty");
      return {};
    }
    r = CoinsPositions::Parse(text);
  }
  // Dropped coins alone do not count as damage: the file stays where it is.
  if (const size_t dropped = r.coins.KeepWithinBudget(); dropped > 0)
    Error("coin pusher: ", path_.string(), ": dropped ", dropped, " coins beyond the machine's ", CoinsPositions::kMaxCoins,
          ", on top of another or crowded by more than ", CoinsPositions::kMaxNeighbours, "; loaded ", r.coins.Position.size());
  if (!r.problem.empty()) {
    // The time in milliseconds keeps the names of files set aside apart. Moving the file matters
    // because the machine's next save would replace it.
    auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    fs::path aside = path_;
    aside += ".broken-" + std::to_string(stamp);
    fs::rename(path_, aside, ec);
    Error("coin pusher: ", path_.string(), ": ", r.problem, "; loaded ", r.coins.Position.size(),
          " coins; the file is kept as ", ec ? std::string("(could not be moved aside)") : aside.filename().string());
  }
  return std::move(r.coins);
}

#ifndef __EMSCRIPTEN__
// Only the newest text is kept: one that the writer has not yet picked up is replaced. The caller
// does not wait for the disk.
void CoinsSaveFile::Save(std::string json) {
  {
    std::lock_guard l(mutex_);
    pending_ = std::move(json);
  }
  wake_.notify_all();
}

void CoinsSaveFile::Flush() {
  std::unique_lock l(mutex_);
  // Both conditions are needed, as pending_ is already empty while its text is still being
  // written.
  done_.wait(l, [this] { return !pending_ && !writing_; });
}

void CoinsSaveFile::Run() {
  std::unique_lock l(mutex_);
  for (;;) {
    wake_.wait(l, [this] { return stop_ || pending_; });
    if (pending_) {
      std::string text = std::move(*pending_);
      pending_.reset();
      // Set before the mutex is released, so Flush never sees a moment when the text is neither
      // pending nor being written.
      writing_ = true;
      // Writing happens without the mutex, so Save can leave a newer text meanwhile.
      l.unlock();
      Write(text);
      l.lock();
      writing_ = false;
      done_.notify_all();
      // Goes back to look for newer text before stop_ is considered, so the last save is written
      // before the thread ends.
      continue;
    }
    if (stop_) return;
  }
}
#endif
