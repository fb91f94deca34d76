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
  }
  SetActive(MoreBut, more);
  SetActive(NoSavedText, savedNames.empty());
}

void EditorStartPanel::Describe() {
  RegisterType<EditorStartPanel>("EditorStartPanel")
      .Field("CopyCaption", &EditorStartPanel::CopyCaption)
      .Field("SavedButtons", &EditorStartPanel::SavedButtons)
      .Field("MoreBut", &EditorStartPanel::MoreBut)
      .Field("NoSavedText", &EditorStartPanel::NoSavedText);
}
