/*
 * Keeps each cannon's perk values in the preferences and turns them into factors for the rules and
 * lines for the info panel. SetDefaultPerks seeds the store and has to run before the first Load,
 * since on a new store every perk reads 0. Load and DisplayList both read through Stored.
 * SetActive then publishes one loaded table, and ActiveBonus answers from it through Lookup.
 */
#include "base/Perks.h"

#include <cmath>
#include <cstdio>

#include "base/PrefsKeys.h"
#include "platform/store/PrefsStore.h"
#include "base/RunState.h"

namespace perks {
namespace {

// The unit of value depends on the perk: a signed fraction for 0-5 (-0.5 is 50% less), a chance
// for 6-8, seconds for machineGunDelay, a count for ballsInRow and 1 as a switch for TwoVertical.
struct Cell {
  int cannon;
  Perk perk;
  float value;
};

// The built-in perks of every cannon; cannon 0 has none.
const std::vector<Cell>& DefaultTable() {
  using P = Perk;
  static const std::vector<Cell> t = {
      {1, P::fireRate, 0.55f},       {1, P::size, -0.5f},          {1, P::TwoVertical, 1},
      {2, P::extraAmmo, 0.5f},       {2, P::size, -0.55f},
      {3, P::ballSpeed, 0.55f},      {3, P::fireRate, -0.6f},      {3, P::ballsInRow, 2},
      {4, P::size, 0.5f},            {4, P::gems, -0.5f},
      {5, P::bonusesFrequent, 0.6f}, {5, P::ballSpeed, -0.5f},     {5, P::machineGunDelay, 3},
      {6, P::gems, 0.5f},            {6, P::extraAmmo, -0.5f},     {6, P::ballsInRow, 3},
      {7, P::size, 0.55f},           {7, P::fireRate, -0.5f},      {7, P::ballsInRow, 2},
      {8, P::bonusesFrequent, 0.55f}, {8, P::extraAmmo, -0.5f},    {8, P::machineGunDelay, 3},
      {9, P::bonusesFrequent, 0.55f}, {9, P::size, -0.5f},         {9, P::machineGunDelay, 1.5f},
      {10, P::extraAmmo, 0.6f},      {10, P::ballSpeed, -0.5f},
      {11, P::ballSpeed, 0.5f},      {11, P::size, -0.5f},         {11, P::TwoVertical, 1},
      {12, P::fireRate, 0.55f},      {12, P::ballSpeed, 0.55f},    {12, P::size, -0.5f},   {12, P::magnetChance, 0.05f},
      {13, P::size, 0.55f},          {13, P::gems, 0.6f},          {13, P::ballSpeed, -0.5f}, {13, P::grenadeChance, 0.05f},
      {14, P::extraAmmo, 0.5f},      {14, P::bonusesFrequent, 0.5f}, {14, P::gems, -0.5f}, {14, P::machineGunDelay, 1},
      {15, P::size, 0.5f},           {15, P::ballSpeed, 0.55f},    {15, P::fireRate, -0.5f}, {15, P::TwoVertical, 1},
      {16, P::gems, 0.7f},           {16, P::size, -0.5f},         {16, P::ballSpeed, -0.5f}, {16, P::shieldChance, 0.05f},
  };
  return t;
}

}  // namespace

// Must spell the same key as keys::CannonPerk: the defaults are written under this one and read
// back under that one.
std::string Key(int cannon, int perk) { return "Cannon" + std::to_string(cannon) + "Perk" + std::to_string(perk); }

void SetDefaultPerks() {
  // The marker alone decides, so perk values changed after the first start are not overwritten by
  // the next.
  if (prefs::Get(keys::PerksDefaultSet_1) == 1) return;
  prefs::Set(keys::PerksDefaultSet_1, 1);
  auto& s = gf::PrefsStore::Instance();
  for (const Cell& c : DefaultTable()) s.SetFloat(Key(c.cannon, static_cast<int>(c.perk)), c.value);
}

// The key's bounds apply here: a stored -2 reads as -0.9, which keeps a fraction perk's factor at
// 0.1 or above.
float Stored(int cannon, int perk) { return prefs::Get(keys::CannonPerk(cannon, perk)); }

void Load(std::array<CannonPerks, kPerkCount>& table, int cannon) {
  for (int j = 0; j < kPerkCount; ++j) {
    float v = Stored(cannon, j);
    if (v != 0) table[static_cast<size_t>(j)] = CannonPerks{static_cast<Perk>(j), v};
  }
}

// With cannon 1 loaded into an empty table, fireRate 0.55 gives 1.55, size -0.5 gives 0.5, and the
// absent gems gives 1.
float Lookup(const std::array<CannonPerks, kPerkCount>& table, Perk perk) {
  bool fraction = static_cast<int>(perk) <= 5;
  // Unfilled slots also say gems, with 0. Slot 0 is met first, so they don't hide a loaded gems
  // value.
  for (const CannonPerks& c : table)
    if (c.perk == perk) return fraction ? c.perkPercent + 1.f : c.perkPercent;
  return fraction ? 1.f : 0.f;
}

// Two passes make the order: cannon 12 lists perks 1, 5, 6 and then 2, its only drawback. A value
// of 0 enters neither pass, and the cut to ten entries drops from the end, so drawbacks go first.
std::vector<PerkEntry> DisplayList(int cannon) {
  std::vector<PerkEntry> out;
  for (int j = 0; j < kPerkCount; ++j)
    if (float v = Stored(cannon, j); v > 0) out.push_back({j, v});
  for (int j = 0; j < kPerkCount; ++j)
    if (float v = Stored(cannon, j); v < 0) out.push_back({j, v});
  if (out.size() > 10) out.resize(10);
  return out;
}

const std::array<std::string, kPerkCount>& Descriptions() {
  static const std::array<std::string, kPerkCount> d = {"gems",
                                                         "fire rate",
                                                         "ball size",
                                                         "extra ammo",
                                                         "more often bonus",
                                                         "ball speed",
                                                         "chance to shoot a magnet",
                                                         "chance to shoot a grenade",
                                                         "chance not to lose after hitting an obstacle",
                                                         "automatic shooting",
                                                         "balls in a row",
                                                         "2 vertical shots"};
  return d;
}

// 0.1f widened to double is 0.10000000149; seven digits bring it back to "0.1".
std::string Number(float x) {
  // Seven significant digits is what a 32-bit float holds; trim the zeros %g leaves out anyway.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(x));
  std::string s = buf;
  // Negative zero prints as "-0".
  if (s == "-0") s = "0";
  return s;
}

gf::lang::Message InfoMessage(const PerkEntry& e) {
  using gf::lang::Arg;
  using gf::lang::Fmt;
  // The perk number indexes the descriptions unchecked, so it must be from 0 to 11.
  Arg desc = Arg::Word(Descriptions()[static_cast<size_t>(e.perk)]);
  // Number's digits, with the language's decimal separator.
  auto num = [](float x) { return Arg::Real(std::stod(Number(x)), 9); };
  float pct = e.value * 100.f;
  // The number brings its own minus sign: size -0.5 reads "-50% ball size". This comes before the
  // switch, so a negative value of perks 9-11 is shown as a percentage too.
  if (!(e.value > 0)) return Fmt("{0}% {1}", num(pct), desc);
  switch (e.perk) {
    case 10: return Fmt("{0} balls in a row", num(e.value));  // the count agrees with its noun
    case 11: return Fmt("{0}", desc);
    case 9: return Fmt("{0} with {1} sec delay", desc, num(e.value));
    default: return Fmt("+{0}% {1}", num(pct), desc);
  }
}

std::string InfoText(const PerkEntry& e) { return gf::lang::English(InfoMessage(e)); }

namespace {
// The table is held by bare pointer; the owner's weak life token tells whether it may still be
// read.
RunState<std::weak_ptr<char>> activeLife;
RunState<const std::array<CannonPerks, kPerkCount>*> activeTable{nullptr};
}  // namespace

// The table has to live as long as its owner, as only the owner's life is checked. A null owner
// clears both.
void SetActive(const gf::Object* owner, const std::array<CannonPerks, kPerkCount>* table) {
  activeLife = owner ? owner->Life() : std::weak_ptr<char>();
  activeTable = owner ? table : nullptr;
}

float ActiveBonus(Perk perk) {
  if (activeTable && !activeLife.expired()) return Lookup(*activeTable, perk);
  // An empty table yields the neutral values: 1 for perks 0-5, 0 for the rest.
  return Lookup({}, perk);
}

}  // namespace perks
