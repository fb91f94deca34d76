#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/audio/Clip.h"

namespace gf {

// Effects and music are mixed on buses of their own, so that the music has its own volume
// and can be ducked under a jingle without touching the effects.
enum class Bus : uint8_t { Effects = 0, Music = 1 };
inline constexpr size_t kBusCount = 2;

// One playing clip. The mix function advances `position` and sets `finished`.
struct Voice {
  uint32_t id = 0;
  ClipPtr clip;
  double position = 0;  // in clip frames, fractional while resampling
  float volume = 1;
  float pitch = 1;      // 2 plays an octave up and takes half as long
  bool finished = false;
  bool loop = false;    // starts again from the first frame instead of finishing
  Bus bus = Bus::Effects;
  // Output frames of a fade-out in progress (a stolen voice); 0 while it plays on.
  int releaseLeft = 0;
};

struct MixSettings {
  int outputRate = 44100;
  float masterVolume = 1;
  std::array<float, kBusCount> busVolume{1.f, 1.f};  // where each bus's gain is heading
};

// What the mix carries from one buffer to the next: the gains gliding towards their
// settings (a step would click) and the limiter's envelope.
struct MixState {
  std::array<float, kBusCount> busGain{1.f, 1.f};
  float limiterEnvelope = 0;
};

// Output frames over which a stolen voice fades out (about 6 ms at 44.1 kHz).
inline constexpr int kReleaseFrames = 256;
// Seconds a bus gain takes to glide across its whole range.
inline constexpr float kBusGlideSeconds = 0.12f;
// The limiter holds the sum at this level before SoftClip, so that even a pile of voices
// at full level ends below full scale (SoftClip(kLimit) is about 0.98).
inline constexpr float kLimit = 1.1f;
inline constexpr float kLimiterReleaseSeconds = 0.12f;

// Sums below this level pass unchanged; above it they bend smoothly towards full scale, so
// a pile of loud voices saturates instead of wrapping or hard-clipping.
inline constexpr float kClipKnee = 0.8f;
float SoftClip(float x);

// Overwrites `outStereo` (interleaved left/right frames at settings.outputRate) with the
// sum of all unfinished voices, times their bus gain and the master volume, through the
// limiter and SoftClip. Pure apart from advancing the voices and the state it is given;
// without a state each call starts from rest (bus gains at their settings).
void MixVoices(std::span<Voice> voices, std::span<float> outStereo, const MixSettings& settings,
               MixState* state = nullptr);

// Full scale float to int16 with rounding; input is expected within [-1, 1] and clamped.
void ToInt16(std::span<const float> in, std::span<int16_t> out);

}  // namespace gf
