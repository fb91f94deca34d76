/*
 * Brings a fresh headless game to each listed screen state in each language, then inspects the
 * live UI at each size for layout faults. Run starts a game through StartGame, lets the state's
 * `reach` function drive it, and passes the scene to CheckTree, which works from rects and draw
 * order, and to CheckRings, which compares rendered pixels. Violations that match a known
 * exception are counted apart, and the others make the run fail. Preparation must happen before
 * the first scene loads, and a frame must run after a size change before the scene is checked. The
 * helpers that drive the game report success as an empty string and failure as a reason.
 */
#include "tools/ScreenCheck.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "base/Language.h"
#include "platform/ui/Lang.h"
#include "base/SceneIndex.h"
#include "boosters/Boosters.h"
#include "editor/EditorTypes.h"
#include "editor/LevelEditor.h"
#include "editor/MyLevels.h"
#include "game/Game.h"
#include "level/DebugWindow.h"
#include "level/Health.h"
#include "meta/CoinPusherHost.h"
#include "shop/CoinPusher.h"
#include "level/LevelFlow.h"
#include "level/RateUsWindow.h"
#include "level/ReviveWindow.h"
#include "level/Settings.h"
#include "level/UiManager.h"
#include "level/UpgradeOffer.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/present/ScenePresenter.h"
#include "platform/render/Font.h"
#include "platform/scene/Scene.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"
#include "services/AdManager.h"
#include "world/Cylinder.h"

using namespace gf;
namespace fs = std::filesystem;

namespace screencheck {

const std::vector<ScreenSize>& DefaultSizes() {
  static const std::vector<ScreenSize> sizes{{390, 844}, {360, 640}, {540, 960}, {768, 1024}, {1280, 720}};  // not run state: constant
  return sizes;
}

std::string Violation::Line() const {
  return where.screen + " | " + where.state + " | " + where.language + " | " + where.size + " | " + rule + ": " + objects;
}

// The rule must be equal, while `objects` need only occur somewhere in the violation's text.
// State, language and size are not compared, so one exception covers the fault in all of them.
bool KnownException::Matches(const Violation& v) const {
  return (screen == "*" || screen == v.where.screen) && rule == v.rule && v.objects.find(objects) != std::string::npos;
}

const std::vector<KnownException>& KnownExceptions() {
  // Each one is a fault still to mend (docs/screen-check.md says which and why); the list only
  // ever shrinks.
  static const std::vector<KnownException> list{};  // not run state: constant

  return list;
}

// --- the UI tree ---

namespace {

constexpr float kSlack = 1.f;  // UI units: layouts are whole units, drawing is not
// Graphics at or below this opacity are treated as not drawn.
constexpr float kMinAlpha = 0.02f;

// Strict: an object is not its own ancestor, and a null `b` gives false.
bool IsAncestor(const GameObject* a, const GameObject* b) {
  for (const GameObject* p = b ? b->parent() : nullptr; p; p = p->parent())
    if (p == a) return true;
  return false;
}
// Used to let nested objects overlap, such as a button and something inside it, without a report.
bool Related(const GameObject* a, const GameObject* b) { return a == b || IsAncestor(a, b) || IsAncestor(b, a); }

// The rects must share more than kSlack on both axes. Spans 0 to 100 and 99.5 to 200 share half a
// unit, so they count as touching and not as overlapping.
bool Overlap(const UiRect& a, const UiRect& b) {
  return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > kSlack &&
         std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > kSlack;
}
// One edge sticking out by more than the slack is enough. WhollyOffScreen below asks the stricter
// question.
bool OffScreen(const UiRect& r) {
  glm::vec2 s = UiScreen::Size();
  return r.min.x < -kSlack || r.min.y < -kSlack || r.max.x > s.x + kSlack || r.max.y > s.y + kSlack;
}
// Rounds to the nearest whole unit, so 43.6 prints as 44.
std::string Num(float v) {
  std::ostringstream o;
  o << std::lround(v);
  return o.str();
}
std::string RectText(const UiRect& r) {
  return "(" + Num(r.min.x) + "," + Num(r.min.y) + ")-(" + Num(r.max.x) + "," + Num(r.max.y) + ")";
}
// The whole screen, or near enough: a backdrop, a tap-anywhere surface or a dimmer.
bool CoversScreen(const UiRect& r) {
  glm::vec2 s = UiScreen::Size();
  // The rect is clipped to the screen first, so parts outside add nothing. On a 500 by 1000
  // screen, 450000 square units inside it are enough.
  glm::vec2 lo = glm::max(r.min, glm::vec2(0.f)), hi = glm::min(r.max, s);
  // Without the clamp, a rect beyond the screen on both axes would have two negative sides, whose
  // product is a positive area.
  glm::vec2 d = glm::max(hi - lo, glm::vec2(0.f));
  return d.x * d.y >= 0.9f * s.x * s.y;
}

// If the rects do not meet, the result has min beyond max, so callers test Overlap first.
UiRect Intersection(const UiRect& a, const UiRect& b) { return {glm::max(a.min, b.min), glm::min(a.max, b.max)}; }
// The inner rect may stick out by up to kSlack on each side and still count as enclosed.
bool Encloses(const UiRect& outer, const UiRect& inner) {
  return outer.min.x <= inner.min.x + kSlack && outer.min.y <= inner.min.y + kSlack && outer.max.x >= inner.max.x - kSlack &&
         outer.max.y >= inner.max.y - kSlack;
}
// No slack here: a rect that merely touches the screen's edge from outside is already off it.
bool WhollyOffScreen(const UiRect& r) {
  glm::vec2 s = UiScreen::Size();
  return r.max.x <= 0.f || r.max.y <= 0.f || r.min.x >= s.x || r.min.y >= s.y;
}
// Put away on purpose: off screen with a panel it belongs to (a page of a scroller beside the
// one shown, a panel waiting to slide in). Alone off screen, it is lost.
bool PutAway(const GameObject* g) {
  // The walk starts at the parent and stops before the topmost object, so neither `g` nor the root
  // can put `g` away.
  for (const GameObject* p = g->parent(); p && p->parent(); p = p->parent())
    if (auto* rt = p->GetComponent<RectTransform>())
      if (WhollyOffScreen(rt->ScreenRect())) return true;
  return false;
}
// The nearest button at or above the object, as a hit often lands on a button's picture or
// caption.
Button* ButtonOf(GameObject* g) {
  for (GameObject* o = g; o; o = o->parent())
    if (auto* b = o->GetComponent<Button>()) return b;
  return nullptr;
}

// Draw order, and what is drawn over what: something over `area` drawn after `from` (and
// before `to`, if given) that hides or dims it, such as a panel or a dimmer.
struct Layers {
  // The two vectors run in parallel: rects[i] belongs to order[i]. Both are taken once at
  // construction, so a Layers is out of date as soon as the layout or the draw order changes.
  std::vector<Graphic*> order;
  std::vector<UiRect> rects;
  explicit Layers(Scene& scene) : order(UiInput::DrawOrder(scene)) {
    for (Graphic* g : order) {
      auto* rt = g->gameObject()->GetComponent<RectTransform>();
      // A graphic without a RectTransform still gets an empty rect, or the later indexes would no
      // longer line up.
      rects.push_back(rt ? rt->ScreenRect() : UiRect{});
    }
  }
  size_t IndexOf(const Graphic* g) const { return size_t(std::find(order.begin(), order.end(), g) - order.begin()); }
  // Looks strictly between `from` and `to`, and skips `except` with everything beneath it, so a
  // button is not hidden by its own parts. One image must enclose the whole area: two that each
  // cover half do not hide it.
  bool Hidden(const UiRect& area, size_t from, size_t to, const GameObject* except = nullptr) const {
    for (size_t i = from + 1; i < std::min(to, order.size()); ++i) {
      auto* img = dynamic_cast<Image*>(order[i]);
      // Partly filled images are passed over, since their rect says nothing about how much of it
      // is painted. Fainter ones than a quarter opaque do not count as cover.
      if (!img || img->fillMethod != Image::Fill::None || img->EffectiveAlpha() < 0.25f) continue;
      if (except && (order[i]->gameObject() == except || IsAncestor(except, order[i]->gameObject()))) continue;
      if (Encloses(rects[i], area)) return true;
    }
    return false;
  }
};

struct Control {
  Button* button;
  UiRect rect;
};
// A text as drawn: `ink` is the box around its glyphs on screen, and `index` its place in the draw
// order, which later tells what lies between two texts.
struct Label {
  Text* text;
  UiRect ink;
  size_t index;
};

}  // namespace

// Works in two passes, controls and then texts, each comparing its survivors pair by pair. `where`
// is only copied into the violations. `lint` may be null, in which case texts at their floor size
// are not noted.
std::vector<Violation> CheckTree(Scene& scene, render::FontAtlas& fonts, const Where& where, std::vector<std::string>* lint) {
  std::vector<Violation> out;
  auto add = [&](const std::string& rule, const std::string& objects) { out.push_back({where, rule, objects}); };
  Layers layers(scene);
  const std::vector<Graphic*>& order = layers.order;

  // Tap targets a finger can reach: interactable, drawn, and on top at their centre.
  std::vector<Control> controls;
  for (Button* b : scene.FindComponents<Button>()) {
    if (!b->IsInteractable()) continue;
    auto* rt = b->gameObject()->GetComponent<RectTransform>();
    if (!rt) continue;
    // order.size() stands for "not found". The loop keeps the first visible, tappable graphic of
    // the button or its children, and a button without one is no target.
    size_t drawnAt = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
      Graphic* g = order[i];
      if ((g->gameObject() == b->gameObject() || IsAncestor(b->gameObject(), g->gameObject())) && g->BlocksRaycasts() &&
          g->EffectiveAlpha() > kMinAlpha && drawnAt == order.size())
        drawnAt = i;
    }
    if (drawnAt == order.size()) continue;
    UiRect r = rt->ScreenRect();
    if (CoversScreen(r)) continue;  // a tap-anywhere surface is not a target
    if (WhollyOffScreen(r) && PutAway(b->gameObject())) continue;
    // Under a panel or a dimmer that says "not now" it is out of play.
    if (layers.Hidden(r, drawnAt, order.size(), b->gameObject())) continue;
    // Only the centre is probed, so a control with a covered corner still counts as reachable. A
    // null hit does not drop the control: it goes on to the size and screen checks below.
    Graphic* top = UiInput::Raycast(scene, r.center());
    GameObject* over = top ? top->gameObject() : nullptr;
    if (over && over != b->gameObject() && !IsAncestor(b->gameObject(), over)) {
      Button* other = ButtonOf(over);
      auto* ort = over->GetComponent<RectTransform>();
      // A nearly full-screen graphic at least a quarter opaque on top means the control is out of
      // play on purpose, so it is dropped without a report.
      bool dimmed = ort && CoversScreen(ort->ScreenRect()) && top->EffectiveAlpha() >= 0.25f;
      if (dimmed) continue;
      // Another control on top of it is reported with it, as a pair; anything else on top
      // leaves a control that looks usable and takes no tap.
      if (!other || Related(other->gameObject(), b->gameObject())) {
        // Reached when the thing on top belongs to no button, or to one nested with this one. The
        // control is left out of the list, so the pair checks do not report it again.
        add("control covered", b->gameObject()->Path() + " under " + over->Path());
        continue;
      }
    }
    controls.push_back({b, r});
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    const std::string path = c.button->gameObject()->Path();
    glm::vec2 size = c.rect.size();
    // The shorter side decides, so a long, thin control fails too. Half a unit of shortfall is let
    // through for rounding.
    if (std::min(size.x, size.y) < kMinTapUnits - 0.5f)
      add("control under 9 mm", path + " " + Num(size.x) + "x" + Num(size.y) + " units (at least " + Num(kMinTapUnits) + ")");
    if (OffScreen(c.rect)) add("control off screen", path + " at " + RectText(c.rect));
    // Starting at i + 1 compares each pair once and no control with itself.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control& d = controls[j];
      if (Related(c.button->gameObject(), d.button->gameObject()) || !Overlap(c.rect, d.rect)) continue;
      add("overlapping controls", path + " " + RectText(c.rect) + " and " + d.button->gameObject()->Path() + " " + RectText(d.rect));
    }
  }

  // Texts as they are drawn: fitted to their rects, their ink placed as the renderer places it.
  std::vector<Label> labels;
  for (size_t index = 0; index < order.size(); ++index) {
    auto* t = dynamic_cast<Text*>(order[index]);
    if (!t || t->text.empty() || t->EffectiveAlpha() <= kMinAlpha) continue;
    auto* rt = t->gameObject()->GetComponent<RectTransform>();
    if (!rt) continue;
    UiRect box = rt->ScreenRect(), local = rt->LocalRect();
    if (box.size().x <= 0.01f || box.size().y <= 0.01f) continue;
    const std::string path = t->gameObject()->Path();
    // The text is fitted in its local box, before any scaling by its parents, and the result is
    // then scaled to the screen.
    render::FittedText fit = FitTextOf(fonts, *t, local.size());
    // A local box 40 high that is drawn 60 high gives a scale of 1.5, so a fitted size of 20 is
    // laid out at 30. The lower bound avoids a division by zero.
    float scale = box.size().y / std::max(local.size().y, 1e-3f);
    glm::vec2 ext = fit.extent * scale;
    // The glyphs themselves, as the renderer lays them out (their boxes less the distance
    // field's padding): two lines set close are apart when their letters are.
    render::TextStyle style;
    style.size = fit.size * scale;
    style.bold = t->bold;
    style.wrap = t->wrap;
    style.align = static_cast<render::Align>(static_cast<int>(t->alignment));
    render::TextLayout laid = render::LayoutText(fonts, fit.text, {box.min, box.max}, style);
    // The padding is baked into the atlas at its base pixel size, so it is turned into a share of
    // the font size and scaled with it.
    const float pad = float(render::FontAtlas::kPadding) / float(render::FontAtlas::kBasePixels) * style.size;
    // Starts inside out, so the first glyph sets both corners. With no glyphs it would stay that
    // way, which is why such texts are skipped before the box is used.
    UiRect ink{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const render::LaidGlyph& g : laid.glyphs) {
      ink.min = glm::min(ink.min, g.min + pad);
      ink.max = glm::max(ink.max, g.max - pad);
    }
    if (laid.glyphs.empty()) continue;
    if ((WhollyOffScreen(ink) && PutAway(t->gameObject())) || layers.Hidden(ink, index, order.size())) continue;
    const std::string quoted = " \"" + t->text + "\"";
    // Cut text is a violation. Text that fits only at its smallest size goes to the lint list,
    // which does not make the run fail.
    if (fit.cut) add("text cut short", path + quoted + " shown as \"" + fit.text + "\" in " + Num(local.size().x) + "x" + Num(local.size().y));
    else if (fit.atFloor && lint) lint->push_back(where.screen + " | " + where.state + " | " + where.language + " | " + where.size + " | text at its floor size: " + path + quoted);
    // Compares the fitted extent with the box, while the checks after it use the ink, so one text
    // can break several rules.
    if (ext.x > box.size().x + kSlack || ext.y > box.size().y + kSlack)
      add("text leaves its box", path + quoted + " needs " + Num(ext.x) + "x" + Num(ext.y) + " in " + Num(box.size().x) + "x" + Num(box.size().y));
    if (OffScreen(ink)) add("text off screen", path + quoted + " at " + RectText(ink));
    // A text on a card or a button (a plain panel it sits in) stays inside it.
    for (GameObject* p = t->gameObject()->parent(); p && p->parent(); p = p->parent()) {
      auto* img = p->GetComponent<Image>();
      auto* prt = p->GetComponent<RectTransform>();
      // Only plain, visible images count as panels. One with a picture is stepped over and the
      // search goes on outward, because its rect need not match the shape that is seen.
      if (!img || !prt || !img->picture.empty() || img->EffectiveAlpha() <= kMinAlpha) continue;
      UiRect panel = prt->ScreenRect();
      // A backdrop ends the search: no smaller panel was found on the way up, and leaving the
      // screen has its own rule above.
      if (CoversScreen(panel)) break;
      if (!Encloses(panel, ink)) add("text leaves its panel", path + quoted + " at " + RectText(ink) + " out of " + p->Path() + " " + RectText(panel));
      // Only the innermost panel is judged.
      break;
    }
    labels.push_back({t, ink, index});
  }
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Label &a = labels[i], &b = labels[j];
      if (Related(a.text->gameObject(), b.text->gameObject()) || !Overlap(a.ink, b.ink)) continue;
      // Labels were gathered in draw order, so `a` lies under `b`. A panel drawn between them that
      // encloses the shared area hides that part of `a`, and nothing is seen to collide.
      if (layers.Hidden(Intersection(a.ink, b.ink), a.index, b.index)) continue;  // a panel between them
      add("texts overlap", a.text->gameObject()->Path() + " \"" + a.text->text + "\" and " + b.text->gameObject()->Path() + " \"" +
                               b.text->text + "\"");
    }
  return out;
}

// --- rings, from the picture ---

std::vector<Violation> CheckRings(Scene& scene, ScenePresenter& presenter, const Where& where) {
  // Draws the scene once as it is and once more per ring with that ring switched off. Where the
  // two pictures differ, the ring was painted, and this is compared with what its fill amount
  // promises.
  std::vector<Violation> out;
  std::vector<Image*> rings;
  Layers layers(scene);
  for (size_t i = 0; i < layers.order.size(); ++i)
    if (auto* img = dynamic_cast<Image*>(layers.order[i]))
      if (img->fillMethod == Image::Fill::Radial && img->EffectiveAlpha() > 0.5f && !layers.Hidden(layers.rects[i], i, layers.order.size()))
        rings.push_back(img);
  // Leaves before any drawing, so screens without a ring cost no rendering here.
  if (rings.empty()) return out;
  presenter.Draw(scene);
  render::PixelImage with = presenter.renderer().ReadPixels();
  const input::Letterbox lb = presenter.renderer().Letterbox();
  for (Image* ring : rings) {
    ring->SetEnabled(false);
    presenter.Draw(scene);
    render::PixelImage without = presenter.renderer().ReadPixels();
    // Switched back on as soon as the pixels are read, so the next ring, the screenshot and the
    // next size see the scene whole.
    ring->SetEnabled(true);
    auto* rt = ring->gameObject()->GetComponent<RectTransform>();
    UiRect r = rt->ScreenRect();
    const float rot = glm::radians(rt->ScreenRotationDegrees()), fill = std::clamp(ring->fillAmount, 0.f, 1.f);
    const glm::vec2 half = r.size() * 0.5f;
    glm::vec3 own = glm::vec3(ring->color);
    std::vector<std::string> wrong;
    constexpr int kAngles = 16;
    for (int k = 0; k < kAngles; ++k) {
      // Samples sit in the middle of 16 equal sectors: the first at about 3% of the turn, the
      // ninth at about 53%.
      float f = (k + 0.5f) / kAngles;
      if (std::abs(f - fill) < 0.025f || f < 0.025f) continue;  // on the fill's edge
      bool drawn = false, ambiguous = true;
      // A ring is hollow and its thickness is not known here, so five distances from the centre
      // are tried, and a change at any one of them counts as drawn.
      for (float radius : {0.55f, 0.65f, 0.75f, 0.85f, 0.92f}) {
        float a = f * 6.2831853f;
        // Turns the fraction into a point on the ellipse: 0 gives (0, -y) and a quarter gives (+x,
        // 0). The next line adds the ring's own rotation on screen.
        glm::vec2 local(std::sin(a) * half.x * radius, -std::cos(a) * half.y * radius);
        glm::vec2 onScreen(local.x * std::cos(rot) - local.y * std::sin(rot), local.x * std::sin(rot) + local.y * std::cos(rot));
        // Scene coordinates go through the letterbox to reach picture pixels, and flooring picks
        // the pixel that holds the point.
        glm::ivec2 px = glm::ivec2(glm::floor(lb.FromReference(r.center() + onScreen)));
        glm::vec3 a1 = glm::vec3(with.ColorAt(px.x, px.y)), b1 = glm::vec3(without.ColorAt(px.x, px.y));
        float diff = glm::length(a1 - b1);
        if (diff > 0.12f) drawn = true;
        // Where the ring's colour is what lies under it anyway, the picture cannot tell.
        if (glm::length(b1 - own) > 0.15f) ambiguous = false;
      }
      bool expected = f < fill;
      // The excuse works one way. A missing piece is forgiven if the background matched the ring's
      // colour at all five distances, but paint beyond the fill is reported regardless. With a
      // fill of 50%, paint at the ninth sample gives "53% drawn".
      if (drawn != expected && !(ambiguous && !drawn)) wrong.push_back(Num(f * 100.f) + "% " + (drawn ? "drawn" : "missing"));
    }
    if (!wrong.empty()) {
      std::string list;
      for (const std::string& w : wrong) list += (list.empty() ? "" : ", ") + w;
      out.push_back({where, "ring fill wrong", ring->gameObject()->Path() + " at " + Num(fill * 100.f) + "%: " + list});
    }
  }
  return out;
}

// --- driving the game ---

namespace {

PrefsStore& Prefs() { return PrefsStore::Instance(); }
// An object that does not exist counts as not shown, and so does an active one under an inactive
// parent.
bool Shown(Application& app, const std::string& name) {
  GameObject* g = app.scene().FindIncludingInactive(name);
  return g && g->activeInHierarchy();
}
// Frames until the condition holds, at most `seconds` of unscaled time.
bool Until(Application& app, const std::function<bool()>& f, double seconds = 30) {
  // Measured in unscaled time, so a game that slows or stops its own clock cannot stall the wait.
  // The condition is tested before the first frame, and false means the time ran out or the app
  // asked to quit.
  double end = Time::unscaledTime + seconds;
  while (!f()) {
    if (Time::unscaledTime > end || app.quitRequested()) return false;
    app.Frame();
  }
  return true;
}
// Runs frames for a span of unscaled time. The tiny allowance absorbs rounding in the summed frame
// times, which could otherwise cost one frame more.
void Wait(Application& app, double seconds) {
  double end = Time::unscaledTime + seconds;
  while (Time::unscaledTime + 1e-9 < end && !app.quitRequested()) app.Frame();
}
// Clicks the button directly instead of through a pointer, so it does not show that a finger could
// reach it. CheckTree looks at that.
std::string Press(Application& app, const std::string& name) {
  Button* b = UiInput::FindButton(app.scene(), name);
  if (!b) return "no control " + name + " to press";
  b->Click();
  return "";
}
// Press and release each get a frame of their own, so the game sees both. Clearing the pointer
// afterwards ends the scripted input.
void Tap(Application& app, glm::vec2 at) {
  app.SetScriptedPointer(true, at);
  app.Frame();
  app.SetScriptedPointer(false, at);
  app.Frame();
  app.ClearScriptedPointer();
}
UiManager* Ui() { return UiManager::instance.Get(); }
template <class T>
T* Home(Application& app) {
  return app.scene().FindComponent<T>(true);
}
std::string Started(Application& app) {
  app.RunFrames(2);
  if (std::string why = Press(app, "TapToStart"); !why.empty()) return why;
  Wait(app, 1.0);
  return "";
}
std::string Won(Application& app) {
  app.RunFrames(2);
  // The objects are gathered first, so the static cylinder lists are not being walked while their
  // members are destroyed.
  std::vector<GameObject*> gone;
  for (auto* c : UiManager::AllCylinders) gone.push_back(c->gameObject());
  for (auto* c : UiManager::AllCylindersWatching) gone.push_back(c->gameObject());
  for (GameObject* g : gone) Destroy(g);
  if (!Until(app, [&] { return Shown(app, "NoThanks"); })) return "the win screen never finished";
  Wait(app, 0.5);
  return "";
}
std::string LastLifeLost(Application& app) {
  app.RunFrames(2);
  // The revive window is asked for only once a rewarded ad is loaded, so a slow ad is reported as
  // such and not as a window that failed to open.
  if (!Until(app, [] { return AdManager::instance && AdManager::instance->RewardedVideoLoaded(); })) return "no ad loaded";
  LevelFlow::LifeLost();
  if (!ReviveWindow::Instance || !ReviveWindow::Instance->Opened()) return "the revive window did not open";
  return "";
}
std::string InScene(Application& app, int index, double seconds) {
  app.RunFrames(2);
  if (!Ui()) return "no level controller";
  Ui()->ChangeScene(index);
  app.RunFrames(2);
  Wait(app, seconds);
  return "";
}
// Called from the `prepare` step, so the preference is in place when the first scene loads.
void Level(int n) { Prefs().SetInt("CurLevel", n); }
// A level with boosters opened, whose booster offer comes a second after it starts.
void BoosterOfferDue() {
  Level(155);
  Prefs().SetFloat("BoosterDelay", 1.f);
  Prefs().SetInt("OpenedBonuses", 5);
}

// Three attempts lost on level 11 (a built-in layout with a stored solution): the fail screen
// offers "show me".
std::string ShowMeOffered(Application& app) {
  // All lives are spent in each of three rounds. Restart is pressed after the first two only,
  // which leaves the third fail screen standing for the offer to appear on.
  for (int k = 0; k < 3; ++k) {
    app.RunFrames(3);
    if (UiManager::gameCondition != GameCondition::Started) return "the attempt did not start";
    while (Health::Value > 0) LevelFlow::LifeLost();
    if (!Until(app, [&] { return UiInput::FindButton(app.scene(), "RestartBut") != nullptr; }, 5)) return "no restart control";
    if (k < 2) {
      Press(app, "RestartBut");
      app.RunFrames(2);
    }
  }
  if (!Until(app, [&] { return Shown(app, "ShowMeBut"); }, 5)) return "no show-me offer";
  Wait(app, 1.0);
  return "";
}
std::string InDemo(Application& app) {
  if (std::string why = ShowMeOffered(app); !why.empty()) return why;
  if (std::string why = Press(app, "ShowMeBut"); !why.empty()) return why;
  app.Frame();
  if (!app.InSideScene()) return "the demonstration did not start";
  Wait(app, 2.0);
  return "";
}
// A gift ball of the coin pusher opened: the item's reveal with its collect control.
std::function<std::string(Application&)> Reveal(GiftType kind) {
  // Returns a function for the states table. It calls the coin pusher's reveal steps itself, with
  // waits between them, so no ball has to fall for the item to be shown.
  return [kind](Application& app) {
    if (std::string why = InScene(app, kCoinPusher, 1.0); !why.empty()) return why;
    auto* cp = app.scene().FindComponent<CoinPusher>();
    if (!cp) return std::string("no coin pusher");
    CoinPusherHost::BallInUse = true;
    cp->ShowBallGetUI();
    Wait(app, 1.2);
    cp->ShowGift(kind, nullptr);
    cp->ShowGetBut();
    Wait(app, 0.5);
    return std::string();
  };
}

// The editor with a level half built: two platforms with glass, a TNT block.
edit::EditLevel HalfBuilt() {
  auto piece = [](edit::PieceKind k, glm::vec2 at, float radius = 2.6f) {
    edit::Piece p;
    p.kind = k;
    p.at = at;
    p.radius = radius;
    return p;
  };
  edit::EditLevel l;
  l.Place(piece(edit::PieceKind::Platform, {0.f, 8.f}));
  l.Place(piece(edit::PieceKind::Platform, {0.5f, 15.f}, 2.f));
  l.PlaceBrush(edit::PaletteEntry::Brush::Ring, {0.f, 8.f}, 6, 1.8f);
  l.Place(piece(edit::PieceKind::Cylinder, {0.5f, 15.5f}));
  l.Place(piece(edit::PieceKind::Tnt, {4.f, 11.f}));
  return l;
}
std::function<std::string(Application&)> InEditor(int selected, bool share = false) {
  // `selected` also picks the mode: -2 stays on the start panel, -1 opens the half-built level
  // with a brush and nothing selected, and 0 or more selects that piece and gives it a warning.
  // `share` then opens the share step on top.
  return [selected, share](Application& app) {
    if (std::string why = InScene(app, kEditor, 0.3); !why.empty()) return why;
    auto* editor = app.scene().FindComponent<LevelEditor>();
    if (!editor) return std::string("no editor");
    if (selected >= -1) {
      if (std::string why = Press(app, "EmptyBut"); !why.empty()) return why;
      editor->session().level = HalfBuilt();
      editor->session().selected = selected;
      if (selected < 0) editor->Brush(1);
      // The session was written to directly, so the editor has to be told before the verdict is
      // set.
      editor->Changed();
      // A verdict as the live check gives them: a warning on one cylinder in the inspector.
      levelcheck::Badge badge;
      badge.final = true;
      if (selected >= 0) {
        badge.verdict = levelcheck::Verdict::Warning;
        badge.text = lang::Fmt("unstable: {0} slides off", lang::Arg::Raw("C0_2"));
        badge.piece = "Group0/C0_2";
      } else {
        badge.verdict = levelcheck::Verdict::Ok;
        badge.text = lang::Fmt("stable, won in {0} attempts", 2);
      }
      editor->SetBadge(badge);
    }
    // Rows 0 to 3 get one verdict each, so the panel is checked with long texts of all three
    // severities.
    if (selected == -2 && editor->StartPanel) {
      // The start panel's rows with verdicts as the live check gives them, the longest kinds.
      using levelcheck::Verdict;
      auto badge = [](Verdict v, lang::Message m) {
        levelcheck::Badge b;
        b.verdict = v;
        b.text = std::move(m);
        b.final = true;
        return b;
      };
      editor->StartPanel->SetBadge(0, badge(Verdict::Ok, lang::Fmt("stable, won in {0} attempts", 3)));
      editor->StartPanel->SetBadge(1, badge(Verdict::Warning, lang::Fmt("stable, not won by the bot in {0} attempts", 3)));
      editor->StartPanel->SetBadge(2, badge(Verdict::Warning, lang::Fmt("near-copy of my level {0}", lang::Arg::Raw("Tower 1"))));
      editor->StartPanel->SetBadge(
          3, badge(Verdict::Error, lang::Fmt("unstable: {0} cuts into {1}", lang::Arg::Raw("C1_0"), lang::Arg::Raw("Spinner0"))));
    }
    if (share) {
      editor->Share();
      editor->Export();  // and where the export went
    }
    Wait(app, 0.3);
    return std::string();
  };
}
void SavedLevels(int n) {
  Level(1);
  // Saved before the first scene loads, so the levels are on disk by the time the editor opens.
  for (int i = 1; i <= n; ++i) mylevels::Save("Tower " + std::to_string(i), HalfBuilt().ToLayout("Tower"));
  // And one damaged, for the notice naming it.
  std::ofstream(mylevels::Folder() / "My level 12.json") << "{\"children\": [";
}

}  // namespace

// One row per state: screen, state, `prepare`, `reach` and, where given, the ad setting. StartGame
// runs `prepare` after the app is initialised and before its first scene, and Run calls `reach`
// afterwards. A new row is picked up without further code, and its screen name becomes valid for
// the screen filter.
const std::vector<State>& States() {
  static const std::vector<State> states{  // not run state: constant
      {"play", "before the first tap", [] { Level(1); }, [](Application& app) { app.RunFrames(30); return std::string(); }},
      {"play", "playing", [] { Level(1); }, Started},
      {"settings", "open", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         if (auto* s = Home<Settings>(app)) s->SettingsBut();
         Wait(app, 1.0);
         return Shown(app, "SettingsPanel") ? "" : std::string("the settings panel did not open");
       }},
      {"debug", "open", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         auto* d = Home<DebugWindow>(app);
         if (!d) return std::string("no debug window");
         for (int i = 0; i < DebugWindow::kSecretTaps; ++i) d->SecretTap();
         Wait(app, 0.5);
         return std::string();
       }},
      {"rate-us", "open", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         // Restarts up to nine times to bring the prompt up. The controller is fetched anew each
         // round, since a restart may replace it, and the loop ends if there is none.
         for (int i = 0; i < 9 && Ui(); ++i) {
           Ui()->RestartButFunc();
           app.RunFrames(2);
         }
         Wait(app, 2.0);
         return Shown(app, "Panel") ? "" : std::string("the rate-us prompt did not open");
       }},
      {"upgrade offer", "shown", [] {
         Level(1);
         Prefs().SetInt("CannonUpgDla", 3);
       },
       [](Application& app) {
         app.RunFrames(2);
         UpgradeOffer::CannonUpgDla = 0.f;
         if (Ui()) Ui()->RestartButFunc();
         if (!Until(app, [&] { return Shown(app, "CannonUpgRoot"); }, 10)) return std::string("no upgrade offer");
         Wait(app, 3.0);
         return std::string();
       }},
      {"booster offer", "flying", BoosterOfferDue,
       [](Application& app) {
         if (std::string why = Started(app); !why.empty()) return why;
         Boosters* b = nullptr;
         // The pointer is assigned inside the condition because the instance may not exist yet.
         // After a successful wait it is set.
         if (!Until(app, [&] { return (b = Boosters::Instance.Get()) && b->offerShown(); }, 10)) return std::string("no booster offer");
         Wait(app, 4.0);
         return std::string();
       }},
      {"booster timer", "running", BoosterOfferDue,
       [](Application& app) {
         if (std::string why = Started(app); !why.empty()) return why;
         Boosters* b = nullptr;
         glm::vec2 at;
         if (!Until(app, [&] { return (b = Boosters::Instance.Get()) && b->offerShown() && b->FlyIconScreenPoint(at); }, 10))
           return std::string("no booster offer");
         Wait(app, 3.0);
         // The icon has moved during the wait, so its position is read again just before the tap.
         if (!b->FlyIconScreenPoint(at)) return std::string("the booster offer is not on screen");
         // Fixes which booster the tap will start, so runs do not differ.
         b->SetCurrentBooster(0);
         Tap(app, at);
         if (!Until(app, [&] { return Shown(app, "BoosterTimer"); }, 2)) return std::string("the tap on the offer started no booster");
         Wait(app, 1.0);
         return std::string();
       }},
      {"show me", "offered", [] { Level(11); }, ShowMeOffered, "none"},
      {"show me", "demonstration", [] { Level(11); }, InDemo, "none"},
      {"show me", "after the demonstration", [] { Level(11); },
       [](Application& app) {
         if (std::string why = InDemo(app); !why.empty()) return why;
         // The limit is far longer than the default, as the demonstration plays at its own pace.
         if (!Until(app, [&] { return !app.InSideScene(); }, 150)) return std::string("the demonstration never ended");
         app.RunFrames(2);
         Wait(app, 1.0);
         return std::string();
       },
       "none"},
      {"win", "with x3", [] { Level(1); }, Won},
      {"win", "without x3", [] { Level(1); }, Won, "none"},
      {"fail", "restart", [] { Level(121); },
       [](Application& app) {
         if (std::string why = Started(app); !why.empty()) return why;
         // Taps the same spot at most 20 times with a pause after each, and stops as soon as the
         // level has failed. The check after the loop tells a failure from running out of taps.
         for (int i = 0; i < 20 && UiManager::gameCondition != GameCondition::Failed; ++i) {
           Tap(app, {270, 600});
           Wait(app, 0.3);
         }
         if (UiManager::gameCondition != GameCondition::Failed) return std::string("the level did not fail");
         if (!Until(app, [&] { return Shown(app, "RestartBut"); }, 5)) return std::string("no restart control");
         Wait(app, 1.0);
         return std::string();
       },
       "none"},
      {"revive", "at start", [] { Level(201); },
       [](Application& app) {
         std::string why = LastLifeLost(app);
         Wait(app, 0.6);
         return why;
       }},
      {"revive", "mid-drain", [] { Level(201); },
       [](Application& app) {
         std::string why = LastLifeLost(app);
         // The same route as "at start", looked at 10 seconds later.
         Wait(app, 10.0);
         return why;
       }},
      {"ad panel", "showing", [] { Level(201); },
       [](Application& app) {
         if (std::string why = LastLifeLost(app); !why.empty()) return why;
         Wait(app, 1.6);
         if (std::string why = Press(app, "ReviveBut"); !why.empty()) return why;
         Wait(app, 1.0);
         return std::string();
       }},
      {"wheel", "before a spin", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         if (std::string why = Press(app, "ShowSpinWheelButGO"); !why.empty()) return why;
         Wait(app, 1.5);
         return std::string();
       }},
      {"wheel", "spinning", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         if (std::string why = Press(app, "ShowSpinWheelButGO"); !why.empty()) return why;
         Wait(app, 1.5);
         if (std::string why = Press(app, "SpinRVBut"); !why.empty()) return why;
         // The spin follows an ad, so the one-second wait that catches the wheel turning starts
         // when the ad is over.
         if (!Until(app, [] { return !AdManager::AdShowing(); }, 30)) return std::string("the ad before the spin never ended");
         Wait(app, 1.0);
         return std::string();
       }},
      {"wheel", "after a spin", [] { Level(1); },
       [](Application& app) {
         app.RunFrames(2);
         if (std::string why = Press(app, "ShowSpinWheelButGO"); !why.empty()) return why;
         Wait(app, 1.5);
         if (std::string why = Press(app, "SpinRVBut"); !why.empty()) return why;
         // This limit has to cover both the ad and the spin.
         if (!Until(app, [&] { return Shown(app, "GetBut"); }, 30)) return std::string("the wheel never stopped");
         Wait(app, 1.0);
         return std::string();
       }},
      {"cannon shop", "first page", [] { Level(1); }, [](Application& app) { return InScene(app, kCannonShop, 1.0); }},
      {"cannon shop", "second page", [] { Level(1); },
       [](Application& app) {
         if (std::string why = InScene(app, kCannonShop, 1.0); !why.empty()) return why;
         if (std::string why = Press(app, "RightBut"); !why.empty()) return why;
         Wait(app, 1.0);
         return std::string();
       }},
      {"hit shop", "first page", [] { Level(1); }, [](Application& app) { return InScene(app, kHitShop, 1.0); }},
      {"trail shop", "first page", [] { Level(1); }, [](Application& app) { return InScene(app, kTrailShop, 1.0); }},
      {"block shop", "first page", [] { Level(1); }, [](Application& app) { return InScene(app, kBlockShop, 1.0); }},
      {"coin pusher", "playing", [] { Level(1); }, [](Application& app) { return InScene(app, kCoinPusher, 2.0); }},
      {"coin pusher", "a cannon revealed", [] { Level(1); }, Reveal(GiftType::Cannon)},
      {"coin pusher", "a hit effect revealed", [] { Level(1); }, Reveal(GiftType::HitEffect)},
      {"coin pusher", "a trail revealed", [] { Level(1); }, Reveal(GiftType::Trail)},
      {"editor", "start", [] { SavedLevels(5); }, InEditor(-2)},
      {"editor", "half built", [] { Level(1); }, InEditor(-1)},
      {"editor", "inspector", [] { Level(1); }, InEditor(0)},
      {"editor", "share", [] { Level(1); }, InEditor(-1, true)},
      {"play", "a player's level", [] { Level(3); },
       [](Application& app) {
         app.RunFrames(2);
         mylevels::Play(HalfBuilt().ToLayout("Tower"), "the screen checker");
         if (!Ui()) return std::string("no level controller");
         // The restart brings up the level handed over on the line before, and the edit control is
         // then looked for as proof that it did.
         Ui()->RestartButFunc();
         app.RunFrames(3);
         if (!Shown(app, "EditCopyBut")) return std::string("no edit control");
         return std::string();
       }},
  };
  return states;
}

namespace {

// Owns one running game and its data folder. `presenter` is borrowed: the app owns it, so it must
// not be used once the app is gone.
struct Fresh {
  fs::path dir;
  std::unique_ptr<Application> app;
  ScenePresenter* presenter = nullptr;
  ~Fresh() {
    // The app goes first, so nothing it writes while closing lands in a folder already removed.
    // The error_code form keeps a failed removal from throwing out of a destructor.
    app.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The order matters: options before Init, the presenter and `prepare` before LoadFirstScene, so
// the first scene finds the state's preferences and files in place.
std::unique_ptr<Fresh> StartGame(const State& s, int n) {
  InstallEditor();
  auto f = std::make_unique<Fresh>();
  // The process id separates checkers that run at the same time, and `n` separates the games of
  // one run. Leftovers under the same name are cleared next, so no old saves leak in.
  f->dir = fs::temp_directory_path() / ("gf-screens-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  fs::remove_all(f->dir);
  AppOptions o;
  o.headless = true;
  o.dataDir = f->dir;
  // A fixed seed keeps the game's random choices alike from run to run.
  o.seed = 1;
  o.settings.push_back({"url_opener", "record", "the screen checker"});  // never a browser
  o.settings.push_back({"ads.fill", s.ads, "the screen checker"});
  f->app = MakeGame(o);
  f->app->Init();
  auto presenter = std::make_unique<ScenePresenter>(false);
  // The plain pointer is kept before ownership moves to the app.
  f->presenter = presenter.get();
  f->app->SetPresenter(std::move(presenter));
  if (s.prepare) s.prepare();
  f->app->LoadFirstScene();
  return f;
}

std::string FileName(const Where& w) {
  std::string s = w.screen + "-" + w.state + "-" + w.language + "-" + w.size + ".png";
  // Everything but ASCII letters, digits, dashes and dots becomes an underscore, so "show me-after
  // the demonstration" turns into "show_me-after_the_demonstration".
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  return s;
}

}  // namespace

std::vector<std::string> Languages() {
  // The tables must be loaded before the codes can be listed.
  language::LoadTables();
  return gf::lang::Codes();
}

// Returns an empty string if the options can be used, or else a message for the user. An empty
// screen filter passes, as it means all screens. Run itself does not repeat these checks.
std::string CheckOptions(const Options& o) {
  const std::vector<std::string> known = Languages();
  for (const std::string& l : o.languages)
    if (std::find(known.begin(), known.end(), l) == known.end()) {
      std::string have;
      for (const std::string& k : known) have += (have.empty() ? "" : ",") + k;
      return "--languages: no strings for '" + l + "' (there are " + have + ")";
    }
  for (const std::string& s : o.only)
    if (std::none_of(States().begin(), States().end(), [&](const State& st) { return st.screen == s; }))
      return "--screens: no screen '" + s + "'";
  if (o.sizes.empty()) return "no screen sizes";
  return "";
}

int Run(const Options& o, std::ostream& out) {
  if (!o.outDir.empty()) fs::create_directories(o.outDir);
  int failures = 0, known = 0, checked = 0, n = 0;
  std::vector<std::string> lint;
  for (const State& s : States()) {
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), s.screen) == o.only.end()) continue;
    for (const std::string& lang : o.languages) {
      // Each state and language pair gets its own game, so nothing done in one can colour the
      // next. The sizes share that game, so its clock moves on by a frame from one size to the
      // next.
      auto game = StartGame(s, n++);
      language::LoadTables();
      // Set after start-up, so it replaces whatever language the game began with, and before
      // `reach`, so windows opened on the way use it.
      gf::lang::SetActive(lang);
      Where base{s.screen, s.state, lang, ""};
      std::string why;
      try {
        // The state is reached at the first size in the list, which therefore must not be empty.
        // CheckOptions refuses an empty one.
        game->presenter->SetOffscreenSize(o.sizes.front().width, o.sizes.front().height);
        why = s.reach(*game->app);
      } catch (const std::exception& e) {
        why = e.what();
      }
      if (!why.empty()) {
        out << s.screen << " | " << s.state << " | " << lang << " | - | state not reached: " << why << "\n";
        // An unreached state adds one failure per language, whatever the number of sizes, and none
        // of its sizes are checked.
        ++failures;
        continue;
      }
      for (const ScreenSize& size : o.sizes) {
        Where w = base;
        w.size = size.Name();
        game->presenter->SetOffscreenSize(size.width, size.height);
        // A frame for whatever places itself by the screen's size.
        game->app->Frame();
        std::vector<Violation> found = CheckTree(game->app->scene(), game->presenter->renderer().Fonts(), w, &lint);
        std::vector<Violation> rings = CheckRings(game->app->scene(), *game->presenter, w);
        found.insert(found.end(), rings.begin(), rings.end());
        if (!o.outDir.empty()) game->presenter->Screenshot(game->app->scene(), (o.outDir / FileName(w)).string());
        ++checked;
        for (const Violation& v : found) {
          // A known exception is left out of the failures and printed only in verbose runs. With
          // the list empty, every violation counts.
          bool isKnown = std::any_of(KnownExceptions().begin(), KnownExceptions().end(), [&](const KnownException& k) { return k.Matches(v); });
          if (isKnown) {
            ++known;
            if (o.verbose) out << "known: " << v.Line() << "\n";
            continue;
          }
          out << v.Line() << "\n";
          ++failures;
        }
      }
    }
  }
  // Printed after all the violations and left out of the result.
  for (const std::string& l : lint) out << "lint: " << l << "\n";
  out << "screens: " << checked << " checked, " << failures << " violations, " << known << " known exceptions, " << lint.size()
      << " texts at their floor\n";
  // 1 if anything failed, whether a violation or a state not reached, and 0 otherwise.
  return failures == 0 ? 0 : 1;
}

}  // namespace screencheck
