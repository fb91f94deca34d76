#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/Perks.h"
#include "platform/scene/Behaviour.h"
#include "platform/tween/Tween.h"

// The perk info panel over the play screen: banner n-1 lists n perks, one line each (a line is
// an image whose first child carries the text). `Cannon::ShowPerksInfo` says what to list.
class PerkPanel : public gf::Behaviour {
 public:
  std::vector<gf::Ref<gf::GameObject>> PerksBannersList;
  // Says so when the cannon has no perks, instead of an empty dimmed screen.
  gf::Ref<gf::GameObject> NoPerksBanner;

  // Opens the panel with one line per perk, the no-perks banner when the list is empty, and no
  // banner when it is longer than the longest one.
  void Show(const std::vector<PerkEntry>& list, const std::array<std::string, kPerkCount>& positive,
            const std::array<std::string, kPerkCount>& negative);
  void Close();
  // Controls: the panel of the cannon in use, and closing it.
  void ShowCurrent();
  void CloseByControl();
  static void Describe();

 private:
  gf::TweenHandle pop_;
};
