/*
 * Checks sample data once, when a clip is built, and throws if it is unusable, so the mixing code
 * can read a finished clip without testing each sample.
 */
#include "platform/audio/Clip.h"

#include <cmath>
#include <stdexcept>

namespace gf {

Clip::Clip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
  auto fail = [&](const std::string& why) {
    throw std::invalid_argument("audio clip '" + name_ + "': " + why);
  };
  if (sampleRate_ <= 0) fail("sample rate must be positive, got " + std::to_string(sampleRate_));
  // Comes before the modulo below, which would divide by zero for 0 channels.
  if (channels_ != 1 && channels_ != 2) fail("channels must be 1 or 2, got " + std::to_string(channels_));
  // An empty clip passes, and Mixer::Play declines it later.
  if (samples_.size() % static_cast<size_t>(channels_) != 0) {
    fail(std::to_string(samples_.size()) + " samples do not split into " + std::to_string(channels_) +
         " channels");
  }
  for (size_t i = 0; i < samples_.size(); ++i) {
    // A single NaN would spread to everything summed with it in the mix.
    if (!std::isfinite(samples_[i])) fail("sample " + std::to_string(i) + " is not a finite number");
  }
}

ClipPtr MakeClip(std::string name, int sampleRate, int channels, std::vector<float> samples) {
  return std::make_shared<const Clip>(std::move(name), sampleRate, channels, std::move(samples));
}

}  // namespace gf
