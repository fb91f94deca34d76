#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The row of pieces a tap on the stage places: one control per kind, the chosen one lit.
class EditorPalette : public gf::Behaviour {
 public:
  std::vector<gf::Ref<gf::GameObject>> Buttons;  // each with its caption as first child
  glm::vec4 ChosenColor{1.f, 0.62f, 0.11f, 1.f};
  glm::vec4 IdleColor{0.11f, 0.21f, 0.34f, 0.85f};

  // Captions (English) of the kinds in order; `chosen` is lit (-1: none).
  void Show(const std::vector<std::string>& captions, int chosen);
  static void Describe();
};
