/*
 * Pulls sound out of a mixer by elapsed time and gathers it in memory as 16-bit samples for a WAV
 * file. Capture on the mixer lasts from constructor to destructor, so the mixer must outlive this
 * object.
 */
#include "platform/audio/AudioCapture.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace gf {

AudioCapture::AudioCapture(Mixer& mixer) : mixer_(mixer), rate_(mixer.OutputRate()) { mixer_.StartCapture(); }

AudioCapture::~AudioCapture() { mixer_.StopCapture(); }

void AudioCapture::Advance(double seconds) {
  // Written as a negation so that NaN is turned away too.
  if (!(seconds > 0)) return;
  owed_ += seconds * rate_;
  size_t frames = static_cast<size_t>(owed_);
  // At 44100 Hz, 0.0101 s is 445.41 frames: 445 are rendered and 0.41 is carried, so the sound
  // does not fall behind.
  owed_ -= static_cast<double>(frames);
  if (frames == 0) return;
  buffer_.resize(2 * frames);
  mixer_.Render(buffer_);
  for (float s : buffer_) peak_ = std::max(peak_, std::fabs(s));
  size_t at = samples_.size();
  samples_.resize(at + buffer_.size());
  ToInt16(buffer_, std::span<int16_t>(samples_.data() + at, buffer_.size()));
}

namespace {
void Put32(std::ofstream& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::ofstream& f, uint16_t v) {
  f.put(static_cast<char>(v & 0xff));
  f.put(static_cast<char>(v >> 8));
}
}  // namespace

void AudioCapture::Save(const std::filesystem::path& file) const {
  std::ofstream f(file, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write the sound capture " + file.string());
  const uint32_t bytes = static_cast<uint32_t>(samples_.size() * sizeof(int16_t));
  f.write("RIFF", 4);
  // The size leaves out the first 8 of the 44 header bytes.
  Put32(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 2);
  Put32(f, static_cast<uint32_t>(rate_));
  Put32(f, static_cast<uint32_t>(rate_) * 4);
  Put16(f, 4);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, bytes);
  for (int16_t s : samples_) Put16(f, static_cast<uint16_t>(s));
  if (!f) throw std::runtime_error("cannot write the sound capture " + file.string());
}

}  // namespace gf
