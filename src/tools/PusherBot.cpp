#include "tools/PusherBot.h"

#include <fstream>
#include <iostream>

#include "base/PrefsKeys.h"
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
const char* KindName(int child) { return child < 12 ? "cannon" : child < 21 ? "hitEffect" : "trail"; }
}  // namespace

PusherBot::PusherBot(int coins, std::string report, bool verbose)
    : coins_(coins), report_(std::move(report)), verbose_(verbose) {}

bool PusherBot::BeforeFrame(Application& app) {
  CoinPusher* cp = CoinPusher::Get();
  if (!started_) {
    if (SceneManager::ActiveName() != "CoinPusher") {
      SceneManager::LoadScene("CoinPusher");
      return true;
    }
    if (!cp) return true;
    started_ = true;
    startGems_ = prefs::Get(keys::Gems);
  }
  if (!cp) return true;
  for (const auto& e : cp->Balls)
    if (e.ball) giftBalls_.insert(e.ball->id());
  // A reveal waiting: note the item shown and collect it.
  if (cp->GetBut && cp->GetBut->activeInHierarchy()) {
    if (cp->RewardsParent)
      for (int i = 0; i < cp->RewardsParent->transform().childCount(); ++i)
        if (cp->RewardsParent->transform().GetChild(i)->gameObject()->activeSelf())
          ++items_[std::string(KindName(i)) + " " + std::to_string(i < 12 ? i : i < 21 ? i - 12 : i - 21)];
    if (Button* b = UiInput::FindButton(app.scene(), "GetBut")) b->Click();
    return true;
  }
  int price = prefs::Get(keys::CoinPusherPrice);
  bool canPay = prefs::Get(keys::Gems) >= price;
  bool slotFree = !cp->Trigger || cp->Trigger->isFreeForCoin;
  bool playing = cp->PlayBut && cp->PlayBut->activeInHierarchy();
  if (inserted_ < coins_ && canPay && playing) {
    idleSince_ = -1;
    if (slotFree) {
      if (Button* b = UiInput::FindButton(app.scene(), "InsertCoinBut")) {
        b->Click();
        ++inserted_;
        paid_ += price;
      }
    }
    return true;
  }
  if (!CoinPusher::BallInUse) {
    if (idleSince_ < 0) idleSince_ = Time::time;
    if (Time::time - idleSince_ >= kSettleSeconds) {
      Finish(app);
      return false;
    }
  }
  return true;
}

nlohmann::json PusherBot::Report() const {
  long long now = prefs::Get(keys::Gems);
  long long won = now - startGems_ + paid_;
  nlohmann::json items = nlohmann::json::object();
  for (const auto& [k, v] : items_) items[k] = v;
  return {{"coinsInserted", inserted_},
          {"gemsPaid", paid_},
          {"gemsWon", won},
          {"gemsWonPerGemPaid", paid_ > 0 ? static_cast<double>(won) / static_cast<double>(paid_) : 0.0},
          {"itemsWon", items},
          {"giftBalls", giftBalls_.size()},
          {"coinsDropped", prefs::Get(keys::CoinsDropped)}};
}

void PusherBot::Finish(Application& app) {
  if (CoinPusher* cp = CoinPusher::Get()) cp->FlushSave();
  nlohmann::json r = Report();
  if (verbose_) std::cout << "coin pusher: " << r.dump() << std::endl;
  if (!report_.empty()) std::ofstream(report_) << r.dump(2) << "\n";
  app.Quit(0);
}
