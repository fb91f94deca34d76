/*
 * Turns hits into sound, visuals and figures for the attempt's report. The static entry points
 * update run-wide state first, so combo, report and sound work with no feedback object in the
 * scene; the object registered in `Awake` then adds the visuals. `Feel` sets their starting
 * values, and `LateUpdate` ages them and ends them by hand.
 */
#include "level/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "base/PrefsKeys.h"
#include "platform/core/Random.h"
#include "level/UiManager.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Types.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "services/SoundsManager.h"

using namespace gf;

namespace {
// Ceiling for kicks that pile up, a little over two plain shots at the default `KickPerStrength`.
constexpr float kMaxKick = 0.16f;
constexpr float kComboSeconds = 0.9f;  // how long the counter stays up after the last hit
const glm::vec3 kFlashColour{0.55f, 0.7f, 0.8f};
// Back towards the player and a little down: the view flinches from the blow.
const glm::vec3 kKickDirection = glm::normalize(glm::vec3(0.f, -0.45f, -1.f));
}  // namespace

void HitFeedback::PlayApart(ParticleSystem* ps) {
  if (!ps) return;
  // The whole engine state is copied and put back, so however many draws `Play` makes, the next
  // effect sees the same sequence.
  const std::mt19937_64 saved = Random::EffectsEngine();
  ps->Play();
  Random::EffectsEngine() = saved;
}

bool HitFeedback::MotionReduced() { return prefs::Get(keys::ReduceMotion) != 0; }

void HitFeedback::CylinderHit(GameObject* cylinder, glm::vec3 point, glm::vec3 ballVelocity, float strength) {
  const double now = Time::time;
  // The gap is measured from the previous hit, not from the combo's first: hits at 2.0, 2.8 and
  // 3.9 seconds count 1, 2 and then 1 again, the last gap being 1.1.
  combo = now - lastHitTime <= kComboWindow ? combo + 1 : 1;
  lastHitTime = now;
  report.value().bestCombo = std::max(report.value().bestCombo, static_cast<int>(combo));
  if (SoundsManager* s = SoundsManager::instance.Get()) s->GlassHitSound(strength, combo);
  if (HitFeedback* f = instance.Get()) f->Feel(cylinder, point, ballVelocity, strength, combo);
}

void HitFeedback::CylinderGone(GameObject*) {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->ShatterSound();
}

void HitFeedback::ObstacleHit() { ++report.value().obstacleHits; }
void HitFeedback::Shot() { ++report.value().shots; }

void HitFeedback::Awake() {
  instance = this;
  report = LevelReport{};
  combo = 0;
  // So far in the past that the attempt's first hit starts a combo at 1.
  lastHitTime = -1e9;
  if (ComboText) ComboText->gameObject()->SetActive(false);
  if (!ShardsPrefab.empty() && Resources::Exists(ShardsPrefab))
    for (int i = 0; i < kShardPool; ++i) shards_.emplace_back(Resources::Instantiate(ShardsPrefab, gameObject()));
}

void HitFeedback::OnDestroy() {
  // A kick may be under way when this object goes; without this the camera would keep the last
  // offset written to it.
  if (Camera* c = camera.Get()) c->viewOffset = glm::vec3(0.f);
}

void HitFeedback::Update() {
  // Every cylinder registers in its first frame, before any can leave.
  report.value().cylinders = std::max(report.value().cylinders, UiManager::CylindersCount());
}

// `strength` is held to 0..2 for the visuals only; the sound gets it as passed in.
void HitFeedback::Feel(GameObject* cylinder, glm::vec3 point, glm::vec3 velocity, float strength, int count) {
  const float s = std::clamp(strength, 0.f, 2.f);
  if (!MotionReduced()) {
    // Quick hits add up, to a limit.
    kick_ = std::min(kMaxKick, glm::length(Kick()) + KickPerStrength * s);
    // Reset only after `Kick()` above has read the old age, otherwise the earlier kick would be
    // added undecayed. With the defaults, a second plain hit 0.09 seconds after the first finds
    // about 0.026 left and starts from about 0.096.
    kickAge_ = 0;
  }
  if (cylinder)
    for (MeshRenderer* m : cylinder->GetComponentsInChildren<MeshRenderer>()) {
      // A renderer already flashing only restarts its age. A second entry would take the
      // brightened emission as its base and leave the glass lit for good.
      auto it = std::find_if(flashes_.begin(), flashes_.end(), [m](const Flash& f) { return f.renderer.Get() == m; });
      if (it != flashes_.end()) it->age = 0;
      else flashes_.push_back({Ref<MeshRenderer>(m), m->material.emission, 0.f});
    }
  // The pool is used in rotation, so with six effects the seventh hit takes the first one again.
  if (GameObject* fx = shards_.empty() ? nullptr : shards_[nextShards_++ % shards_.size()].Get()) {
    fx->transform().SetPosition(point);
    // A ball that hardly moves has no direction to normalize, so the shards then face along +z.
    glm::vec3 dir = glm::length(velocity) > 1e-4f ? glm::normalize(velocity) : glm::vec3(0, 0, 1);
    fx->transform().SetRotation(LookRotation(dir, glm::vec3(0, 1, 0)));
    // At speed 10 and strength 1 the pieces start at 1.5 to 4; a slower ball or a weaker hit
    // throws them less.
    const float speed = glm::length(velocity);
    for (ParticleSystem* ps : fx->GetComponentsInChildren<ParticleSystem>()) {
      // The pieces carry on with a share of the ball's speed.
      ps->startSpeed = FloatRange(0.15f * speed * s, 0.4f * speed * s);
      // A reused effect may still be playing its earlier hit, so it is stopped and emptied before
      // it starts again.
      ps->Stop();
      ps->Clear();
      PlayApart(ps);
    }
  }
  if (count >= kComboShown) ShowCombo(point, count);
}

void HitFeedback::ShowCombo(glm::vec3 point, int count) {
  Text* t = ComboText.Get();
  if (!t) return;
  t->text = "COMBO x" + std::to_string(count);
  GameObject* go = t->gameObject();
  go->SetActive(true);
  if (Camera* cam = camera.Get())
    if (auto* rt = go->GetComponent<RectTransform>())
      if (auto v = cam->WorldToView(point + glm::vec3(0, 1.4f, 0), kRefWidth / kRefHeight)) {
        // The view's y runs the opposite way to the anchored position's, hence the flip: y = 0.75
        // lands a quarter of the way along the reference height. The clamp below keeps the counter
        // off the screen's edges.
        glm::vec2 at{v->x * kRefWidth, (1.f - v->y) * kRefHeight};
        rt->anchoredPosition = glm::clamp(at, glm::vec2(110.f, 200.f), glm::vec2(kRefWidth - 110.f, kRefHeight - 200.f));
      }
  // Zero starts the pop in `LateUpdate`, and a further hit starts it over; -1 means no counter is
  // up.
  comboShownFor_ = 0;
  comboSize_ = 1.f + 0.02f * static_cast<float>(std::min(count, 10));  // a little bigger each hit, to a fifth more
}

glm::vec3 HitFeedback::Kick() const {
  if (kick_ <= 0) return glm::vec3(0.f);
  // Exponential decay from the last hit: after one `KickSeconds` about 37% is left.
  // `kKickDirection` has length 1, so `Feel` can read the amplitude back as the vector's length.
  float a = kick_ * std::exp(-kickAge_ / KickSeconds);
  return a < 1e-3f ? glm::vec3(0.f) : kKickDirection * a;  // settled below a millimetre
}

void HitFeedback::LateUpdate() {
  const float dt = Time::deltaTime;
  if (kick_ > 0) {
    kickAge_ += dt;
    if (Kick() == glm::vec3(0.f)) kick_ = 0;
  }
  // Written even when there is no kick, so turning motion off halfway through one recentres the
  // view on this frame.
  if (Camera* c = camera.Get()) c->viewOffset = MotionReduced() ? glm::vec3(0.f) : Kick();
  for (Flash& f : flashes_) {
    f.age += dt;
    if (MeshRenderer* m = f.renderer.Get()) {
      // k falls from 1 to 0 and is squared, so halfway through only a quarter of the flash colour
      // remains.
      float k = std::max(0.f, 1.f - f.age / FlashSeconds);
      m->material.emission = f.base + kFlashColour * (k * k);
    }
  }
  // Must follow the loop above: an expired flash has just had k = 0 and so its base emission
  // written back. Dropping it earlier would leave a trace of the flash on the glass.
  std::erase_if(flashes_, [this](const Flash& f) { return !f.renderer || f.age >= FlashSeconds; });
  if (comboShownFor_ >= 0) {
    comboShownFor_ += dt;
    // Pops in with an overshoot (by hand: the level's own tweens stay the level's).
    if (ComboText) {
      // The pop lasts 0.22 seconds and grows from half of `comboSize_` to all of it.
      float u = std::min(1.f, comboShownFor_ / 0.22f);
      ComboText->transform().SetLocalScale(glm::vec3(comboSize_ * (0.5f + 0.5f * gf::Evaluate(Ease::OutBack, u))));
    }
    if (comboShownFor_ > kComboSeconds) {
      comboShownFor_ = -1;
      if (ComboText) ComboText->gameObject()->SetActive(false);
    }
  }
}

void HitFeedback::Describe() {
  RegisterType<HitFeedback>("HitFeedback")
      .Field("camera", &HitFeedback::camera)
      .Field("ComboText", &HitFeedback::ComboText)
      .Field("ShardsPrefab", &HitFeedback::ShardsPrefab)
      .Field("KickPerStrength", &HitFeedback::KickPerStrength)
      .Field("KickSeconds", &HitFeedback::KickSeconds)
      .Field("FlashSeconds", &HitFeedback::FlashSeconds);
}
