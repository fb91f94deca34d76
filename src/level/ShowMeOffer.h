#pragma once
#include <functional>

#include "base/RunState.h"
#include "platform/scene/Behaviour.h"

// The fail screen's "SHOW ME": offered from the third failure in a row on a level that has a
// demonstration, and the demonstration started from it.
class ShowMeOffer : public gf::Behaviour {
 public:
  static constexpr int SHOW_ME_AFTER = 3;
  // This attempt is the show-me demonstration: it pays nothing and opens no win screen.
  static inline RunState<bool> Demonstration{false};
  // Wired by the game: whether a layout has a demonstration, and starting one.
  static inline RunState<std::function<bool(int layout)>> HasDemonstration;
  static inline RunState<std::function<void(int layout)>> StartDemonstration;

  // The fail screen of `layout` offers "show me" now.
  static bool Due(int layout);
  // The control: the demonstration of the level in play.
  void ShowMe();
  static void Describe();
};
