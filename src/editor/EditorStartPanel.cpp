/*
 * Fills the start panel one page at a time: the caller passes the names for the page, and Show
 * spreads them over the existing buttons. Badges arrive separately through SetBadge, by row on the
 * current page, and the notice about damaged files is set on its own.
 */
#include "editor/EditorStartPanel.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

using namespace gf;

void EditorStartPanel::Show(int copyLevel, const std::vector<std::string>& savedNames, bool more) {
  gameObject()->SetActive(true);
  if (CopyCaption) CopyCaption->Set(lang::Fmt("COPY LEVEL {0}", copyLevel));
  for (size_t i = 0; i < SavedButtons.size(); ++i) {
    GameObject* b = SavedButtons[i].Get();
    if (!b) continue;
    bool used = i < savedNames.size();
    b->SetActive(used);
    if (used && b->transform().childCount() > 0)
      if (Text* t = b->transform().GetChild(0)->gameObject()->GetComponent<Text>()) t->Set(lang::Fmt("{0}", lang::Arg::Raw(savedNames[i])));
    // Wipes the verdict of whatever level held this row before, so call SetBadge after Show, not
    // before it. Only the text is cleared; the colour stays until the next SetBadge.
    if (i < SavedBadges.size() && SavedBadges[i]) SavedBadges[i]->Set(lang::Fmt(""));
  }
  SetActive(MoreBut, more);
  SetActive(NoSavedText, savedNames.empty());
}

void EditorStartPanel::SetBadge(size_t row, const levelcheck::Badge& b) {
  // A row without a badge control is ignored.
  if (row >= SavedBadges.size() || !SavedBadges[row]) return;
  Text* t = SavedBadges[row].Get();
  t->Set(b.text);
  using V = levelcheck::Verdict;
  // Any other verdict, such as Checking, falls through to a fainter white.
  t->color = b.verdict == V::Ok        ? glm::vec4(0.55f, 0.95f, 0.85f, 1.f)
             : b.verdict == V::Warning ? glm::vec4(1.f, 0.75f, 0.35f, 1.f)
             : b.verdict == V::Error   ? glm::vec4(1.f, 0.55f, 0.55f, 1.f)
                                       : glm::vec4(1.f, 1.f, 1.f, 0.7f);
}

void EditorStartPanel::ShowNotice(const std::vector<std::string>& files) {
  if (!NoticeText) return;
  std::string list;
  // The separator goes before every name but the first: a and b give "a, b".
  for (const std::string& f : files) list += (list.empty() ? "" : ", ") + f;
  NoticeText->gameObject()->SetActive(!files.empty());
  if (!files.empty()) NoticeText->Set(lang::Fmt("Damaged, kept aside: {0}", lang::Arg::Raw(list)));
}

void EditorStartPanel::Describe() {
  RegisterType<EditorStartPanel>("EditorStartPanel")
      .Field("CopyCaption", &EditorStartPanel::CopyCaption)
      .Field("SavedButtons", &EditorStartPanel::SavedButtons)
      .Field("SavedBadges", &EditorStartPanel::SavedBadges)
      .Field("MoreBut", &EditorStartPanel::MoreBut)
      .Field("NoSavedText", &EditorStartPanel::NoSavedText)
      .Field("NoticeText", &EditorStartPanel::NoticeText);
}
