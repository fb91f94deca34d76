/*
 * Resamples each voice to the output rate, adds them all into one stereo buffer, then applies the
 * master volume and a soft limiter. Each voice carries its own fractional position from one buffer
 * to the next and is flagged finished, not removed, when its clip runs out. ToInt16 is a separate
 * last step for integer output.
 */
#include "platform/audio/Mix.h"

#include <algorithm>
#include <cmath>

namespace gf {

float SoftClip(float x) {
  float a = std::fabs(x);
  if (a <= kClipKnee) return x;
  constexpr float room = 1.0f - kClipKnee;
  // The curve leaves the knee with slope 1, so there is no kink, and it levels off at 1. An input
  // of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.952.
  float y = kClipKnee + room * std::tanh((a - kClipKnee) / room);
  return std::copysign(y, x);
}

namespace {
// Linear interpolation; past the last frame the clip fades to zero instead of clicking.
float SampleAt(const Clip& clip, size_t frame, float frac, int channel) {
  size_t frames = clip.Frames();
  float a = clip.At(frame, channel);
  float b = frame + 1 < frames ? clip.At(frame + 1, channel) : 0.0f;
  return a + (b - a) * frac;
}
}  // namespace

void MixVoices(std::span<Voice> voices, std::span<float> outStereo, const MixSettings& settings) {
  std::fill(outStereo.begin(), outStereo.end(), 0.0f);
  const size_t outFrames = outStereo.size() / 2;
  for (Voice& v : voices) {
    if (v.finished) continue;
    if (!v.clip || v.clip->Frames() == 0 || !(v.pitch > 0.0f)) {
      v.finished = true;
      continue;
    }
    const Clip& clip = *v.clip;
    const double frames = static_cast<double>(clip.Frames());
    // Clip frames per output frame: a 22050 Hz clip at 44100 Hz output advances 0.5 at pitch 1 and
    // 1.0 at pitch 2.
    const double step = static_cast<double>(v.pitch) * clip.SampleRate() / settings.outputRate;
    const float gain = v.volume;
    double pos = v.position;
    for (size_t i = 0; i < outFrames; ++i) {
      if (pos >= frames) break;
      size_t f = static_cast<size_t>(pos);
      float frac = static_cast<float>(pos - static_cast<double>(f));
      outStereo[2 * i] += gain * SampleAt(clip, f, frac, 0);
      outStereo[2 * i + 1] += gain * SampleAt(clip, f, frac, 1);
      pos += step;
    }
    // Keeps the fraction, so the next buffer continues between samples without a jump.
    v.position = pos;
    if (pos >= frames) v.finished = true;
  }
  float master = settings.masterVolume;
  if (!(master > 0.0f)) master = 0.0f;  // also NaN
  if (master > 1.0f) master = 1.0f;
  for (float& s : outStereo) s = SoftClip(s * master);
}

void ToInt16(std::span<const float> in, std::span<int16_t> out) {
  size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) {
    float s = std::clamp(in[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both signs symmetric: -1 becomes -32767, and 0.5 becomes 16384.
    out[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
}

}  // namespace gf
