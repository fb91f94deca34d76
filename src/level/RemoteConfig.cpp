#include "level/RemoteConfig.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/PrefsKeys.h"
#include "platform/sdk/AnalyticsClient.h"

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

struct WholeRow {
  const char* remote;
  const char* def;
  keys::IntKey key;
};
struct DecimalRow {
  const char* remote;
  const char* def;
  keys::FloatKey key;
};
}  // namespace

bool RemoteConfig::ReadWhole(const std::string& text, int& out) {
  std::string t = Trim(text);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

bool RemoteConfig::ReadDecimal(const std::string& text, float& out) {
  std::string t = Trim(text);
  if (t.empty() || t.find_first_not_of("+-0123456789.eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void RemoteConfig::CopyIntoStore(const gf::AnalyticsClient& analytics) {
  prefs::Set(keys::BoosterType, std::string("NoAds"));
  // In the order of the table; the remote key "CoinPusherPr" fills the longer store key.
  auto decimal = [&](const DecimalRow& r) {
    float v = 0;
    if (!ReadDecimal(analytics.GetRemoteConfigsValueAsString(r.remote, r.def), v)) ReadDecimal(r.def, v);
    prefs::Set(r.key, v);
  };
  auto whole = [&](const WholeRow& r) {
    int v = 0;
    if (!ReadWhole(analytics.GetRemoteConfigsValueAsString(r.remote, r.def), v)) ReadWhole(r.def, v);
    prefs::Set(r.key, v);
  };
  decimal({"BoosterDelay", "30", keys::BoosterDelay});
  whole({"Magnets", "20", keys::Magnets});
  whole({"Grenades", "10", keys::Grenades});
  whole({"BigBalls", "25", keys::BigBalls});
  whole({"MachineGun", "100", keys::MachineGun});
  whole({"LvlIncome", "100", keys::LvlIncome});
  decimal({"ShootDelay", "0.25", keys::ShootDelay});
  whole({"CannonUpgDla", "80", keys::CannonUpgDla});
  whole({"CoinPusherPr", "40", keys::CoinPusherPrice});
}
