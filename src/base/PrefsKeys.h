#pragma once
// Every key of the player's preferences, named once with its type and the value it reads
// as when absent, and typed access to them: prefs::Get(keys::CurLevel).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/DeviceClock.h"
#include "platform/store/PrefsStore.h"

namespace keys {

// A number outside [lo, hi] (a hand-edited or damaged store) reads clamped, and a float that
// is not finite reads as def, with one log line naming the key.
template <class T>
struct Bounds {
  static constexpr T lo = T{};
  static constexpr T hi = T{};
};
template <>
struct Bounds<std::int32_t> {
  static constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  static constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
};
template <>
struct Bounds<float> {
  static constexpr float lo = -std::numeric_limits<float>::max();
  static constexpr float hi = std::numeric_limits<float>::max();
};
template <class T, class Name = std::string_view>
struct Key {
  Name name;
  T def;
  T lo = Bounds<T>::lo;
  T hi = Bounds<T>::hi;
};
inline constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
using IntKey = Key<std::int32_t>;
using FloatKey = Key<float>;
using StringKey = Key<std::string_view>;
// Keys built at run time from words and numbers.
using ComposedIntKey = Key<std::int32_t, std::string>;
using ComposedFloatKey = Key<float, std::string>;

// Play progress and currency.
inline constexpr IntKey CurLevel{"CurLevel", 1, 1, kIntMax};
inline constexpr IntKey Gems{"Gems", 0, 0, kIntMax};
inline constexpr IntKey LvlIncome{"LvlIncome", 100, 0, 10000000};
// Seconds left; it ends a frame below 0, and a reward adds to what is left.
inline constexpr FloatKey MultiplierTime{"MultiplierTime", 0.f, -60.f, 1e6f};
inline constexpr IntKey OpenedBonuses{"OpenedBonuses", 0, 0, kIntMax};
inline constexpr IntKey CannonUpgDla{"CannonUpgDla", 80};

// Owned and chosen items; the counters count from 1 because the first item is owned.
inline constexpr IntKey OpenedCannons{"OpenedCannons", 1};
inline constexpr IntKey CurCannon{"CurCannon", 0};
inline constexpr IntKey OpenedHits{"OpenedHits", 1};
inline constexpr IntKey CurHit{"CurHit", 0};
inline constexpr IntKey OpenedTrails{"OpenedTrails", 1};
inline constexpr IntKey CurTrail{"CurTrail", 0};
inline constexpr IntKey OpenedCubes{"OpenedCubes", 1};
inline constexpr IntKey CurCube{"CurCube", 0};
inline constexpr IntKey _backgroundId{"_backgroundId", 0};

// Cannon perks.
inline constexpr IntKey PerksDefaultSet_1{"PerksDefaultSet_1", 0};

// Boosters and daily bonuses.
inline constexpr StringKey BoosterType{"BoosterType", "Ads"};
inline constexpr FloatKey BoosterDelay{"BoosterDelay", 30.f, 0.f, 3600.f};
inline constexpr IntKey Magnets{"Magnets", 20, 0, kIntMax};
inline constexpr IntKey Grenades{"Grenades", 10, 0, kIntMax};
inline constexpr IntKey BigBalls{"BigBalls", 25, 0, kIntMax};
inline constexpr IntKey MachineGun{"MachineGun", 100, 0, kIntMax};
inline constexpr FloatKey ShootDelay{"ShootDelay", 0.25f, 0.01f, 10.f};  // seconds
inline constexpr FloatKey DailyExtraGems{"DailyExtraGems", 1.f, 0.f, 100.f};  // factors
inline constexpr FloatKey DailyExtraAmmo{"DailyExtraAmmo", 1.f, 0.f, 100.f};
inline constexpr FloatKey DailyBonusFrequently{"DailyBonusFrequently", 1.f, 0.f, 100.f};
inline constexpr IntKey DateOfPrevSpin{"DateOfPrevSpin", -1};

// Coin pusher.
inline constexpr IntKey CoinPusherPrice{"CoinPusherPrice", 40, 0, kIntMax};
inline constexpr IntKey CoinsDropped{"CoinsDropped", 0, 0, kIntMax};
inline constexpr IntKey Shakes{"Shakes", 0, 0, kIntMax};
inline constexpr IntKey DataIsSaved{"DataIsSaved", 0};
inline constexpr IntKey BallsCount{"BallsCount", 0, 0, kIntMax};

// Settings and prompts.
inline constexpr IntKey Sounds{"Sounds", 1};
inline constexpr IntKey Vibrations{"Vibrations", 1};
inline constexpr IntKey RateUsNeedShow{"RateUsNeedShow", 1};
inline constexpr IntKey RateUsLastShowTime{"RateUsLastShowTime", 0};
// Camera kicks, the obstacle shake and the confetti off; 1 = reduced.
inline constexpr IntKey ReduceMotion{"ReduceMotion", 0, 0, 1};
// The music's own level under the "Sounds" switch.
inline constexpr FloatKey MusicVolume{"MusicVolume", 0.5f, 0.f, 1.f};

// The first-level teaching: each hint is shown once per player, then its key is 1.
inline constexpr IntKey TutorialTapShown{"TutorialTapShown", 0, 0, 1};
inline constexpr IntKey HintObstacleShown{"HintObstacleShown", 0, 0, 1};
inline constexpr IntKey HintTntShown{"HintTntShown", 0, 0, 1};
inline constexpr IntKey HintGateShown{"HintGateShown", 0, 0, 1};
inline constexpr IntKey HintShardShown{"HintShardShown", 0, 0, 1};
inline constexpr IntKey HintMoverShown{"HintMoverShown", 0, 0, 1};
inline constexpr IntKey HintCubesShown{"HintCubesShown", 0, 0, 1};

namespace detail {
inline std::string Index(const char* pattern, int index) {
  if (index < 0)
    throw std::invalid_argument(std::string("prefs key ") + pattern + ": index " + std::to_string(index) +
                                " is negative");
  return std::to_string(index);
}
inline char Component(const char* pattern, char c, std::string_view allowed) {
  if (allowed.find(c) == std::string_view::npos)
    throw std::invalid_argument(std::string("prefs key ") + pattern + ": component '" + std::string(1, c) +
                                "' is not one of " + std::string(allowed));
  return c;
}
}  // namespace detail

// "Cannon" + cannon + "Perk" + perk: one perk value of one cannon; 0 means the cannon lacks it.
// A fraction perk of -1 or less would stop or reverse what it scales.
inline ComposedFloatKey CannonPerk(int cannon, int perk) {
  return {"Cannon" + detail::Index("Cannon<i>Perk<p>", cannon) + "Perk" + detail::Index("Cannon<i>Perk<p>", perk),
          0.f, -0.9f, 100.f};
}
// "Ball" + i + "x"/"y"/"z": position of one saved coin-pusher ball.
inline ComposedFloatKey BallPosition(int ball, char axis) {
  return {"Ball" + detail::Index("Ball<i><axis>", ball) + detail::Component("Ball<i><axis>", axis, "xyz"), 0.f};
}
// "BallRotation" + i + "x"/"y"/"z"/"w": rotation quaternion of one saved ball.
inline ComposedFloatKey BallRotation(int ball, char component) {
  return {"BallRotation" + detail::Index("BallRotation<i><c>", ball) +
              detail::Component("BallRotation<i><c>", component, "xyzw"),
          0.f};
}
// "BallType" + i: reward kind of one saved ball.
inline ComposedFloatKey BallType(int ball) { return {"BallType" + detail::Index("BallType<i>", ball), 0.f}; }
// "LevelsType_" + application id: the debug window's choice of level set.
inline ComposedIntKey LevelsType() { return {"LevelsType_" + gf::Device::ApplicationIdentifier(), -1}; }

}  // namespace keys

namespace prefs {

template <class N>
std::int32_t Get(const keys::Key<std::int32_t, N>& k) {
  return gf::PrefsStore::Instance().GetInt(k.name, k.def, k.lo, k.hi);
}
template <class N>
float Get(const keys::Key<float, N>& k) {
  return gf::PrefsStore::Instance().GetFloat(k.name, k.def, k.lo, k.hi);
}
template <class N>
std::string Get(const keys::Key<std::string_view, N>& k) {
  return gf::PrefsStore::Instance().GetString(k.name, k.def);
}

template <class N>
void Set(const keys::Key<std::int32_t, N>& k, std::int32_t v) {
  gf::PrefsStore::Instance().SetInt(k.name, v);
}
template <class N>
void Set(const keys::Key<float, N>& k, float v) {
  gf::PrefsStore::Instance().SetFloat(k.name, v);
}
template <class N>
void Set(const keys::Key<std::string_view, N>& k, std::string_view v) {
  gf::PrefsStore::Instance().SetString(k.name, v);
}

// Adds to a count or a balance, saturating at the key's bounds instead of wrapping; returns
// what is stored.
template <class N>
std::int32_t Add(const keys::Key<std::int32_t, N>& k, std::int64_t delta) {
  std::int64_t v = static_cast<std::int64_t>(Get(k)) + delta;
  auto c = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, k.lo, k.hi));
  Set(k, c);
  return c;
}

template <class T, class N>
bool Has(const keys::Key<T, N>& k) {
  return gf::PrefsStore::Instance().HasKey(k.name);
}

}  // namespace prefs
