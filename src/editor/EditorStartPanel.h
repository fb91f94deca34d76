#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// Where a level begins: an empty stage, a copy of a built-in level (its number chosen with
// - and +), or one of the player's saved levels, a page of them at a time.
class EditorStartPanel : public gf::Behaviour {
 public:
  gf::Ref<gf::Text> CopyCaption;
  std::vector<gf::Ref<gf::GameObject>> SavedButtons;  // caption as first child
  gf::Ref<gf::GameObject> MoreBut;
  gf::Ref<gf::GameObject> NoSavedText;

  void Show(int copyLevel, const std::vector<std::string>& savedNames, bool more);
  void Hide() { gameObject()->SetActive(false); }
  size_t PageSize() const { return SavedButtons.size(); }
  static void Describe();
};
