#include "services/SoundsManager.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>
#include <map>
#include <mutex>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/PrefsKeys.h"
#include "platform/audio/Music.h"
#include "platform/audio/Synth.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

using namespace gf;

namespace {
void Background() {
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}
// Synthesised once per run on another thread, from the first level scene on, so the start
// does not wait for it; the first sound played waits for the rest, if any.
// Its threads (the clips it farms out inherit this) give way to the game's: on a single core
// the first frames come first, and the sounds in the gaps between them.
std::shared_future<synth::SoundBank> StartSynthesis() {
  return std::async(synth::kLaunch, [] {
           Background();
           return synth::SoundBank::Make();
         }).share();
}
std::shared_future<synth::SoundBank>& Synthesis() {
  static std::shared_future<synth::SoundBank> bank = StartSynthesis();  // not run state: the same clips every run
  return bank;
}
const synth::SoundBank& Bank() { return Synthesis().get(); }

// At half rate: the loops have nothing above 8 kHz, and are made in half the time.
constexpr int kMusicRate = 22050;
// Where there is one thread (the browser), a loop is made a few notes a frame instead.
constexpr size_t kMusicNotesPerFrame = 6;
std::map<int, ClipPtr>& MadeLoops() {
  static std::map<int, ClipPtr> made;  // not run state: the same clips every run
  return made;
}

// Each theme's loop is made the first time it is asked for, off the main thread.
std::shared_future<ClipPtr> MusicFor(int theme) {
  static std::mutex lock;                                     // not run state: guards the cache below
  static std::map<int, std::shared_future<ClipPtr>> loops;   // not run state: the same clips every run
  std::lock_guard<std::mutex> g(lock);
  auto it = loops.find(theme);
  if (it != loops.end()) return it->second;
  auto f = std::async(synth::kLaunch, [theme] {
             Background();
             return synth::MusicLoop(theme, kMusicRate);
           }).share();
  loops.emplace(theme, f);
  return f;
}

void Restart(const std::unique_ptr<AudioSource>& s, ClipPtr synth::SoundBank::*clip) {
  if (!s) return;
  if (!s->GetClip()) s->SetClip(Bank().*clip);
  s->Play();
}

// How long the win jingle holds the music down, and how far.
constexpr float kDuckLevel = 0.25f;
constexpr double kDuckSeconds = 1.4;
}  // namespace

void SoundsManager::Awake() {
  instance = this;
  Synthesis();
  if (!Win) Win = std::make_unique<AudioSource>("Win");
  if (!WallHit) WallHit = std::make_unique<AudioSource>("WallHit");
  if (!Cannon) Cannon = std::make_unique<AudioSource>("Cannon");
  if (!Explosion) Explosion = std::make_unique<AudioSource>("Explosion");
  // Headroom: a busy moment (shots, clinks, a shatter and the music) stays clear of the limiter.
  Cannon->SetVolume(0.6f);
  WallHit->SetVolume(0.7f);
  Explosion->SetVolume(0.8f);
  Win->SetVolume(0.8f);
  Button::onAnyClick() = [] {
    if (SoundsManager* s = instance.Get()) s->ClickSound();
  };
  ApplyMusicVolume();
}

void SoundsManager::OnDestroy() {
  StopMusic();
  Button::onAnyClick() = nullptr;
}

void SoundsManager::Update() { StartMusicIfReady(); }

void SoundsManager::Effect(const ClipPtr& clip, float volume, float pitch, int maxSame) {
  PlayOptions o;
  o.volume = std::clamp(volume, 0.f, 1.f);
  o.pitch = pitch;
  o.maxSame = maxSame;
  Mixer::Main().Play(clip, o);
}

void SoundsManager::WinSound() {
  Mixer::Main().Duck(kDuckLevel, kDuckSeconds);
  Restart(Win, &synth::SoundBank::winJingle);
}
void SoundsManager::WallHitSound() {
  Restart(WallHit, &synth::SoundBank::wallHit);
  Effect(Bank().clank, 0.6f, 0.95f + 0.1f * std::uniform_real_distribution<float>(0, 1)(variation_), 3);
}
void SoundsManager::CannonSound() { Restart(Cannon, &synth::SoundBank::cannonShot); }
void SoundsManager::ExplosionSound() { Restart(Explosion, &synth::SoundBank::explosion); }

float SoundsManager::ComboPitch(int combo) {
  // Up the major scale, one step a hit, held at two octaves.
  static constexpr int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
  int i = std::clamp(combo - 1, 0, static_cast<int>(std::size(kSteps)) - 1);
  return std::pow(2.f, kSteps[i] / 12.f);
}

void SoundsManager::GlassHitSound(float strength, int combo) {
  const synth::SoundBank& bank = Bank();
  std::uniform_int_distribution<size_t> which(0, bank.glass.size() - 1);
  // Less than half a semitone either way, so each step of a combo is still heard going up.
  std::uniform_real_distribution<float> detune(-0.02f, 0.02f);
  const ClipPtr& clip = bank.glass[which(variation_)];
  float pitch = ComboPitch(combo) * (1.f + detune(variation_));
  // Harder hits ring louder and a touch lower.
  float s = std::clamp(strength, 0.f, 2.f);
  Effect(clip, 0.3f + 0.25f * s, pitch * (1.05f - 0.05f * s), 4);
}

void SoundsManager::ShatterSound() {
  std::uniform_real_distribution<float> p(0.92f, 1.06f);
  Effect(Bank().shatter, 0.6f, p(variation_), 3);
}
void SoundsManager::GateSound() { Effect(Bank().gate, 0.7f, 1.f, 2); }
void SoundsManager::ShardSound() { Effect(Bank().shard, 0.85f, 1.f, 2); }
void SoundsManager::MoverSound() { Effect(Bank().mover, 0.75f, 1.f, 2); }
void SoundsManager::CubeSound(float strength) {
  std::uniform_real_distribution<float> p(0.9f, 1.15f);
  Effect(Bank().cube, 0.3f + 0.4f * std::clamp(strength, 0.f, 1.f), p(variation_), 4);
}
void SoundsManager::CoinClinkSound(float strength) {
  // A heap settling makes dozens of contacts a frame: one clink a frame is plenty.
  long frame = Time::frameCount;
  if (frame == lastClinkFrame_) return;
  lastClinkFrame_ = frame;
  std::uniform_real_distribution<float> p(0.85f, 1.2f);
  Effect(Bank().coinClink, 0.2f + 0.5f * std::clamp(strength, 0.f, 1.f), p(variation_), 4);
}
void SoundsManager::CoinSound() { Effect(Bank().coin, 0.6f, 1.f, 3); }
void SoundsManager::ClickSound() { Effect(Bank().click, 0.6f, 1.f, 2); }
void SoundsManager::RevealSound() { Effect(Bank().reward, 0.9f, 1.f, 1); }
void SoundsManager::TickSound() {
  std::uniform_real_distribution<float> p(0.97f, 1.03f);
  Effect(Bank().tick, 0.6f, p(variation_), 3);
}

void SoundsManager::PlayMusic(int theme) {
  theme = ((theme % synth::kMusicThemes) + synth::kMusicThemes) % synth::kMusicThemes;
  if (theme == musicWanted_) return;
  musicWanted_ = theme;
  MusicFor(theme);  // starts making it
  StartMusicIfReady();
}

void SoundsManager::StartMusicIfReady() {
  if (musicWanted_ < 0 || musicWanted_ == musicTheme_) return;
  ClipPtr loop = MusicReady(musicWanted_);
  if (!loop) return;
  if (musicVoice_) Mixer::Main().Release(musicVoice_);
  PlayOptions o;
  o.bus = Bus::Music;
  o.loop = true;
  musicVoice_ = Mixer::Main().Play(loop, o);
  musicTheme_ = musicWanted_;
}

ClipPtr SoundsManager::MusicReady(int theme) {
  if constexpr (synth::kLaunch == std::launch::deferred) {
    auto& made = MadeLoops();
    if (auto it = made.find(theme); it != made.end()) return it->second;
    if (!making_ || makingTheme_ != theme) {
      making_ = std::make_unique<synth::MusicMaker>(theme, kMusicRate);
      makingTheme_ = theme;
    }
    if (!WaitForMusic && !making_->Step(kMusicNotesPerFrame)) return nullptr;
    ClipPtr clip = making_->Finish();
    made[theme] = clip;
    making_.reset();
    return clip;
  } else {
    auto loop = MusicFor(theme);
    if (!WaitForMusic && loop.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    return loop.get();
  }
}

void SoundsManager::StopMusic() {
  if (musicVoice_) Mixer::Main().Release(musicVoice_);
  musicVoice_ = 0;
  musicTheme_ = musicWanted_ = -1;
}

bool SoundsManager::MusicPlaying() const { return musicVoice_ && Mixer::Main().IsPlaying(musicVoice_); }

void SoundsManager::ApplyMusicVolume() { Mixer::Main().SetBusVolume(Bus::Music, prefs::Get(keys::MusicVolume)); }

void SoundsManager::Describe() {
  RegisterType<SoundsManager>("SoundsManager")
      .Op("WinSound", &SoundsManager::WinSound)
      .Op("WallHitSound", &SoundsManager::WallHitSound)
      .Op("CannonSound", &SoundsManager::CannonSound)
      .Op("ExplosionSound", &SoundsManager::ExplosionSound)
      .Op("ShatterSound", &SoundsManager::ShatterSound)
      .Op("ClickSound", &SoundsManager::ClickSound)
      .Op("RevealSound", &SoundsManager::RevealSound)
      .Op("TickSound", &SoundsManager::TickSound);
}
