/*
 * Runs the level editor's screen: it turns presses on the stage and button operations into edits
 * of the session's level, draws that level and shows the checker's verdict on it. An edit goes to
 * the model first, then through Changed, which redraws the stage, submits the layout for checking
 * and ends in Refresh, where palette, inspector and markers are set from the session. Selection
 * and brush changes go straight to Refresh. The session is shared through Current and outlives
 * this component, so playing the level and coming back finds it as it was. Update polls two
 * checkers, one for the level being edited and one for the start panel's saved levels, and matches
 * badges to submissions by change number.
 */
#include "editor/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/SceneIndex.h"
#include "boosters/Boosters.h"
#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "level/UiManager.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/input/Clipboard.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"

using namespace gf;

namespace {

// --- What the model offers the palette and the inspector.

using Brush = edit::PaletteEntry::Brush;

// A brush number in this code is an index into this list. The helpers below index it unchecked;
// Brush() does the range check before one is stored in the session.
const std::vector<edit::PaletteEntry>& Kinds() { return edit::EditLevel::Palette(); }

// The inspector's title for a piece: the palette's name of its kind.
std::string KindCaption(const edit::Piece& p) {
  // Watching glass has the same kind as plain glass, so the lookup by kind below could not tell
  // them apart.
  if (p.kind == edit::PieceKind::Cylinder && p.watching > 0.5f) return lang::Say("WATCHING GLASS");
  // The first entry of the kind gives the name, so the palette's order matters where several
  // entries share a kind.
  for (const edit::PaletteEntry& e : Kinds())
    if (e.kind == p.kind) return e.label;
  return lang::Say("PIECE");
}
edit::Piece DefaultPiece(int brush, glm::vec2 at) {
  // A copy of the entry's piece; the palette's own stays as it is.
  edit::Piece p = Kinds()[static_cast<size_t>(brush)].piece;
  p.at = edit::EditLevel::Snap(at);
  return p;
}
// Places the palette's entry (a brush places several cylinders in one step).
bool PlaceEntry(edit::EditLevel& level, int brush, glm::vec2 at, std::string* why) {
  const edit::PaletteEntry& e = Kinds()[static_cast<size_t>(brush)];
  glm::vec2 snapped = edit::EditLevel::Snap(at);
  // A single piece goes in with all the settings of its palette entry; the other brushes hand the
  // model their count, spacing and rows to place as a group.
  if (e.brush == Brush::One) return level.Place(DefaultPiece(brush, at), why);
  return level.PlaceBrush(e.brush, snapped, e.count, e.spacing, e.rows, why);
}
// Why the entry could not be placed there: tried on a copy, so brushes are judged whole.
std::string WhyNotPlace(const edit::EditLevel& level, int brush, glm::vec2 at) {
  const edit::PaletteEntry& e = Kinds()[static_cast<size_t>(brush)];
  if (e.brush == Brush::One) return level.WhyNot(DefaultPiece(brush, at));
  // The model is copied for this, so callers ask once per snapped place and not on each frame.
  edit::EditLevel trial = level;
  std::string why;
  if (PlaceEntry(trial, brush, at, &why)) return {};
  return why.empty() ? lang::Say("It cannot stand there") : why;
}
// The inspector is told this with the rows, for the piece it shows.
bool Turns(const edit::EditLevel& l, int i) { return l.pieces()[static_cast<size_t>(i)].kind != edit::PieceKind::Cylinder; }
// How far from its centre a piece is picked up.
float PickRadius(const edit::Piece& p) {
  // Picking is not the only use: the markers, the ghost and KeepInView take their size from here
  // too. The lower bounds keep small pieces easy to hit: a spinner with an arm of 0.3 is still
  // picked up within 0.6.
  switch (p.kind) {
    case edit::PieceKind::Platform: return p.radius;
    case edit::PieceKind::Cylinder: return 0.45f;
    case edit::PieceKind::Post: return 0.45f;
    case edit::PieceKind::Spinner: return std::max(p.arm, 0.6f);
    case edit::PieceKind::Mover: return std::max({p.rx, p.rz, 0.6f});
    case edit::PieceKind::Sweeper: return std::max(p.span, 0.8f);
    case edit::PieceKind::Cubes: return 1.2f;
    default: return 0.7f;
  }
}
std::optional<edit::EditLevel> FromLayoutOf(const Json& layout, std::string* why) {
  // A failure is told by a text in `why`, so one left from an earlier call would read as a failure
  // here.
  why->clear();
  edit::EditLevel l = edit::EditLevel::FromLayout(layout, why);
  if (!why->empty()) return std::nullopt;
  return l;
}

// The model's reasons, as the tables know them; another is shown as it is.
lang::Message Reason(const edit::EditLevel& level, int piece, const std::string& why) {
  // Compared as whole strings: a reason reworded in the model no longer matches here and is then
  // shown raw.
  static const char* const known[] = {  // not run state: constant
      lang::Say("out of bounds"), lang::Say("too many pieces"), lang::Say("too close to another platform"),
      lang::Say("inside another cylinder"), lang::Say("against a post"), lang::Say("inside another post"),
      lang::Say("on a platform"), lang::Say("cuts into a platform"), lang::Say("cuts into an obstacle"),
      lang::Say("in the way of another obstacle"), lang::Say("off the line of fire"), lang::Say("not on a platform"),
      lang::Say("not on the rim"), lang::Say("on the hub"), lang::Say("nothing under it"),
      lang::Say("hub in the line of fire"), lang::Say("too many cubes"), lang::Say("too many objects"),
      lang::Say("would leave glass behind"), lang::Say("It cannot move there"), lang::Say("It cannot stand there"),
      lang::Say("radius out of range")};
  for (const char* k : known)
    if (why == k) return lang::Fmt("{0}", lang::Arg::Word(why));
  // "<field> out of range": the field's own label.
  const std::string tail = " out of range";
  // Needs at least one character before the tail, and a piece whose fields can be searched;
  // placing something new passes -1 and skips this. "radius out of range" is in the list above and
  // does not get this far.
  if (why.size() > tail.size() && why.ends_with(tail) && piece >= 0) {
    std::string what = why.substr(0, why.size() - tail.size());
    for (const edit::Field& f : level.Fields(piece)) {
      std::string low = f.label;
      // Taken as unsigned char because tolower is undefined for negative values, which a plain
      // char may hold in UTF-8 text.
      std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
      if (low == what) return lang::Fmt("{0}: out of range", lang::Arg::Word(f.label));
    }
  }
  return lang::Fmt("{0}", lang::Arg::Raw(why));
}

// --- The stage.

// A layout node with its looks only: no bodies, no behaviours, nothing that moves or counts. A
// block named by its template shows that template's looks.
Json LooksOnly(const Json& node, int depth = 0) {
  // `depth` counts templates inside templates, not children: children are walked with the same
  // depth and a template's content with one more. A template that names itself therefore ends at
  // kMaxTemplateNesting.
  Json out = Json::object();
  if (node.contains("template") && node["template"].is_string() && static_cast<size_t>(depth) < Resources::kMaxTemplateNesting) {
    std::filesystem::path file = Resources::FindFile(node["template"].get<std::string>());
    std::string text;
    // With no file, or one that cannot be read, `out` stays an empty object and the node is built
    // from its own keys.
    if (!file.empty() && ReadFile(file, text, Resources::kMaxFileBytes)) {
      try {
        out = LooksOnly(Resources::ParseJson(text, file.string()), depth + 1);
      } catch (const std::exception& e) {
        // A broken template costs its looks and a log line; the rest of the stage is still drawn.
        log::Error("editor: ", e.what());
      }
    }
  }
  // Set after the template, so the node's own name, place and scale win over the template's.
  for (const char* k : {"name", "tag", "position", "rotation", "scale", "active"})
    if (node.contains(k)) out[k] = node[k];
  if (node.contains("components")) {
    Json comps = Json::array();
    for (const Json& c : node["components"]) {
      const std::string type = c.value("type", "");
      if (type == "MeshRenderer") comps.push_back(c);
      if (type == "CreativeGenerator") {
        // Its cubes are made as the level starts: the block they fill, half a metre a cube
        // from the first one's place.
        auto n = [&](const char* k) { return std::clamp(c.value(k, 1.0), 1.0, 64.0); };
        double x = n("_x"), y = n("_y"), z = n("_z");
        // Three cubes along x stand at 0, 0.5 and 1: the block is 3 * 0.5 = 1.5 wide and its
        // middle lies at (3 - 1) * 0.25 = 0.5.
        comps.push_back({{"type", "MeshRenderer"}, {"mesh", "rounded_box"}, {"size", {x * 0.5, y * 0.5, z * 0.5}},
                         {"offset", {(x - 1) * 0.25, (y - 1) * 0.25, (z - 1) * 0.25}}, {"color", "#f1faee"}, {"gloss", 0.4}});
      }
    }
    // The template's looks are added after the node's own, not replaced by them. A node without a
    // components key keeps the template's list untouched.
    if (out.contains("components"))
      for (const Json& c : out["components"]) comps.push_back(c);
    out["components"] = comps;
  }
  if (node.contains("children")) {
    Json kids = Json::array();
    for (const Json& c : node["children"]) kids.push_back(LooksOnly(c, depth));
    // As with the components, the template's children come after the node's own; these were
    // reduced to looks when the template was read.
    if (out.contains("children"))
      for (const Json& c : out["children"]) kids.push_back(c);
    out["children"] = kids;
  }
  return out;
}

// A parent is visited before its children. Redraw counts on that order to meet the highest node at
// a place first.
void Walk(Transform* t, const std::function<void(Transform*)>& f) {
  f(t);
  for (Transform* c : t->children()) Walk(c, f);
}

// World x and z, to compare with a piece's `at`, whose y is the world's z.
glm::vec2 Xz(Transform* t) {
  glm::vec3 p = t->position();
  return {p.x, p.z};
}

void SetText(const Ref<Text>& t, lang::Message m) {
  if (t) t->Set(std::move(m));
}

// A field's value as its row shows it.
std::string Shown(const edit::Field& f) {
  if (f.type == edit::Field::Type::Toggle) return f.value > 0.5f ? lang::Say("ON") : lang::Say("OFF");
  if (f.type == edit::Field::Type::Choice) {
    // A negative value shows the first choice and one past the end shows "?", so a strange number
    // in a layout cannot index outside the list.
    size_t i = static_cast<size_t>(std::max(0L, std::lround(f.value)));
    return i < f.choices.size() ? f.choices[i] : "?";
  }
  char buf[32];
  // Steps finer than 0.01 need the third decimal. Trailing zeros then go, and the point with them:
  // "1.50" becomes "1.5" and "10.00" becomes "10", since the point stops the loop before the whole
  // digits.
  std::snprintf(buf, sizeof buf, f.step < 0.01f ? "%.3f" : "%.2f", static_cast<double>(f.value));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

void LevelEditor::Awake() {
  // Made just when there is none, so a return from playing keeps the level, the selection and the
  // view.
  if (!Current.value()) Current = std::make_shared<Session>();
  // Without an installed checker this stays null, and Changed and Update skip the checking.
  if (levelcheck::Installed()) check_ = std::make_unique<levelcheck::LevelCheck>();
  // Back from playing it: the campaign's boosters wait while the editor shows.
  Boosters::Off = false;
}

void LevelEditor::OpenAtStart(const std::optional<Json>& layout, const std::string& name) {
  // A fresh session in place of the current one. Start takes `pending` from it, so this has to
  // come before the editor's Start; `started` keeps the start panel away.
  auto s = std::make_shared<Session>();
  s->pending = layout;
  s->name = name;
  s->started = true;
  Current = s;
}

void LevelEditor::Start() {
  Session& s = session();
  // Also the first call, which records where the camera stands before any panning.
  ApplyView();  // as it was left (back from playing)
  if (s.playing) {
    s.playing = false;  // where it was left
  } else if (s.pending) {
    // Taken out of the session, so a later Start does not open it a second time over the player's
    // edits.
    Json layout = std::move(*s.pending);
    s.pending.reset();
    std::string name = s.name;
    // When it cannot be opened the name goes too: otherwise the next Save would write the empty
    // level under the name of the one that failed.
    if (!Open(layout, name, name.empty() ? "the file" : name)) s.name.clear();
  } else if (std::shared_ptr<const Json> shared = mylevels::Playing();
             shared && !UiManager::PlayerLayout.value().empty() && UiManager::PlayerReturnScene < 0) {
    // "Edit a copy" of a level that was playing from a code: a copy, never the campaign.
    if (Open(*shared, "", "this level")) {
      // Opened without a name, so Save picks a free one instead of writing over another level.
      s.started = true;
      log::Info("editor: a copy of the level that was playing, ", s.level.pieces().size(), " pieces");
    }
  }
  // Cleared after the branches above, which read both values to tell how the editor was reached.
  UiManager::PlayerLayout = std::string();
  UiManager::PlayerReturnScene = -1;
  SetActive(SharePanel, false);
#ifdef __EMSCRIPTEN__
  SetActive(ExportBut, false);
#endif
  // Draws whatever the branches left in the session and submits it for its first check.
  Changed();
  if (!s.started && StartPanel) NewLevel();
}

void LevelEditor::OnDestroy() {  // cancels the checks running, waits for them
  check_.reset();
  listCheck_.reset();
}

std::optional<glm::vec2> LevelEditor::GroundAt(glm::vec2 ui) const {
  Camera* cam = camera.Get();
  if (!cam) return std::nullopt;
  glm::vec2 size = UiScreen::Size();
  // Screen positions count downwards from the top, view coordinates upwards from the bottom.
  glm::vec2 view(ui.x / size.x, 1.f - ui.y / size.y);
  float aspect = UiScreen::Aspect();
  // Two points on the line of sight, at depths 1 and 2, give its direction; the line is then
  // followed to the height GroundY.
  glm::vec3 a = cam->ViewToWorld(view, 1.f, aspect);
  glm::vec3 b = cam->ViewToWorld(view, 2.f, aspect);
  glm::vec3 d = b - a;
  // Also keeps the division below away from zero.
  if (d.y > -1e-4f) return std::nullopt;  // at or above the horizon
  // From a height of 10 with d.y = -0.5 and the ground at 0, t is (0 - 10) / -0.5 = 20.
  float t = (GroundY - a.y) / d.y;
  glm::vec3 p = a + d * t;
  return glm::vec2(p.x, p.z);
}

int LevelEditor::PieceAt(glm::vec2 g) const {
  const auto& pieces = session().level.pieces();
  // The smallest piece within reach wins, not the nearest: glass of radius 0.45 is picked before
  // the platform it stands on. Of equal sizes the earlier one is kept, and -1 means bare ground.
  int best = -1;
  float bestSize = 1e9f;
  for (size_t i = 0; i < pieces.size(); ++i) {
    float r = PickRadius(pieces[i]);
    if (glm::distance(pieces[i].at, g) <= r && r < bestSize) {
      best = static_cast<int>(i);
      bestSize = r;
    }
  }
  return best;
}

void LevelEditor::Update() {
  Session& s = session();
  // Polled before the returns below, so badges keep moving while a panel is open. A badge that
  // answers another change than the last submitted one is dropped.
  if (check_)
    if (std::optional<levelcheck::Badge> b = check_->Poll(); b && b->change == submitted_) SetBadge(*b);
  if (checkingSaved())
    if (std::optional<levelcheck::Badge> b = listCheck_->Poll(); b && b->change == listChange_) {
      if (StartPanel) StartPanel->SetBadge(listNext_, *b);
      if (b->final) {
        const mylevels::Level& l = page_[listNext_];
        // The key holds the whole layout, so a level changed under the same name misses the cache
        // and is checked again. Just final badges are stored.
        s.savedBadges[l.name + "\n" + l.layout.dump()] = *b;
        ++listNext_;
        CheckNextSaved();
      }
    }
  // While a panel is open the stage takes no presses.
  if (StartPanel && StartPanel->gameObject()->activeSelf()) return;
  if (SharePanel && SharePanel->activeSelf()) return;
  glm::vec2 ui = Pointer::Position();
  if (Pointer::Down() && !Pointer::OverUi()) {
    std::optional<glm::vec2> g = GroundAt(ui);
    // Reset before the ground test: a press above the horizon stays inactive, and its holding and
    // release are ignored.
    press_ = Press{};
    if (!g) return;
    press_.active = true;
    press_.start = ui;
    press_.ground = *g;
    press_.piece = PieceAt(*g);
    if (press_.piece >= 0) {
      // Picked up: its objects remember their looks and places, to follow the finger.
      for (const Ref<GameObject>& o : objects_[static_cast<size_t>(press_.piece)]) {
        if (!o) continue;
        // The starting places are kept so that a drag can set start plus offset on each move,
        // instead of adding up small steps.
        press_.from.push_back({o, o->transform().localPosition()});
        for (MeshRenderer* m : o->GetComponentsInChildren<MeshRenderer>()) press_.looks.push_back({Ref<MeshRenderer>(m), m->material.color});
      }
    }
    if (s.brush >= 0) ShowPlacing(*g);
    return;
  }
  if (!press_.active) return;
  std::optional<glm::vec2> g = GroundAt(ui);
  if (Pointer::Held() && !Pointer::Up()) {
    if (!g) return;
    // Stays set for the rest of the press, so a finger that comes back to its start still ends a
    // drag and not a tap.
    if (glm::distance(ui, press_.start) > DragThreshold) press_.dragging = true;
    if (press_.piece >= 0 && press_.dragging) {
      // During the drag just the drawn objects move; the model keeps the old place until the
      // finger lets go, so a drag is one Move.
      const edit::Piece& was = s.level.pieces()[static_cast<size_t>(press_.piece)];
      edit::Piece p = was;
      // Moved by the finger's way since the press, not to the finger: a piece at x = 2 gripped at
      // 2.3 goes to 3, before snapping, when the finger reaches 3.3.
      p.at = edit::EditLevel::Snap(was.at + (*g - press_.ground));
      SetActive(Ghost, false);
      // The model is asked again when the snapped place changes, not on each frame the finger
      // rests.
      if (p.at == press_.shownAt && press_.shown) return;  // judged already
      press_.shownAt = p.at;
      press_.shown = true;
      std::string why = s.level.WhyNot(p, press_.piece);
      glm::vec2 delta = p.at - was.at;
      for (auto& [o, at] : press_.from)
        if (o) o->transform().SetLocalPosition(at + glm::vec3(delta.x, 0.f, delta.y));
      // Red where it cannot stand, its remembered colour where it can; the alpha stays the same in
      // both.
      for (auto& [m, color] : press_.looks)
        if (m) m->material.color = why.empty() ? color : glm::vec4(0.95f, 0.2f, 0.2f, color.a);
      if (Marker) Marker->transform().SetPosition({p.at.x, Marker->transform().position().y, p.at.y});
      if (!why.empty()) Say(Reason(s.level, press_.piece, why));
      else SetText(StatusText, lang::Fmt(""));
    } else if (press_.piece < 0 && s.brush < 0 && press_.dragging) {
      // The ground under the finger stays under it: the view moves the other way.
      Pan(press_.ground - *g);
    } else if (!press_.dragging && s.brush >= 0) {
      ShowPlacing(*g);
    }
    return;
  }
  // Let go.
  Press done = std::move(press_);
  // Emptied before the edit, because Refresh moves the view to a newly selected piece just when no
  // press is active.
  press_ = Press{};
  SetActive(Ghost, false);
  // Let go above the horizon, the press's own ground point stands in, so a dragged piece counts as
  // moved by nothing.
  glm::vec2 at = g ? *g : done.ground;
  if (done.piece >= 0) {
    if (done.dragging) {
      const edit::Piece& was = s.level.pieces()[static_cast<size_t>(done.piece)];
      glm::vec2 to = edit::EditLevel::Snap(was.at + (at - done.ground));
      std::string why;
      if (to != was.at && s.level.Move(done.piece, to, &why)) {
        s.selected = done.piece;
        s.brush = -1;
        SetText(StatusText, lang::Fmt(""));
      } else if (to != was.at) {
        Say(Reason(s.level, done.piece, why.empty() ? lang::Say("It cannot move there") : why));
      }
      // Needed after a refused move as well: the redraw puts the dragged objects back where the
      // model has them and takes off the red.
      Changed();
      return;
    }
    if (s.brush < 0) {  // a tap on a piece selects it; with a brush it places on it
      s.selected = done.piece;
      Refresh();
      return;
    }
  }
  if (s.brush >= 0) {
    std::string why;
    if (PlaceEntry(s.level, s.brush, at, &why)) {
      // The brush stays for the next one; a tap on a piece without one selects it.
      SetText(StatusText, lang::Fmt(""));
    } else {
      // -1, as the refused piece is not in the level and has no fields to name.
      Say(Reason(s.level, -1, why.empty() ? lang::Say("It cannot stand there") : why));
    }
    Changed();
    return;
  }
  // A tap on bare ground drops the selection; a drag there has moved the view and leaves it.
  if (!done.dragging) Deselect();
}

namespace {
// The stage's view may move this far: far enough to bring a piece anywhere in x ±20, z -4.8..40
// into the band between the top bar and the inspector, no further.
constexpr glm::vec2 kViewMin{-20.f, -18.f};
constexpr glm::vec2 kViewMax{20.f, 28.f};

Transform* ViewRig(const Ref<Camera>& camera) {
  if (!camera) return nullptr;
  Transform& t = camera->gameObject()->transform();
  // The parent is moved when there is one, which leaves the camera's own place under it alone.
  return t.parent() ? t.parent() : &t;
}
}  // namespace

void LevelEditor::Pan(glm::vec2 by) {
  Session& s = session();
  // Clamped as it is stored, so pushing on past the edge builds up nothing that must be dragged
  // back: 19 + 3 gives 20, and a step of -1 then gives 19.
  s.view = glm::clamp(s.view + by, kViewMin, kViewMax);
  ApplyView();
}

void LevelEditor::ApplyView() {
  Transform* rig = ViewRig(camera);
  if (!rig) return;
  // Recorded on the first call. The rig is placed at base plus view each time, so calling this
  // again with the same view moves nothing.
  if (!viewBase_) viewBase_ = rig->position();
  const glm::vec2 v = session().view;
  rig->SetPosition(*viewBase_ + glm::vec3(v.x, 0.f, v.y));
}

void LevelEditor::KeepInView(int piece) {
  Camera* cam = camera.Get();
  const auto& pieces = session().level.pieces();
  if (!cam || !Inspector || piece < 0 || piece >= static_cast<int>(pieces.size())) return;
  auto* panel = Inspector->gameObject()->GetComponent<RectTransform>();
  if (!panel) return;
  const glm::vec2 size = UiScreen::Size();
  // The free band runs from the badge's lower edge to the inspector's upper edge, with y counted
  // downwards; without a badge it starts at the top of the screen.
  float top = BadgeChip ? BadgeChip->gameObject()->GetComponent<RectTransform>()->ScreenRect().max.y : 0.f;
  float bottom = panel->ScreenRect().min.y;
  if (bottom <= top) return;
  const edit::Piece& p = pieces[static_cast<size_t>(piece)];
  const glm::vec2 at = p.at;
  // Its near and far edges as well as its middle: a platform's rim is what the finger drags.
  auto shows = [&](glm::vec2 g, float margin) {
    // A point the camera cannot map counts as not shown, which leads to a move of the view.
    std::optional<glm::vec2> v = cam->WorldToView({g.x, GroundY, g.y}, UiScreen::Aspect());
    if (!v) return false;
    glm::vec2 ui(v->x * size.x, (1.f - v->y) * size.y);
    return ui.y > top + margin && ui.y < bottom - margin && ui.x > margin && ui.x < size.x - margin;
  };
  const float r = PickRadius(p);
  // The middle must clear the band's edges by 40, the rims just have to be inside: a platform of
  // radius 3 at z = 10 is tested at 7, 10 and 13.
  if (shows(at, 40.f) && shows(at - glm::vec2(0.f, r), 0.f) && shows(at + glm::vec2(0.f, r), 0.f)) return;
  // The ground point that shows in the middle of the free band: moved to the piece.
  std::optional<glm::vec2> mid = GroundAt({size.x * 0.5f, (top + bottom) * 0.5f});
  if (!mid) return;
  // Pan clamps, so a piece near the end of the range may stop short of the middle.
  Pan(at - *mid);
}

void LevelEditor::ShowPlacing(glm::vec2 ground) {
  Session& s = session();
  glm::vec2 at = edit::EditLevel::Snap(ground);
  // The placing is judged once per snapped place; a new press clears `shown`, so its first place
  // is judged afresh.
  if (press_.shown && at == press_.shownAt) return;
  press_.shown = true;
  press_.shownAt = at;
  std::string why = WhyNotPlace(s.level, s.brush, at);
  ShowGhost(s.brush, at, why.empty());
  if (!why.empty()) Say(Reason(s.level, -1, why));
  else SetText(StatusText, lang::Fmt(""));
}

void LevelEditor::ShowGhost(int kind, glm::vec2 at, bool ok) {
  GameObject* g = Ghost.Get();
  if (!g) return;
  g->SetActive(true);
  g->transform().SetPosition({at.x, GroundY, at.y});
  if (MeshRenderer* m = g->GetComponent<MeshRenderer>()) {
    const edit::PaletteEntry& e = Kinds()[static_cast<size_t>(kind)];
    edit::Piece p = DefaultPiece(kind, at);
    // Covers the whole group: a ring of spacing 1 gets 1 + 0.3 = 1.3, a grid of 3 with spacing 1
    // gets 1.5 + 0.3 = 1.8. `r` is half the width.
    float r = e.brush == Brush::Ring ? e.spacing + 0.3f : e.brush == Brush::Grid ? e.spacing * e.count * 0.5f + 0.3f : PickRadius(p);
    // A stack counts one unit of height for each piece in it.
    float h = p.kind == edit::PieceKind::Platform ? 0.4f : e.brush == Brush::Stack ? static_cast<float>(e.count) : 1.f;
    m->size = {2 * r, h, 2 * r};
    // Raised by half its height, so the ghost stands on the ground; a platform's is centred on it.
    m->offset = {0.f, p.kind == edit::PieceKind::Platform ? 0.f : h * 0.5f, 0.f};
    m->material.color = ok ? glm::vec4(1.f, 1.f, 1.f, 0.45f) : glm::vec4(0.95f, 0.2f, 0.2f, 0.6f);
  }
}

void LevelEditor::Say(lang::Message m) { SetText(StatusText, std::move(m)); }

// Runs after edits and also after refused ones, where it restores the picture. The redraw comes
// first, because SetBadge looks up the badge's piece among the objects drawn here.
void LevelEditor::Changed() {
  Session& s = session();
  // An undo can leave fewer pieces than the selected index.
  if (s.selected >= static_cast<int>(s.level.pieces().size())) s.selected = -1;
  Redraw();
  if (check_) {
    // Compared with the player's other levels, not with what this one was when saved.
    std::vector<mylevels::Level> mine = mylevels::List();
    std::erase_if(mine, [&](const mylevels::Level& l) { return l.name == s.name; });
    check_->SetMyLevels(std::move(mine));
    // The old win was for the layout before this change; Play must not pass it on with the new
    // one.
    solution_.reset();
    submitted_ = check_->Submit(s.level.ToLayout(s.name.empty() ? "My level" : s.name));
    // Shows the new change's badge at once, without waiting for the next Poll.
    SetBadge(check_->Current());
  }
  // SetBadge has refreshed already when there is a checker; without one this is the call that does
  // it.
  Refresh();
}

void LevelEditor::Redraw() {
  GameObject* stage = Stage.Get();
  if (!stage) return;
  // Walks a copy of the list, so that removing children cannot upset the loop.
  for (Transform* c : std::vector<Transform*>(stage->transform().children())) {
    c->gameObject()->SetActive(false);
    gf::Destroy(c->gameObject());
  }
  const edit::EditLevel& level = session().level;
  // Sized before the drawing can throw: a press then finds an empty list for its piece instead of
  // an index past the end.
  objects_.assign(level.pieces().size(), {});
  GameObject* root = nullptr;
  try {
    root = Resources::InstantiateJson(LooksOnly(level.ToLayout("stage")), "the editor's stage", stage);
  } catch (const std::exception& e) {
    log::Error("editor: the stage cannot be drawn: ", e.what());
    return;
  }
  root->transform().SetLocalPosition(glm::vec3(0.f));
  stageRoot_ = Ref<GameObject>(root);
  // Each piece's objects, found by where they stand: glass first by its tag, then the highest
  // node at a piece's place (a platform's group, which carries its glass along).
  std::vector<Transform*> nodes;
  Walk(&root->transform(), [&](Transform* t) {
    if (t != &root->transform()) nodes.push_back(t);
  });
  std::vector<bool> claimed(nodes.size(), false);
  // Counts a node as inside itself.
  auto isInside = [&](Transform* t, size_t by) {
    for (Transform* p = t; p; p = p->parent())
      if (p == nodes[by]) return true;
    return false;
  };
  // Gives a piece the first free node standing at its place, glass to glass and the rest to the
  // rest. A piece with no such node keeps an empty list, and dragging it moves just the marker.
  auto claim = [&](size_t piece, bool glass) {
    const edit::Piece& p = level.pieces()[piece];
    for (size_t n = 0; n < nodes.size(); ++n) {
      // Compared with a small tolerance, as places that went through the layout and the transforms
      // may differ in the last digits.
      if (claimed[n] || glm::distance(Xz(nodes[n]), p.at) > 0.02f) continue;
      if (glass != (nodes[n]->gameObject()->tag == "Cylinder")) continue;
      bool inClaimed = false;
      // A node under a claimed one already moves along with it; claimed again for another piece,
      // it would follow the wrong drag.
      for (size_t m = 0; m < nodes.size() && !inClaimed; ++m)
        if (claimed[m] && m != n && isInside(nodes[n], m)) inClaimed = true;
      if (inClaimed) continue;
      claimed[n] = true;
      objects_[piece].push_back(Ref<GameObject>(nodes[n]->gameObject()));
      return;
    }
  };
  // Glass has to go first: once a platform's group is claimed, the glass inside it would be
  // refused as lying in a claimed node.
  for (size_t i = 0; i < level.pieces().size(); ++i)
    if (level.pieces()[i].kind == edit::PieceKind::Cylinder) claim(i, true);
  for (size_t i = 0; i < level.pieces().size(); ++i)
    if (level.pieces()[i].kind != edit::PieceKind::Cylinder) claim(i, false);
}

// Sets the widgets from the session and leaves the level alone, so it can be called at any time,
// also in the middle of a drag when a badge arrives.
void LevelEditor::Refresh() {
  Session& s = session();
  std::vector<std::string> captions;
  for (const edit::PaletteEntry& e : Kinds()) captions.push_back(e.label);
  bool selected = s.selected >= 0;
  if (Palette) {
    if (selected) Palette->gameObject()->SetActive(false);
    else Palette->Show(captions, s.brush);
  }
  if (Inspector) {
    if (!selected) {
      Inspector->Hide();
    } else {
      std::vector<EditorInspector::Row> rows;
      // Rows are in the order of Fields, and Step uses the row number as the index into the same
      // list.
      for (const edit::Field& f : s.level.Fields(s.selected)) rows.push_back({f.label, Shown(f)});
      Inspector->Show(KindCaption(s.level.pieces()[static_cast<size_t>(s.selected)]), rows, Turns(s.level, s.selected));
      // Newly selected: it must not stand under the inspector (a drag keeps the view as it is).
      if (keptInView_ != s.selected && !press_.active) KeepInView(s.selected);
    }
  }
  // Remembered on each call, so a selection is brought into view once and the player can then pan
  // away from it. Deselecting stores -1, and picking the same piece again tests it anew.
  keptInView_ = s.selected;
  auto place = [this](const Ref<GameObject>& marker, int piece) {
    GameObject* m = marker.Get();
    if (!m) return;
    const auto& pieces = session().level.pieces();
    // The highlighted index comes from an earlier badge and may be past the end after an edit; the
    // marker is hidden then.
    bool on = piece >= 0 && piece < static_cast<int>(pieces.size());
    m->SetActive(on);
    if (!on) return;
    const edit::Piece& p = pieces[static_cast<size_t>(piece)];
    float r = PickRadius(p) + 0.15f;
    // Round a platform's rim, or on the platform's top round what stands on it.
    bool riding = p.kind != edit::PieceKind::Platform && session().level.PlatformUnder(p.at) >= 0;
    m->transform().SetPosition({p.at.x, GroundY + (riding ? 0.22f : 0.02f), p.at.y});
    m->transform().SetLocalScale({r, 1.f, r});
  };
  place(Marker, s.selected);
  place(HighlightMarker, highlighted);
  if (UndoBut) UndoBut->interactable = s.level.CanUndo();
  if (RedoBut) RedoBut->interactable = s.level.CanRedo();
  if (NameText) {
    if (s.name.empty()) NameText->Set(lang::Fmt("NEW LEVEL"));
    else NameText->Set(lang::Fmt("{0}", lang::Arg::Raw(s.name)));
  }
}

int LevelEditor::PieceOfPath(const std::string& path) const {
  // The path is followed from the stage's root. It fits the checker's layout because LooksOnly
  // keeps the nodes' names and nesting. An empty path, one that is not found or a stage that was
  // not drawn gives -1, and no piece is marked.
  GameObject* root = stageRoot_.Get();
  Transform* t = root && !path.empty() ? root->transform().Find(path) : nullptr;
  // The object itself or the nearest one above it that stands for a piece.
  for (; t && t != &root->transform(); t = t->parent())
    for (size_t i = 0; i < objects_.size(); ++i)
      for (const Ref<GameObject>& o : objects_[i])
        if (o.Get() == t->gameObject()) return static_cast<int>(i);
  return -1;
}

void LevelEditor::SetBadge(const levelcheck::Badge& b) {
  if (BadgeText) BadgeText->Set(b.text);
  if (BadgeChip) {
    using V = levelcheck::Verdict;
    BadgeChip->color = b.verdict == V::Ok        ? glm::vec4(0.18f, 0.77f, 0.71f, 0.55f)
                       : b.verdict == V::Warning ? glm::vec4(1.f, 0.62f, 0.11f, 0.6f)
                       : b.verdict == V::Error   ? glm::vec4(0.9f, 0.22f, 0.27f, 0.6f)
                                                 : glm::vec4(1.f, 1.f, 1.f, 0.16f);
  }
  // A later badge without a solution does not wipe one that came before; Changed does that when
  // the level changes.
  if (b.solution) solution_ = b.solution;
  highlighted = PieceOfPath(b.piece);
  Refresh();
}

void LevelEditor::SetBadge(const std::string& text, int piece) {
  // Takes a ready text and a piece's index; the chip's colour and the stored solution stay as they
  // are.
  if (BadgeText) BadgeText->text = text;
  highlighted = piece;
  Refresh();
}

void LevelEditor::Undo() {
  // With nothing to undo there is no redraw and no new check.
  if (session().level.Undo()) Changed();
}
void LevelEditor::Redo() {
  if (session().level.Redo()) Changed();
}

void LevelEditor::Play() {
  Session& s = session();
  bool glass = false;
  for (const edit::Piece& p : s.level.pieces()) glass = glass || p.kind == edit::PieceKind::Cylinder;
  if (!glass) {  // nothing to knock off: won at once
    Say(lang::Fmt("Place a glass cylinder first"));
    return;
  }
  try {
    // With the checker's win of it, "show me" can play it on the fail screen.
    mylevels::Play(s.level.ToLayout(s.name.empty() ? "My level" : s.name), "the editor's level", solution_);
  } catch (const std::exception& e) {
    Say(lang::Fmt("{0}", lang::Arg::Raw(e.what())));
    return;
  }
  // Set once Play has taken the layout, so a failure leaves the editor as it was. `playing` tells
  // the next Start to leave the session's level alone.
  UiManager::PlayerReturnScene = kEditor;
  s.playing = true;
  SceneManager::LoadScene(kLevelScene);
}

void LevelEditor::Save() {
  Session& s = session();
  if (s.name.empty()) {
    // The first free "My level N".
    std::vector<mylevels::Level> all = mylevels::List();
    // With "My level 1" and "My level 3" saved this gives "My level 2". The name stays with the
    // session even if writing fails, so another try uses the same one.
    for (int n = 1;; ++n) {
      std::string name = "My level " + std::to_string(n);
      if (std::none_of(all.begin(), all.end(), [&](const mylevels::Level& l) { return l.name == name; })) {
        s.name = name;
        break;
      }
    }
  }
  try {
    mylevels::Save(s.name, s.level.ToLayout(s.name));
    // Verdicts depend on the player's other levels, so one save can change the badge of another
    // level; all are checked again.
    s.savedBadges.clear();
    Say(lang::Fmt("Saved as {0}", lang::Arg::Raw(s.name)));
  } catch (const std::exception& e) {
    log::Error("editor: ", e.what());
    Say(lang::Fmt("Not saved: {0}", lang::Arg::Raw(e.what())));
  }
  Refresh();
}

void LevelEditor::Share() {
  Session& s = session();
  std::string code;
  try {
    code = sharecode::Encode(s.level.ToLayout(s.name.empty() ? "My level" : s.name));
  } catch (const std::exception& e) {
    Say(lang::Fmt("{0}", lang::Arg::Raw(e.what())));
    return;
  }
  // The panel opens whether or not the copy worked; the status line tells which it was.
  bool copied = clipboard::Copy(code);
  log::Info("editor: share code ", code);
  // In groups, so the lines can break; the clipboard holds it whole.
  std::string shown;
  // A code of 60 characters is shown as groups of 24, 24 and 12.
  for (size_t i = 0; i < code.size(); i += 24) shown += (i ? " " : "") + code.substr(i, 24);
  if (ShareCodeText) ShareCodeText->Set(lang::Fmt("{0}", lang::Arg::Raw(shown)));
  SetActive(SharePanel, true);
  Say(copied ? lang::Fmt("Code copied") : lang::Fmt("Code ready"));
}

void LevelEditor::CloseShare() {
  SetActive(SharePanel, false);
  // Otherwise the last export's result would still stand there when the panel opens again.
  SetText(ExportText, lang::Fmt(""));
}

void LevelEditor::Export() {
  Session& s = session();
  try {
    int n = mylevels::ExportFree(s.level.ToLayout(s.name.empty() ? "My level" : s.name), mylevels::ExportFolder());
    // Put together from the returned number for the message, so it has to follow the naming
    // ExportFree uses.
    std::filesystem::path file = mylevels::ExportFolder() / "Levels" / ("Level_" + std::to_string(n) + ".json");
    log::Info("editor: exported as ", file.string());
    SetText(ExportText, lang::Fmt("Exported as {0}", lang::Arg::Raw(file.string())));
  } catch (const std::exception& e) {
    log::Error("editor: ", e.what());
    SetText(ExportText, lang::Fmt("Not exported: {0}", lang::Arg::Raw(e.what())));
  }
}

void LevelEditor::Back() {
  // The session is not touched: the level is still there when the editor is opened again.
  UiManager::PlayerLayout = std::string();
  UiManager::PlayerReturnScene = -1;
  Boosters::Off = false;
  SceneManager::LoadScene(kLevelScene);
}

void LevelEditor::Delete() {
  Session& s = session();
  if (s.selected >= 0 && s.level.Remove(s.selected)) {
    // Cleared before Changed, since the index may now belong to another piece.
    s.selected = -1;
    Changed();
  }
}

void LevelEditor::Turn(float degrees) {
  Session& s = session();
  std::string why;
  if (s.selected < 0) return;
  if (!s.level.Turn(s.selected, degrees, &why) && !why.empty()) Say(Reason(s.level, s.selected, why));
  Changed();
}
void LevelEditor::TurnLeft() { Turn(-15.f); }
void LevelEditor::TurnRight() { Turn(15.f); }

void LevelEditor::Duplicate() {
  Session& s = session();
  if (s.selected < 0) return;
  std::string why;
  // The copy is taken to be the last in the list, and the selection moves to it so the next edits
  // go to the copy.
  if (s.level.Duplicate(s.selected, &why)) s.selected = static_cast<int>(s.level.pieces().size()) - 1;
  else Say(Reason(s.level, s.selected, why.empty() ? lang::Say("It cannot stand there") : why));
  Changed();
}

void LevelEditor::Brush(int kind) {
  Session& s = session();
  if (kind < 0 || kind >= static_cast<int>(Kinds().size())) return;
  // Choosing the brush in hand puts it down. The selection goes as well, because Refresh hides the
  // palette while a piece is selected.
  s.brush = s.brush == kind ? -1 : kind;
  s.selected = -1;
  Refresh();
}

void LevelEditor::Step(int row, int dir) {
  Session& s = session();
  if (s.selected < 0) return;
  // A list of its own, so `f` stays valid while SetField changes the level.
  std::vector<edit::Field> fields = s.level.Fields(s.selected);
  if (row < 0 || row >= static_cast<int>(fields.size())) return;
  const edit::Field& f = fields[static_cast<size_t>(row)];
  float v = f.value;
  switch (f.type) {
    case edit::Field::Type::Toggle: v = f.value > 0.5f ? 0.f : 1.f; break;
    case edit::Field::Type::Choice: {
      int n = std::max(static_cast<int>(f.choices.size()), 1);
      // Wraps both ways: with 3 choices, one step back from 0 is (-1 % 3 + 3) % 3 = 2. The count
      // is at least 1, so an empty list does not divide by zero.
      v = static_cast<float>(((static_cast<int>(std::lround(f.value)) + dir) % n + n) % n);
      break;
    }
    // With a minimum of 0.5 and a step of 0.25, 1.1 lies 2.4 steps up: one step more rounds 3.4 to
    // 3 and gives 1.25, one less rounds 1.4 to 1 and gives 0.75.
    default:
      // Whole steps from the minimum, so a value read from a layout lands on the grid again.
      v = std::clamp(f.min + std::round((f.value - f.min) / f.step + static_cast<float>(dir)) * f.step, f.min, f.max);
  }
  std::string why;
  // At the end of the range the clamp returns the same value, and the model is not asked to change
  // anything.
  if (v != f.value && !s.level.SetField(s.selected, f.key, v, &why)) Say(Reason(s.level, s.selected, why.empty() ? lang::Say("It cannot stand there") : why));
  Changed();
}
void LevelEditor::FieldDown(int row) { Step(row, -1); }
void LevelEditor::FieldUp(int row) { Step(row, +1); }

void LevelEditor::Deselect() {
  session().selected = -1;
  Refresh();
}

void LevelEditor::NewLevel() {
  // Fills the start panel and starts the checks of its page. Also called to show the panel again
  // after the copy's number or the page has changed, so it must not restart checks that are under
  // way.
  if (!StartPanel) return;
  std::vector<mylevels::Level> all = mylevels::List();
  // Added to those from earlier calls, so the notice stays while the panel is refilled; HideStart
  // clears it.
  for (std::string& f : mylevels::TakeSetAside()) notice_.push_back(std::move(f));
  size_t per = std::max<size_t>(StartPanel->PageSize(), 1);
  // Past the last page it starts over: 7 levels at 3 a page have pages 0 to 2, and page 3 would
  // begin at 9.
  if (savedPage_ * per >= all.size()) savedPage_ = 0;
  std::vector<std::string> names;
  std::vector<mylevels::Level> page;
  for (size_t i = savedPage_ * per; i < all.size() && names.size() < per; ++i) {
    names.push_back(all[i].name);
    page.push_back(all[i]);
  }
  StartPanel->Show(session().copyLevel, names, all.size() > per);
  StartPanel->ShowNotice(notice_);
  // The same page again (- / + of the copy's number): its badges go on where they were.
  bool same = page.size() == page_.size() &&
              std::equal(page.begin(), page.end(), page_.begin(), [](const mylevels::Level& a, const mylevels::Level& b) {
                return a.name == b.name && a.layout == b.layout;
              });
  // Read before page_ is replaced; for the same page it is the row whose check is running.
  size_t done = same ? listNext_ : 0;
  page_ = std::move(page);
  allSaved_ = std::move(all);
  if (!levelcheck::Installed()) return;
  const auto& cache = session().savedBadges;
  levelcheck::Badge waiting;  // its turn has not come
  waiting.text = lang::Fmt("checking...");
  for (size_t i = 0; i < page_.size(); ++i) {
    auto it = cache.find(page_[i].name + "\n" + page_[i].layout.dump());
    StartPanel->SetBadge(i, it != cache.end() ? it->second : waiting);
  }
  if (same && listCheck_) {
    // The loop above marked the running row as waiting, so its badge is put back. The check itself
    // goes on without a new Submit.
    if (done < page_.size()) StartPanel->SetBadge(done, listCheck_->Current());
    return;
  }
  if (!listCheck_) listCheck_ = std::make_unique<levelcheck::LevelCheck>();
  listNext_ = 0;
  // The checker may still be busy with a row of the old page; the next Submit cancels that.
  CheckNextSaved();
}

void LevelEditor::CheckNextSaved() {
  const auto& cache = session().savedBadges;
  // One level at a time: cached rows are passed over, the first other one is submitted, and Update
  // calls again once its final badge is in. After the last row listNext_ equals the page's size.
  for (; listNext_ < page_.size(); ++listNext_) {
    const mylevels::Level& l = page_[listNext_];
    if (cache.count(l.name + "\n" + l.layout.dump())) continue;
    std::vector<mylevels::Level> mine = allSaved_;
    // Taken out, or the level would be found as a near-copy of itself.
    std::erase_if(mine, [&](const mylevels::Level& o) { return o.name == l.name; });
    listCheck_->SetMyLevels(std::move(mine));
    listChange_ = listCheck_->Submit(l.layout);
    if (StartPanel) StartPanel->SetBadge(listNext_, listCheck_->Current());
    return;
  }
}

void LevelEditor::HideStart() {
  // Nobody sees the page's badges any more: the check stops at its next frame.
  listCheck_.reset();
  // Emptied so that the next NewLevel does not take its page for the one already checked.
  page_.clear();
  listNext_ = 0;
  notice_.clear();
  if (StartPanel) StartPanel->Hide();
}

bool LevelEditor::Open(const Json& layout, const std::string& name, const std::string& what) {
  std::string why;
  // Read into a level of its own first: if that fails, the session keeps its level, name and view.
  // On success the caller still has to call Changed to draw and check it.
  std::optional<edit::EditLevel> level = FromLayoutOf(layout, &why);
  if (!level) {
    log::Error("editor: ", what, " cannot be edited: ", why);
    Say(lang::Fmt("It cannot be edited: {0}", lang::Arg::Raw(why)));
    return false;
  }
  Session& s = session();
  s.level = std::move(*level);
  s.name = name;
  s.selected = -1;
  s.view = {};
  ApplyView();
  return true;
}

void LevelEditor::StartEmpty() {
  Session& s = session();
  s.level = edit::EditLevel();
  // Without a name, the first Save picks a free one.
  s.name.clear();
  s.selected = -1;
  s.view = {};
  ApplyView();
  s.started = true;
  HideStart();
  Changed();
}

void LevelEditor::StartCopy() {
  Session& s = session();
  // The number shown counts from 1, layouts from 0; the remainder keeps it within the campaign's
  // levels.
  int layout = (s.copyLevel - 1) % UiManager::LEVELS_COUNT;
  std::string path = UiManager::LevelPath(layout, 0);
  Json json;
  try {
    std::filesystem::path file = Resources::FindFile(path);
    // Thrown to reach the handler below, so a missing file and an unreadable one are told the same
    // way.
    if (file.empty()) throw LoadError("no layout " + path);
    json = mylevels::ReadLevelFile(file);
  } catch (const std::exception& e) {
    Say(lang::Fmt("{0}", lang::Arg::Raw(e.what())));
    return;
  }
  if (!Open(json, "", path)) return;
  s.started = true;
  HideStart();
  Changed();
}

void LevelEditor::CopyPrev() {
  Session& s = session();
  // Goes round from 1 to the last level; CopyNext does the same the other way.
  s.copyLevel = s.copyLevel <= 1 ? UiManager::LEVELS_COUNT : s.copyLevel - 1;
  NewLevel();
}
void LevelEditor::CopyNext() {
  Session& s = session();
  s.copyLevel = s.copyLevel >= UiManager::LEVELS_COUNT ? 1 : s.copyLevel + 1;
  NewLevel();
}

void LevelEditor::OpenSaved(int slot) {
  if (!StartPanel) return;
  std::vector<mylevels::Level> all = mylevels::List();
  // A slot is a row on the page: row 1 on page 2 with 4 a page is level 2 * 4 + 1 = 9, counted
  // from 0. The negative slot is held at 0 for the cast and refused on the next line.
  size_t i = savedPage_ * std::max<size_t>(StartPanel->PageSize(), 1) + static_cast<size_t>(std::max(slot, 0));
  if (slot < 0 || i >= all.size()) return;
  // Keeps the saved name, so Save writes back to the same level.
  if (!Open(all[i].layout, all[i].name, all[i].name)) return;
  session().started = true;
  HideStart();
  Changed();
}

void LevelEditor::SavedPage() {
  // May run past the last page; NewLevel then goes back to the first.
  ++savedPage_;
  NewLevel();
}

void LevelEditor::CloseStart() {
  // The level is as it was, so this needs no redraw and no new check.
  session().started = true;
  HideStart();
  Refresh();
}

void LevelEditor::Describe() {
  // The strings are names of their own: renaming a member in C++ does not change them, and
  // whatever refers to a field or operation by its string depends on them.
  RegisterType<LevelEditor>("LevelEditor")
      .Field("camera", &LevelEditor::camera)
      .Field("Stage", &LevelEditor::Stage)
      .Field("Ghost", &LevelEditor::Ghost)
      .Field("Marker", &LevelEditor::Marker)
      .Field("HighlightMarker", &LevelEditor::HighlightMarker)
      .Field("StatusText", &LevelEditor::StatusText)
      .Field("BadgeText", &LevelEditor::BadgeText)
      .Field("BadgeChip", &LevelEditor::BadgeChip)
      .Field("NameText", &LevelEditor::NameText)
      .Field("UndoBut", &LevelEditor::UndoBut)
      .Field("RedoBut", &LevelEditor::RedoBut)
      .Field("Palette", &LevelEditor::Palette)
      .Field("Inspector", &LevelEditor::Inspector)
      .Field("StartPanel", &LevelEditor::StartPanel)
      .Field("SharePanel", &LevelEditor::SharePanel)
      .Field("ShareCodeText", &LevelEditor::ShareCodeText)
      .Field("ExportBut", &LevelEditor::ExportBut)
      .Field("ExportText", &LevelEditor::ExportText)
      .Field("GroundY", &LevelEditor::GroundY)
      .Field("DragThreshold", &LevelEditor::DragThreshold)
      .Op("Undo", &LevelEditor::Undo)
      .Op("Redo", &LevelEditor::Redo)
      .Op("Play", &LevelEditor::Play)
      .Op("Save", &LevelEditor::Save)
      .Op("Share", &LevelEditor::Share)
      .Op("CloseShare", &LevelEditor::CloseShare)
      .Op("Export", &LevelEditor::Export)
      .Op("Back", &LevelEditor::Back)
      .Op("Delete", &LevelEditor::Delete)
      .Op("TurnLeft", &LevelEditor::TurnLeft)
      .Op("TurnRight", &LevelEditor::TurnRight)
      .Op("Duplicate", &LevelEditor::Duplicate)
      .Op("Brush", &LevelEditor::Brush)
      .Op("FieldDown", &LevelEditor::FieldDown)
      .Op("FieldUp", &LevelEditor::FieldUp)
      .Op("Deselect", &LevelEditor::Deselect)
      .Op("NewLevel", &LevelEditor::NewLevel)
      .Op("StartEmpty", &LevelEditor::StartEmpty)
      .Op("StartCopy", &LevelEditor::StartCopy)
      .Op("CopyPrev", &LevelEditor::CopyPrev)
      .Op("CopyNext", &LevelEditor::CopyNext)
      .Op("OpenSaved", &LevelEditor::OpenSaved)
      .Op("SavedPage", &LevelEditor::SavedPage)
      .Op("CloseStart", &LevelEditor::CloseStart);
}
