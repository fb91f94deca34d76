#pragma once
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

// The level scene's sound effects. Each call starts its sound from the beginning; a sound
// already playing restarts.
class SoundsManager : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<SoundsManager>> instance;
  std::unique_ptr<gf::AudioSource> Win, WallHit, Cannon, Explosion;

  void Awake() override;
  void WinSound();
  void WallHitSound();
  void CannonSound();
  void ExplosionSound();
  static void Describe();
};
