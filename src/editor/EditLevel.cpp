#include "editor/EditLevel.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>

namespace edit {
namespace {
constexpr float kCylinderRadius = 0.25f;
constexpr float kCylinderY = 0.7f, kTntY = 0.85f;
const std::array<const char*, 4> kGlass = {"#7fd8ffa8", "#ffc4e1a8", "#c8ffb0a8", "#fff2a8a8"};
const std::array<const char*, 3> kPlatformColours = {"#3d7dc2", "#2a9d8f", "#6c5ce7"};

float Round(float v) { return std::round(v * 10000.f) / 10000.f; }
gf::Json Vec(float x, float y, float z) { return gf::Json::array({Round(x), Round(y), Round(z)}); }
}  // namespace

glm::vec2 EditLevel::Snap(glm::vec2 p) { return glm::round(p / kSnap) * kSnap; }

int EditLevel::PlatformUnder(glm::vec2 at) const {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& q = pieces_[i];
    if (q.kind == PieceKind::Platform && glm::distance(q.at, at) <= q.radius - kCylinderRadius) return static_cast<int>(i);
  }
  return -1;
}

std::string EditLevel::WhyNot(const Piece& p, int replacing) const {
  if (!(std::fabs(p.at.x) <= kMaxX && p.at.y >= kMinZ && p.at.y <= kMaxZ)) return "out of bounds";
  if (replacing < 0 && pieces_.size() >= kMaxPieces) return "too many pieces";
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (static_cast<int>(i) == replacing) continue;
    const Piece& q = pieces_[i];
    float d = glm::distance(p.at, q.at);
    if (p.kind == PieceKind::Platform && q.kind == PieceKind::Platform && d < p.radius + q.radius + kPlatformGap)
      return "too close to another platform";
    if (p.kind == PieceKind::Cylinder && q.kind == PieceKind::Cylinder && d < 2 * kCylinderRadius)
      return "inside another cylinder";
    if (p.kind == PieceKind::Tnt && q.kind == PieceKind::Platform && d < q.radius + 0.5f) return "on a platform";
  }
  if (p.kind == PieceKind::Platform) {
    if (!(p.radius >= kMinRadius && p.radius <= kMaxRadius)) return "radius out of range";
    // Every platform crosses the line of fire.
    if (std::fabs(p.at.x) > p.radius - 0.5f) return "off the line of fire";
  }
  if (p.kind == PieceKind::Cylinder && PlatformUnder(p.at) < 0) return "not on a platform";
  return {};
}

void EditLevel::Apply(std::vector<Piece> next) {
  history_.resize(done_);  // a new change drops what could have been redone
  history_.push_back({pieces_, next});
  pieces_ = std::move(next);
  done_ = history_.size();
}

bool EditLevel::Place(Piece p) {
  p.at = Snap(p.at);
  if (!WhyNot(p).empty()) return false;
  std::vector<Piece> next = pieces_;
  next.push_back(p);
  Apply(std::move(next));
  return true;
}

bool EditLevel::Move(int index, glm::vec2 to) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  Piece moved = pieces_[index];
  moved.at = Snap(to);
  if (moved == pieces_[index] || !WhyNot(moved, index).empty()) return false;
  std::vector<Piece> next = pieces_;
  if (moved.kind == PieceKind::Platform) {
    glm::vec2 delta = moved.at - pieces_[index].at;
    for (size_t i = 0; i < next.size(); ++i)
      if (next[i].kind == PieceKind::Cylinder && PlatformUnder(next[i].at) == index) next[i].at += delta;
  }
  next[index] = moved;
  // Riders must still stand, and the platform must not land on another's riders.
  EditLevel check;
  for (const Piece& q : next) {
    if (q.kind != PieceKind::Platform) continue;
    check.pieces_.push_back(q);
  }
  for (const Piece& q : next)
    if (q.kind == PieceKind::Cylinder && check.PlatformUnder(q.at) < 0) return false;
  Apply(std::move(next));
  return true;
}

bool EditLevel::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  std::vector<Piece> next;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    bool rider = pieces_[index].kind == PieceKind::Platform && pieces_[i].kind == PieceKind::Cylinder &&
                 PlatformUnder(pieces_[i].at) == index;
    if (static_cast<int>(i) != index && !rider) next.push_back(pieces_[i]);
  }
  Apply(std::move(next));
  return true;
}

bool EditLevel::Undo() {
  if (done_ == 0) return false;
  pieces_ = history_[--done_].before;
  return true;
}

bool EditLevel::Redo() {
  if (done_ == history_.size()) return false;
  pieces_ = history_[done_++].after;
  return true;
}

gf::Json EditLevel::ToLayout(const std::string& name) const {
  gf::Json children = gf::Json::array();
  int group = 0, tnt = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    if (p.kind == PieceKind::Tnt) {
      children.push_back({{"name", "Tnt" + std::to_string(tnt++)}, {"template", "Prefabs/Blocks/Tnt"},
                          {"position", Vec(p.at.x, kTntY, p.at.y)}});
      continue;
    }
    if (p.kind != PieceKind::Platform) continue;
    const float d = 2 * p.radius;
    gf::Json members = gf::Json::array();
    members.push_back(
        {{"name", "Platform"},
         {"tag", "Platform"},
         {"components",
          {{{"type", "Platform"}},
           {{"type", "CylinderCollider"}, {"radius", Round(p.radius)}, {"height", 0.4}},
           {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(d, 0.4f, d)},
            {"color", kPlatformColours[group % kPlatformColours.size()]}, {"gloss", 0.4}}}},
         {"children",
          {{{"name", "Rim"},
            {"position", Vec(0, -0.25f, 0)},
            {"components",
             {{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(d + 0.2f, 0.12f, d + 0.2f)},
               {"color", "#ffffff"}, {"gloss", 0.6}}}}}}}});
    int k = 0;
    for (const Piece& c : pieces_) {
      if (c.kind != PieceKind::Cylinder || PlatformUnder(c.at) != static_cast<int>(i)) continue;
      members.push_back(
          {{"name", "C" + std::to_string(group) + "_" + std::to_string(k)},
           {"tag", "Cylinder"},
           {"position", Vec(c.at.x - p.at.x, kCylinderY, c.at.y - p.at.y)},
           {"components",
            {{{"type", "Rigidbody"}, {"mass", 20}, {"angularDrag", 0.2}, {"friction", 0.6}},
             {{"type", "CylinderCollider"}, {"radius", kCylinderRadius}, {"height", 1.0}},
             {{"type", "Cylinder"}},
             {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(0.5f, 1.f, 0.5f)},
              {"color", kGlass[k % kGlass.size()]}, {"glass", true}, {"gloss", 0.9}}}}});
      ++k;
    }
    children.push_back({{"name", "Group" + std::to_string(group++)}, {"position", Vec(p.at.x, 0, p.at.y)},
                        {"children", members}});
  }
  auto catcher = [](const std::string& n, gf::Json at, gf::Json size) {
    return gf::Json{{"name", n}, {"tag", "UnparentTrigger"}, {"layer", 12}, {"position", at},
                    {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", size}}}}};
  };
  children.push_back(catcher("CatchFloor", Vec(0, -3.5f, 8), Vec(90, 5, 90)));
  children.push_back(catcher("CatchWall0", Vec(0, 192, 48), Vec(100, 400, 10)));
  children.push_back(catcher("CatchWall1", Vec(0, 192, -29), Vec(100, 400, 10)));
  children.push_back(catcher("CatchWall2", Vec(48, 192, 8), Vec(10, 400, 100)));
  children.push_back(catcher("CatchWall3", Vec(-48, 192, 8), Vec(10, 400, 100)));
  return {{"name", name}, {"children", children}};
}

}  // namespace edit
