/*
 * Pulls tuning numbers out of the analytics remote configuration as text, checks them and writes
 * them to the store under their preference keys. The per-frame update calls FetchGaData, which
 * waits until the configuration is ready, runs CopyIntoStore and then raises a run-wide flag so
 * that later frames return at once. Each number in the table takes one path: fetch the text, parse
 * it, fall back to the default or clamp, store.
 */
#include "level/RemoteConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/PrefsKeys.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/scene/Types.h"
#include "services/Services.h"

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Each row's sound range: a value that reads but would break play (a zero delay, a reward
// that overflows) is clamped into it.
struct WholeRow {
  // The default is text because it is also the fallback handed to the analytics call. It is stored
  // without clamping, so it must parse and lie within lo to hi.
  const char* remote;
  const char* def;
  keys::IntKey key;
  int lo, hi;
};
struct DecimalRow {
  const char* remote;
  const char* def;
  keys::FloatKey key;
  float lo, hi;
};
}  // namespace

// Leaves out untouched on failure. The number is read as a long first, so that one too big for an
// int, such as 3000000000, is refused and not wrapped.
bool RemoteConfig::ReadWhole(const std::string& text, int& out) {
  long v = 0;
  if (!gf::ReadLong(Trim(text), v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool RemoteConfig::ReadDecimal(const std::string& text, float& out) { return gf::ReadFloat(Trim(text), out); }

void RemoteConfig::CopyIntoStore(const gf::AnalyticsClient& analytics) {
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  // In the order of the table; the remote key "CoinPusherPr" fills the longer store key.
  auto decimal = [&](const DecimalRow& r) {
    std::string text = analytics.GetRemoteConfigsValueAsString(r.remote, r.def);
    float v = 0;
    if (!ReadDecimal(text, v)) {
      gf::log::Warn("remote config: ", r.remote, " \"", text, "\" is not a decimal number; its default ", r.def,
                    " is stored");
      ReadDecimal(r.def, v);
    } else if (v < r.lo || v > r.hi) {
      // With ShootDelay's range, a remote "0" is stored as 0.02 and a "9" as 5.
      float c = std::clamp(v, r.lo, r.hi);
      gf::log::Warn("remote config: ", r.remote, " ", text, " is outside ", r.lo, " to ", r.hi, "; ", c, " is stored");
      v = c;
    }
    prefs::Set(r.key, v);
  };
  auto whole = [&](const WholeRow& r) {
    std::string text = analytics.GetRemoteConfigsValueAsString(r.remote, r.def);
    int v = 0;
    if (!ReadWhole(text, v)) {
      gf::log::Warn("remote config: ", r.remote, " \"", text, "\" is not a whole number; its default ", r.def,
                    " is stored");
      ReadWhole(r.def, v);
    } else if (v < r.lo || v > r.hi) {
      int c = std::clamp(v, r.lo, r.hi);
      gf::log::Warn("remote config: ", r.remote, " ", v, " is outside ", r.lo, " to ", r.hi, "; ", c, " is stored");
      v = c;
    }
    prefs::Set(r.key, v);
  };
  decimal({"BoosterDelay", "30", keys::BoosterDelay, 1.f, 3600.f});
  whole({"Magnets", "20", keys::Magnets, 1, 1000});
  whole({"Grenades", "10", keys::Grenades, 1, 1000});
  whole({"BigBalls", "25", keys::BigBalls, 1, 1000});
  whole({"MachineGun", "100", keys::MachineGun, 1, 10000});
  whole({"LvlIncome", "100", keys::LvlIncome, 0, 100000});
  decimal({"ShootDelay", "0.25", keys::ShootDelay, 0.02f, 5.f});
  whole({"CannonUpgDla", "80", keys::CannonUpgDla, 1, 3600});
  whole({"CoinPusherPr", "40", keys::CoinPusherPrice, 1, 1000000});
}

void RemoteConfig::FetchGaData() {
  // Not ready means trying again next frame; the flag goes up only after the copy below.
  if (GaDataFtched || !Services::Analytics().IsRemoteConfigsReady()) return;
  CopyIntoStore(Services::Analytics());
  GaDataFtched = true;
}

void RemoteConfig::Describe() { gf::RegisterType<RemoteConfig>("RemoteConfig"); }
