#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/GiftType.h"
#include "base/PrefsKeys.h"
#include "platform/audio/AudioSource.h"
#include "meta/CoinPusherHost.h"
#include "platform/routines/Routine.h"
#include "platform/ui/Ui.h"
#include "shop/CoinsSave.h"

class CoinPusherTrigger;

// The coin-pusher machine: the plate and posts, the coin slot, gift balls and their reveal,
// shakes, and the machine's save (coins in CoinsData.json, gift balls in the store).
class CoinPusher : public CoinPusherHost {
 public:
  // The running machine (the host's instance), or null.
  static CoinPusher* Get();
  static constexpr int kItems = 30;
  static constexpr int kCannons = 12, kHits = 9, kTrails = 9;
  static constexpr int kSaveEvery = 10;  // frames
  static inline const glm::vec3 kCoinImpulse{0.f, -5.f, -1.f};
  static inline const glm::vec3 kShakeImpulse{0.f, 0.f, -1.f};

  gf::Ref<gf::GameObject> Pusher;
  float Pusher_t = 0;
  std::vector<gf::Ref<gf::GameObject>> Cylinders;
  std::vector<float> Cylinders_t;
  std::string Coin;  // template path; its own pose is the slot's
  gf::Ref<gf::GameObject> CoinsParent, CoinsParent2;
  gf::Ref<CoinPusherTrigger> Trigger;
  gf::Ref<gf::Text> TotalGems;
  gf::Ref<gf::Image> InsertCoinBut;
  std::string ActiveBut = "coin_active", DisabledBut = "coin_disabled";
  gf::Ref<gf::Text> InsertCoinPriceText;
  gf::Ref<gf::GameObject> PlayBut, GetBut, BallUiBG, RewardsAnimGO, RewardsParent;
  std::string Ball, HitEffectBall, TrailBall;  // gift-ball template paths by GiftType
  std::vector<int> OpenOrder{0, 1, 7, 6, 3, 8, 2, 5, 4, 9, 10, 11, 12, 13, 14, 15, 16};
  std::unique_ptr<gf::AudioSource> RewardSound;  // made at Awake
  gf::Ref<gf::GameObject> ShakeBut, ShakeRVBut, Shaker;
  gf::Ref<gf::Text> ShakesCounter;

  struct GiftBallEntry {
    gf::Ref<gf::GameObject> ball;
    GiftType kind;
    // How far toward the front edge the pile has carried it, and the coins dropped since it
    // last got closer (see NudgeStuckBalls).
    float nearestZ = 1e9f;
    int coinsStill = 0;
  };
  std::vector<GiftBallEntry> Balls;
  GiftType rewardType = GiftType::Cannon;
  int saveDelay = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void InsertCoin();
  void GetReward();
  void Shake();
  void GetShakes();
  void AddShakes();
  void ChangeScene(int ind);
  void AddGems(int count);
  void UpdateUI();
  void SpawnNewBall();
  // A gift ball the pile has not carried kNudgeStep closer to the edge over kNudgeAfterCoins
  // coins is pushed toward the edge and away from the side walls, so none sits for ever.
  static constexpr int kNudgeAfterCoins = 6;
  static constexpr float kNudgeStep = 0.05f;
  static inline const glm::vec3 kNudgeImpulse{0.f, 2.0f, -2.0f};
  static constexpr float kNudgeInward = 1.5f;  // toward the middle, per unit off it (up to 1)
  static constexpr float kRestingSpeed = 0.3f;
  // A gift ball fallen this low has left the machine some other way than over the edge.
  static constexpr float kLostBelow = -3.f;
  static constexpr float kRespawnZ = 1.1f;
  void NudgeStuckBalls();
  void LoadData();
  void Save();
  // Waits for the save file's writes (tests and the bot's end).
  void FlushSave();

  // CoinPusherHost: what a gift ball asks.
  void ShowBallGetUI() override;
  void RemoveBallFromArray(gf::GameObject* ball) override;
  void ShowGift(GiftType kind, gf::GameObject* ball) override;
  void ShowGetBut() override;
  gf::Routine ShowBallUiBG();
  // The reveal for a gift ball without a flight of its own: it waits its turn, leaves the
  // machine, and its item is shown and collected as after a flight.
  gf::Routine RevealWithoutFlight(gf::Ref<gf::GameObject> ball);

  // The preview child that a gift of `kind` shows now.
  int PreviewIndex(GiftType kind) const;
  // What the three kinds of gift differ in.
  struct Kind {
    keys::IntKey opened, current;
    int count;         // items of the kind
    int firstPreview;  // its first child of RewardsParent
    std::string CoinPusher::*ballTemplate;
  };
  static const Kind& KindOf(GiftType kind);
  // The item of `kind` at open position `p` (cannons open in OpenOrder, the others in index order).
  int ItemAt(GiftType kind, int p) const;
  bool AllWon() const;
  int CoinCount() const;  // coins in the machine
  static float Triangle(float t);  // 0..1..0 with period 2
  static void Describe();

 private:
  gf::GameObject* CreateBall(GiftType kind, const glm::vec3& pos, const glm::quat& rot);
  void RefreshShakes();
  const std::string& BallTemplate(GiftType kind) const;
  std::unique_ptr<CoinsSaveFile> file_;
  std::string saveText_;
};
