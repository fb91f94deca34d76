/*
 * Shows one selected piece by refilling a fixed set of row objects instead of building controls.
 * Show wakes the panel, writes the texts and hides the rows left over.
 */
#include "editor/EditorInspector.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

using namespace gf;

namespace {
// A row's children: label, minus, value, plus.
Text* ChildText(GameObject* g, int i) {
  // A row with too few children gives null, which Show skips.
  return i < g->transform().childCount() ? g->transform().GetChild(i)->gameObject()->GetComponent<Text>() : nullptr;
}
}  // namespace

void EditorInspector::Show(const std::string& title, const std::vector<Row>& rows, bool turns) {
  gameObject()->SetActive(true);
  if (TitleText) TitleText->text = title;
  // The loop runs over the controls, not the data: with six controls and four rows, the last two
  // are hidden.
  for (size_t i = 0; i < Rows.size(); ++i) {
    GameObject* r = Rows[i].Get();
    if (!r) continue;
    bool used = i < rows.size();
    r->SetActive(used);
    if (!used) continue;
    if (Text* t = ChildText(r, 0)) t->text = rows[i].label;
    if (Text* t = ChildText(r, 2)) t->text = rows[i].value;
  }
  SetActive(TurnButs, turns);
}

void EditorInspector::Describe() {
  RegisterType<EditorInspector>("EditorInspector")
      .Field("TitleText", &EditorInspector::TitleText)
      .Field("Rows", &EditorInspector::Rows)
      .Field("TurnButs", &EditorInspector::TurnButs);
}
