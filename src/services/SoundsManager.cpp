#include "services/SoundsManager.h"

#include <future>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/audio/Synth.h"
#include "platform/scene/Types.h"

using namespace gf;

namespace {
// Synthesised once per run on another thread, from the first level scene on, so the start
// does not wait for it; the first sound played waits for the rest, if any.
// Its threads (the clips it farms out inherit this) give way to the game's: on a single core
// the first frames come first, and the sounds in the gaps between them.
std::shared_future<synth::SoundBank> StartSynthesis() {
  return std::async(synth::kLaunch, [] {
#if defined(__linux__)
           setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
           return synth::SoundBank::Make();
         }).share();
}
std::shared_future<synth::SoundBank>& Synthesis() {
  static std::shared_future<synth::SoundBank> bank = StartSynthesis();  // not run state: the same clips every run
  return bank;
}
void Restart(const std::unique_ptr<AudioSource>& s, ClipPtr synth::SoundBank::*clip) {
  if (!s) return;
  if (!s->GetClip()) s->SetClip(Synthesis().get().*clip);
  s->Play();
}
}  // namespace

void SoundsManager::Awake() {
  instance = this;
  Synthesis();
  if (!Win) Win = std::make_unique<AudioSource>("Win");
  if (!WallHit) WallHit = std::make_unique<AudioSource>("WallHit");
  if (!Cannon) Cannon = std::make_unique<AudioSource>("Cannon");
  if (!Explosion) Explosion = std::make_unique<AudioSource>("Explosion");
}

void SoundsManager::WinSound() { Restart(Win, &synth::SoundBank::winJingle); }
void SoundsManager::WallHitSound() { Restart(WallHit, &synth::SoundBank::wallHit); }
void SoundsManager::CannonSound() { Restart(Cannon, &synth::SoundBank::cannonShot); }
void SoundsManager::ExplosionSound() { Restart(Explosion, &synth::SoundBank::explosion); }

void SoundsManager::Describe() {
  RegisterType<SoundsManager>("SoundsManager")
      .Op("WinSound", &SoundsManager::WinSound)
      .Op("WallHitSound", &SoundsManager::WallHitSound)
      .Op("CannonSound", &SoundsManager::CannonSound)
      .Op("ExplosionSound", &SoundsManager::ExplosionSound);
}
