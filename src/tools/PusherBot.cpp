/*
 * Drives the coin pusher scene one decision per frame and keeps count of what it cost and gave.
 * PusherBot::Play tries its branches in order: open the scene, account for balls and gems, collect
 * a reveal, insert a coin, then wait for the pile to go quiet. PusherVisits wraps the level bot
 * and hands a frame either to that bot or to its own PusherBot, so the two do not act in the same
 * frame. Counters run on over several turns, and NextTurn must come before a later turn so that
 * Play opens the scene again.
 */
#include "tools/PusherBot.h"

#include <fstream>
#include <iostream>

#include "base/PrefsKeys.h"
#include "tools/Bot.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "shop/CoinPusher.h"
#include "shop/CoinPusherTrigger.h"

using namespace gf;

namespace {
constexpr double kSettleSeconds = 20;  // after the last coin, for the pile to pay out
// A brisk player's pace: the pile moves between coins as it would under a finger.
constexpr double kCoinInterval = 0.25;
// Children of the rewards parent are grouped by index: 0 to 11, 12 to 20, then 21 and up. Play
// numbers them within their group, so child 14 becomes "hitEffect 2".
const char* KindName(int child) { return child < 12 ? "cannon" : child < 21 ? "hitEffect" : "trail"; }
}  // namespace

PusherBot::PusherBot(int coins, std::string report, bool verbose)
    : coins_(coins), report_(std::move(report)), verbose_(verbose) {}

bool PusherBot::BeforeFrame(Application& app) {
  if (Play(app, kSettleSeconds)) return true;
  Finish(app);
  return false;
}

bool PusherBot::Play(Application& app, double settleSeconds) {
  CoinPusher* cp = CoinPusher::Get();
  if (!started_) {
    if (SceneManager::ActiveName() != "CoinPusher") {
      SceneManager::LoadScene("CoinPusher");
      return true;
    }
    if (!cp) return true;
    started_ = true;
    // The balance on arrival is the baseline, so gems held before the turn do not count as
    // winnings.
    turnGems_ = prefs::Get(keys::Gems);
  }
  if (!cp) return true;
  std::set<long> inMachine;
  for (const auto& e : cp->Balls)
    if (e.ball) {
      giftBalls_.insert(e.ball->id());
      inMachine.insert(e.ball->id());
      if (!ballSince_.count(e.ball->id())) {
        // The first to show up in a turn are the ones the last turn left, in saved order.
        int since = inserted_;
        if (!carried_.empty()) {
          since = carried_.front();
          carried_.erase(carried_.begin());
        }
        ballSince_[e.ball->id()] = since;
      }
    }
  for (auto it = ballSince_.begin(); it != ballSince_.end();) {
    if (inMachine.count(it->first)) {
      ++it;
      continue;
    }
    // A ball first seen at 5 coins and gone at 12 took 7 coins to leave.
    coinsToEdge_.push_back(inserted_ - it->second);
    it = ballSince_.erase(it);
  }
  // What the machine paid since the last look (coins and reveals; nothing else moves gems here).
  long long gems = prefs::Get(keys::Gems);
  // Only a rise counts as a win. A lower balance just becomes the new baseline on the next line.
  if (gems > turnGems_) won_ += gems - turnGems_;
  turnGems_ = gems;
  // A reveal waiting: note the item shown and collect it.
  if (cp->GetBut && cp->GetBut->activeInHierarchy()) {
    idleSince_ = -1;
    if (cp->RewardsParent)
      for (int i = 0; i < cp->RewardsParent->transform().childCount(); ++i)
        if (cp->RewardsParent->transform().GetChild(i)->gameObject()->activeSelf()) {
          std::string item = std::string(KindName(i)) + " " + std::to_string(i < 12 ? i : i < 21 ? i - 12 : i - 21);
          ++items_[item];
          itemsInOrder_.push_back(item);
        }
    if (Button* b = UiInput::FindButton(app.scene(), "GetBut")) b->Click();
    return true;
  }
  int price = prefs::Get(keys::CoinPusherPrice);
  bool canPay = gems >= price;
  bool slotFree = !cp->Trigger || cp->Trigger->isFreeForCoin;
  bool playing = cp->PlayBut && cp->PlayBut->activeInHierarchy();
  if (inserted_ < coins_ && canPay && playing) {
    idleSince_ = -1;
    if (slotFree && Time::time - lastCoin_ >= kCoinInterval) {
      if (Button* b = UiInput::FindButton(app.scene(), "InsertCoinBut")) {
        lastCoin_ = Time::time;
        b->Click();
        ++inserted_;
        paid_ += price;
        // The price is taken off the baseline at once, so a payout before the next look is not
        // masked by it: with 100 gems and a price of 10 the baseline is 90, and a balance of 95
        // then means 5 won.
        turnGems_ -= price;
      }
    }
    // While coins can still be paid for the turn goes on, even if the slot is busy or the interval
    // has not passed.
    return true;
  }
  if (CoinPusher::BallInUse) {
    idleSince_ = -1;
    return true;
  }
  // A negative value means the quiet spell has not begun. Reveals, payable coins and a ball in use
  // all reset it, so the settle time must pass without a break.
  if (idleSince_ < 0) idleSince_ = Time::time;
  if (Time::time - idleSince_ < settleSeconds) return true;
  cp->FlushSave();
  // The counts are kept in the order of Balls, because the next turn matches them to new objects
  // by position and not by id.
  carried_.clear();
  for (const auto& e : cp->Balls)
    if (e.ball) carried_.push_back(ballSince_.count(e.ball->id()) ? ballSince_[e.ball->id()] : inserted_);
  return false;
}

nlohmann::json PusherBot::Report() const {
  nlohmann::json items = nlohmann::json::object();
  for (const auto& [k, v] : items_) items[k] = v;
  return {{"coinsInserted", inserted_},
          {"gemsPaid", paid_},
          {"gemsWon", won_},
          {"gemsWonPerGemPaid", paid_ > 0 ? static_cast<double>(won_) / static_cast<double>(paid_) : 0.0},
          {"itemsWon", items},
          {"giftBalls", giftBalls_.size()},
          {"coinsToEdge", coinsToEdge_},
          {"coinsDropped", prefs::Get(keys::CoinsDropped)}};
}

void PusherBot::Finish(Application& app) {
  nlohmann::json r = Report();
  if (verbose_) std::cout << "coin pusher: " << r.dump() << std::endl;
  std::string why;
  // An empty path means no file is wanted. A failed write ends the program with exit code 1.
  if (!report_.empty() && !gf::WriteTextFile(report_, r.dump(2) + "\n", why)) {
    gf::log::Error("coin pusher bot: --report: ", why);
    app.Quit(1);
    return;
  }
  app.Quit(0);
}

PusherVisits::PusherVisits(std::unique_ptr<Bot> bot, bool verbose)
    : bot_(std::move(bot)), pusher_(1 << 30, "", false), verbose_(verbose) {
  bot_->extendReport = [this](nlohmann::json& j) { j["pusher"] = Report(); };
}

// Defined here, where Bot is a complete type, as the unique_ptr needs to delete it.
PusherVisits::~PusherVisits() = default;

bool PusherVisits::BeforeFrame(Application& app) {
  if (visiting_) {
    size_t before = pusher_.itemsInOrder().size();
    // Inside this class the name means the member, 6 seconds, and not the 20 at the top.
    bool more = pusher_.Play(app, kSettleSeconds);
    for (size_t i = before; i < pusher_.itemsInOrder().size(); ++i) {
      won_.push_back({visitLevel_, pusher_.itemsInOrder()[i]});
      if (verbose_)
        std::cout << "level " << visitLevel_ << ": coin pusher gave " << pusher_.itemsInOrder()[i] << " (item "
                  << won_.size() + 3 << " of 30)" << std::endl;
    }
    if (more) return true;
    visiting_ = false;
    SceneManager::LoadScene(0);
    return true;
  }
  int wins = 0;
  for (const Bot::Attempt& a : bot_->attempts())
    if (a.result == "won") ++wins;
  if (wins > wins_) {
    wins_ = wins;
    pending_ = true;
    // The load count at the win tells the next level's scene from the one just won, since both are
    // named "Level".
    winLoad_ = SceneManager::LoadCount();
  }
  // A turn at the machine once the next level's scene is there, before the bot plays it.
  if (pending_ && SceneManager::LoadCount() != winLoad_ && SceneManager::ActiveName() == "Level") {
    // Cleared before the gems are checked, so a win too poor for a coin gives up its turn.
    pending_ = false;
    if (prefs::Get(keys::Gems) >= prefs::Get(keys::CoinPusherPrice)) {
      visitLevel_ = bot_->attempts().back().level;
      visiting_ = true;
      ++visits_;
      pusher_.NextTurn();
      return true;
    }
  }
  return bot_->BeforeFrame(app);
}

nlohmann::json PusherVisits::Report() const {
  nlohmann::json j = pusher_.Report();
  nlohmann::json items = nlohmann::json::array();
  for (const Won& w : won_) items.push_back({{"level", w.level}, {"item", w.item}});
  j["turns"] = visits_;
  j["itemsByLevel"] = items;
  return j;
}
