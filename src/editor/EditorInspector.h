#pragma once
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The selected piece's panel: its kind, a row per field (label, value, - and +), turn and
// delete. The controls call the editor; this panel only shows.
class EditorInspector : public gf::Behaviour {
 public:
  struct Row {
    std::string label;  // English
    std::string value;  // as shown, numbers only (no translation needed)
  };
  gf::Ref<gf::Text> TitleText;
  std::vector<gf::Ref<gf::GameObject>> Rows;  // children: label text, value text, minus, plus
  gf::Ref<gf::GameObject> TurnButs;           // shown for pieces that turn

  void Show(const std::string& title, const std::vector<Row>& rows, bool turns);
  void Hide() { gameObject()->SetActive(false); }
  static void Describe();
};
