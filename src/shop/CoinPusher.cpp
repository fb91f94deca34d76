/*
 * Runs the machine from loading its last state to granting the items won in it. Start restores
 * coins and gift balls, FixedUpdate moves the plate and posts, and Update saves at a fixed count
 * of frames. A paid coin also drives the gift balls: it counts toward freeing stuck ones and, at
 * times, drops a new one. A gift ball's reveal goes through ShowBallGetUI, ShowGift and
 * ShowGetBut, and the item is granted only when GetReward runs. The opened counts in the store
 * decide which item comes next, so preview and grant must both read them before they are raised.
 */
#include "shop/CoinPusher.h"

#include "base/Wallet.h"

#include <cmath>

#include "base/PrefsKeys.h"
#include "boosters/Boosters.h"
#include "platform/anim/AnimatorComponent.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/sdk/HapticsDevice.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "services/AdManager.h"
#include "services/Services.h"
#include "shooting/GiftBall.h"
#include "shop/CoinPusherTrigger.h"

using namespace gf;

CoinPusher* CoinPusher::Get() { return dynamic_cast<CoinPusher*>(instance.Get()); }

float CoinPusher::Triangle(float t) {
  float m = std::fmod(t, 2.f);
  if (m < 0) m += 2.f;
  return m <= 1.f ? m : 2.f - m;
}

void CoinPusher::Awake() {
  instance = this;
  // Staggered phases, so the posts do not move side by side. FixedUpdate moves no more posts than
  // there are phases here.
  Cylinders_t = {0.f, 0.375f, 0.75f};
  static const synth::SoundBank bank = synth::SoundBank::Make();
  if (!RewardSound) RewardSound = std::make_unique<AudioSource>("RewardSound", bank.winJingle);
  file_ = std::make_unique<CoinsSaveFile>(CoinsSaveFile::DefaultPath());
}

void CoinPusher::Start() {
  BallInUse = false;
  instance = this;
  if (InsertCoinPriceText) InsertCoinPriceText->Set(gf::lang::Fmt("INSERT {0}", prefs::Get(keys::CoinPusherPrice)));
  UpdateUI();
  if (AllWon()) SetActive(PlayBut, false);
  Mixer::Main().SetMasterVolume(prefs::Get(keys::Sounds) != 0 ? 1.f : 0.f);
  LoadData();
  RefreshShakes();
  BoosterHelper::BoostersObject()->CheckForDisable();
}

void CoinPusher::OnDestroy() {
  // Cleared only while it still points here, so a machine that has registered itself since keeps
  // its place.
  if (instance.Get() == this) instance = nullptr;
  file_.reset();  // the pending save reaches the disk
}

bool CoinPusher::AllWon() const {
  return prefs::Get(keys::OpenedCannons) > kCannons - 1 && prefs::Get(keys::OpenedHits) > kHits - 1 &&
         prefs::Get(keys::OpenedTrails) > kTrails - 1;
}

// Destroyed coins can still be listed as children, so they are left out of the count.
int CoinPusher::CoinCount() const {
  GameObject* parent = CoinsParent ? CoinsParent.Get() : CoinsParent2.Get();
  int n = 0;
  if (parent)
    for (Transform* t : parent->transform().children()) n += t->gameObject()->destroyed() ? 0 : 1;
  return n;
}

void CoinPusher::UpdateUI() {
  int gems = Wallet::Balance();
  if (TotalGems) TotalGems->text = std::to_string(gems);
  if (InsertCoinBut) InsertCoinBut->picture = gems < prefs::Get(keys::CoinPusherPrice) ? DisabledBut : ActiveBut;
}

void CoinPusher::FixedUpdate() {
  float dt = Time::fixedDeltaTime;
  // The phase grows by 0.5 a second and the wave has period 2, so one stroke out and back takes 4
  // seconds, with x running from 3 to 2.052 and back.
  Pusher_t += 0.5f * dt;
  if (Pusher) Pusher->transform().SetLocalPosition({3.f - 0.948f * Triangle(Pusher_t), 0.698f, 0.f});
  for (size_t i = 0; i < Cylinders.size() && i < Cylinders_t.size(); ++i) {
    // Each later post runs 12% of the base rate faster, so their cycles take 4, about 3.57 and
    // about 3.23 seconds and drift apart. The phase advances even for a post that is not set.
    Cylinders_t[i] += (1.f + 0.12f * static_cast<float>(i)) * 0.5f * dt;
    if (!Cylinders[i]) continue;
    Transform& t = Cylinders[i]->transform();
    t.SetLocalPosition({2.539f, t.localPosition().y, 0.544f - 1.088f * Triangle(Cylinders_t[i])});
  }
}

void CoinPusher::Update() {
  if (++saveDelay >= kSaveEvery) {
    Save();
    saveDelay = 0;
  }
}

void CoinPusher::InsertCoin() {
  int price = prefs::Get(keys::CoinPusherPrice);
  // Both refusals come before anything changes, so a refused press costs nothing and leaves no
  // coin.
  if (Wallet::Balance() < price || (Trigger && !Trigger->isFreeForCoin)) return;
  // Save makes the same switch of parent, so a coin created here is among those it writes.
  if (!CoinsParent && CoinsParent2) CoinsParent = CoinsParent2;
  GameObject* coin = Resources::Instantiate(Coin, CoinsParent.Get());
  // The template's own pose is the slot's.
  coin->transform().SetPositionAndRotation(coin->transform().localPosition(), coin->transform().localRotation());
  if (auto* rb = coin->GetComponent<Rigidbody>()) rb->AddForce(kCoinImpulse, ForceMode::Impulse);
  Wallet::Spend(price, Wallet::Source::PusherCoin);
  int dropped = prefs::Add(keys::CoinsDropped, 1);
  // Runs before a possible spawn, so a ball dropped for this coin is first looked at on the next
  // one.
  NudgeStuckBalls();
  if (dropped % 30 == 0) SpawnNewBall();
  if (Services::Exists()) Services::HapticsPackage().Impact(ImpactStrength::Light);
  UpdateUI();
}

void CoinPusher::AddGems(int count) {
  Wallet::Earn(count, Wallet::Source::Pusher);
  UpdateUI();
}

// The table row ties a kind to its store keys, item count, template and place among the previews.
// Previews stand in one list, cannons from 0, hit effects from 12 and trails from 21, so changing
// a count shifts the kinds after it.
const CoinPusher::Kind& CoinPusher::KindOf(GiftType kind) {
  static const Kind kinds[] = {
      {keys::OpenedCannons, keys::CurCannon, kCannons, 0, &CoinPusher::Ball},
      {keys::OpenedHits, keys::CurHit, kHits, kCannons, &CoinPusher::HitEffectBall},
      {keys::OpenedTrails, keys::CurTrail, kTrails, kCannons + kHits, &CoinPusher::TrailBall},
  };
  switch (kind) {
    case GiftType::Cannon: return kinds[0];
    case GiftType::HitEffect: return kinds[1];
    default: return kinds[2];
  }
}

// With the default order, cannon position 2 is item 7. The first kCannons entries of OpenOrder
// must hold each cannon index once, or some cannon is never granted; a position past the list
// throws.
int CoinPusher::ItemAt(GiftType kind, int p) const {
  return kind == GiftType::Cannon ? OpenOrder.at(static_cast<size_t>(p)) : p;
}

const std::string& CoinPusher::BallTemplate(GiftType kind) const { return this->*KindOf(kind).ballTemplate; }

GameObject* CoinPusher::CreateBall(GiftType kind, const glm::vec3& pos, const glm::quat& rot) {
  GameObject* b = Resources::Instantiate(BallTemplate(kind));
  b->transform().SetPositionAndRotation(pos, rot);
  Balls.push_back({Ref<GameObject>(b), kind});
  return b;
}

void CoinPusher::SpawnNewBall() {
  // Balls that no longer exist must go first, or they would count against the limit below.
  std::erase_if(Balls, [](const GiftBallEntry& e) { return !e.ball; });
  int cannons = prefs::Get(keys::OpenedCannons), hits = prefs::Get(keys::OpenedHits),
      trails = prefs::Get(keys::OpenedTrails);
  int total = cannons + hits + trails;
  int balls = static_cast<int>(Balls.size());
  log::Trace(total, " ", balls);
  // At most two gift balls are in the machine, and never a second when 29 of the 30 items are
  // open, as one ball is enough for the last item.
  if (total >= kItems || balls >= 2 || (balls == 1 && total > kItems - 2)) return;
  GiftType kind;
  // While every kind has items left and the draws are uniform, a cannon comes with chance 0.4, a
  // hit effect with 0.6 * 0.3 = 0.18 and a trail with the remaining 0.42. The second half of each
  // condition makes the choice certain once the kinds after it are used up.
  if (cannons < kCannons && (Random::Value() < 0.4f || (hits > kHits - 1 && trails > kTrails - 1)))
    kind = GiftType::Cannon;
  else if (hits < kHits && (Random::Value() < 0.3f || trails >= kTrails))
    kind = GiftType::HitEffect;
  else
    kind = GiftType::Trail;
  float x = Random::Range(-0.26f, 0.26f);
  float z = Random::Range(1.05f, 1.2f);
  // The three gift templates share one rotation, so each keeps its own.
  GameObject* b = Resources::Instantiate(BallTemplate(kind));
  b->transform().SetPosition({x, 1.f, z});
  Balls.push_back({Ref<GameObject>(b), kind});
}

// Called once for each coin paid in, so patience is measured in coins and not in time. The front
// edge lies toward negative z: a smaller z means progress.
void CoinPusher::NudgeStuckBalls() {
  for (auto& e : Balls) {
    if (!e.ball) continue;
    auto* rb = e.ball->GetComponent<Rigidbody>();
    if (!rb || rb->isKinematic) continue;  // flying to the camera
    glm::vec3 p = e.ball->transform().position();
    if (p.y < kLostBelow) {
      // Out of the machine by some other way than the edge: back to where gift balls drop.
      log::Info("gift ball fell out of the machine at ", p.x, " ", p.z, "; dropped in again");
      e.ball->transform().SetPosition({0.f, 1.f, kRespawnZ});
      rb->SetVelocity(glm::vec3(0.f));
      // Forgets the old progress. Otherwise the ball, now farther back, would be compared with a
      // place it had reached before the fall.
      e.nearestZ = 1e9f;
      e.coinsStill = 0;
      continue;
    }
    // Compared with the last recorded best and not with the previous coin, so slow creep adds up:
    // from 1.10 the ball must get below 1.05 to count as moving. The huge starting value makes the
    // first look always record a position.
    if (p.z < e.nearestZ - kNudgeStep) {
      e.nearestZ = p.z;
      e.coinsStill = 0;
      continue;
    }
    if (++e.coinsStill < kNudgeAfterCoins) continue;
    // Reset before the speed test, so a ball found moving is given another six coins before it is
    // looked at again.
    e.coinsStill = 0;
    if (glm::length(rb->velocity()) > kRestingSpeed) continue;  // on its way already
    // Pushes against the sign of x: at x = 0.2 the sideways part is -0.3, and beyond one unit off
    // the middle it stays at 1.5.
    float inward = -glm::clamp(p.x, -1.f, 1.f) * kNudgeInward;
    rb->AddForce(kNudgeImpulse + glm::vec3(inward, 0.f, 0.f), ForceMode::Impulse);
  }
}

// From here on the ball is neither saved nor nudged and no longer counts toward the limit in
// SpawnNewBall. Entries whose ball is already gone are dropped with it.
void CoinPusher::RemoveBallFromArray(GameObject* ball) {
  std::erase_if(Balls, [ball](const GiftBallEntry& e) { return !e.ball || e.ball.Get() == ball; });
}

void CoinPusher::ShowBallGetUI() {
  SetActive(PlayBut, false);
  StartRoutine(ShowBallUiBG());
}

// Grows the background from nothing to scale 4 over one second. The last frame usually carries t
// past 1, and the clamp makes it end at the full size. The object is tested each frame because it
// may go away while the routine waits.
Routine CoinPusher::ShowBallUiBG() {
  float t = 0;
  while (t < 1.f) {
    t += Time::deltaTime;
    float e = std::clamp(gf::Evaluate(Ease::InOutQuad, std::clamp(t, 0.f, 1.f)), 0.f, 1.f);
    if (BallUiBG) BallUiBG->transform().SetLocalScale(glm::vec3(4.f * e));
    co_await NextFrame{};
  }
}

// The number of opened items is also the position of the next one. With 2 cannons open it gives
// item 7, child 7; with 3 hit effects open it gives 12 + 3 = 15. The clamp keeps a finished kind
// on its last item.
int CoinPusher::PreviewIndex(GiftType kind) const {
  const Kind& k = KindOf(kind);
  return k.firstPreview + ItemAt(kind, std::clamp(prefs::Get(k.opened), 0, k.count - 1));
}

void CoinPusher::ShowGift(GiftType kind, GameObject*) {
  // Two gift balls of one kind can be in the machine while only one of its items is left: the
  // second then grants an item of a kind that still has one.
  auto left = [](GiftType k) { return prefs::Get(KindOf(k).opened) < KindOf(k).count; };
  if (!left(kind))
    for (GiftType k : {GiftType::Cannon, GiftType::HitEffect, GiftType::Trail})
      if (left(k)) {
        kind = k;
        break;
      }
  // All previews go off first, as the one from an earlier reveal may still be on.
  if (RewardsParent)
    for (Transform* c : RewardsParent->transform().children()) c->gameObject()->SetActive(false);
  int child = PreviewIndex(kind);
  if (RewardsParent && child < RewardsParent->transform().childCount())
    RewardsParent->transform().GetChild(child)->gameObject()->SetActive(true);
  // Stored after the possible change of kind above, so GetReward grants the item that is on show.
  rewardType = kind;
  SetActive(RewardsAnimGO, true);
  if (RewardSound) RewardSound->Play();
}

void CoinPusher::ShowGetBut() { SetActive(GetBut, true); }

// Takes the reference by value because the routine outlives the call that starts it, and the ball
// may be destroyed meanwhile.
Routine CoinPusher::RevealWithoutFlight(Ref<GameObject> ball) {
  // The kind has to be read before the entry is removed, as the list is the only place here that
  // holds it. A ball not in the list counts as a cannon.
  GiftType kind = GiftType::Cannon;
  for (auto& e : Balls)
    if (e.ball.Get() == ball.Get()) kind = e.kind;
  RemoveBallFromArray(ball.Get());  // no longer in the machine, so no longer saved
  if (GameObject* b = ball.Get()) b->SetActive(false);
  while (BallInUse) co_await NextFrame{};
  // Nothing is awaited between the end of the wait and this line, so two waiting reveals cannot
  // both go ahead. GetReward lets the next one in.
  BallInUse = true;
  ShowBallGetUI();
  // Gives the background started by ShowBallGetUI its second to grow before the item appears.
  co_await WaitSeconds{1.f};
  ShowGift(kind, ball.Get());
  ShowGetBut();
  if (GameObject* b = ball.Get()) Destroy(b);
}

void CoinPusher::GetReward() {
  BallInUse = false;
  SetActive(GetBut, false);
  SetActive(PlayBut, true);
  if (RewardsAnimGO) {
    // Put back to the default state before it is switched off, so the next reveal does not carry
    // on from this one.
    if (auto* a = RewardsAnimGO->GetComponent<AnimatorComponent>())
      if (a->controller()) a->Play(a->controller()->defaultState);
    RewardsAnimGO->SetActive(false);
  }
  if (BallUiBG) BallUiBG->transform().SetLocalScale(glm::vec3(0.f));
  const Kind& k = KindOf(rewardType);
  // With 2 cannons open, n becomes 3 and the item is the one at position 2, the same that
  // PreviewIndex showed. A stored count of 12 or more gives 12 again.
  int n = std::min(prefs::Get(k.opened), k.count - 1) + 1;  // a hand-edited count must not wrap
  prefs::Set(k.opened, n);
  prefs::Set(k.current, ItemAt(rewardType, n - 1));
  if (AllWon()) SetActive(PlayBut, false);
  log::Trace("OpenedCannons ", prefs::Get(keys::OpenedCannons), " | OpenedHits ", prefs::Get(keys::OpenedHits),
            " | OpenedTrails ", prefs::Get(keys::OpenedTrails));
  // Comes after the new count is stored, because the limit and the choice of kind both depend on
  // it.
  SpawnNewBall();
}

// Exactly one of the two buttons shows: the shake itself while any are left, otherwise the one
// that offers a video.
void CoinPusher::RefreshShakes() {
  int shakes = prefs::Get(keys::Shakes);
  SetActive(ShakeBut, shakes > 0);
  SetActive(ShakeRVBut, shakes <= 0);
  if (ShakesCounter) ShakesCounter->Set(gf::lang::Fmt("{0}x", shakes));
}

void CoinPusher::Shake() {
  int shakes = prefs::Get(keys::Shakes);
  if (shakes > 0) {
    if (Shaker) {
      Shaker->SetActive(false);  // a running shake starts over
      Shaker->SetActive(true);
    }
    prefs::Set(keys::Shakes, shakes - 1);
  }
  // Reads the count back from the store, so it must follow the write above.
  RefreshShakes();
  for (auto& e : Balls)
    if (e.ball)
      if (auto* rb = e.ball->GetComponent<Rigidbody>()) rb->AddForce(kShakeImpulse, ForceMode::Impulse);
}

void CoinPusher::GetShakes() {
  AdManager* ads = AdManager::instance.Get();
  if (!ads) {
    log::Warn("GetShakes: no ad manager");
    return;
  }
  // The video can end after this machine is gone, so the callback holds a reference and not a bare
  // pointer. In that case the shake goes straight to the store, where RefreshShakes finds it at
  // the next Start.
  Ref<CoinPusher> self(this);
  ads->ShowRewardedVideo({{"placement", "Shake"}}, [self] {
    if (CoinPusher* cp = self.Get()) cp->AddShakes();
    else prefs::Set(keys::Shakes, 1);
  });
}

// Sets the count to one and does not add to it.
void CoinPusher::AddShakes() {
  prefs::Set(keys::Shakes, 1);
  RefreshShakes();
}

void CoinPusher::ChangeScene(int ind) { SceneManager::LoadScene(ind); }

void CoinPusher::Save() {
  if (!CoinsParent && CoinsParent2) CoinsParent = CoinsParent2;
  CoinsPositions c;
  if (CoinsParent) {
    const auto& kids = CoinsParent->transform().children();
    c.Position.reserve(kids.size());
    c.Rotation.reserve(kids.size());
    for (Transform* t : kids) {
      if (t->gameObject()->destroyed()) continue;
      c.Position.push_back(t->position());
      c.Rotation.push_back(t->rotation());
    }
  }
  // The member string is reused so its buffer need not grow anew at each save; the file takes its
  // own copy.
  saveText_.clear();
  c.AppendJson(saveText_);
  if (file_) file_->Save(saveText_);
  // The loop below uses each ball without a test, so dead entries have to leave first. It also
  // closes gaps in the numbering of the stored balls.
  std::erase_if(Balls, [](const GiftBallEntry& e) { return !e.ball; });
  for (size_t i = 0; i < Balls.size(); ++i) {
    int n = static_cast<int>(i);
    const Transform& t = Balls[i].ball->transform();
    glm::vec3 p = t.position();
    glm::quat q = t.rotation();
    // A ball that has left the machine is stored at its finish pose and not wherever its flight
    // has brought it.
    if (auto* g = Balls[i].ball->GetComponent<GiftBall>(); g && g->leftMachine()) {
      p = g->finishPosition();
      q = g->finishRotation();
    }
    prefs::Set(keys::BallPosition(n, 'x'), p.x);
    prefs::Set(keys::BallPosition(n, 'y'), p.y);
    prefs::Set(keys::BallPosition(n, 'z'), p.z);
    prefs::Set(keys::BallRotation(n, 'x'), q.x);
    prefs::Set(keys::BallRotation(n, 'y'), q.y);
    prefs::Set(keys::BallRotation(n, 'z'), q.z);
    prefs::Set(keys::BallRotation(n, 'w'), q.w);
    prefs::Set(keys::BallType(n), static_cast<float>(static_cast<int>(Balls[i].kind)));
  }
  // Entries of higher number may remain in the store from an earlier save; this count is what
  // keeps LoadData from reading them.
  prefs::Set(keys::BallsCount, static_cast<int>(Balls.size()));
  prefs::Set(keys::DataIsSaved, 1);
}

void CoinPusher::FlushSave() {
  if (file_) file_->Flush();
}

void CoinPusher::LoadData() {
  // Scaled time stands still while the contents are replaced; every path through the function has
  // to reach the line that sets it back to 1.
  Time::timeScale = 0.f;
  // Without a saved state, the coins and balls already in the scene stay as they are.
  if (prefs::Get(keys::DataIsSaved) == 1) {
    if (CoinsParent)
      for (Transform* t : CoinsParent->transform().children()) Destroy(t->gameObject());
    for (auto& e : Balls)
      if (e.ball) Destroy(e.ball.Get());
    Balls.clear();
    log::Trace("1");
    CoinsPositions c = file_->Load();
    log::Trace("2");
    for (size_t i = 0; i < c.Position.size(); ++i) {
      GameObject* coin = Resources::Instantiate(Coin, CoinsParent.Get());
      coin->transform().SetPositionAndRotation(c.Position[i], c.Rotation[i]);
    }
    int count = prefs::Get(keys::BallsCount);
    log::Trace("3 ", count);
    // A store that claims more balls than it holds, or a ball of no known kind, gives the balls
    // before it.
    for (int i = 0; i < count; ++i) {
      // Presence is checked key by key, because a default returned for a missing key could pass
      // for a real value.
      bool stored = prefs::Has(keys::BallType(i));
      for (char a : {'x', 'y', 'z'}) stored = stored && prefs::Has(keys::BallPosition(i, a));
      for (char a : {'x', 'y', 'z', 'w'}) stored = stored && prefs::Has(keys::BallRotation(i, a));
      float type = prefs::Get(keys::BallType(i));
      glm::vec3 p{prefs::Get(keys::BallPosition(i, 'x')), prefs::Get(keys::BallPosition(i, 'y')),
                  prefs::Get(keys::BallPosition(i, 'z'))};
      // The quaternion's constructor takes w first, unlike the order in which the parts are
      // stored.
      glm::quat q{prefs::Get(keys::BallRotation(i, 'w')), prefs::Get(keys::BallRotation(i, 'x')),
                  prefs::Get(keys::BallRotation(i, 'y')), prefs::Get(keys::BallRotation(i, 'z'))};
      float len = glm::length(q);
      // The length is tested because the rotation is divided by it below: (0, 0, 0, 2) becomes (0,
      // 0, 0, 1), while a zero rotation has no direction to keep.
      bool sound = stored && (type == 0.f || type == 1.f || type == 2.f) && std::isfinite(p.x) &&
                   std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(len) && len > 1e-6f;
      if (!sound) {
        log::Error("coin pusher: gift ball ", i, " of \"BallsCount\" ", count,
                   " is not stored soundly; loaded ", i, " gift balls");
        // Leaves only the loop, so time is started again below.
        break;
      }
      CreateBall(static_cast<GiftType>(static_cast<int>(type)), p, q / len);
    }
  }
  Time::timeScale = 1.f;
}

// Fields and operations are found by these strings, so renaming one also means changing whatever
// refers to it. Those wrapped in TemplateField hold template paths.
void CoinPusher::Describe() {
  RegisterType<CoinPusher>("CoinPusher")
      .Field("Pusher", &CoinPusher::Pusher)
      .Field("Cylinders", &CoinPusher::Cylinders)
      .Field("Coin", TemplateField(&CoinPusher::Coin))
      .Field("CoinsParent", &CoinPusher::CoinsParent)
      .Field("CoinsParent2", &CoinPusher::CoinsParent2)
      .Field("Trigger", &CoinPusher::Trigger)
      .Field("TotalGems", &CoinPusher::TotalGems)
      .Field("InsertCoinBut", &CoinPusher::InsertCoinBut)
      .Field("ActiveBut", &CoinPusher::ActiveBut)
      .Field("DisabledBut", &CoinPusher::DisabledBut)
      .Field("InsertCoinPriceText", &CoinPusher::InsertCoinPriceText)
      .Field("PlayBut", &CoinPusher::PlayBut)
      .Field("GetBut", &CoinPusher::GetBut)
      .Field("BallUiBG", &CoinPusher::BallUiBG)
      .Field("RewardsAnimGO", &CoinPusher::RewardsAnimGO)
      .Field("RewardsParent", &CoinPusher::RewardsParent)
      .Field("Ball", TemplateField(&CoinPusher::Ball))
      .Field("HitEffectBall", TemplateField(&CoinPusher::HitEffectBall))
      .Field("TrailBall", TemplateField(&CoinPusher::TrailBall))
      .Field("ShakeBut", &CoinPusher::ShakeBut)
      .Field("ShakeRVBut", &CoinPusher::ShakeRVBut)
      .Field("Shaker", &CoinPusher::Shaker)
      .Field("ShakesCounter", &CoinPusher::ShakesCounter)
      .Op("InsertCoin", &CoinPusher::InsertCoin)
      .Op("GetReward", &CoinPusher::GetReward)
      .Op("Shake", &CoinPusher::Shake)
      .Op("GetShakes", &CoinPusher::GetShakes)
      .Op("ChangeScene", &CoinPusher::ChangeScene);
}
