/*
 * Runs value animations: each frame every live tween advances its own clock and hands an eased
 * value to its callback. Callers hold a TweenHandle with an id, and each call looks the item up
 * again, because the vector moves its items as it grows and shrinks. Killing only sets a flag; the
 * sweep at the end of Frame removes the items. The functions in the tween namespace wrap the
 * current scene's system, so they need a current scene.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/time/Time.h"

namespace gf {

// Clamps the input, but the result may leave [0, 1]: at t = 0.5 InBack gives about -0.088 and
// OutBack about 1.088.
float Evaluate(Ease e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  constexpr float kPi = 3.14159265f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return c3 * t * t * t - c1 * t * t;
    }
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    }
    case Ease::OutElastic: {
      // The formula does not land exactly on the ends: at t = 1 it would give about 1.0005.
      if (t == 0 || t == 1) return t;
      const float c4 = (2 * kPi) / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::OutBounce: {
      const float n1 = 7.5625f, d1 = 2.75f;
      if (t < 1 / d1) return n1 * t * t;
      // Each later piece shifts t to the low point of its own parabola and lifts it, so neighbours
      // meet at 1. For t = 0.5 the shift leaves -0.0455, its square times 7.5625 is 0.0156, and
      // adding 0.75 gives 0.7656.
      if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
      if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
  }
  return t;
}

// Like the other setters, does nothing on an empty handle or once the tween has been swept out.
TweenHandle& TweenHandle::Delay(float s) {
  if (auto* i = sys_ ? sys_->Find(id_) : nullptr) i->delay = s;
  return *this;
}
TweenHandle& TweenHandle::SetEase(Ease e) {
  if (auto* i = sys_ ? sys_->Find(id_) : nullptr) i->ease = e;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* i = sys_ ? sys_->Find(id_) : nullptr) i->onComplete = std::move(fn);
  return *this;
}
TweenHandle& TweenHandle::Unscaled(bool on) {
  if (auto* i = sys_ ? sys_->Find(id_) : nullptr) i->unscaled = on;
  return *this;
}
TweenHandle& TweenHandle::Loops(int count) {
  if (auto* i = sys_ ? sys_->Find(id_) : nullptr) i->loops = count;
  return *this;
}
void TweenHandle::Kill(bool complete) {
  auto* i = sys_ ? sys_->Find(id_) : nullptr;
  if (!i) return;
  i->killed = true;
  if (complete) {
    // Jumps to `to` even when a looping tween is on its way back to `from`.
    i->apply(i->to);
    if (i->onComplete) {
      auto fn = i->onComplete;
      fn();
    }
  }
}
bool TweenHandle::Active() const {
  auto* i = sys_ ? sys_->Find(id_) : nullptr;
  return i && !i->killed;
}

TweenSystem::Item* TweenSystem::Find(uint64_t id) {
  for (auto& i : items_)
    if (i.id == id) return &i;
  return nullptr;
}

size_t TweenSystem::Count() const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !i.killed; }));
}

TweenHandle TweenSystem::Value(GameObject* target, float from, float to, float duration, std::function<void(float)> apply) {
  Item it{};
  it.id = nextId_++;
  it.target = target;
  it.hasTarget = target != nullptr;
  it.from = from;
  it.to = to;
  it.duration = duration;
  it.delay = 0;
  it.apply = std::move(apply);
  items_.push_back(std::move(it));
  return TweenHandle(this, items_.back().id);
}

void TweenSystem::KillAll(GameObject* target, bool complete) {
  for (auto& i : items_) {
    // Free-standing tweens are passed over, so a null target does not match them.
    if (i.killed || !i.hasTarget || i.target.Get() != target) continue;
    TweenHandle(this, i.id).Kill(complete);
  }
}

void TweenSystem::Frame(float dt) {
  // Completion callbacks may add tweens: walk by index over the current ones.
  size_t n = items_.size();
  // Items added during the walk lie past n and take their first step in the next Frame.
  for (size_t k = 0; k < n; ++k) {
    Item* i = &items_[k];
    if (i->killed) continue;
    // hasTarget tells a tween whose target is gone from one that never had a target; only the
    // first is dropped, without its completion callback.
    if (i->hasTarget && !i->target) {
      i->killed = true;
      continue;
    }
    float step = i->unscaled ? Time::unscaledDeltaTime : dt;
    if (i->delay > 0) {
      i->delay -= step;
      if (i->delay > 1e-6f) continue;
      // The time left over from the delay goes into the animation. With a delay of 0.05 and steps
      // of 0.02, the third frame reaches -0.01 and animates for 0.01.
      step = -i->delay;
      i->delay = 0;
    }
    i->elapsed += step;
    float t = i->duration > 0 ? i->elapsed / i->duration : 1.f;
    bool end = t >= 1.f - 1e-6f;
    float e = Evaluate(i->ease, std::min(t, 1.f));
    float a = i->forward ? i->from : i->to, b = i->forward ? i->to : i->from;
    // The last step applies b itself, so easing and rounding cannot leave the value slightly off.
    i->apply(end ? b : a + (b - a) * e);
    if (!end) continue;
    // loops counts single legs: 2 runs there and back, then completes. A negative count never
    // drops, so it runs until killed.
    if (i->loops < 0 || i->loops > 1) {
      if (i->loops > 1) --i->loops;
      i->forward = !i->forward;
      i->elapsed = 0;
      continue;
    }
    i->killed = true;
    if (i->onComplete) {
      // Moved to a local first, since the callback may add tweens and so relocate the item that
      // holds it.
      auto fn = std::move(i->onComplete);
      fn();
    }
  }
  items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& i) { return i.killed; }), items_.end());
}

void TweenSystem::SceneUnloaded() {
  // Tweens of persistent objects live on.
  for (auto& i : items_)
    if (i.hasTarget && !i.target) i.killed = true;
}

namespace tween {
TweenSystem& System() { return Scene::Current()->GetSystem<TweenSystem>(); }

TweenHandle Scale(GameObject* target, const glm::vec3& to, float duration) {
  return ScaleFrom(target, target->transform().localScale(), to, duration);
}
TweenHandle ScaleFrom(GameObject* target, const glm::vec3& from, const glm::vec3& to, float duration) {
  Ref<GameObject> ref(target);
  // Set at once, so the start scale already holds during a delay.
  target->transform().SetLocalScale(from);
  return System().Value(target, 0, 1, duration, [ref, from, to](float t) {
    if (GameObject* g = ref.Get()) g->transform().SetLocalScale(t >= 1.f ? to : from + (to - from) * t);
  });
}
TweenHandle Move(GameObject* target, const glm::vec3& toLocal, float duration) {
  Ref<GameObject> ref(target);
  // The start is read now, not when a later Delay runs out.
  glm::vec3 from = target->transform().localPosition();
  return System().Value(target, 0, 1, duration, [ref, from, toLocal](float t) {
    if (GameObject* g = ref.Get()) g->transform().SetLocalPosition(t >= 1.f ? toLocal : from + (toLocal - from) * t);
  });
}
TweenHandle Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> apply) {
  return System().Value(owner, from, to, duration, std::move(apply));
}
TweenHandle Delay(GameObject* owner, float seconds, std::function<void()> then) {
  // With zero duration the tween ends on the first step after the delay, so even 0 seconds waits
  // for a Frame. If the owner goes first, `then` is not called.
  auto h = System().Value(owner, 0, 1, 0, [](float) {});
  h.Delay(seconds).OnComplete(std::move(then));
  return h;
}
void Kill(GameObject* target, bool complete) { System().KillAll(target, complete); }
WaitUntil Ended(TweenHandle h) {
  return WaitUntil{[h] { return !h.Active(); }};
}
}  // namespace tween

}  // namespace gf
