#pragma once
#include <cstdint>
#include <string>

#include "platform/audio/Mixer.h"

namespace gf {

// A sound emitter the game holds: one clip, one voice at a time. Play always starts from the
// first frame, cutting off the voice it had. Destroying the source stops its voice.
class AudioSource {
 public:
  // `name` appears in log lines; a null mixer means Mixer::Main().
  explicit AudioSource(std::string name = "AudioSource", ClipPtr clip = nullptr, Mixer* mixer = nullptr);
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;
  AudioSource(AudioSource&& other) noexcept;
  AudioSource& operator=(AudioSource&& other) noexcept;

  void SetClip(ClipPtr clip);  // stops what was playing
  const ClipPtr& GetClip() const { return clip_; }

  void Play();
  void Stop();
  bool IsPlaying() const;

  void SetVolume(float volume);  // 0..1, applies to the voice already playing too
  float Volume() const { return volume_; }
  void SetPitch(float pitch);    // takes effect at the next Play
  float Pitch() const { return pitch_; }

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  ClipPtr clip_;
  Mixer* mixer_;
  uint32_t voice_ = 0;
  float volume_ = 1;
  float pitch_ = 1;
};

}  // namespace gf
