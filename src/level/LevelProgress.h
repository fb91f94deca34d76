#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The bar under the level label: it fills as cylinders leave, with a small pulse on each.
// It reads the count of glass still in play, so it follows however cylinders are counted.
class LevelProgress : public gf::Behaviour {
 public:
  gf::Ref<gf::Image> Fill;         // a horizontal fill
  gf::Ref<gf::RectTransform> Bar;  // what pulses
  float FillSpeed = 2.5f;          // share of the bar a second while catching up

  void Update() override;
  float Target() const { return total_ > 0 ? static_cast<float>(total_ - left_) / total_ : 0.f; }
  float Shown() const { return shown_; }
  int Pulses() const { return pulses_; }
  static void Describe();

 private:
  int total_ = 0, left_ = 0;
  float shown_ = 0;
  static constexpr float kPulseSeconds = 0.25f;
  float pulseAge_ = -1;
  int pulses_ = 0;
};
