#pragma once
#include "platform/audio/Clip.h"

namespace gf::synth {

// Short music loops sequenced from the synthesiser's own instruments (a plucked bass, soft
// keys, a bell lead, a kick and a hat), one per world theme: each theme has its own key,
// mode, tempo, chord progression and melody. A loop is four bars long and seamless: notes
// still ringing at its end carry over into its start, so a looping voice never clicks.
inline constexpr int kMusicThemes = 10;

// Any theme number: they repeat every kMusicThemes. The same clip on every run.
ClipPtr MusicLoop(int theme, int sampleRate = 44100);

}  // namespace gf::synth
