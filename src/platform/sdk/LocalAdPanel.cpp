/*
 * Builds the ad screen once from scene nodes, then copies the network's state onto it on every
 * update. Taps travel the other way, from the two buttons into Click and Close. The panel keeps no
 * ad state of its own: it learns that an ad began or ended by polling Showing, and the countdown
 * comes from SecondsLeft.
 */
#include "platform/sdk/LocalAdPanel.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/sdk/LocalAdsNetwork.h"
#include "platform/ui/Ui.h"

namespace gf {
namespace {
Text* Label(GameObject* go, lang::Message text, float size) {
  auto* t = go->AddComponent<Text>();
  t->Set(std::move(text));
  t->fontSize = size;
  return t;
}
GameObject* Node(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  GameObject* go = parent->scene().CreateObject(name, parent);
  AddRect(go, anchor, pos, size);
  return go;
}
Button* Control(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                glm::vec4 color, lang::Message caption, float fontSize) {
  GameObject* go = Node(parent, name, anchor, pos, size);
  auto* bg = go->AddComponent<Image>();
  bg->color = color;
  // A fifth of the shorter side: 14.4 for the 72 by 72 close control, 84 for the 420 square click
  // area.
  bg->cornerRadius = std::min(size.x, size.y) * 0.2f;
  GameObject* tx = parent->scene().CreateObject(name + "Caption", go);
  tx->AddComponent<RectTransform>()->Stretch();
  Label(tx, std::move(caption), fontSize);
  return go->AddComponent<Button>();
}
}  // namespace

LocalAdPanel* LocalAdPanel::Create(GameObject* owner, LocalAdsNetwork& network) {
  Scene& scene = owner->scene();
  GameObject* root = scene.CreateObject("LocalAdPanel", owner);
  root->AddComponent<Canvas>()->sortOrder = kSortOrder;
  root->AddComponent<RectTransform>()->Stretch();
  auto* panel = root->AddComponent<LocalAdPanel>();
  panel->network_ = &network;

  // The screen blocks every tap meant for the game below it.
  GameObject* screen = scene.CreateObject("AdScreen", root);
  screen->AddComponent<RectTransform>()->Stretch();
  screen->AddComponent<Image>()->color = {0.08f, 0.09f, 0.14f, 0.97f};
  Label(Node(screen, "AdTitle", {0.5f, 0.f}, {0, 150}, {480, 60}), lang::Fmt("Rewarded ad"), 44);
  panel->countdown_ = Label(Node(screen, "AdCountdown", {0.5f, 0.f}, {0, 215}, {480, 44}), lang::Message{}, 30);
  panel->countdown_->color = {0.8f, 0.85f, 1.f, 1.f};
  Control(screen, "AdClickArea", {0.5f, 0.5f}, {0, 40}, {420, 420}, {0.22f, 0.42f, 0.85f, 1.f}, lang::Fmt("Tap to learn more"),
          30)
      ->AddListener([&network] { network.Click(); });
  Control(screen, "AdCloseBut", {1.f, 0.f}, {-50, 50}, {72, 72}, {0.3f, 0.3f, 0.35f, 1.f}, lang::Fmt("X"), 32)
      ->AddListener([&network] { network.Close(); });
  panel->screen_ = screen;
  // Hidden until an ad shows. The component sits on the root, so switching this child off leaves
  // the object that carries Update active.
  screen->SetActive(false);
  return panel;
}

lang::Message LocalAdPanel::CountdownText(double secondsLeft) {
  // Taking off a millionth absorbs rounding noise: 5.0000001 still reads 5, not 6, while 4.2
  // rounds up to 5. A negative rest reads 0.
  long s = static_cast<long>(std::ceil(secondsLeft - 1e-6));
  return lang::Fmt("Reward in {0}", std::max(0L, s));
}

void LocalAdPanel::Update() {
  bool showing = network_ && network_->Showing();
  // Touches the screen only when the state flips, not on every update.
  if (screen_ && screen_->activeSelf() != showing) screen_->SetActive(showing);
  if (showing && countdown_) countdown_->Set(CountdownText(network_->SecondsLeft()));
}

}  // namespace gf
