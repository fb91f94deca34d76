/*
 * Fills a fixed set of buttons from a list of captions and tints one as chosen. A new list needs
 * only another Show, which sets every used button's colour again, so the earlier choice loses its
 * light.
 */
#include "editor/EditorPalette.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

using namespace gf;

void EditorPalette::Show(const std::vector<std::string>& captions, int chosen) {
  gameObject()->SetActive(true);
  for (size_t i = 0; i < Buttons.size(); ++i) {
    GameObject* b = Buttons[i].Get();
    if (!b) continue;
    bool used = i < captions.size();
    b->SetActive(used);
    if (!used) continue;
    // With `chosen` at -1 no index matches, so each used button gets IdleColor.
    if (Image* img = b->GetComponent<Image>()) img->color = static_cast<int>(i) == chosen ? ChosenColor : IdleColor;
    if (b->transform().childCount() > 0)
      if (Text* t = b->transform().GetChild(0)->gameObject()->GetComponent<Text>()) t->text = captions[i];
  }
}

void EditorPalette::Describe() {
  RegisterType<EditorPalette>("EditorPalette")
      .Field("Buttons", &EditorPalette::Buttons)
      .Field("ChosenColor", &EditorPalette::ChosenColor)
      .Field("IdleColor", &EditorPalette::IdleColor);
}
