#pragma once
#include "platform/scene/Behaviour.h"

// On each pusher coin: coin meeting coin clinks, louder the harder they meet.
class CoinClink : public gf::Behaviour {
 public:
  float MinSpeed = 0.4f;  // m/s; slower touches are the heap settling, and stay silent
  float FullSpeed = 4.f;  // m/s at which a clink is at its loudest
  void OnCollisionEnter(const gf::Collision& c) override;
  static void Describe();
};
