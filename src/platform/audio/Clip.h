#pragma once
#include <memory>
#include <string>
#include <vector>

namespace gf {

// PCM samples in [-1, 1], interleaved when stereo. Immutable once made, so voices on the
// audio thread can share it with the game through a shared_ptr.
class Clip {
 public:
  // Throws std::invalid_argument naming the clip when the data cannot be played.
  Clip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  size_t Frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  double Seconds() const { return static_cast<double>(Frames()) / sampleRate_; }
  const std::vector<float>& Samples() const { return samples_; }
  // Sample of one channel; a mono clip answers the same for both channels.
  float At(size_t frame, int channel) const {
    return samples_[frame * static_cast<size_t>(channels_) + static_cast<size_t>(channel % channels_)];
  }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const Clip>;

ClipPtr MakeClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

}  // namespace gf
