#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boosters/Boosters.h"
#include "platform/audio/Clip.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Ui.h"
#include "shooting/Ball.h"
#include "services/SoundsManager.h"
#include "shooting/Cannon.h"
#include "support/GameFixture.h"

// Counts how often one sound of the level starts: the sound is moved onto a mixer of its own,
// whose voice ids are handed out one by one, so a probe voice tells how many came before it.
class SoundCounter {
 public:
  void Attach(std::unique_ptr<gf::AudioSource>& slot) {
    slot = std::make_unique<gf::AudioSource>("counted", clip_, &mixer_);
  }
  int Count() {
    uint32_t id = mixer_.Play(clip_);
    mixer_.Stop(id);
    ++probes_;
    return static_cast<int>(id) - probes_;
  }

 private:
  gf::Mixer mixer_;
  gf::ClipPtr clip_ = gf::MakeClip("counted", 44100, 1, std::vector<float>(64, 0.f));
  int probes_ = 0;
};

// The level scene with a chosen cannon and layout, a pointer to press and a record of every
// ball that appears (when, where, what kind).
class ShootingFixture : public GameFixture {
 protected:
  static constexpr glm::vec2 kFirePoint{270, 600};  // not over any UI

  struct Spawn {
    double time;
    glm::vec3 position;
    glm::vec3 scale;
    Boosters::BoosterType type;
    gf::Ref<gf::GameObject> ball;
  };

  void Prepare() override {
    Prefs().SetInt("CurLevel", layout + 1);
    Prefs().SetInt("CurCannon", cannon);
    for (auto& [k, v] : floats) Prefs().SetFloat(k, v);
    for (auto& [k, v] : ints) Prefs().SetInt(k, v);
    Cannon::OnShoot.Add(this, [this] { ++shots; });
  }

  // The first frame, then the tap-to-start overlay goes: from now a press fires.
  void StartPlay() {
    Step();
    gf::UiInput::FindButton(app->scene(), "TapToStart")->Click();
    SoundsManager* sounds = SoundsManager::instance.Get();
    cannonSound.Attach(sounds->Cannon);
    wallHitSound.Attach(sounds->WallHit);
    explosionSound.Attach(sounds->Explosion);
  }
  void Hold(bool pressed, glm::vec2 at = kFirePoint) { app->SetScriptedPointer(pressed, at); }
  void Step() {
    app->Frame();
    Track();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Pointer down for one frame, then up.
  void Tap() {
    Hold(true);
    Step();
    Hold(false);
    Step();
  }
  void StepUntil(double t) {
    while (gf::Time::time + 1e-9 < t) Step();
  }
  // One tap every `spacing` frames.
  void TapEvery(int spacing, int count) {
    for (int i = 0; i < count; ++i) {
      Hold(true);
      Step();
      Hold(false);
      Steps(spacing - 1);
    }
  }
  Cannon* TheCannon() { return Cannon::instance.Get(); }
  gf::GameObject* Object(const std::string& name) { return app->scene().FindIncludingInactive(name); }
  std::string TextOf(const std::string& name) {
    gf::GameObject* g = Object(name);
    gf::Text* t = g ? g->GetComponent<gf::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // Makes a booster the running one.
  void RunBooster(Boosters::BoosterType type) {
    Boosters* b = Boosters::Instance.Get();
    b->_boosters.push_back({"test", type, "", true});
    b->SetCurrentBooster(static_cast<int>(b->_boosters.size()) - 1);
  }

  int layout = 150;
  int cannon = 0;
  std::map<std::string, float> floats;
  std::map<std::string, int> ints;
  std::vector<Spawn> spawns;
  int shots = 0;
  // Members, so that they outlive the level scene whose sounds they count.
  SoundCounter cannonSound, wallHitSound, explosionSound;

 private:
  void Track() {
    for (Ball* b : app->scene().FindComponents<Ball>()) {
      gf::GameObject* g = b->gameObject();
      bool seen = false;
      for (auto& s : spawns) seen = seen || s.ball.Get() == g;
      if (!seen) spawns.push_back({gf::Time::time, g->transform().position(), g->transform().localScale(), b->MyType, g});
    }
  }
};
