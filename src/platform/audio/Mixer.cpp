/*
 * Keeps the list of playing voices and lets one thread change it while another renders it. Calls
 * that touch the voices from the game side take a Guard; Render and the private helpers take none
 * and count on the lock being held already. Play checks its input, makes room and appends a voice;
 * Render mixes the voices, removes finished ones and counts output frames, the clock for ducks and
 * capture records.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/context/Context.h"
#include "platform/core/Log.h"

namespace gf {

// Holds the lock for a scope, so early returns release it too. With no hooks set it does nothing.
class Mixer::Guard {
 public:
  explicit Guard(const Mixer& m) : m_(m) { m_.Lock(); }
  ~Guard() { m_.Unlock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  const Mixer& m_;
};

float CheckedVolume(float volume, const char* what) {
  // NaN needs its own test: both range comparisons below are false for it, so it would pass
  // through unchanged.
  if (std::isnan(volume)) {
    log::Error("audio: ", what, " is not a number, using 0");
    return 0.0f;
  }
  if (volume < 0.0f || volume > 1.0f) {
    float c = std::clamp(volume, 0.0f, 1.0f);
    log::Warn("audio: ", what, " ", volume, " is outside 0..1, using ", c);
    return c;
  }
  return volume;
}

Mixer::Mixer(int outputRate) {
  // The gains start at their targets, so the first buffer does not begin with a glide.
  state_.busGain = settings_.busVolume;
  settings_.outputRate = outputRate > 0 ? outputRate : 44100;
  // Room for every voice up front so the audio thread never sees the vector move.
  voices_.reserve(kMaxVoices);
}

Mixer& Mixer::Main() { return Context::Of<Mixer>(); }

void Mixer::Lock() const {
  if (lock_) lock_();
}
void Mixer::Unlock() const {
  if (unlock_) unlock_();
}

// Replaces the hooks without locking, so call it while no Guard is alive; otherwise a lock taken
// through the old pair would be released through the new one.
void Mixer::SetLockHooks(std::function<void()> lock, std::function<void()> unlock) {
  lock_ = std::move(lock);
  unlock_ = std::move(unlock);
}

uint32_t Mixer::Play(ClipPtr clip, float volume, float pitch) {
  PlayOptions o;
  o.volume = volume;
  o.pitch = pitch;
  return Play(std::move(clip), o);
}

uint32_t Mixer::Play(ClipPtr clip, const PlayOptions& options) {
  if (!clip) {
    log::Error("audio: play called without a clip");
    return 0;
  }
  if (clip->Frames() == 0) {
    log::Warn("audio: clip '", clip->Name(), "' is empty, nothing to play");
    return 0;
  }
  float pitch = options.pitch;
  if (!(pitch > 0.0f) || !std::isfinite(pitch)) {
    log::Error("audio: pitch ", pitch, " for clip '", clip->Name(), "' must be positive, using 1");
    pitch = 1.0f;
  }
  Voice v;
  v.clip = std::move(clip);
  v.volume = CheckedVolume(options.volume, "voice volume");
  v.pitch = pitch;
  v.loop = options.loop;
  v.bus = options.bus;
  // The lock is taken only after the input checks, so a rejected call never holds up the audio
  // thread.
  Guard g(*this);
  DropFinished();
  if (options.maxSame > 0) {
    // The oldest voices of this clip beyond the limit fade out; fading ones no longer count.
    std::vector<Voice*> same;
    for (Voice& o : voices_)
      if (o.clip == v.clip && o.releaseLeft == 0 && !o.finished) same.push_back(&o);
    // Leaves room for the new voice: with maxSame 3 and three already playing, keep is 2 and the
    // one with the lowest id fades. Fading voices hold their slot in voices_ until the fade ends.
    size_t keep = static_cast<size_t>(options.maxSame - 1);
    if (same.size() > keep) {
      std::sort(same.begin(), same.end(), [](const Voice* a, const Voice* b) { return a->id < b->id; });
      for (size_t i = 0; i + keep < same.size(); ++i) same[i]->releaseLeft = kReleaseFrames;
    }
  }
  if (voices_.size() >= kMaxVoices) {
    // A voice fading out goes first, then the oldest effect: a looping track is never the
    // one cut for a clink.
    auto older = [](const Voice& a, const Voice& b) {
      // Sorts by fading first, then effects before music, then lowest id. With music 3 and effect
      // 9 both playing on, effect 9 goes; music is cut only when no fading voice or effect is
      // left.
      bool ar = a.releaseLeft > 0, br = b.releaseLeft > 0;
      if (ar != br) return ar;
      bool am = a.bus == Bus::Music, bm = b.bus == Bus::Music;
      return am != bm ? bm : a.id < b.id;
    };
    auto oldest = std::min_element(voices_.begin(), voices_.end(), older);
    log::Debug("audio: all ", kMaxVoices, " voices busy, dropping '", oldest->clip->Name(), "'");
    voices_.erase(oldest);
  }
  v.id = nextId_++;
  // Id 0 is Play's answer for "nothing started", so the counter skips it when it wraps.
  if (nextId_ == 0) nextId_ = 1;
  // Recorded before the move below empties v. The frame is the count rendered so far, which is
  // where the next buffer, the first to contain this voice, begins.
  if (capturing_) starts_.push_back({v.id, v.clip->Name(), v.bus, v.volume, v.pitch, framesRendered_});
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

// A voice already fading is left alone, so a second call cannot restart its fade. It still counts
// as playing until the fade is over.
void Mixer::Release(uint32_t id) {
  Guard g(*this);
  for (Voice& v : voices_)
    if (v.id == id && v.releaseLeft == 0) v.releaseLeft = kReleaseFrames;
}

void Mixer::SetBusVolume(Bus bus, float volume) {
  volume = CheckedVolume(volume, "bus volume");
  Guard g(*this);
  busVolume_[static_cast<size_t>(bus)] = volume;
  ApplyBusVolumes();
}

float Mixer::BusVolume(Bus bus) const {
  Guard g(*this);
  return busVolume_[static_cast<size_t>(bus)];
}

void Mixer::Duck(float level, double seconds) {
  level = CheckedVolume(level, "duck level");
  Guard g(*this);
  duckLevel_ = level;
  // Time is counted in rendered frames: 0.5 s at 44100 Hz is 22050. Zero or negative seconds end a
  // running duck.
  duckFramesLeft_ = seconds > 0 ? static_cast<uint64_t>(seconds * settings_.outputRate) : 0;
  ApplyBusVolumes();
}

bool Mixer::Ducking() const {
  Guard g(*this);
  return duckFramesLeft_ > 0;
}

// Rebuilds the targets from the game's own levels each time, so repeated ducks do not compound:
// music at 0.8 with a duck level of 0.5 heads for 0.4, and returns to 0.8 afterwards. The caller
// holds the lock.
void Mixer::ApplyBusVolumes() {
  settings_.busVolume = busVolume_;
  if (duckFramesLeft_ > 0) settings_.busVolume[static_cast<size_t>(Bus::Music)] *= duckLevel_;
}

void Mixer::StartCapture() {
  Guard g(*this);
  capturing_ = true;
  starts_.clear();
}

// The list is kept, so Starts can still be read afterwards; the next StartCapture clears it.
void Mixer::StopCapture() {
  Guard g(*this);
  capturing_ = false;
}

std::vector<VoiceStart> Mixer::Starts() const {
  Guard g(*this);
  return starts_;
}

uint64_t Mixer::FramesRendered() const {
  Guard g(*this);
  return framesRendered_;
}

// Cuts the voice at once, where Release would fade it. An unknown or already finished id does
// nothing.
void Mixer::Stop(uint32_t id) {
  Guard g(*this);
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::StopAll() {
  Guard g(*this);
  voices_.clear();
}

bool Mixer::IsPlaying(uint32_t id) const {
  if (id == 0) return false;
  Guard g(*this);
  return std::any_of(voices_.begin(), voices_.end(),
                     [id](const Voice& v) { return v.id == id && !v.finished; });
}

// Applies in full from the next buffer, without the glide that bus volumes get.
void Mixer::SetVolume(uint32_t id, float volume) {
  volume = CheckedVolume(volume, "voice volume");
  Guard g(*this);
  for (Voice& v : voices_) {
    if (v.id == id) v.volume = volume;
  }
}

size_t Mixer::VoiceCount() const {
  Guard g(*this);
  return static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.finished; }));
}

void Mixer::SetMasterVolume(float volume) {
  volume = CheckedVolume(volume, "master volume");
  Guard g(*this);
  settings_.masterVolume = volume;
}

float Mixer::MasterVolume() const {
  Guard g(*this);
  return settings_.masterVolume;
}

int Mixer::OutputRate() const {
  Guard g(*this);
  return settings_.outputRate;
}

void Mixer::SetOutputRate(int rate) {
  if (rate <= 0) {
    log::Error("audio: output rate ", rate, " must be positive, keeping ", settings_.outputRate);
    return;
  }
  Guard g(*this);
  // Voices already playing keep their pitch, because MixVoices works out their step from this rate
  // on every call.
  settings_.outputRate = rate;
}

void Mixer::DropFinished() {
  std::erase_if(voices_, [](const Voice& v) { return v.finished; });
}

// Takes no Guard, since SDL holds the device lock while its callback runs.
void Mixer::Render(std::span<float> outStereo) {
  MixVoices(voices_, outStereo, settings_, &state_);
  DropFinished();
  const uint64_t frames = outStereo.size() / 2;
  framesRendered_ += frames;
  if (duckFramesLeft_ > 0) {
    // The count is unsigned, so it stops at 0 instead of wrapping. A duck ends on a buffer edge:
    // 22050 frames in buffers of 512 last 44 buffers, and the music glides back from the next one.
    duckFramesLeft_ = duckFramesLeft_ > frames ? duckFramesLeft_ - frames : 0;
    if (duckFramesLeft_ == 0) ApplyBusVolumes();
  }
}

void Mixer::Render(std::span<int16_t> outStereo) {
  // Resizing allocates only the first time a buffer of this size is asked for.
  if (scratch_.size() < outStereo.size()) scratch_.resize(outStereo.size());
  // scratch_ may be larger than this request, so the span covers just the samples asked for.
  std::span<float> f(scratch_.data(), outStereo.size());
  Render(f);
  ToInt16(f, outStereo);
}

}  // namespace gf
