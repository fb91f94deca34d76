/*
 * Turns the playing voices into one block of stereo samples and converts such a block to 16-bit.
 * MixVoices adds each voice, resampled to the output rate and scaled by its bus gain, into the
 * buffer, then takes the sum through master volume, limiter and SoftClip in a second pass. Handing
 * the same MixState to successive calls lets gain glides and the limiter's release run on across
 * buffer edges.
 */
#include "platform/audio/Mix.h"

#include <algorithm>
#include <cmath>

namespace gf {

float SoftClip(float x) {
  float a = std::fabs(x);
  if (a <= kClipKnee) return x;
  // tanh has slope 1 at zero, so the curve leaves the straight part at the knee without a corner.
  // For x = 1.1 the excess of 0.3 over a room of 0.2 gives tanh(1.5), about 0.905, and so about
  // 0.98.
  constexpr float room = 1.0f - kClipKnee;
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

void MixVoices(std::span<Voice> voices, std::span<float> outStereo, const MixSettings& settings, MixState* state) {
  std::fill(outStereo.begin(), outStereo.end(), 0.0f);
  const size_t outFrames = outStereo.size() / 2;
  MixState fresh;
  fresh.busGain = settings.busVolume;
  MixState& st = state ? *state : fresh;
  // Each bus glides from where it was towards its setting across this buffer.
  std::array<float, kBusCount> gainFrom = st.busGain, gainStep{};
  // At 44.1 kHz a 512-frame buffer may move a gain by 512 / 5292, about 0.097, so going from 0 to
  // 1 takes 5292 frames whatever the buffer size.
  const float maxMove = static_cast<float>(outFrames) / (kBusGlideSeconds * settings.outputRate);
  for (size_t b = 0; b < kBusCount; ++b) {
    float target = settings.busVolume[b];
    float to = std::clamp(target, gainFrom[b] - maxMove, gainFrom[b] + maxMove);
    gainStep[b] = outFrames ? (to - gainFrom[b]) / static_cast<float>(outFrames) : 0.0f;
    st.busGain[b] = outFrames ? to : gainFrom[b];
  }
  for (Voice& v : voices) {
    if (v.finished) continue;
    if (!v.clip || v.clip->Frames() == 0 || !(v.pitch > 0.0f)) {
      v.finished = true;
      continue;
    }
    const Clip& clip = *v.clip;
    const double frames = static_cast<double>(clip.Frames());
    // Clip frames per output frame: a 22050 Hz clip at pitch 1 into 44100 Hz steps by 0.5.
    const double step = static_cast<double>(v.pitch) * clip.SampleRate() / settings.outputRate;
    const size_t bus = static_cast<size_t>(v.bus) < kBusCount ? static_cast<size_t>(v.bus) : 0;
    double pos = v.position;
    for (size_t i = 0; i < outFrames; ++i) {
      if (pos >= frames) {
        if (!v.loop) break;
        // Subtracting the length instead of resetting to 0 keeps the fractional position, so the
        // loop does not drift.
        pos -= frames;
      }
      float gain = v.volume * (gainFrom[bus] + gainStep[bus] * static_cast<float>(i));
      if (v.releaseLeft > 0) {
        gain *= static_cast<float>(v.releaseLeft) / kReleaseFrames;
        if (--v.releaseLeft == 0) {
          // Being at the end with the loop flag cleared makes the checks after this loop finish
          // the voice instead of wrapping it.
          pos = frames;
          v.loop = false;
          break;
        }
      }
      size_t f = static_cast<size_t>(pos);
      float frac = static_cast<float>(pos - static_cast<double>(f));
      outStereo[2 * i] += gain * SampleAt(clip, f, frac, 0);
      outStereo[2 * i + 1] += gain * SampleAt(clip, f, frac, 1);
      pos += step;
    }
    // A loop that reaches its end exactly with the buffer wraps here; otherwise it would be marked
    // finished below.
    if (v.loop && pos >= frames) pos -= frames;
    v.position = pos;
    if (pos >= frames) v.finished = true;
  }
  float master = settings.masterVolume;
  if (!(master > 0.0f)) master = 0.0f;  // also NaN
  if (master > 1.0f) master = 1.0f;
  // Instant attack, so no frame passes above the limit; a slow release, so it does not pump.
  const float release = std::exp(-1.0f / (kLimiterReleaseSeconds * settings.outputRate));
  float env = st.limiterEnvelope;
  for (size_t i = 0; i < outFrames; ++i) {
    float l = outStereo[2 * i] * master, r = outStereo[2 * i + 1] * master;
    float peak = std::max(std::fabs(l), std::fabs(r));
    env = std::max(peak, env * release);
    // Both channels share one gain, which keeps the stereo balance: an envelope of 2.2 halves left
    // and right alike.
    float g = env > kLimit ? kLimit / env : 1.0f;
    outStereo[2 * i] = SoftClip(l * g);
    outStereo[2 * i + 1] = SoftClip(r * g);
  }
  st.limiterEnvelope = env;
}

void ToInt16(std::span<const float> in, std::span<int16_t> out) {
  size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) {
    float s = std::clamp(in[i], -1.0f, 1.0f);
    out[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
}

}  // namespace gf
