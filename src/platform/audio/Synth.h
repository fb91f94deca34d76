#pragma once
#include <future>
#include <vector>

#include "platform/audio/Clip.h"

namespace gf::synth {

// How clips are made off the caller's thread. The browser build has one thread: there a clip
// is made where it is first waited for.
#ifdef __EMSCRIPTEN__
inline constexpr std::launch kLaunch = std::launch::deferred;
#else
inline constexpr std::launch kLaunch = std::launch::async;
#endif

// Sound effects built from oscillators, noise and envelopes at start-up, so the game ships no
// sample files. Each clip is mono, normalised to kPeak and faded at both ends; the noise is
// seeded locally, so the clips are identical on every run and the game's random stream is
// untouched.
inline constexpr float kPeak = 0.8f;

ClipPtr CannonShot(int sampleRate = 44100);  // punchy low thump with a short crack
ClipPtr GlassHit(int sampleRate = 44100);    // bright inharmonic clink
ClipPtr WallHit(int sampleRate = 44100);     // dull wooden knock
ClipPtr Explosion(int sampleRate = 44100);   // noise burst closing down into a low rumble
ClipPtr WinJingle(int sampleRate = 44100);   // rising major arpeggio with a ringing top note
ClipPtr Coin(int sampleRate = 44100);        // two-note pickup chime
ClipPtr Reward(int sampleRate = 44100);      // quick sparkling run upwards

// Glass in four timbres (variant 0-3, any other number wraps), the crash of a cylinder
// leaving, and the small events of play and of the screens.
ClipPtr GlassClink(int variant, int sampleRate = 44100);
ClipPtr Shatter(int sampleRate = 44100);
ClipPtr Clank(int sampleRate = 44100);        // struck steel: an obstacle
ClipPtr GateChime(int sampleRate = 44100);
ClipPtr ShardBreak(int sampleRate = 44100);
ClipPtr MoverSpring(int sampleRate = 44100);
ClipPtr CubeKnock(int sampleRate = 44100);
ClipPtr CoinClink(int sampleRate = 44100);
ClipPtr UiClick(int sampleRate = 44100);
ClipPtr WheelTick(int sampleRate = 44100);

struct SoundBank {
  ClipPtr cannonShot, glassHit, wallHit, explosion, winJingle, coin, reward;
  std::vector<ClipPtr> glass;  // the GlassClink variants
  ClipPtr shatter, clank, gate, shard, mover, cube, coinClink, click, tick;

  static SoundBank Make(int sampleRate = 44100);
  std::vector<ClipPtr> All() const;
};

}  // namespace gf::synth
