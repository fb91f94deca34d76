#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"

class Bot;

// Plays the coin pusher through its controls: inserts coins as gems allow, collects every
// reveal, and reports the gems paid and won and the items won (`--bot-scene pusher`).
class PusherBot : public gf::FrameDriver {
 public:
  // coins: coins to insert before it lets the machine run out and quits.
  PusherBot(int coins, std::string report, bool verbose = true);
  bool BeforeFrame(gf::Application& app) override;
  // One turn at the machine: opens it, inserts coins while it can pay (up to the coins given
  // at construction), collects the reveals, and watches until nothing has happened for
  // `settleSeconds`. False once the turn is over (the scene is left as it is).
  bool Play(gf::Application& app, double settleSeconds);
  // Starts another turn (counters carry on).
  void NextTurn() {
    started_ = false;
    idleSince_ = -1;
    ballSince_.clear();  // the machine's balls come back as new objects, in saved order
  }
  nlohmann::json Report() const;
  // Items won so far, in order ("cannon 7", "trail 2", ...).
  const std::vector<std::string>& itemsInOrder() const { return itemsInOrder_; }
  long long paid() const { return paid_; }

 private:
  void Finish(gf::Application& app);
  int coins_;
  std::string report_;
  bool verbose_;
  bool started_ = false;
  int inserted_ = 0;
  long long paid_ = 0;
  long long won_ = 0;  // gems the machine paid out, over every turn
  long long turnGems_ = 0;  // the balance as the turn's last coin or reveal left it
  std::map<std::string, int> items_;
  std::vector<std::string> itemsInOrder_;
  std::set<long> giftBalls_;  // every gift ball seen in the machine
  std::map<long, int> ballSince_;  // a gift ball in the machine: coins inserted when first seen
  std::vector<int> coinsToEdge_;   // per gift ball that left the machine: coins it took
  std::vector<int> carried_;       // ballSince_ of the balls left at the end of a turn, in order
  double idleSince_ = -1;
  double lastCoin_ = -1e9;
};

// The level bot with a turn at the coin pusher after every won level, spending the gems it
// has, as a player who plays for the items would (`--autoplay --bot-pusher`). The bot's
// report gains `pusher`: the turns, the gems paid and won and each item with the level after
// which it was won.
class PusherVisits : public gf::FrameDriver {
 public:
  explicit PusherVisits(std::unique_ptr<Bot> bot, bool verbose = true);
  ~PusherVisits() override;
  bool BeforeFrame(gf::Application& app) override;
  nlohmann::json Report() const;
  static constexpr double kSettleSeconds = 6;

 private:
  std::unique_ptr<Bot> bot_;
  PusherBot pusher_;
  bool verbose_;
  bool visiting_ = false;
  int wins_ = 0;
  bool pending_ = false;  // a level was won: a turn is due once the next one's scene is there
  long winLoad_ = 0;
  int visits_ = 0;
  int visitLevel_ = 0;
  struct Won {
    int level;
    std::string item;
  };
  std::vector<Won> won_;
};
