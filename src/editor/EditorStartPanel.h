#pragma once
#include <string>
#include <vector>

#include "editor/LevelCheck.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// Where a level begins: an empty stage, a copy of a built-in level (its number chosen with
// - and +), or one of the player's saved levels, a page of them at a time, each with the
// checker's badge.
class EditorStartPanel : public gf::Behaviour {
 public:
  gf::Ref<gf::Text> CopyCaption;
  std::vector<gf::Ref<gf::GameObject>> SavedButtons;  // caption as first child
  std::vector<gf::Ref<gf::Text>> SavedBadges;         // one under each saved level's name
  gf::Ref<gf::GameObject> MoreBut;
  gf::Ref<gf::GameObject> NoSavedText;
  gf::Ref<gf::Text> NoticeText;  // damaged files set aside

  void Show(int copyLevel, const std::vector<std::string>& savedNames, bool more);
  void Hide() { gameObject()->SetActive(false); }
  // The badge of the row's level, coloured by its verdict.
  void SetBadge(size_t row, const levelcheck::Badge& badge);
  // The files that were damaged and kept aside (none: the notice goes).
  void ShowNotice(const std::vector<std::string>& files);
  size_t PageSize() const { return SavedButtons.size(); }
  static void Describe();
};
