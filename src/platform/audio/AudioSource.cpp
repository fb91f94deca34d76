/*
 * Ties a clip, volume and pitch to at most one voice in a mixer, held only as an id where 0 means
 * none. Playing, changing the clip, assigning and destroying all stop the old voice first, so none
 * is left sounding without an owner. The mixer drops voices that reach their end, so a non-zero id
 * may be stale, and IsPlaying therefore asks the mixer.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/core/Log.h"

namespace gf {

AudioSource::AudioSource(std::string name, ClipPtr clip, Mixer* mixer)
    : name_(std::move(name)), clip_(std::move(clip)), mixer_(mixer ? mixer : &Mixer::Main()) {}

AudioSource::~AudioSource() { Stop(); }

AudioSource::AudioSource(AudioSource&& other) noexcept
    : name_(std::move(other.name_)),
      clip_(std::move(other.clip_)),
      mixer_(other.mixer_),
      voice_(other.voice_),
      volume_(other.volume_),
      pitch_(other.pitch_) {
  // Hands the voice over: otherwise the destructor of the moved-from source would stop it.
  other.voice_ = 0;
}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
  if (this != &other) {
    // Has to run before mixer_ and voice_ are overwritten, as it needs the old pair.
    Stop();
    name_ = std::move(other.name_);
    clip_ = std::move(other.clip_);
    mixer_ = other.mixer_;
    voice_ = other.voice_;
    volume_ = other.volume_;
    pitch_ = other.pitch_;
    other.voice_ = 0;
  }
  return *this;
}

void AudioSource::SetClip(ClipPtr clip) {
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::Play() {
  Stop();
  if (!clip_) {
    log::Warn("audio source '", name_, "': Play without a clip");
    return;
  }
  voice_ = mixer_->Play(clip_, volume_, pitch_);
}

void AudioSource::Stop() {
  if (voice_ != 0 && mixer_) mixer_->Stop(voice_);
  voice_ = 0;
}

bool AudioSource::IsPlaying() const { return voice_ != 0 && mixer_->IsPlaying(voice_); }

void AudioSource::SetVolume(float volume) {
  volume_ = CheckedVolume(volume, ("volume of audio source '" + name_ + "'").c_str());
  if (voice_ != 0) mixer_->SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(pitch > 0.0f) || !std::isfinite(pitch)) {
    log::Error("audio source '", name_, "': pitch ", pitch, " must be positive, keeping ", pitch_);
    return;
  }
  pitch_ = pitch;
}

}  // namespace gf
