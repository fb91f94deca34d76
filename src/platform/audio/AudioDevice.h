#pragma once
#include <cstdint>
#include <string>

#include "platform/audio/Mixer.h"

namespace gf {

// Plays a Mixer through SDL2 audio at 44.1 kHz stereo float. When the default driver or
// device cannot be opened it falls back to SDL's dummy driver, which still runs the callback
// in real time, so voices start and finish the same with or without a sound card.
class AudioDevice {
 public:
  static constexpr int kSampleRate = 44100;

  explicit AudioDevice(Mixer& mixer = Mixer::Main());
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // True when some driver plays; false (with an error logged) only when even the dummy
  // driver fails. Opening an open device does nothing.
  bool Open();
  void Close();

  bool IsOpen() const { return device_ != 0; }
  const std::string& Driver() const { return driver_; }
  bool UsedFallback() const { return fallback_; }
  uint64_t FramesRendered() const;  // read under the device lock

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  bool TryOpen();

  Mixer& mixer_;
  uint32_t device_ = 0;
  bool ownsSubsystem_ = false;
  bool fallback_ = false;
  std::string driver_;
  uint64_t framesRendered_ = 0;
};

}  // namespace gf
