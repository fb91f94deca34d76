#pragma once
#include <cstdint>
#include <span>

#include "platform/audio/Clip.h"

namespace gf {

// One playing clip. The mix function advances `position` and sets `finished`.
struct Voice {
  uint32_t id = 0;
  ClipPtr clip;
  double position = 0;  // in clip frames, fractional while resampling
  float volume = 1;
  float pitch = 1;      // 2 plays an octave up and takes half as long
  bool finished = false;
};

struct MixSettings {
  int outputRate = 44100;
  float masterVolume = 1;
};

// Sums below this level pass unchanged; above it they bend smoothly towards full scale, so
// a pile of loud voices saturates instead of wrapping or hard-clipping.
inline constexpr float kClipKnee = 0.8f;
float SoftClip(float x);

// Overwrites `outStereo` (interleaved left/right frames at settings.outputRate) with the
// sum of all unfinished voices, times the master volume, through SoftClip. Pure apart from
// advancing the voices it is given.
void MixVoices(std::span<Voice> voices, std::span<float> outStereo, const MixSettings& settings);

// Full scale float to int16 with rounding; input is expected within [-1, 1] and clamped.
void ToInt16(std::span<const float> in, std::span<int16_t> out);

}  // namespace gf
