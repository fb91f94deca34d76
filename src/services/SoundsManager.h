#pragma once
#include <cstdint>
#include <memory>
#include <random>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Music.h"
#include "platform/scene/Behaviour.h"
#include "base/RunState.h"

// The game's sound: the effects of play and of the screens, and the music. The four sources
// of the rules (Win, WallHit, Cannon, Explosion) restart when called again; the sounds of
// hits start a voice each, so a burst of hits is heard as a burst.
class SoundsManager : public gf::Behaviour {
 public:
  static inline RunState<gf::Ref<SoundsManager>> instance;
  // A recorded run waits for each music loop to be made, so that its track is the same on
  // every run; play starts the music when it is ready and never waits.
  static inline bool WaitForMusic = false;  // not run state: how the process was started
  std::unique_ptr<gf::AudioSource> Win, WallHit, Cannon, Explosion;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void WinSound();
  void WallHitSound();
  void CannonSound();
  void ExplosionSound();

  // A ball on glass: `strength` about 1 for a plain shot, `combo` the hit's place in a run of
  // quick hits (1 for a lone one), which raises the pitch a scale step each.
  void GlassHitSound(float strength, int combo);
  void ShatterSound();  // a cylinder leaves its platform
  void GateSound();
  void ShardSound();
  void MoverSound();
  void CubeSound(float strength);
  void CoinClinkSound(float strength);  // coin on coin in the pusher
  void CoinSound();                     // a coin over the edge
  void ClickSound();
  void RevealSound();
  void TickSound();

  // The loop of world theme `theme`, started once its clip is made; the one playing fades out.
  void PlayMusic(int theme);
  void StopMusic();
  int MusicTheme() const { return musicTheme_; }
  bool MusicPlaying() const;
  // The "MusicVolume" setting onto the music bus.
  static void ApplyMusicVolume();

  // The pitch a glass hit plays at for its place in a combo (before the per-hit variation).
  static float ComboPitch(int combo);
  static void Describe();

 private:
  void Effect(const gf::ClipPtr& clip, float volume, float pitch, int maxSame);
  void StartMusicIfReady();
  gf::ClipPtr MusicReady(int theme);  // the loop, or nothing while it is still being made
  // Variation of pitch and timbre comes from a stream of its own: what is heard must never
  // move the game's random draws.
  std::minstd_rand variation_{0x5eedu};
  int musicTheme_ = -1;
  int musicWanted_ = -1;
  uint32_t musicVoice_ = 0;
  std::unique_ptr<gf::synth::MusicMaker> making_;  // the one-threaded build's loop in the making
  int makingTheme_ = -1;
  long lastClinkFrame_ = -1;
};
