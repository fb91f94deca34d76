/*
 * Builds UI nodes by creating an object, giving it a rectangle and hanging visuals on it.
 * ButtonNode composes the others: Node for the frame, Panel for the background and icon, Stretch
 * and Label for the caption. The parent must not be null, since a child is created in its parent's
 * scene.
 */
#include "game/UiBuild.h"

#include "platform/scene/Scene.h"

using namespace gf;

namespace uib {

GameObject* Node(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 glm::vec2 pivot) {
  GameObject* go = parent->scene().CreateObject(name, parent);
  AddRect(go, anchor, pos, size, pivot);
  return go;
}

GameObject* Stretch(GameObject* parent, const std::string& name) {
  GameObject* go = parent->scene().CreateObject(name, parent);
  go->AddComponent<RectTransform>()->Stretch();
  return go;
}

Image* Panel(GameObject* go, glm::vec4 color, float radius, const std::string& picture) {
  auto* img = go->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  img->picture = picture;
  return img;
}

Text* Label(GameObject* go, const std::string& text, float size, glm::vec4 color, Text::Align align) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  return t;
}

Button* ButtonNode(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                   glm::vec4 color, const std::string& picture, const std::string& caption) {
  GameObject* go = Node(parent, name, anchor, pos, size);
  // The shorter side sets the rounding and the icon: a 200 by 80 button gets a radius of 24 and an
  // icon 49.6 square.
  Image* bg = Panel(go, color, std::min(size.x, size.y) * 0.3f);
  bg->shadow = 6.f;
  if (!picture.empty()) {
    GameObject* ic = Node(go, name + "Icon", {0.5f, 0.5f}, {0, 0}, glm::vec2(std::min(size.x, size.y) * 0.62f));
    Image* i = Panel(ic, {1, 1, 1, 1}, 0, picture);
    // The icon lies over the button and must not catch the pointer in its place.
    i->raycastTarget = false;
  }
  if (!caption.empty()) {
    GameObject* tx = Stretch(go, name + "Caption");
    Label(tx, caption, size.y * 0.42f);
  }
  return go->AddComponent<Button>();
}

GameObject* Canvas(Scene& scene, const std::string& name, int sortOrder) {
  GameObject* go = scene.CreateObject(name);
  // Inside this namespace plain Canvas names the function, so the component type needs its
  // qualifier.
  auto* c = go->AddComponent<gf::Canvas>();
  c->sortOrder = sortOrder;
  go->AddComponent<RectTransform>()->Stretch();
  return go;
}

}  // namespace uib
