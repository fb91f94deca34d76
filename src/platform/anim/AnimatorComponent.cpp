/*
 * Couples an Animator to a scene node and drives such components once per frame. Awake registers a
 * component with AnimatorSystem, whose Frame calls Advance on those that are active and enabled.
 * Advance runs the animator, during which clip events come back through Dispatch to an explicit
 * handler or to the sibling behaviours, and Apply then writes the resulting values to the node.
 * SetController has to come before triggers, bools or Play, which otherwise only log a warning.
 */
#include "platform/anim/AnimatorComponent.h"

#include <algorithm>

#include "platform/anim/AnimJson.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"
#include "platform/ui/Ui.h"

namespace gf {

AnimatorComponent::AnimatorComponent(std::shared_ptr<const AnimatorController> controller) {
  SetController(std::move(controller));
}

void AnimatorComponent::SetController(std::shared_ptr<const AnimatorController> controller) {
  if (!controller) {
    controller_.reset();
    animator_.reset();
    return;
  }
  // The new animator is complete before either member changes, so a constructor that throws leaves
  // the old controller playing. Handlers in explicit_ are not touched and carry over to the new
  // controller.
  auto a = std::make_shared<Animator>(controller);
  // Every event of every clip goes through Dispatch, which picks the handler at the time.
  std::set<std::string> events;
  for (const AnimatorState& s : controller->states)
    for (const AnimationEvent& e : s.clip.events) events.insert(e.function);
  for (const std::string& e : events) a->SetEventCallback(e, [this, e] { Dispatch(e); });
  controller_ = std::move(controller);
  animator_ = std::move(a);
}

void AnimatorComponent::SetTrigger(const std::string& name) {
  if (animator_) animator_->SetTrigger(name);
  else WarnOnce("nocontroller", "SetTrigger(" + name + ") without a controller");
}

void AnimatorComponent::ResetTrigger(const std::string& name) {
  if (animator_) animator_->ResetTrigger(name);
}

void AnimatorComponent::SetBool(const std::string& name, bool value) {
  if (animator_) animator_->SetBool(name, value);
  else WarnOnce("nocontroller", "SetBool(" + name + ") without a controller");
}

bool AnimatorComponent::GetBool(const std::string& name) const { return animator_ && animator_->GetBool(name); }

void AnimatorComponent::Play(const std::string& state) {
  if (animator_) animator_->Play(state);
  else WarnOnce("nocontroller", "Play(" + state + ") without a controller");
}

const std::string& AnimatorComponent::CurrentState() const {
  // The return type is a reference, so the empty name needs storage that outlives the call.
  static const std::string kNone;
  return animator_ ? animator_->CurrentState() : kNone;
}

void AnimatorComponent::SetEventCallback(const std::string& event, std::function<void()> callback) {
  if (!callback) {
    explicit_.erase(event);
    return;
  }
  explicit_[event] = std::move(callback);
}

// A key is logged once per component: SetTrigger, SetBool and Play share "nocontroller", so only
// the first of them to fail is reported.
void AnimatorComponent::WarnOnce(const std::string& key, const std::string& message) {
  if (warned_.insert(key).second) log::Warn("Animator on ", gameObject() ? gameObject()->name : "?", ": ", message);
}

void AnimatorComponent::Dispatch(const std::string& event) {
  if (auto it = explicit_.find(event); it != explicit_.end()) {
    auto fn = it->second;  // the callback may replace itself
    fn();
    return;
  }
  if (!gameObject()) return;
  // The handler may add or remove components: walk a snapshot.
  std::vector<Ref<Behaviour>> targets;
  for (const auto& c : gameObject()->components())
    if (c.get() != this) targets.emplace_back(c.get());
  bool handled = false;
  // CallByName stands left of the || so that each target is called even after one has handled the
  // event; swapped, the first success would end the calls. A behaviour destroyed by an earlier
  // handler reads as null and is skipped.
  for (auto& r : targets)
    if (Behaviour* b = r.Get()) handled = b->CallByName(event) || handled;
  if (!handled) WarnOnce("event:" + event, "no behaviour on the object has an operation '" + event + "' for the clip event");
}

void AnimatorComponent::Advance(float dt) {
  // Written as !(dt > 0) so that a NaN step is refused along with zero and negative ones.
  if (!animator_ || !(dt > 0)) return;
  // An event handler may swap the controller; keep this one alive until the update is done.
  std::shared_ptr<Animator> keep = animator_;
  keep->Update(dt * std::max(0.f, speed));
  // After a swap animator_ is null or a new animator that this step has not advanced, so its
  // values are not written.
  if (keep == animator_ && gameObject() && !gameObject()->destroyed()) Apply();
}

void AnimatorComponent::Apply() {
  const auto& values = animator_->Values();
  if (values.empty()) return;
  // Null means the clip does not animate the property, which keeps it distinct from an animated
  // value of 0.
  auto value = [&](const char* p) -> const float* {
    auto it = values.find(p);
    return it == values.end() ? nullptr : &it->second;
  };
  GameObject* go = gameObject();
  Transform& t = go->transform();

  const float *px = value("posX"), *py = value("posY"), *pz = value("posZ");
  if (px || py || pz) {
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (rt && (px || py)) {
      if (px) rt->anchoredPosition.x = *px;
      if (py) rt->anchoredPosition.y = *py;
      // Clearing these leaves only z for the local position: posX 10 with posZ 2 sets anchored x
      // to 10 and local z to 2.
      px = py = nullptr;
    }
    if (px || py || pz) {
      glm::vec3 p = t.localPosition();
      if (px) p.x = *px;
      if (py) p.y = *py;
      if (pz) p.z = *pz;
      t.SetLocalPosition(p);
    }
  }

  const float *rx = value("rotX"), *ry = value("rotY"), *rz = value("rotZ");
  if (rx || ry || rz) {
    // Reading angles back each time could change the axes the clip leaves alone: (0, 120, 0) can
    // return as (180, 60, 180), the same rotation in other numbers.
    if (t.localRotation() != written_) euler_ = t.localEulerAngles();  // someone else turned it
    if (rx) euler_.x = *rx;
    if (ry) euler_.y = *ry;
    if (rz) euler_.z = *rz;
    t.SetLocalEulerAngles(euler_);
    // Taken from the transform rather than computed, so the exact comparison above matches what it
    // stored.
    written_ = t.localRotation();
  }

  const float *s = value("scale"), *sx = value("scaleX"), *sy = value("scaleY"), *sz = value("scaleZ");
  if (s || sx || sy || sz) {
    // An axis value overrides the uniform one: scale 2 with scaleY 0.5 gives (2, 0.5, 2).
    glm::vec3 v = s ? glm::vec3(*s) : t.localScale();
    if (sx) v.x = *sx;
    if (sy) v.y = *sy;
    if (sz) v.z = *sz;
    t.SetLocalScale(v);
  }

  if (const float* a = value("alpha")) {
    if (auto* group = go->GetComponent<CanvasGroup>()) group->alpha = *a;
    else if (auto* g = go->GetComponent<Graphic>()) g->color.a = *a;
    else WarnOnce("alpha", "clip animates alpha but the object has no CanvasGroup, Image or Text");
  }

  if (const float* on = value("active")) {
    // Copy first: activating a child may run code that re-parents.
    std::vector<Transform*> children = t.children();
    // Repeated on each advance while the clip has the property, so a child switched by other code
    // is set back. Exactly 0.5 deactivates.
    for (Transform* c : children) c->gameObject()->SetActive(*on > 0.5f);
  }
}

void AnimatorComponent::Awake() { scene().GetSystem<AnimatorSystem>().Add(this); }

void AnimatorComponent::OnEnable() {
  // The first enable skips the reset, so a Play or SetBool made before it survives; one made while
  // disabled later is lost here.
  if (resetOnEnable_ && animator_) animator_->Reset();
  resetOnEnable_ = false;
}

void AnimatorComponent::OnDisable() { resetOnEnable_ = true; }

void AnimatorComponent::Describe() {
  RegisterType<AnimatorComponent>("Animator")
      .Field("controller",
             [](AnimatorComponent& a, const Json& j, LoadContext& c) {
               // Going through SetController gives loaded data the same event wiring as a
               // controller set from code.
               a.SetController(std::make_shared<const AnimatorController>(ReadAnimatorController(j, c)));
             })
      .Field("speed", &AnimatorComponent::speed)
      .Op("SetTrigger", &AnimatorComponent::SetTrigger)
      .Op("ResetTrigger", &AnimatorComponent::ResetTrigger)
      .Op("Play", &AnimatorComponent::Play);
}

// --- system ---

void AnimatorSystem::Add(AnimatorComponent* a) { items_.emplace_back(a); }

void AnimatorSystem::Frame(float dt) {
  // Event handlers may create animators (appended) or destroy them (their refs read empty).
  const size_t n = items_.size();
  bool dead = false;
  for (size_t i = 0; i < n; ++i) {
    AnimatorComponent* a = items_[i].Get();
    if (!a) {
      dead = true;
      continue;
    }
    if (a->isActiveAndEnabled()) a->Advance(dt);
  }
  if (dead) items_.erase(std::remove_if(items_.begin(), items_.end(), [](auto& r) { return !r; }), items_.end());
}

void AnimatorSystem::SceneUnloaded() {
  // Drops only empty refs; animators that outlive the unload stay registered.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [](auto& r) { return !r; }), items_.end());
}

size_t AnimatorSystem::Count() const {
  // Destroyed animators can linger as empty refs until a sweep, so items_.size() could be too
  // high.
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [](auto& r) { return static_cast<bool>(r); }));
}

}  // namespace gf
