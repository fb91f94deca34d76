/*
 * Connects a Mixer to an SDL output device, whose audio thread pulls samples through Callback.
 * Open tries the default driver and then the dummy one, gives the mixer the output rate and the
 * device lock, and only then starts playback. From there on the game's mixer calls and the
 * callback exclude each other through that one lock. Close takes this apart in the opposite order,
 * and the destructor runs it too.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <span>

#include "platform/core/Log.h"

namespace gf {

AudioDevice::AudioDevice(Mixer& mixer) : mixer_(mixer) {}

AudioDevice::~AudioDevice() { Close(); }

void AudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<AudioDevice*>(self);
  // SDL holds the device lock while the callback runs.
  std::span<float> out(reinterpret_cast<float*>(stream), static_cast<size_t>(len) / sizeof(float));
  d->mixer_.Render(out);
  // len counts bytes: 8192 bytes are 2048 floats, which make 1024 stereo frames.
  d->framesRendered_ += out.size() / 2;
}

bool AudioDevice::TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warn("audio: cannot start SDL audio: ", SDL_GetError());
    return false;
  }
  // SDL counts subsystem starts, so this records that one matching quit is owed.
  ownsSubsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants behind our back.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  if (device_ == 0) {
    log::Warn("audio: cannot open an audio device with driver '", driver_, "': ", SDL_GetError());
    // SDL picks its driver when the subsystem starts, so it has to be shut down again for the
    // dummy hint to have effect on the next try.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    driver_.clear();
    return false;
  }
  return true;
}

bool AudioDevice::Open() {
  if (IsOpen()) return true;
  fallback_ = false;
  if (!TryOpen()) {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
      log::Warn("audio: SDL audio was started elsewhere, the dummy driver may not take over");
    }
    // Forced over SDL_AUDIODRIVER too: a bad value there is one way to end up here.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = TryOpen();
    // Cleared on success and failure alike, so a later Open tries the default driver first again.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) {
      log::Error("audio: the dummy audio driver failed too, the game runs without sound");
      return false;
    }
    fallback_ = true;
    log::Info("audio: using the dummy audio driver, nothing will be heard");
  }
  mixer_.SetOutputRate(kSampleRate);
  // The hooks capture the id by value, so they do not depend on device_, which Close sets to zero.
  const uint32_t dev = device_;
  mixer_.SetLockHooks([dev] { SDL_LockAudioDevice(dev); }, [dev] { SDL_UnlockAudioDevice(dev); });
  // SDL opens devices paused; the callback starts only now, with rate and lock hooks in place.
  SDL_PauseAudioDevice(device_, 0);
  log::Info("audio: playing through '", driver_, "' at ", kSampleRate, " Hz stereo");
  return true;
}

void AudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    // Removed only after the close, when no callback can need the lock any more.
    mixer_.SetLockHooks(nullptr, nullptr);
  }
  if (ownsSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
  }
  driver_.clear();
}

uint64_t AudioDevice::FramesRendered() const {
  // With no device there is no callback to race with. The count is not reset by Close, so it runs
  // on across a reopen.
  if (device_ == 0) return framesRendered_;
  SDL_LockAudioDevice(device_);
  uint64_t n = framesRendered_;
  SDL_UnlockAudioDevice(device_);
  return n;
}

}  // namespace gf
