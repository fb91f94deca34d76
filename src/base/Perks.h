#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/Lang.h"

// The twelve perk kinds a cannon may carry.
enum class Perk {
  gems = 0,
  fireRate = 1,
  size = 2,
  extraAmmo = 3,
  bonusesFrequent = 4,
  ballSpeed = 5,
  magnetChance = 6,
  grenadeChance = 7,
  shieldChance = 8,
  machineGunDelay = 9,
  ballsInRow = 10,
  TwoVertical = 11,
};
constexpr int kPerkCount = 12;
constexpr int kCannonCount = 17;

struct CannonPerks {
  Perk perk = Perk::gems;
  float perkPercent = 0;
};

// One perk of a cannon as the displays list it.
struct PerkEntry {
  int perk;
  float value;
};

namespace perks {

// The store key of one perk of one cannon: "Cannon" + cannon + "Perk" + perk.
std::string Key(int cannon, int perk);
// Writes the built-in table once per installation.
void SetDefaultPerks();
// The stored value (0 when the cannon lacks the perk).
float Stored(int cannon, int perk);
// Loads a cannon's perk table: slot j gets perk j when it is stored non-zero; the other slots
// keep what they held, so a perk stored as 0 later does not clear a slot filled before.
void Load(std::array<CannonPerks, kPerkCount>& table, int cannon);
// 1 + value for perks 0-5 (1 when absent); the raw value for 6-11 (0 when absent).
float Lookup(const std::array<CannonPerks, kPerkCount>& table, Perk perk);
// Benefits first, then drawbacks, each in ascending perk number.
std::vector<PerkEntry> DisplayList(int cannon);
// The line of the info panel for one entry, and its English text.
gf::lang::Message InfoMessage(const PerkEntry& e);
std::string InfoText(const PerkEntry& e);
// A 32-bit float with at most seven significant digits and no trailing zeros.
std::string Number(float x);
const std::array<std::string, kPerkCount>& Descriptions();

// The perk table of the cannon in play, for rules outside the cannon (rewards, ball flight).
// The table is read only while its owner lives; without one every perk reads as not carried.
void SetActive(const gf::Object* owner, const std::array<CannonPerks, kPerkCount>* table);
float ActiveBonus(Perk perk);

}  // namespace perks
