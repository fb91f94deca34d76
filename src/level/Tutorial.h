#pragma once
#include <string>
#include <vector>

#include "base/PrefsKeys.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The teaching of the first levels: on level 1 a hand shows where to tap until the first
// shot; on the first level with obstacles, and on the first level with each kind of block, a
// one-line hint. Each is shown once per player: its store key says it has been.
class Tutorial : public gf::Behaviour {
 public:
  gf::Ref<gf::RectTransform> Hand;
  gf::Ref<gf::GameObject> HandCaption;  // "TAP TO SHOOT", once "TAP TO START" has gone
  gf::Ref<gf::Text> Hint;
  float HintSeconds = 4.f;  // of game time, or until the first shot after it

  struct Lesson {
    const keys::IntKey* key;  // 1 once it has been shown
    const char* what;      // a tag or a registered behaviour of the layout
    const char* hint;
  };
  // In order: a layout that teaches two things shows the first it has not shown yet.
  static const std::vector<Lesson>& Lessons();

  void Start() override;
  void Update() override;
  // The lesson this layout teaches, or none.
  static const Lesson* LessonFor(gf::GameObject* layout);
  static void Describe();

 private:
  void Begin();
  bool begun_ = false;
  bool handUp_ = false;
  float hintLeft_ = 0;
  int shotsAtHint_ = 0;
  float age_ = 0;
};
