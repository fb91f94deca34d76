#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "base/BoosterType.h"
#include "base/Perks.h"
#include "base/RunState.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"

// The booster overlay: created once per run from "Tools/BoostersCanvas" and kept across every
// scene load; shown only in the level scene. Now and then it flies a booster icon across the
// top of the screen; a tap on it starts that booster, which runs for a number of shots (or
// lives) in the free mode and for two minutes in the advertisement mode.
class Boosters : public gf::Behaviour {
 public:
  using BoosterType = ::BoosterType;
  static const char* TypeName(BoosterType t) { return ::TypeName(t); }

  static constexpr float FLY_SPEED = 0.0035f;  // world units per fixed step
  // The band the flying icon wanders in, as heights of its centre from the top of the screen in
  // UI units: the draw over the top 30 % is laid into it, so the icon (150 tall) stays below the
  // top bar's level label and controls, which end 140 from the top.
  static constexpr float kFlyBandTop = 220.f;
  static constexpr float kFlyBandBottom = 330.f;
  static constexpr float ACTIVE_TIMER = 120.f;
  static constexpr float FLY_TIMER = 15.f;

  struct BoosterPreset {
    std::string Title;
    BoosterType Type = BoosterType::Normal;
    std::string Icon;
    bool Active = false;
  };

  static inline RunState<gf::Ref<Boosters>> Instance;
  static inline RunState<int> AmmoCount{0};
  // A player's level plays without boosters: none is offered, none runs (a booster running
  // from the campaign waits, hidden, until the campaign plays again).
  static inline RunState<bool> Off{false};

  // What the overlay asks of the level, wired by the game: the temporary perk factor of a
  // perk kind (1 when none runs) and the three lives of the lives booster.
  static inline std::function<float(Perk)> TempPerkBonus;  // not run state: wiring, set once at start-up
  static inline std::function<void()> GrantLives;          // not run state: wiring, set once at start-up

  std::vector<BoosterPreset> _boosters;  // in unlock order; the fifth is the lives booster
  gf::Ref<gf::GameObject> _flyBoosterObject;
  gf::Ref<gf::Image> _flyBoosterIcon;
  gf::Ref<gf::Text> _flyBoosterLabel;
  gf::Ref<gf::GameObject> _boosterTimerObject;
  gf::Ref<gf::Image> _boosterTimerIcon;
  gf::Ref<gf::Text> _boosterTimerLabel;
  gf::Ref<gf::GameObject> _additionalTimeButton;
  gf::Ref<gf::GameObject> _adLabel;
  gf::Ref<gf::GameObject> _content;  // everything drawn; hidden outside the level scene
  gf::Ref<gf::RectTransform> _flyBoosterIconRoot;  // set once the offer routine is launched
  gf::Ref<gf::Canvas> MyCanvas;
  gf::Ref<gf::Camera> worldCamera;

  // The preset last offered or granted; null until the first offer.
  BoosterPreset* CurrentBooster() {
    if (Off) return nullptr;
    return current_ >= 0 && static_cast<size_t>(current_) < _boosters.size() ? &_boosters[static_cast<size_t>(current_)]
                                                                              : nullptr;
  }
  void SetCurrentBooster(int index) { current_ = index; }
  bool IsRunning(BoosterType t) {
    BoosterPreset* b = CurrentBooster();
    return b && b->Active && b->Type == t;
  }

  void Awake() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  void Launch();
  void CheckForDisable();
  void StartBooster();
  void AddAdditionalTime();
  void ReduceAmmo(bool isHealthReduce);
  void DailyLivesBonus();
  void Callback_StartBooster();
  void Callback_AddAdditionalTime();
  // The level camera of this attempt; the overlay's plane lies in front of it.
  void SetWorldCamera(gf::Camera* c);

  // Whole seconds, halves to even, as "mm:ss" (hours dropped).
  static std::string ToTime(float value);
  // The mode under "BoosterType": true for "NoAds". An unknown value reads as "Ads".
  static bool NoAdsMode();
  // "OpenedBonuses", read as at least 0 and at most the number of booster kinds.
  static int OpenedBonuses();
  // The seconds before the next offer, from the store and the perks of this moment.
  static float OfferDelay();
  // The ammunition a booster of this kind starts with.
  static int StartAmmo(BoosterType t);

  // The world point the flying icon is at and the one it heads for.
  glm::vec3 flyPosition() const { return iconWorld_; }
  glm::vec3 targetFlyPosition() const { return _targetFlyPosition; }
  float flyTimer() const { return _flyTimer; }
  float activeTimer() const { return _activeTimer; }
  bool offerShown() const;
  bool shown() const { return shown_; }
  // Where the flying icon is drawn, in UI units; false when there is no level camera.
  bool FlyIconScreenPoint(glm::vec2& out) const;
  // World point of a screen point (pixels from the bottom left of the reference screen) on
  // the overlay's plane, through the level camera, and back.
  glm::vec3 ScreenToWorld(glm::vec2 screen) const;
  bool WorldToScreen(glm::vec3 world, glm::vec2& screen) const;

  static void Describe();

 private:
  // Bad stored values already reported in this run, so each is logged once.
  static inline RunState<std::vector<std::string>> reported_;
  static void ReportOnce(const std::string& line);
  gf::Routine Coroutine_Logic();
  gf::Routine Coroutine_CallbackStartBooster();
  void SetFlyPoint();
  void SetFlyPointOffScreen();
  void PlaceIcon();
  float PlaneDistance() const;

  int current_ = -1;
  glm::vec3 _targetFlyPosition{0.f};
  glm::vec3 iconWorld_{0.f};
  float _activeTimer = 0;
  float _flyTimer = 0;
  bool _needHide = false;  // while the offer wanders: on reaching a target it picks the next in the band
  bool shown_ = true;
  void ApplyShown();
  // Shown exactly in the level scene: follows the active scene; true in the level scene.
  bool SyncShown();
};

class BoosterHelper {
 public:
  // Creates the overlay at the first read.
  static Boosters* BoostersObject();
};

// Starts the offered booster from a button anywhere.
class BoosterButton : public gf::Behaviour {
 public:
  void StartBooster();
  static void Describe();
};
