/*
 * Moves the stored gem balance and tallies by source what really moved. Each change reads the
 * balance, lets the store clamp the sum, and books the difference between the two, so the ledger
 * agrees with the store.
 */
#include "base/Wallet.h"

#include <cmath>
#include <limits>

#include "base/PrefsKeys.h"
#include "platform/store/PrefsStore.h"

namespace {
// A change that moved nothing leaves no entry.
void Note(std::map<std::string, std::int64_t, std::less<>>& m, std::string_view source, std::int64_t n) {
  if (n == 0) return;
  auto it = m.find(source);
  if (it == m.end()) it = m.emplace(std::string(source), 0).first;
  it->second += n;
}
}  // namespace

nlohmann::json Wallet::MovedJson() {
  nlohmann::json earned = nlohmann::json::object(), spent = nlohmann::json::object();
  for (const auto& [k, v] : ledger_->earned) earned[k] = v;
  for (const auto& [k, v] : ledger_->spent) spent[k] = v;
  return {{"earned", earned}, {"spent", spent}};
}

std::int32_t Wallet::Balance() { return prefs::Get(keys::Gems); }

Wallet::Change Wallet::Earn(std::int64_t amount, std::string_view source) {
  Change c{Balance(), 0};
  c.after = amount > 0 ? prefs::Add(keys::Gems, amount) : c.before;
  Note(ledger_->earned, source, c.moved());
  // A won level's reward is hurried with the win itself (UiManager::StoreWin), so that the
  // reward and the next level reach the file in one transaction.
  if (source != Source::Level) gf::PrefsStore::Instance().WriteSoon();
  return c;
}

bool Wallet::Spend(std::int64_t price, std::string_view source) {
  std::int32_t have = Balance();
  // A negative price is refused too, since subtracting it would add gems.
  if (price < 0 || price > have) return false;
  std::int32_t after = prefs::Add(keys::Gems, -price);
  Note(ledger_->spent, source, have - after);
  gf::PrefsStore::Instance().WriteSoon();
  return true;
}

Wallet::Change Wallet::Set(std::int64_t value, std::string_view source) {
  Change c{Balance(), 0};
  // Only the difference to the wanted value is added, so the store's bounds apply here as well.
  c.after = prefs::Add(keys::Gems, value - c.before);
  if (c.after > c.before) Note(ledger_->earned, source, c.after - c.before);
  else Note(ledger_->spent, source, c.before - c.after);
  gf::PrefsStore::Instance().WriteSoon();
  return c;
}

std::int32_t Wallet::LevelReward(std::int32_t lvlIncome, bool multiplied, float gemsFactor, float tempFactor,
                                 float dailyFactor) {
  // Widened before multiplying, so a large income cannot overflow 32 bits. Income 7 with the
  // multiplier gives 42; a gems factor of 1.1 makes 46.2, paid as 46.
  std::int64_t base = 3 * static_cast<std::int64_t>(lvlIncome);
  if (multiplied) base *= 2;
  float r = gemsFactor * static_cast<float>(base);
  r *= tempFactor;
  r *= dailyFactor;
  constexpr float kMax = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 3);
  // Written as a negation so that NaN also pays 0.
  if (!(r >= 0.f)) return 0;
  if (r >= kMax) return std::numeric_limits<std::int32_t>::max() / 3;
  return static_cast<std::int32_t>(std::trunc(r));
}
