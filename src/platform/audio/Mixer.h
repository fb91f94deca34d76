#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/Mix.h"

namespace gf {

// How a voice is started.
struct PlayOptions {
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  Bus bus = Bus::Effects;
  // At most this many voices of the same clip at once (0: no limit of its own): a new one
  // fades out the oldest, so a burst of hits stays a burst of clinks and not a roar.
  int maxSame = 0;
};

// A voice started while the mixer was capturing, and when, in output frames rendered.
struct VoiceStart {
  uint32_t id = 0;
  std::string clip;
  Bus bus = Bus::Effects;
  float volume = 1, pitch = 1;
  uint64_t frame = 0;
};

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
  uint32_t Play(ClipPtr clip, const PlayOptions& options);
  void Stop(uint32_t id);
  // Fades the voice out over a few milliseconds instead of cutting it (no click).
  void Release(uint32_t id);
  void StopAll();
  bool IsPlaying(uint32_t id) const;
  void SetVolume(uint32_t id, float volume);
  size_t VoiceCount() const;

  // 0 silences everything, 1 is full level; the "Sounds" setting switches between them.
  void SetMasterVolume(float volume);
  float MasterVolume() const;

  // A bus's own level (0..1) under the master volume.
  void SetBusVolume(Bus bus, float volume);
  float BusVolume(Bus bus) const;
  // Lowers the music bus to `level` of its volume for the next `seconds` of output, then
  // lets it glide back; a new duck replaces the one running.
  void Duck(float level, double seconds);
  bool Ducking() const;

  // While capturing, every voice started is noted with the output frame it started at.
  void StartCapture();
  void StopCapture();
  std::vector<VoiceStart> Starts() const;
  uint64_t FramesRendered() const;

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
  void ApplyBusVolumes();

  std::vector<Voice> voices_;
  std::vector<float> scratch_;
  MixSettings settings_;
  MixState state_;
  std::array<float, kBusCount> busVolume_{1.f, 1.f};
  float duckLevel_ = 1;
  uint64_t duckFramesLeft_ = 0;
  uint64_t framesRendered_ = 0;
  bool capturing_ = false;
  std::vector<VoiceStart> starts_;
  uint32_t nextId_ = 1;
  std::function<void()> lock_, unlock_;
};

// Clamps a volume to 0..1; a value outside (or not a number) is logged with `what` naming it.
float CheckedVolume(float volume, const char* what);

}  // namespace gf
