#include "services/SoundsManager.h"

#include "platform/audio/Synth.h"
#include "platform/scene/Types.h"

using namespace gf;

namespace {
// Synthesised once per run, at the first level scene.
const synth::SoundBank& Bank() {
  static const synth::SoundBank bank = synth::SoundBank::Make();
  return bank;
}
void Restart(const std::unique_ptr<AudioSource>& s) {
  if (s) s->Play();
}
}  // namespace

void SoundsManager::Awake() {
  instance = this;
  const synth::SoundBank& bank = Bank();
  if (!Win) Win = std::make_unique<AudioSource>("Win", bank.winJingle);
  if (!WallHit) WallHit = std::make_unique<AudioSource>("WallHit", bank.wallHit);
  if (!Cannon) Cannon = std::make_unique<AudioSource>("Cannon", bank.cannonShot);
  if (!Explosion) Explosion = std::make_unique<AudioSource>("Explosion", bank.explosion);
}

void SoundsManager::WinSound() { Restart(Win); }
void SoundsManager::WallHitSound() { Restart(WallHit); }
void SoundsManager::CannonSound() { Restart(Cannon); }
void SoundsManager::ExplosionSound() { Restart(Explosion); }

void SoundsManager::Describe() {
  RegisterType<SoundsManager>("SoundsManager")
      .Op("WinSound", &SoundsManager::WinSound)
      .Op("WallHitSound", &SoundsManager::WallHitSound)
      .Op("CannonSound", &SoundsManager::CannonSound)
      .Op("ExplosionSound", &SoundsManager::ExplosionSound);
}
