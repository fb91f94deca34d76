#pragma once
// Every key of the player's preferences, named once with its type and the value it reads
// as when absent, and typed access to them: prefs::Get(keys::CurLevel).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/DeviceClock.h"
#include "platform/store/PrefsStore.h"

namespace keys {

template <class T, class Name = std::string_view>
struct Key {
  Name name;
  T def;
};
using IntKey = Key<std::int32_t>;
using FloatKey = Key<float>;
using StringKey = Key<std::string_view>;
// Keys built at run time from words and numbers.
using ComposedIntKey = Key<std::int32_t, std::string>;
using ComposedFloatKey = Key<float, std::string>;

// Play progress and currency.
inline constexpr IntKey CurLevel{"CurLevel", 1};
inline constexpr IntKey Gems{"Gems", 0};
inline constexpr IntKey LvlIncome{"LvlIncome", 100};
inline constexpr FloatKey MultiplierTime{"MultiplierTime", 0.f};
inline constexpr IntKey OpenedBonuses{"OpenedBonuses", 0};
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
inline constexpr FloatKey BoosterDelay{"BoosterDelay", 30.f};
inline constexpr IntKey Magnets{"Magnets", 20};
inline constexpr IntKey Grenades{"Grenades", 10};
inline constexpr IntKey BigBalls{"BigBalls", 25};
inline constexpr IntKey MachineGun{"MachineGun", 100};
inline constexpr FloatKey ShootDelay{"ShootDelay", 0.25f};
inline constexpr FloatKey DailyExtraGems{"DailyExtraGems", 1.f};
inline constexpr FloatKey DailyExtraAmmo{"DailyExtraAmmo", 1.f};
inline constexpr FloatKey DailyBonusFrequently{"DailyBonusFrequently", 1.f};
inline constexpr IntKey DateOfPrevSpin{"DateOfPrevSpin", -1};

// Coin pusher.
inline constexpr IntKey CoinPusherPrice{"CoinPusherPrice", 40};
inline constexpr IntKey CoinsDropped{"CoinsDropped", 0};
inline constexpr IntKey Shakes{"Shakes", 0};
inline constexpr IntKey DataIsSaved{"DataIsSaved", 0};
inline constexpr IntKey BallsCount{"BallsCount", 0};

// Settings and prompts.
inline constexpr IntKey Sounds{"Sounds", 1};
inline constexpr IntKey Vibrations{"Vibrations", 1};
inline constexpr IntKey RateUsNeedShow{"RateUsNeedShow", 1};
inline constexpr IntKey RateUsLastShowTime{"RateUsLastShowTime", 0};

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
inline ComposedFloatKey CannonPerk(int cannon, int perk) {
  return {"Cannon" + detail::Index("Cannon<i>Perk<p>", cannon) + "Perk" + detail::Index("Cannon<i>Perk<p>", perk),
          0.f};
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
  return gf::PrefsStore::Instance().GetInt(k.name, k.def);
}
template <class N>
float Get(const keys::Key<float, N>& k) {
  return gf::PrefsStore::Instance().GetFloat(k.name, k.def);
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

template <class T, class N>
bool Has(const keys::Key<T, N>& k) {
  return gf::PrefsStore::Instance().HasKey(k.name);
}

}  // namespace prefs
