#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/RunState.h"

// The only way gems move. Every change is stored at once, within the store's bounds of "Gems"
// (0 to 2^31-1), and noted in a ledger by source, so a screen only ever shows what is stored.
class Wallet {
 public:
  // Where gems come from or go; the names are those of the ledger.
  struct Source {
    static constexpr std::string_view Level = "level";
    static constexpr std::string_view Triple = "x3";
    static constexpr std::string_view Wheel = "wheel";
    static constexpr std::string_view Pusher = "pusher";
    static constexpr std::string_view BlockShop = "blockShop";
    static constexpr std::string_view PusherCoin = "pusherCoin";
    static constexpr std::string_view Debug = "debug";
  };
  // What one change did: the display counts from `before` to `after`.
  struct Change {
    std::int32_t before = 0;
    std::int32_t after = 0;
    std::int32_t moved() const { return after - before; }
  };
  struct Ledger {
    std::map<std::string, std::int64_t, std::less<>> earned, spent;
    std::int64_t Earned(std::string_view source) const { return Of(earned, source); }
    std::int64_t Spent(std::string_view source) const { return Of(spent, source); }
    bool operator==(const Ledger&) const = default;

   private:
    static std::int64_t Of(const std::map<std::string, std::int64_t, std::less<>>& m, std::string_view source) {
      auto it = m.find(source);
      return it == m.end() ? 0 : it->second;
    }
  };

  static std::int32_t Balance();
  // Adds what fits below the upper bound; a negative amount earns nothing.
  static Change Earn(std::int64_t amount, std::string_view source);
  // Takes `price` only when the balance holds it; false (and nothing moves) otherwise.
  static bool Spend(std::int64_t price, std::string_view source);
  // Writes the balance outright (the debug window's "clear"), clamped to the bounds.
  static Change Set(std::int64_t value, std::string_view source);
  // Gems moved in this run, by source.
  static const Ledger& Moved() { return ledger_; }
  // {"earned": {source: gems}, "spent": {source: gems}}, as dump-state and the bot list it.
  static nlohmann::json MovedJson();

  // The gems a won level pays: base = 3 x income, doubled while a multiplier runs, then
  // gems factor x base x temporary factor x daily factor in single precision, in that order,
  // cut toward zero. Kept to a third of the store's bound, since a screen may show three times it.
  static std::int32_t LevelReward(std::int32_t lvlIncome, bool multiplied, float gemsFactor, float tempFactor,
                                  float dailyFactor);

 private:
  static inline RunState<Ledger> ledger_;
};
