#pragma once
#include <string>
#include <vector>

#include "base/PrefsKeys.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Ui.h"

// The hit-effect and trail shops: nine items won in the coin pusher, opened in index order; a
// press chooses an open one and moves the frame to its button. The two differ only in their
// keys and in the hit-effect shop setting the audio volume.
class ItemShop : public gf::Behaviour {
 public:
  static constexpr int kItems = 9;
  std::vector<int> OpenOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<gf::Ref<gf::Image>> CannonButtons;
  std::vector<std::string> OpenedCannonButtons;
  std::vector<gf::Ref<gf::GameObject>> CannonModels;  // each button's preview, shown once it is open
  gf::Ref<gf::GameObject> UnlockButtonGO, CurPenFrame;
  gf::Ref<gf::Text> GemsCount;  // the gem balance, as every shop shows it

  void Start() override;
  void SellectCannon(int ind);
  void ChangePen(int ind);
  void UpdateButtons();
  void ChangeScene(int ind);
  bool IsOpen(int item) const;
  int Opened() const;

 protected:
  ItemShop(keys::IntKey count, keys::IntKey current, bool setsVolume)
      : count_(count), current_(current), setsVolume_(setsVolume) {}
  template <class T>
  static void DescribeAs(const char* name);

 private:
  void MoveFrame(int item);
  keys::IntKey count_, current_;
  bool setsVolume_;
};

class ShopHits : public ItemShop {
 public:
  ShopHits() : ItemShop(keys::OpenedHits, keys::CurHit, true) {}
  static void Describe();
};

class ShopTrails : public ItemShop {
 public:
  ShopTrails() : ItemShop(keys::OpenedTrails, keys::CurTrail, false) {}
  static void Describe();
};
