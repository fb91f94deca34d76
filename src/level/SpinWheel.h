#pragma once
#include <array>
#include <string>

#include "platform/anim/AnimationCurve.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The daily bonus wheel: once a calendar day its entry control shows; spun for a rewarded ad,
// it pays what the pointer stops on, and shows the day-long bonuses in force as badges.
class SpinWheel : public gf::Behaviour {
 public:
  static constexpr float kSectorDivisor = 39.f;
  static constexpr float kPulseDivisor = 39.6f;
  enum class Prize { ExtraAmmo5, Gems200, ExtraGems5, Lives, Frequently5, Gems400, ExtraGems7, Gems300, Nothing };

  gf::Ref<gf::RectTransform> Sectors;
  gf::AnimationCurve SpinCurve = gf::AnimationCurve::EaseInOut(0, 0, 1, 1);
  gf::Ref<gf::RectTransform> SectorsShadow;
  gf::Ref<gf::GameObject> GetBut;
  gf::Ref<gf::GameObject> SpinRVBut;
  gf::Ref<gf::GameObject> NoThanksButGO;
  std::array<gf::Ref<gf::GameObject>, 6> DailyPerks;
  gf::Ref<gf::GameObject> SecondDailyPerkBonusBG;
  gf::Ref<gf::GameObject> DailyPerksParent;
  gf::Ref<gf::GameObject> ShowSpinWheelButGO;
  gf::RoutineHandle ShowNoThanksButCoroutine;
  // The window the triggers "Show" and "Hide" open and close.
  gf::Ref<gf::GameObject> Window;
  float IconRadius = 120.f;  // UI units from the disk's centre to a sector's icon
  // Screen units the upright icon sits above its wedge's middle, so the icon and the label under
  // it, together, are centred there and stay inside the wedge at every turn of the disk.
  float IconLift = 0.f;

  // Sector index for a disk angle in [0, 360): the whole part of angle / divisor.
  static int SectorIndex(float angle, float divisor = kSectorDivisor);
  static Prize PrizeOf(int sector);
  static const char* PrizeName(Prize p);  // "200 gems", "lives booster", ...
  // A rotation about the screen's normal read as an angle in [0, 360).
  static float NormalizeAngle(float degrees);
  // Today's day of the year, and whether a stored spin day is one (1-366, or -1 for never).
  static int Today();

  float angle() const { return angle_; }
  // Turns the disk to `degrees` (tests and the designer's start pose).
  void SetAngle(float degrees);

  void Awake() override;
  void Start() override;

  void ShowSpinWheel();
  void RvSpin();
  void RvSpinReward();
  void Spin();
  void GetBonus();
  void NoThanksBut();
  void UpdatePerksBadges();
  // A won level hides the entry control and the badges; the next level start shows them again.
  void HideForWin();
  gf::Routine SpinCoroutine(int finalAngle);
  gf::Routine ShowReward();
  static void Describe();

 private:
  gf::Routine ShowNoThanksBut();
  gf::Routine Pulse(int sector);
  void ApplyDiskRotation();
  void Trigger(bool show);
  float angle_ = 0;  // the disk's turn, kept here so a stop on an edge reads back exactly
};
