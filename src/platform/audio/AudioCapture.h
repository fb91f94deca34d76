#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/audio/Mixer.h"

namespace gf {

// Plays a mixer with no device: each Advance renders the output of that much time, so a
// headless run with its fixed frame time records exactly what a player would hear, in step
// with the game. The mixer notes every voice started meanwhile (Mixer::Starts).
class AudioCapture {
 public:
  explicit AudioCapture(Mixer& mixer = Mixer::Main());
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  void Advance(double seconds);
  // Interleaved stereo, full scale ±32767.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // The largest sample before conversion, as a fraction of full scale.
  float Peak() const { return peak_; }
  int SampleRate() const { return rate_; }
  // A 16-bit stereo WAV; throws std::runtime_error naming the file when it cannot be written.
  void Save(const std::filesystem::path& file) const;

 private:
  Mixer& mixer_;
  int rate_;
  double owed_ = 0;  // fraction of a frame carried to the next Advance
  std::vector<float> buffer_;
  std::vector<int16_t> samples_;
  float peak_ = 0;
};

}  // namespace gf
