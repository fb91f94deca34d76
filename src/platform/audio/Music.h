#pragma once
#include <cstddef>
#include <memory>

#include "platform/audio/Clip.h"

namespace gf::synth {

// Short music loops sequenced from the synthesiser's own instruments (a plucked bass, soft
// keys, a bell lead, a kick and a hat), one per world theme: each theme has its own key,
// mode, tempo, chord progression and melody. A loop is four bars long and seamless: notes
// still ringing at its end carry over into its start, so a looping voice never clicks.
inline constexpr int kMusicThemes = 10;

// Any theme number: they repeat every kMusicThemes. The same clip on every run.
ClipPtr MusicLoop(int theme, int sampleRate = 44100);

// The same loop made a few notes at a time, for a thread that may not stall (the browser's):
// Step renders up to `notes` more and says whether all are in; Finish makes what is left and
// hands over the clip, the same as MusicLoop's.
class MusicMaker {
 public:
  MusicMaker(int theme, int sampleRate = 44100);
  ~MusicMaker();
  MusicMaker(MusicMaker&&) noexcept;
  MusicMaker& operator=(MusicMaker&&) noexcept;
  bool Step(size_t notes);
  ClipPtr Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace gf::synth
