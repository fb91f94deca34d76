#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/audio/Mix.h"

namespace gf {

// Owns the playing voices. The game thread starts and stops voices; the audio thread calls
// Render. Every game-thread call runs inside the lock hooks, which the audio device points
// at SDL_LockAudioDevice; without a device there is no second thread and no lock.
class Mixer {
 public:
  static constexpr size_t kMaxVoices = 64;

  explicit Mixer(int outputRate = 44100);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The current context's mixer: the one the game's sources use by default and the audio
  // device renders.
  static Mixer& Main();

  // Starts a voice from the clip's first frame. Returns its id, or 0 when nothing plays (no
  // clip, empty clip). When all voices are busy the one that has played longest is dropped.
  uint32_t Play(ClipPtr clip, float volume = 1, float pitch = 1);
  void Stop(uint32_t id);
  void StopAll();
  bool IsPlaying(uint32_t id) const;
  void SetVolume(uint32_t id, float volume);
  size_t VoiceCount() const;

  // 0 silences everything, 1 is full level; the "Sounds" setting switches between them.
  void SetMasterVolume(float volume);
  float MasterVolume() const;

  int OutputRate() const;
  void SetOutputRate(int rate);

  // Audio thread (or tests): fill interleaved stereo frames and drop finished voices.
  void Render(std::span<float> outStereo);
  void Render(std::span<int16_t> outStereo);

  void SetLockHooks(std::function<void()> lock, std::function<void()> unlock);

 private:
  class Guard;
  void Lock() const;
  void Unlock() const;
  void DropFinished();

  std::vector<Voice> voices_;
  std::vector<float> scratch_;
  MixSettings settings_;
  uint32_t nextId_ = 1;
  std::function<void()> lock_, unlock_;
};

// Clamps a volume to 0..1; a value outside (or not a number) is logged with `what` naming it.
float CheckedVolume(float volume, const char* what);

}  // namespace gf
