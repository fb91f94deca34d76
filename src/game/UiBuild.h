#pragma once
#include <string>

#include "platform/ui/Ui.h"

// Small helpers the scene builders use to lay out UI nodes.
namespace uib {

gf::GameObject* Node(gf::GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                     glm::vec2 pivot = {0.5f, 0.5f});
gf::GameObject* Stretch(gf::GameObject* parent, const std::string& name);
gf::Image* Panel(gf::GameObject* go, glm::vec4 color, float radius = 0.f, const std::string& picture = "");
gf::Text* Label(gf::GameObject* go, const std::string& text, float size, glm::vec4 color = {1, 1, 1, 1},
                gf::Text::Align align = gf::Text::Align::Center);
// A button node with a rounded panel and an icon or a caption, bound to an operation.
gf::Button* ButtonNode(gf::GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                       glm::vec4 color, const std::string& picture, const std::string& caption);
gf::GameObject* Canvas(gf::Scene& scene, const std::string& name, int sortOrder);

inline glm::vec4 Hex(unsigned rgb, float a = 1.f) {
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}

}  // namespace uib
