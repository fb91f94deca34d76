/*
 * Shows first-time help over a level: a tapping hand on the first level and at most one written
 * hint about an element the layout contains. Begin runs on the first Update and chooses both;
 * later frames animate the hand and take each down. Stored flags keep them from coming back: the
 * hint's is set as soon as it appears, the hand's only after a shot.
 */
#include "level/Tutorial.h"

#include <cmath>
#include <typeindex>

#include "base/PrefsKeys.h"
#include "level/HitFeedback.h"
#include "level/UiManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/ui/Lang.h"

using namespace gf;

// The order is the priority: a layout with several new elements gets the earliest, and the others
// wait for a later level.
const std::vector<Tutorial::Lesson>& Tutorial::Lessons() {
  static const std::vector<Lesson> lessons = {  // not run state: constant
      {&keys::HintObstacleShown, "Obstacle", lang::Say("hit the glass, not the stripes")},
      {&keys::HintTntShown, "TntBlock", lang::Say("TNT blasts away all around it")},
      {&keys::HintGateShown, "Multiply", lang::Say("a gate turns one ball into four")},
      {&keys::HintShardShown, "Shard", lang::Say("a ball breaks through crystal")},
      {&keys::HintMoverShown, "Mover", lang::Say("hit a mover and it springs open")},
      {&keys::HintCubesShown, "CreativeGenerator", lang::Say("knock the cubes aside")},
  };
  return lessons;
}

namespace {
// Walks the whole subtree with an explicit stack and matches a tag or the registered name of a
// component's actual type, so the names in the lesson table must agree with one of those.
bool Has(GameObject* root, const std::string& what) {
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g->CompareTag(what)) return true;
    for (const auto& b : g->components()) {
      if (!b) continue;
      const Behaviour& behaviour = *b;
      if (const TypeInfo* t = Types::Find(std::type_index(typeid(behaviour))); t && t->name == what) return true;
    }
    for (Transform* c : g->transform().children()) stack.push_back(c->gameObject());
  }
  return false;
}
}  // namespace

const Tutorial::Lesson* Tutorial::LessonFor(GameObject* layout) {
  if (!layout) return nullptr;
  for (const Lesson& l : Lessons())
    if (prefs::Get(*l.key) == 0 && Has(layout, l.what)) return &l;
  return nullptr;
}

void Tutorial::Start() {
  if (Hand) Hand->gameObject()->SetActive(false);
  if (Hint) Hint->gameObject()->SetActive(false);
}

void Tutorial::Begin() {
  begun_ = true;
  if (prefs::Get(keys::CurLevel) == 1 && prefs::Get(keys::TutorialTapShown) == 0 && Hand) {
    Hand->gameObject()->SetActive(true);
    handUp_ = true;
  }
  // The layout is the scene's root that holds the glass, loaded by the controller's start.
  GameObject* layout = nullptr;
  // rfind with position 0 tests only the start of the name; if several roots match, the last one
  // is used.
  for (GameObject* r : scene().Roots())
    if (r->name.rfind("Level_", 0) == 0) layout = r;
  if (const Lesson* l = LessonFor(layout); l && Hint) {
    Hint->text = l->hint;
    Hint->gameObject()->SetActive(true);
    hintLeft_ = HintSeconds;
    // Shots are counted from here, whatever the total already is.
    shotsAtHint_ = HitFeedback::report.value().shots;
    prefs::Set(*l->key, 1);
  }
}

void Tutorial::Update() {
  if (!begun_) Begin();
  age_ += Time::deltaTime;
  const int shots = HitFeedback::report.value().shots;
  if (handUp_) {
    if (UiManager::gameCondition != GameCondition::Started) {
      // The level ended without a shot (nothing to knock off): the lesson waits for the next.
      handUp_ = false;
      Hand->gameObject()->SetActive(false);
    } else if (shots > 0) {
      handUp_ = false;
      Hand->gameObject()->SetActive(false);
      prefs::Set(keys::TutorialTapShown, 1);
    } else if (Hand) {
      // Two lines saying the same, one over the other, read as neither.
      UiManager* ui = UiManager::instance.Get();
      if (HandCaption) HandCaption->SetActive(!(ui && ui->Hud && ui->Hud->TapToStartShown()));
      // A tap, again and again: the hand dips and presses.
      float phase = std::fmod(age_, 1.1f) / 1.1f;
      // The press fills the first quarter of each 1.1 s cycle: at phase 0.125 the sine is 1 and
      // the scale 0.88, and for the rest the hand stays at full size.
      float press = phase < 0.25f ? std::sin(phase / 0.25f * 3.14159265f) : 0.f;
      Hand->transform().SetLocalScale(glm::vec3(1.f - 0.12f * press));
    }
  }
  if (hintLeft_ > 0) {
    hintLeft_ -= Time::deltaTime;
    // A shot taken after a second of reading ends it too.
    bool read = shots > shotsAtHint_ && hintLeft_ < HintSeconds - 1.f;
    // A shot made during the first second counts too, once that second is over.
    if (hintLeft_ <= 0 || read) {
      hintLeft_ = 0;
      if (Hint) Hint->gameObject()->SetActive(false);
    }
  }
}

void Tutorial::Describe() {
  RegisterType<Tutorial>("Tutorial")
      .Field("Hand", &Tutorial::Hand)
      .Field("HandCaption", &Tutorial::HandCaption)
      .Field("Hint", &Tutorial::Hint)
      .Field("HintSeconds", &Tutorial::HintSeconds);
}
