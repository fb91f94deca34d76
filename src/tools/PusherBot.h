#pragma once
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"

// Plays the coin pusher through its controls: inserts coins as gems allow, collects every
// reveal, and reports the gems paid and won and the items won (`--bot-scene pusher`).
class PusherBot : public gf::FrameDriver {
 public:
  // coins: coins to insert before it lets the machine run out and quits.
  PusherBot(int coins, std::string report, bool verbose = true);
  bool BeforeFrame(gf::Application& app) override;
  nlohmann::json Report() const;

 private:
  void Finish(gf::Application& app);
  int coins_;
  std::string report_;
  bool verbose_;
  bool started_ = false;
  int inserted_ = 0;
  long long paid_ = 0;
  long long startGems_ = 0;
  std::map<std::string, int> items_;
  std::set<long> giftBalls_;  // every gift ball seen in the machine
  double idleSince_ = -1;
};
