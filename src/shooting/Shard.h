#pragma once
#include <array>
#include <vector>

#include "platform/physics/Components.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"

// A block of loose pieces that burst outwards when a ball passes through it; removed 3 s after
// the first burst.
class Shard : public gf::Behaviour {
 public:
  static constexpr size_t kMaxPieces = 16;
  std::vector<gf::Ref<gf::Rigidbody>> pieces;

  void OnTriggerEnter(gf::Collider* other) override;
  gf::Routine RemovePieces();
  int bursts() const { return bursts_; }
  static void Describe();

 private:
  int bursts_ = 0;
};
