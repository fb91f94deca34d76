/*
 * Lays out rectangles, works out what a point on the screen hits, turns presses into button clicks
 * and gives each text its words in the active language. Layout runs down the tree: a rect asks its
 * parent's rect for its space, then the scales above it are composed to reach the screen. Raycasts
 * go through the draw order backwards, so what is drawn last is hit first, and the hit leads up
 * the tree to a button. The pointer, the pressed button and the any-click hook live in the current
 * Context. The Describe methods tie data field names to members.
 */
#include "platform/ui/Ui.h"

#include <algorithm>

#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace gf {

// --- layout ---

RectTransform* RectTransform::ParentRect() const {
  // Only the immediate parent counts. Under a plain object without a RectTransform the chain ends:
  // the rect is laid out against the whole screen and takes no scale from above.
  GameObject* p = gameObject()->parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

// Anchors are fractions of the parent, and sizeDelta is added to the span between them. In a
// parent 540 wide, both anchors at 0.5, pivot 0.5 and sizeDelta 100 give a pivot at 270 and a rect
// from 220 to 320. With anchors 0 and 1 the width is 540 plus sizeDelta.
UiRect RectTransform::LocalRect() const {
  UiRect parent{{0.f, 0.f}, input::UiScreen::Size()};
  if (RectTransform* p = ParentRect()) parent = p->LocalRect();
  if (safeArea) {
    glm::vec4 in = input::UiScreen::SafeInsets();
    parent.min += glm::vec2(in.x, in.y);
    // Insets larger than the parent leave an empty rect at its min corner, never a negative size.
    parent.max = glm::max(parent.min, parent.max - glm::vec2(in.z, in.w));
  }
  glm::vec2 psize = parent.size();
  glm::vec2 refMin = parent.min + psize * anchorMin;
  glm::vec2 refMax = parent.min + psize * anchorMax;
  glm::vec2 size = (refMax - refMin) + sizeDelta;
  glm::vec2 pivotPos = refMin + (refMax - refMin) * pivot + anchoredPosition;
  UiRect r;
  r.min = pivotPos - size * pivot;
  r.max = r.min + size;
  return r;
}

glm::vec2 RectTransform::PivotPoint() const {
  UiRect r = LocalRect();
  return r.min + r.size() * pivot;
}

// Scaling about the pivot, written as an offset and a factor. With the pivot at 100 and a scale of
// 2 the offset is -100, so 100 stays at 100 and 110 lands on 120.
RectTransform::Affine RectTransform::OwnScale() const {
  glm::vec3 s = transform().localScale();
  glm::vec2 k(s.x, s.y);
  glm::vec2 p = PivotPoint();
  // x' = p + (x - p) * k
  return Affine{p - p * k, k};
}

// Own scale is left out here: a rect's layout space is moved only by its ancestors. The parent's
// scale is applied first and the outer map after it, hence own.offset passes through outer.
RectTransform::Affine RectTransform::SpaceToScreen() const {
  RectTransform* p = ParentRect();
  if (!p) return Affine{};
  Affine outer = p->SpaceToScreen();
  Affine own = p->OwnScale();
  return Affine{outer.Apply(own.offset), outer.scale * own.scale};
}

UiRect RectTransform::ScreenRect() const {
  Affine space = SpaceToScreen();
  Affine own = OwnScale();
  Affine m{space.Apply(own.offset), space.scale * own.scale};
  UiRect l = LocalRect();
  glm::vec2 a = m.Apply(l.min), b = m.Apply(l.max);
  // A negative scale swaps the corners, and Contains needs min below max.
  return UiRect{glm::min(a, b), glm::max(a, b)};
}

// Stops at the first object without a RectTransform, where the layout chain ends too. The sum
// isn't wrapped: 270 and 180 give 450.
float RectTransform::ScreenRotationDegrees() const {
  float deg = 0;
  for (const GameObject* g = gameObject(); g; g = g->parent()) {
    if (!g->GetComponent<RectTransform>()) break;
    deg += g->transform().localEulerAngles().z;
  }
  return deg;
}

// --- graphics ---

float Graphic::EffectiveAlpha() const {
  // A group on the graphic's own object counts as well. Colour alpha 0.5 under groups of 0.5 and
  // 0.8 gives 0.2.
  float a = color.a;
  for (GameObject* g = gameObject(); g; g = g->parent())
    if (auto* cg = g->GetComponent<CanvasGroup>()) a *= cg->alpha;
  return a;
}

// One group that doesn't block frees everything below it; a blocking group further in can't undo
// that.
bool Graphic::BlocksRaycasts() const {
  if (!raycastTarget) return false;
  for (GameObject* g = gameObject(); g; g = g->parent())
    if (auto* cg = g->GetComponent<CanvasGroup>())
      if (!cg->blocksRaycasts) return false;
  return true;
}

// The check comes before the push, so a Bind that throws leaves onClick as it was.
void Button::Bind(GameObject* target, const std::string& component, const std::string& operation, Json arg) {
  Binding b{target, component, operation, std::move(arg)};
  // Checked now, as a template's bindings are at load, so a bad one never waits for a click.
  std::string why = CheckBinding(b);
  if (!why.empty()) throw LoadError("button '" + name() + "': " + why);
  onClick.push_back(std::move(b));
}

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  if (auto* guard = gameObject()->GetComponent<TapGuard>(); guard && guard->isActiveAndEnabled() && !guard->Ready()) return false;
  for (GameObject* g = gameObject(); g; g = g->parent())
    if (auto* cg = g->GetComponent<CanvasGroup>())
      if (!cg->interactable) return false;
  return true;
}

namespace {
struct AnyClick {
  std::function<void()> fn;
};
}  // namespace

std::function<void()>& Button::onAnyClick() { return Context::Of<AnyClick>().fn; }

// Doesn't ask IsInteractable: Process does that first, and other callers must do so themselves.
// The any-click hook is called through a copy too, so it may replace or clear itself.
void Button::Click() {
  auto bindings = onClick;  // a handler may reload the scene or rebind
  auto fns = listeners;
  if (auto any = onAnyClick()) any();
  for (auto& b : bindings) CallBinding(b, "button " + name());
  for (auto& f : fns) f();
}

// --- pointer and raycasts ---

void Pointer::Reset() {
  S() = {};
}

namespace {
// The button the pointer went down on, in the current context.
struct PressedButton {
  Ref<Button> button;
};
Ref<Button>& Pressed() { return Context::Of<PressedButton>().button; }

// An object's own graphics come before its children's, so children draw over parents and later
// siblings over earlier ones. An inactive object drops its whole subtree.
void Walk(GameObject* g, std::vector<Graphic*>& out) {
  if (!g->activeSelf()) return;
  for (auto& c : g->components())
    if (auto* gr = dynamic_cast<Graphic*>(c.get()))
      if (gr->enabled()) out.push_back(gr);
  for (Transform* ch : g->transform().children()) Walk(ch->gameObject(), out);
}
}  // namespace

std::vector<Graphic*> UiInput::DrawOrder(Scene& scene) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.FindComponents<Canvas>()) {
    // Nested canvases draw with their parent's tree.
    GameObject* p = c->gameObject()->parent();
    // Asked of the parent, so a canvas never finds itself. A nested canvas kept here would have
    // its graphics listed twice.
    if (p && p->GetComponentInParent<Canvas>()) continue;
    canvases.push_back(c);
  }
  // Stable, so canvases with equal sortOrder keep the order in which they were found.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> out;
  for (Canvas* c : canvases) Walk(c->gameObject(), out);
  return out;
}

// The graphic returned need not belong to a button: a plain panel in front stops the point from
// reaching a button behind it. A graphic without a RectTransform is never hit.
Graphic* UiInput::Raycast(Scene& scene, glm::vec2 point) {
  auto order = DrawOrder(scene);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Graphic* g = *it;
    if (!g->BlocksRaycasts()) continue;
    auto* rt = g->gameObject()->GetComponent<RectTransform>();
    if (rt && rt->ScreenRect().Contains(point)) return g;
  }
  return nullptr;
}

// Climbs from the graphic, so a tap on a label or icon inside a button counts for the nearest
// button above. A null graphic gives nullptr.
static Button* ButtonAt(Graphic* g) {
  for (GameObject* o = g ? g->gameObject() : nullptr; o; o = o->parent())
    if (auto* b = o->GetComponent<Button>()) return b;
  return nullptr;
}

void UiInput::Process(Scene& scene) {
  // With no press, hold or release there is no raycast, and OverUi reads false wherever the
  // pointer rests.
  bool needCast = Pointer::Down() || Pointer::Up() || Pointer::Held();
  Graphic* hit = needCast ? Raycast(scene, Pointer::Position()) : nullptr;
  Pointer::S().overUi = hit != nullptr;
  // Handled before Up, so a tap that begins and ends within one frame still clicks.
  if (Pointer::Down()) Pressed() = ButtonAt(hit);
  if (Pointer::Up()) {
    Button* b = ButtonAt(hit);
    Button* pressed = Pressed().Get();
    // Any release uses up the press, and it is cleared before Click, whose handlers may reload the
    // scene. Pressing one button and releasing over another clicks neither.
    Pressed().Reset();
    if (b && b == pressed && b->IsInteractable()) b->Click();
  }
}

Button* UiInput::FindButton(Scene& scene, const std::string& objectName) {
  for (Button* b : scene.FindComponents<Button>())
    if (b->name() == objectName && b->IsInteractable()) return b;
  return nullptr;
}

void UiInput::Reset() { Pressed().Reset(); }

void TapGuard::OnEnable() {
  quiet_ = 0.f;
  ready_ = false;
}

// Any press or hold starts the count again: after 0.4 s of quiet, one touch costs a full `seconds`
// more. Once ready it stays so until the next OnEnable.
void TapGuard::Update() {
  if (ready_) return;
  // Runs after the frame's input was processed: a release in the frame it turns ready still
  // belongs to a press from before.
  if (Pointer::Down() || Pointer::Held()) {
    quiet_ = 0.f;
    return;
  }
  quiet_ += Time::unscaledDeltaTime;
  ready_ = quiet_ >= seconds;
}

// Both anchors sit on one point, so `size` is the rect's real size whatever the parent's.
RectTransform* AddRect(GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, glm::vec2 pivot) {
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  rt->pivot = pivot;
  return rt;
}

// --- data ---

void Canvas::Describe() {
  RegisterType<Canvas>("Canvas")
      .Field("sortOrder", &Canvas::sortOrder)
      .Field("mode", &Canvas::mode)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("worldCamera", &Canvas::worldCamera);
}
void RectTransform::Describe() {
  RegisterType<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("safeArea", &RectTransform::safeArea);
}
void CanvasGroup::Describe() {
  RegisterType<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}
// The fields inherited from Graphic are registered by each concrete type, since Graphic has no
// Describe of its own.
void Image::Describe() {
  RegisterType<Image>("Image")
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("picture", &Image::picture)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillAmount", &Image::fillAmount)
      .Field("cornerRadius", &Image::cornerRadius)
      .Field("outlineColor", &Image::outlineColor)
      .Field("outlineWidth", &Image::outlineWidth)
      .Field("shadow", &Image::shadow);
}
void Text::Set(lang::Message m) {
  message_ = std::move(m);
  messageEnglish_ = lang::English(message_);
  hasMessage_ = true;
  text = messageEnglish_;
  // Drops the cached words even when the English is unchanged: "INSERT {0}" with 40 and a plain
  // "INSERT 40" read alike but may translate differently.
  shownGeneration_ = 0;
}

// Cached by generation and by `text`, which code may assign directly. While `text` equals the
// English form from Set, the pattern is rendered; any other value goes through Translate. The
// reference points into the cache, so its content changes with a later refresh.
const std::string& Text::Shown() const {
  if (shownGeneration_ == lang::Generation() && shownFor_ == text) return shown_;
  shown_ = hasMessage_ && text == messageEnglish_ ? lang::Render(lang::Active(), message_) : lang::Translate(text);
  shownFor_ = text;
  shownGeneration_ = lang::Generation();
  return shown_;
}

void Text::Describe() {
  RegisterType<Text>("Text")
      .Field("color", &Text::color)
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Field("wrap", &Text::wrap)
      .Field("minFontSize", &Text::minFontSize)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("outlineColor", &Text::outlineColor)
      .Field("outlineWidth", &Text::outlineWidth);
}
void Button::Describe() {
  RegisterType<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("onClick", [](Button& b, const Json& j, LoadContext& c) { ReadBindings(b.onClick, j, c); });
}

void RegisterUiTypes() {
  Canvas::Describe();
  RectTransform::Describe();
  CanvasGroup::Describe();
  Image::Describe();
  Text::Describe();
  Button::Describe();
  RegisterType<TapGuard>("TapGuard").Field("seconds", &TapGuard::seconds);
}

}  // namespace gf
