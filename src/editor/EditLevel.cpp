/*
 * Models a level as a flat list of pieces that can be edited, checked, undone, written as a scene
 * layout and read back. An edit builds a whole new list, Commit has WhyNotAll judge it, and Apply
 * stores it with its before and after states in the history. Children turns the pieces into nodes;
 * the Read functions go the other way, rebuild the node from the piece and accept it only when
 * both agree. A change to what is written therefore changes what can be read. A piece's `at` holds
 * world x and z, and riders belong to a platform by position alone.
 */
#include "editor/EditLevel.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>

#include "base/Layers.h"
#include "platform/scene/Resources.h"
#include "world/Platform.h"

namespace edit {
namespace {
constexpr float kCylinderRadius = 0.25f;
constexpr double kPlatformTop = 0.2, kStackStep = 1.02;  // a cylinder 1.0 high, 0.02 of air
// These are centre heights: a cylinder 1.0 high on a platform whose top is at 0.2 has its centre
// at 0.7. Level 2 of a stack is at 0.7 + 2 x 1.02 = 2.74.
constexpr double kCylinderY = kPlatformTop + 0.5, kBlockY = 0.85, kSpinnerY = 0.8;
constexpr float kReach = 0.45f;       // a cylinder this close to the line of fire is hit
constexpr float kBackLimit = 17.5f;   // platforms end before this depth (balls leave at 20)
constexpr float kFrontLimit = -4.8f;  // obstacles stay behind this depth (the cannon is at -6.95)
constexpr float kPostInset = 0.3f;    // a post stands this far inside its platform's edge
constexpr double kCube = 0.5, kFloorTop = 0.35;
// Objects a block template makes; the largest of the four, so the budget errs safe.
constexpr size_t kBlockObjects = 17;
const std::array<const char*, 8> kGlass = {"#7fd8ff", "#a0f0c8", "#ff9ec7", "#c3a6ff",
                                           "#9ef0ff", "#b8f5a0", "#f0b8ff", "#a8c8ff"};
const std::array<const char*, 3> kPlatformColours = {"#3d7dc2", "#2a9d8f", "#6c5ce7"};
constexpr const char* kHazard = "#ffb000";
constexpr const char* kHazardDark = "#1c1c22";
constexpr const char* kHub = "#e8ecf5";

double Round(double v, double step = 1e-4) {
  // The first rounding goes to the wanted step, the second clears the binary tail the
  // multiplication leaves. With a step of 0.001, 7.12345 becomes 7.123.
  double r = std::round(v / step) * step;
  return r == 0 ? 0.0 : std::round(r * 1e4) / 1e4;  // no -0, no 0.30000000000000004
}
gf::Json Vec(double x, double y, double z) { return gf::Json::array({Round(x), Round(y), Round(z)}); }
gf::Json Num(double v) { return Round(v); }

// Cubes are left out because they are generated and have no template; callers that mean them as
// well ask for them separately.
bool IsBlock(PieceKind k) {
  return k == PieceKind::Tnt || k == PieceKind::Gate || k == PieceKind::Shard || k == PieceKind::MoverBlock;
}
bool IsObstacle(PieceKind k) { return k == PieceKind::Spinner || k == PieceKind::Mover || k == PieceKind::Sweeper; }
// Riders stand on a platform and go with it when it is moved, turned, duplicated or removed.
bool Rides(PieceKind k) { return k == PieceKind::Cylinder || k == PieceKind::Post; }

const char* BlockTemplate(PieceKind k) {
  switch (k) {
    case PieceKind::Tnt: return "Prefabs/Blocks/Tnt";
    case PieceKind::Gate: return "Prefabs/Blocks/Gate";
    case PieceKind::Shard: return "Prefabs/Blocks/Shard";
    // Stands for MoverBlock, the one block kind left; Cubes must not be passed here.
    default: return "Prefabs/Blocks/Mover";
  }
}
const char* BlockName(PieceKind k) {
  switch (k) {
    case PieceKind::Tnt: return "Tnt";
    case PieceKind::Gate: return "Gate";
    case PieceKind::Shard: return "Shard";
    case PieceKind::MoverBlock: return "MoverBlock";
    default: return "Cubes";
  }
}

// --- The inspector's rows -----------------------------------------------------------------

struct FieldSpec {
  const char* key;
  const char* label;
  Field::Type type;
  // Toggles and counts are floats too, so one table of member pointers can serve Fields, SetField
  // and WhyNot.
  float Piece::*member;
  // A step of 1 or more also demands a whole number, though not a multiple of the step: a turn
  // speed of 7 is accepted although its step is 4.
  float min, max, step;
};
using T = Field::Type;
// The bounds here are both what the inspector is given and what WhyNot enforces. A kind with no
// rows, such as a post or a template block, gets the empty table.
const std::vector<FieldSpec>& Specs(PieceKind k) {
  static const std::vector<FieldSpec> none;
  static const std::vector<FieldSpec> platform = {
      {"radius", "RADIUS", T::Number, &Piece::radius, 1.f, 4.f, 0.05f},
      {"height", "HEIGHT", T::Number, &Piece::height, 0.f, 0.5f, 0.05f},
      {"turn", "TURN SPEED", T::Number, &Piece::turn, -120.f, 120.f, 4.f},
  };
  static const std::vector<FieldSpec> cylinder = {
      {"watching", "WATCHING", T::Toggle, &Piece::watching, 0.f, 1.f, 1.f},
      {"level", "STACK LEVEL", T::Number, &Piece::level, 0.f, 5.f, 1.f},
  };
  static const std::vector<FieldSpec> spinner = {
      {"speed", "SPEED", T::Number, &Piece::speed, -200.f, 200.f, 2.f},
      {"arms", "ARMS", T::Number, &Piece::arms, 1.f, 4.f, 1.f},
      {"arm", "ARM LENGTH", T::Number, &Piece::arm, 0.4f, 2.5f, 0.05f},
      {"ghost", "GHOSTING", T::Toggle, &Piece::ghost, 0.f, 1.f, 1.f},
  };
  static const std::vector<FieldSpec> mover = {
      {"speed", "SPEED", T::Number, &Piece::speed, 0.004f, 0.06f, 0.001f},
      {"rx", "WIDTH", T::Number, &Piece::rx, 0.3f, 4.f, 0.05f},
      {"rz", "DEPTH", T::Number, &Piece::rz, 0.3f, 3.f, 0.05f},
  };
  static const std::vector<FieldSpec> sweeper = {
      {"period", "SWEEP TIME", T::Number, &Piece::period, 1.f, 20.f, 0.1f},
      {"span", "REACH", T::Number, &Piece::span, 0.3f, 4.f, 0.05f},
  };
  static const std::vector<FieldSpec> cubes = {
      {"nx", "ACROSS", T::Number, &Piece::nx, 1.f, 16.f, 1.f},
      {"ny", "HIGH", T::Number, &Piece::ny, 1.f, 16.f, 1.f},
      {"nz", "DEEP", T::Number, &Piece::nz, 1.f, 16.f, 1.f},
  };
  switch (k) {
    case PieceKind::Platform: return platform;
    case PieceKind::Cylinder: return cylinder;
    case PieceKind::Spinner: return spinner;
    case PieceKind::Mover: return mover;
    case PieceKind::Sweeper: return sweeper;
    case PieceKind::Cubes: return cubes;
    default: return none;
  }
}

// --- Footprints ---------------------------------------------------------------------------

// The box an obstacle or a block takes on the ground: centre and half extents.
struct Box {
  // The second component is depth, so `c.y` and `half.y` run along world z.
  glm::vec2 c, half;
};
Box Footprint(const Piece& p) {
  switch (p.kind) {
    // A square that holds the bars at whatever angle they have turned to: the arm's reach plus a
    // little more than half a bar's thickness of 0.28.
    case PieceKind::Spinner: return {p.at, glm::vec2(p.arm + 0.15f)};
    case PieceKind::Mover: return {p.at, {p.rx + 0.45f, p.rz + 0.3f}};
    case PieceKind::Sweeper: return {p.at, {p.span + 0.5f, 0.3f}};
    // Half the grid plus a border. Four cubes across give 1.0 + 0.35 = 1.35, half the width of 2.7
    // that BlockNodes gives the catch volume.
    case PieceKind::Cubes: return {p.at, {p.nx * 0.25f + 0.35f, p.nz * 0.25f + 0.25f}};
    case PieceKind::Tnt: return {p.at, {0.6f, 0.65f}};
    case PieceKind::Shard: return {p.at, {0.6f, 0.4f}};
    case PieceKind::Gate: return {p.at, {0.6f, 0.55f}};  // with the spray in front of its ring
    case PieceKind::MoverBlock: return {p.at, {0.6f, 0.45f}};
    default: return {p.at, glm::vec2(0.f)};
  }
}
bool Overlap(const Box& a, const Box& b) {
  // The comparison is strict, so boxes that only touch do not overlap.
  return std::fabs(a.c.x - b.c.x) < a.half.x + b.half.x && std::fabs(a.c.y - b.c.y) < a.half.y + b.half.y;
}
float DistanceToBox(glm::vec2 p, const Box& b) {
  // The offset beyond the box on each axis, 0 where the point lies within it. From a box with half
  // extents 0.6 and 0.65, a point 1.6 to the side and level with the centre is 1.0 away; a point
  // inside is 0 away.
  glm::vec2 d = glm::max(glm::abs(p - b.c) - b.half, glm::vec2(0.f));
  return glm::length(d);
}
// The radius of the hub a platform off the line of fire carries over the middle no shot
// reaches, or 0.
float HubRadius(const Piece& p) {
  // A platform at x 1.0 has its middle 0.55 outside the reach and gets a hub of 0.6. At x 0.5 the
  // sum would be 0.1, so the minimum of 0.3 applies.
  float off = std::fabs(p.at.x) - kReach;
  return off <= 0 ? 0.f : std::max(0.3f, off + 0.05f);
}

// --- Nodes --------------------------------------------------------------------------------

gf::Json HazardBar(const std::string& name, double length, double thick, double deep, bool tag) {
  // About one band per 0.3 of length, at least three. Setting the lowest bit makes the count odd,
  // so both ends get the same colour: a length of 1.2 gives 4, made 5, each 0.24 wide.
  int bands = std::max(3, static_cast<int>(std::lround(length / 0.3)) | 1);
  double w = length / bands;
  gf::Json children = gf::Json::array();
  for (int k = 0; k < bands; ++k) {
    double x = -length / 2 + w * (k + 0.5);
    children.push_back({{"name", "Band" + std::to_string(k)},
                        {"position", Vec(x, 0, 0)},
                        {"components",
                         {{{"type", "MeshRenderer"}, {"mesh", "box"}, {"size", Vec(w * 1.001, thick, deep)},
                           {"color", k % 2 == 0 ? kHazard : kHazardDark}, {"gloss", 0.5}}}}});
  }
  gf::Json node = {{"name", name},
                   {"components", {{{"type", "BoxCollider"}, {"size", Vec(length, thick, deep)}}}},
                   {"children", children}};
  if (tag) node["tag"] = "Obstacle";
  return node;
}

// Body and collider sit on the node itself in both forms. Only the mesh moves: a plain cylinder
// carries it directly, a watching one on a child, and ReadGroup has to look in both places.
gf::Json CylinderNode(const std::string& name, gf::Json pos, const std::string& colour, bool watching) {
  gf::Json node = {{"name", name},
                   {"tag", "Cylinder"},
                   {"position", std::move(pos)},
                   {"components",
                    {{{"type", "Rigidbody"}, {"mass", 20}, {"angularDrag", 0.2}, {"friction", 0.6}},
                     {{"type", "CylinderCollider"}, {"radius", 0.25}, {"height", 1.0}}}}};
  gf::Json body = {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(0.5, 1, 0.5)},
                   {"color", colour},        {"glass", true},      {"gloss", 0.9}};
  if (!watching) {
    node["components"].push_back({{"type", "Cylinder"}});
    node["components"].push_back(body);
    return node;
  }
  node["components"].push_back({{"type", "CylinderWatching"}});
  // The model turns to face the ball: a glass body with two eyes on its +Z side.
  gf::Json eyes = gf::Json::array();
  for (int side : {-1, 1}) {
    eyes.push_back(
        {{"name", side < 0 ? "Eye" : "Eye1"},
         {"position", Vec(side * 0.095, 0.2, 0.2)},
         {"components",
          {{{"type", "MeshRenderer"}, {"mesh", "sphere"}, {"size", Vec(0.15, 0.17, 0.1)}, {"color", "#ffffff"},
            {"gloss", 0.7}}}},
         {"children",
          {{{"name", "Pupil"},
            {"position", Vec(0, -0.01, 0.045)},
            {"components",
             {{{"type", "MeshRenderer"}, {"mesh", "sphere"}, {"size", Vec(0.075, 0.085, 0.05)},
               {"color", "#14141c"}, {"gloss", 0.9}}}}}}}});
  }
  node["children"] = {{{"name", "Model"}, {"components", {body}}, {"children", eyes}}};
  return node;
}

// The outer node is tipped by -90 degrees so that its local Z points up, as a spinner's does, and
// the inner one is tipped back so that the post stands upright.
gf::Json PostNode(const std::string& name, gf::Json pos) {
  gf::Json bands = gf::Json::array();
  // Four bands at -0.45, -0.15, 0.15 and 0.45 share out the post's height of 1.2 evenly.
  for (int k = 0; k < 4; ++k)
    bands.push_back({{"name", "Band" + std::to_string(k)},
                     {"position", Vec(0, -0.45 + 0.3 * k, 0)},
                     {"components",
                      {{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(0.38, 0.15, 0.38)},
                        {"color", kHazard}, {"gloss", 0.5}}}}});
  bands.push_back({{"name", "Spike"},
                   {"position", Vec(0, 0.75, 0)},
                   {"components",
                    {{{"type", "MeshRenderer"}, {"mesh", "cone"}, {"size", Vec(0.36, 0.3, 0.36)}, {"color", kHazard},
                      {"gloss", 0.5}}}}});
  // By the depth rule a post only counts while in front of z 0.
  return {{"name", name},
          {"position", std::move(pos)},
          {"rotation", Vec(-90, 0, 0)},
          {"components",
           {{{"type", "Obstacle"}, {"RotationSpeed", 0}, {"DisableColliderByAngle", false},
             {"DisableColliderByZ", true}},
            {{"type", "ObstacleLook"}}}},
          {"children",
           {{{"name", "Post"},
             {"tag", "Obstacle"},
             {"rotation", Vec(90, 0, 0)},
             {"components",
              {{{"type", "CylinderCollider"}, {"radius", 0.18}, {"height", 1.2}},
               {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(0.36, 1.2, 0.36)},
                {"color", kHazardDark}, {"gloss", 0.5}}}},
             {"children", bands}}}}};
}

std::string Colour(const Piece& p, const char* fallback) { return p.colour.empty() ? fallback : p.colour; }

// A platform's group: the platform with its rim and posts, its hub if it has one, its glass.
gf::Json GroupNode(const std::vector<Piece>& all, size_t index, int group,
                   const std::function<int(glm::vec2)>& under) {
  // Places within the group are relative to the platform: with the platform at (0, 8), a cylinder
  // at (0.5, 8.5) is written at x 0.5 and z 0.5. Only the group's own node carries the world place
  // and the height.
  const Piece& p = all[index];
  const double r = p.radius, d = 2 * r;
  gf::Json platform = {{"name", "Platform"},
                       {"tag", "Platform"},
                       {"components",
                        {{{"type", "Platform"}},
                         {{"type", "CylinderCollider"}, {"radius", Num(r)}, {"height", 0.4}},
                         {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(d, 0.4, d)},
                          {"color", Colour(p, kPlatformColours[group % kPlatformColours.size()])},
                          {"gloss", 0.4}}}},
                       {"children",
                        {{{"name", "Rim"},
                          {"position", Vec(0, -0.25, 0)},
                          {"components",
                           {{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(d + 0.2, 0.12, d + 0.2)},
                             {"color", "#ffffff"}, {"gloss", 0.6}}}}}}}};
  // The default speed is left out of the node, and ReadGroup falls back to the same default, so
  // both ways agree. The index 0 relies on the Platform component being listed first.
  if (p.turn != Platform::kDegreesPerSecond) platform["components"][0]["speed"] = Num(p.turn);
  gf::Json members = gf::Json::array();
  int posts = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Piece& q = all[i];
    // Posts become children of the platform node, while cylinders become its siblings in the
    // group. `under` must return indices into this same list.
    if (q.kind != PieceKind::Post || under(q.at) != static_cast<int>(index)) continue;
    platform["children"].push_back(
        PostNode("Post" + std::to_string(posts++), Vec(q.at.x - p.at.x, 0.8, q.at.y - p.at.y)));
  }
  // The node is copied into the list here, so the posts have to be on it by now.
  members.push_back(platform);
  if (float hub = HubRadius(p); hub > 0) {
    // Too far from the line of fire for any shot: nothing may stand there, and whatever
    // lands on top is out.
    const double top = kPlatformTop + 1.5;
    // The hub stands on the platform: 1.5 high and centred 0.75 above the top at 0.2, it ends at
    // 1.7.
    members.push_back({{"name", "Hub"},
                       {"position", Vec(0, kPlatformTop + 0.75, 0)},
                       {"components",
                        {{{"type", "CylinderCollider"}, {"radius", Num(hub)}, {"height", 1.5}},
                         {{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(2 * hub, 1.5, 2 * hub)},
                          {"color", kHub}, {"gloss", 0.8}}}},
                       {"children",
                        {{{"name", "Cap"},
                          {"position", Vec(0, 0.77, 0)},
                          {"components",
                           {{{"type", "MeshRenderer"}, {"mesh", "sphere"}, {"size", Vec(2 * hub, 0.35, 2 * hub)},
                             {"color", kHub}, {"gloss", 0.8}}}}}}}});
    // Centred at 1.7 + 0.9 = 2.6 and 1.6 high, the trigger runs from 1.8 to 3.4, starting just
    // above the hub.
    members.push_back({{"name", "HubCatch"},
                       {"tag", "UnparentTrigger"},
                       {"layer", kCatchLayer},
                       {"position", Vec(0, top + 0.9, 0)},
                       {"components",
                        {{{"type", "CylinderCollider"}, {"isTrigger", true}, {"radius", Num(hub + 0.1)},
                          {"height", 1.6}}}}});
  }
  int k = 0;
  for (const Piece& c : all) {
    if (c.kind != PieceKind::Cylinder || under(c.at) != static_cast<int>(index)) continue;
    // A piece without a colour takes one of the eight in turn, starting three further on for each
    // group: the first cylinder of group 1 gets entry 3. A colour set on the piece is used as it
    // is.
    std::string colour = c.colour.empty() ? std::string(kGlass[(k + group * 3) % kGlass.size()]) + "a8" : c.colour;
    members.push_back(CylinderNode("C" + std::to_string(group) + "_" + std::to_string(k),
                                   Vec(c.at.x - p.at.x, kCylinderY + c.level * kStackStep, c.at.y - p.at.y), colour,
                                   c.watching != 0));
    ++k;
  }
  return {{"name", "Group" + std::to_string(group)}, {"position", Vec(p.at.x, p.height, p.at.y)},
          {"children", members}};
}

// Spinner and mover return from their own branches; what falls through is written as a sweeper.
gf::Json ObstacleNode(const Piece& o, int k) {
  const std::string n = std::to_string(k);
  if (o.kind == PieceKind::Spinner) {
    // Bars turning about the vertical; the node's local Z points up.
    const int arms = static_cast<int>(o.arms);
    gf::Json children = gf::Json::array();
    // The arms go in before the hub, because ReadObstacle knows a spinner by a first child named
    // Arm0.
    for (int a = 0; a < arms; ++a) {
      gf::Json bar = HazardBar("Arm" + std::to_string(a), o.arm * 2.0, 0.28, 0.28, true);
      // Each bar spans the full width through the hub, so half a turn is shared out: two arms
      // stand at 0 and 90 degrees, three at 0, 60 and 120.
      bar["rotation"] = Vec(0, 0, 180.0 * a / arms);
      children.push_back(bar);
    }
    children.push_back(
        {{"name", "Hub"},
         {"components",
          {{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"size", Vec(0.45, 0.45, 0.45)}, {"color", kHazardDark},
            {"gloss", 0.6}}}},
         {"children",
          {{{"name", "Spike"},
            {"position", Vec(0, 0.3, 0)},
            {"components",
             {{{"type", "MeshRenderer"}, {"mesh", "cone"}, {"size", Vec(0.3, 0.25, 0.3)}, {"color", kHazard},
               {"gloss", 0.5}}}}}}}});
    // The name only describes the shape; ReadObstacle ignores it and takes the arms and ghosting
    // from the node's contents.
    const char* name = arms == 2 ? "Cross" : o.ghost != 0 ? "Spinner" : "Bar";
    return {{"name", name + n},
            {"position", Vec(o.at.x, kSpinnerY, o.at.y)},
            {"rotation", Vec(-90, 0, o.yaw)},
            {"components",
             {{{"type", "Obstacle"}, {"RotationSpeed", Num(o.speed)}, {"DisableColliderByAngle", o.ghost != 0},
               {"DisableColliderByZ", false}},
              {{"type", "ObstacleLook"}}}},
            {"children", children}};
  }
  if (o.kind == PieceKind::Mover) {
    gf::Json pts = gf::Json::array();
    // Eight points round an ellipse, starting at the far end in z. Point 0 is (0, 0.2, rz) and
    // point 2 is (rx, 0.2, 0), which is where ReadObstacle finds the two radii.
    for (int i = 0; i < 8; ++i) {
      double a = 2 * M_PI * i / 8;
      pts.push_back(Vec(o.rx * std::sin(a), 0.2, o.rz * std::cos(a)));
    }
    gf::Json body = HazardBar("Body", 0.75, 0.7, 0.35, true);
    gf::Json node = {{"name", "Mover" + n},
                     {"position", Vec(o.at.x, 0, o.at.y)},
                     {"components",
                      {{{"type", "LoopingPath"}, {"points", pts}},
                       {{"type", "Obstacle_Mover"}, {"_root", "@./Body"}, {"_moveSpeed", Num(o.speed)}}}},
                     {"children", {body}}};
    // An unturned piece has no rotation key at all. Near compares the number of keys, so writing a
    // zero rotation would make such a node fail its check on reading.
    if (o.yaw != 0) node["rotation"] = Vec(0, o.yaw, 0);
    return node;
  }
  // A wall sliding left and right once the level starts.
  const double period = Round(o.period, 1e-3), half = Round(o.period / 2, 1e-3);
  // The curve holds absolute x, not an offset: a sweeper at 1.0 with a reach of 0.5 runs from 0.5
  // to 1.5. It comes back to the left end at the full period, so the loop closes without a jump.
  const double left = Round(o.at.x - o.span, 1e-3), right = Round(o.at.x + o.span, 1e-3);
  gf::Json controller = {
      {"parameters", {{{"name", "Active"}, {"type", "bool"}}}},
      {"defaultState", "Idle"},
      {"states",
       {{{"name", "Idle"}, {"clip", {{"length", 1}, {"loop", true}, {"curves", gf::Json::object()}}}},
        {{"name", "Sweep"},
         {"clip",
          {{"length", period},
           {"loop", true},
           {"curves", {{"posX", {{0, left, 0, 0}, {half, right, 0, 0}, {period, left, 0, 0}}}}}}}}}},
      {"transitions",
       {{{"from", "Idle"}, {"to", "Sweep"}, {"conditions", {{{"bool", "Active"}, {"value", true}}}}}}}};
  // Built untagged, since the tag belongs with the collider on the node above.
  gf::Json wall = HazardBar("Wall", 0.9, 1.2, 0.3, false);
  wall["components"] = gf::Json::array();  // the collider is on the animated node itself
  return {{"name", "Sweeper" + n},
          {"tag", "Obstacle"},
          {"position", Vec(o.at.x, 0.33, o.at.y)},
          {"components",
           {{{"type", "OutObstacle"}},
            {{"type", "Animator"}, {"controller", controller}},
            {{"type", "BoxCollider"}, {"size", Vec(0.9, 1.2, 0.3)}}}},
          {"children", {wall}}};
}

// A template block is one node. Cubes are three, and ReadCubes relies on their order: grid, floor,
// catch volume.
std::vector<gf::Json> BlockNodes(const Piece& b, int k) {
  const std::string name = BlockName(b.kind) + std::to_string(k);
  if (b.kind != PieceKind::Cubes) {
    gf::Json node = {{"name", name}, {"template", BlockTemplate(b.kind)}, {"position", Vec(b.at.x, kBlockY, b.at.y)}};
    if (b.yaw != 0) node["rotation"] = Vec(0, b.yaw, 0);
    return {node};
  }
  // Loose cubes on a floor inside a catch volume, so a cylinder that lands there is out
  // rather than stranded beside the line of fire.
  const int nx = static_cast<int>(b.nx), ny = static_cast<int>(b.ny), nz = static_cast<int>(b.nz);
  // The floor stands out 0.15 beyond the cubes on each side: four across make 2.0 + 0.3 = 2.3.
  const double w = nx * kCube + 0.3, d = nz * kCube + 0.3;
  // The grid's node sits at the first cube and not at the middle: four across around x 0 put it at
  // -0.75. ReadCubes adds the same offset back.
  return {{{"name", name},
           {"position", Vec(b.at.x - (nx - 1) * kCube / 2, kFloorTop + kCube * 0.48, b.at.y - (nz - 1) * kCube / 2)},
           {"components", {{{"type", "CreativeGenerator"}, {"_x", nx}, {"_y", ny}, {"_z", nz}}}}},
          {{"name", name + "Floor"},
           {"position", Vec(b.at.x, kFloorTop - 0.1, b.at.y)},
           {"components",
            {{{"type", "BoxCollider"}, {"size", Vec(w, 0.2, d)}},
             {{"type", "MeshRenderer"}, {"mesh", "rounded_box"}, {"size", Vec(w, 0.2, d)}, {"color", kHub},
              {"gloss", 0.6}}}}},
          {{"name", name + "Catch"},
           {"tag", "UnparentTrigger"},
           {"layer", kCatchLayer},
           {"position", Vec(b.at.x, kFloorTop + 0.6, b.at.y)},
           {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(w + 0.4, 1.2, d + 0.4)}}}}}};
}

// Works on a copy of the node as it was read and changes only x, z and the turn; its height and
// contents stay as they were.
gf::Json FixedNode(const Piece& p) {
  gf::Json node = *p.node;
  gf::Json pos = node.contains("position") ? node["position"] : Vec(0, 0, 0);
  if (pos.is_array() && pos.size() == 3) {
    pos[0] = Num(p.at.x);
    pos[2] = Num(p.at.y);
    // A node that had no position and still stands at the origin gets none now either, so an
    // untouched node is written back unchanged.
    if (node.contains("position") || p.at != glm::vec2(0.f)) node["position"] = pos;
  }
  if (p.yaw != 0) {
    gf::Json rot = node.contains("rotation") && node["rotation"].is_array() ? node["rotation"] : Vec(0, 0, 0);
    // A fixed piece's yaw starts at 0 on reading and holds only the turn given since. A node
    // already at 90 degrees and turned by 15 is written as 105.
    rot[1] = Num(rot[1].get<double>() + p.yaw);
    node["rotation"] = rot;
  }
  return node;
}

// ToLayout adds these to each layout and FromLayout drops the nodes that match them. If a size
// here is changed, those in layouts written earlier no longer match: they are read as fixed pieces
// and kept beside the new ones.
std::vector<gf::Json> CatchVolumes() {
  auto catcher = [](const std::string& n, gf::Json at, gf::Json size) {
    return gf::Json{{"name", n}, {"tag", "UnparentTrigger"}, {"layer", kCatchLayer}, {"position", at},
                    {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", size}}}}};
  };
  // The walls reach far up and are thick: a blast throws glass high and fast.
  return {catcher("CatchFloor", Vec(0, -3.5, 8), Vec(90, 5, 90)),
          catcher("CatchWall0", Vec(0, 192, 48), Vec(100, 400, 10)),
          catcher("CatchWall1", Vec(0, 192, -29), Vec(100, 400, 10)),
          catcher("CatchWall2", Vec(48, 192, 8), Vec(10, 400, 100)),
          catcher("CatchWall3", Vec(-48, 192, 8), Vec(10, 400, 100))};
}

size_t CountObjects(const gf::Json& node) {
  // A template node counts 1 for itself and 17 for what the template makes, so 18. Generated cubes
  // are not in this count; WhyNotAll adds them.
  size_t n = 1;
  if (node.contains("template")) n += kBlockObjects;
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const gf::Json& c : *it) n += CountObjects(c);
  return n;
}

// The layout's children; `under` tells which platform a rider stands on.
gf::Json Children(const std::vector<Piece>& all, const std::function<int(glm::vec2)>& under) {
  // Nodes come out by sort and not in the order of the pieces, so the order of the list, and with
  // it an index, may differ after a layout is written and read back.
  gf::Json children = gf::Json::array();
  int group = 0, obstacle = 0, block = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].kind == PieceKind::Platform) children.push_back(GroupNode(all, i, group++, under));
  for (const Piece& p : all)
    if (IsObstacle(p.kind)) children.push_back(ObstacleNode(p, obstacle++));
  // The counter goes up once per piece, so the three nodes of a cube grid share one number.
  for (const Piece& p : all)
    if (IsBlock(p.kind) || p.kind == PieceKind::Cubes)
      for (gf::Json& n : BlockNodes(p, block++)) children.push_back(std::move(n));
  for (const Piece& p : all)
    if (p.kind == PieceKind::Fixed) children.push_back(FixedNode(p));
  for (gf::Json& n : CatchVolumes()) children.push_back(std::move(n));
  return children;
}

int PlatformUnder(const std::vector<Piece>& all, glm::vec2 at) {
  for (size_t i = 0; i < all.size(); ++i) {
    const Piece& q = all[i];
    // The whole foot must be on the platform: with a radius of 2 the centre may be up to 1.75 out,
    // with a little slack for rounding. A post, 0.3 inside the edge, passes as well. The first
    // match in the list wins.
    if (q.kind == PieceKind::Platform && glm::distance(q.at, at) <= q.radius - kCylinderRadius + 1e-3f)
      return static_cast<int>(i);
  }
  return -1;
}

// Numbers equal to the layouts' four places; everything else exactly.
bool Near(const gf::Json& a, const gf::Json& b) {
  // Numbers are compared before types, so a whole 20 equals 20.0. The tolerance is twice the last
  // written place, wide enough for two values that were each rounded.
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 2e-4;
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!Near(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // The sizes are equal by now, so finding each key of one in the other proves that the key sets
    // are the same.
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !Near(*it, b[it.key()])) return false;
    return true;
  }
  return a == b;
}

}  // namespace

// --- Building -----------------------------------------------------------------------------

const std::vector<PaletteEntry>& EditLevel::Palette() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<PaletteEntry> entries = [] {
    using B = PaletteEntry::Brush;
    auto piece = [](PieceKind k, auto&& set) {
      Piece p;
      p.kind = k;
      set(p);
      return p;
    };
    auto same = [](Piece&) {};
    std::vector<PaletteEntry> e;
    e.push_back({"platform", "PLATFORM", PieceKind::Platform, piece(PieceKind::Platform, same)});
    e.push_back({"glass", "GLASS", PieceKind::Cylinder, piece(PieceKind::Cylinder, same)});
    e.push_back({"watching", "WATCHING GLASS", PieceKind::Cylinder,
                 piece(PieceKind::Cylinder, [](Piece& p) { p.watching = 1; })});
    // The numbers at the end are the brush's: six cylinders at radius 1.8 here, three high for the
    // stack, and three by three at a spacing of 0.75 for the grid.
    e.push_back({"ring", "RING", PieceKind::Cylinder, piece(PieceKind::Cylinder, same), B::Ring, 6, 1.8f});
    e.push_back({"stack", "STACK", PieceKind::Cylinder, piece(PieceKind::Cylinder, same), B::Stack, 3});
    e.push_back({"grid", "GRID", PieceKind::Cylinder, piece(PieceKind::Cylinder, same), B::Grid, 3, 0.75f, 3});
    e.push_back({"post", "POST", PieceKind::Post, piece(PieceKind::Post, same)});
    e.push_back({"spinner", "SPINNER", PieceKind::Spinner, piece(PieceKind::Spinner, same)});
    e.push_back({"bar", "BAR", PieceKind::Spinner, piece(PieceKind::Spinner, [](Piece& p) {
                   p.ghost = 0;
                   p.speed = -80;
                 })});
    e.push_back({"cross", "CROSS", PieceKind::Spinner, piece(PieceKind::Spinner, [](Piece& p) {
                   p.arms = 2;
                   p.arm = 1;
                   p.speed = 72;
                 })});
    e.push_back({"mover", "MOVER", PieceKind::Mover, piece(PieceKind::Mover, [](Piece& p) { p.speed = 0.02f; })});
    e.push_back({"sweeper", "SWEEPER", PieceKind::Sweeper, piece(PieceKind::Sweeper, same)});
    e.push_back({"tnt", "TNT", PieceKind::Tnt, piece(PieceKind::Tnt, same)});
    e.push_back({"gate", "GATE", PieceKind::Gate, piece(PieceKind::Gate, same)});
    e.push_back({"shard", "SHARD", PieceKind::Shard, piece(PieceKind::Shard, same)});
    e.push_back({"spring", "SPRING", PieceKind::MoverBlock, piece(PieceKind::MoverBlock, same)});
    e.push_back({"cubes", "CUBES", PieceKind::Cubes, piece(PieceKind::Cubes, same)});
    return e;
  }();
  return entries;
}

glm::vec2 EditLevel::Snap(glm::vec2 p) { return glm::round(p / kSnap) * kSnap; }

int EditLevel::PlatformUnder(glm::vec2 at) const { return edit::PlatformUnder(pieces_, at); }

// A bad index gives no rows, as does a kind that has no fields.
std::vector<Field> EditLevel::Fields(int index) const {
  std::vector<Field> rows;
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return rows;
  const Piece& p = pieces_[index];
  for (const FieldSpec& s : Specs(p.kind)) rows.push_back({s.key, s.label, s.type, p.*s.member, s.min, s.max, s.step, {}});
  return rows;
}

// Gives the reason why a piece cannot stand, or an empty string when it can. With a valid
// `replacing` the piece is judged in that one's place, which keeps it from colliding with its own
// old self; otherwise it is judged as an addition and counts against the limit.
std::string EditLevel::WhyNot(const Piece& p, int replacing) const {
  std::vector<Piece> all = pieces_;
  if (replacing >= 0 && replacing < static_cast<int>(all.size())) {
    all[replacing] = p;
  } else {
    if (pieces_.size() >= kMaxPieces) return "too many pieces";
    all.push_back(p);
    replacing = static_cast<int>(all.size()) - 1;
  }
  const float x = p.at.x, z = p.at.y;
  // Asked as a negation so that a NaN coordinate is refused too, since each comparison with it is
  // false.
  if (!(std::fabs(x) <= kMaxX && z >= kFrontLimit && z <= kMaxZ)) return "out of bounds";
  for (const FieldSpec& s : Specs(p.kind)) {
    float v = p.*s.member;
    // The slack of 0.0001 lets a value through that sits on a bound but was rounded in float. NaN
    // fails here as well.
    if (!(v >= s.min - 1e-4f && v <= s.max + 1e-4f) || (s.step >= 1 && v != std::round(v))) {
      std::string what = s.label;
      std::transform(what.begin(), what.end(), what.begin(), [](unsigned char c) { return std::tolower(c); });
      return what + " out of range";
    }
  }
  // Nothing is known of a fixed node's shape, so only its bounds are checked. For the same reason
  // it blocks no other piece below.
  if (p.kind == PieceKind::Fixed) return {};
  const Box box = Footprint(p);
  for (size_t i = 0; i < all.size(); ++i) {
    if (static_cast<int>(i) == replacing) continue;
    const Piece& q = all[i];
    float d = glm::distance(p.at, q.at);
    if (p.kind == PieceKind::Platform && q.kind == PieceKind::Platform && d < p.radius + q.radius + kPlatformGap)
      return "too close to another platform";
    // Only cylinders on the same level can meet; those of one stack share their place and differ
    // in level.
    if (p.kind == PieceKind::Cylinder && q.kind == PieceKind::Cylinder && q.level == p.level &&
        d < 2 * kCylinderRadius)
      return "inside another cylinder";
    // The two radii and 0.1 of air make 0.53 as the least distance between a cylinder and a post.
    if (Rides(p.kind) && Rides(q.kind) && p.kind != q.kind && d < kCylinderRadius + 0.18f + 0.1f)
      return "against a post";
    if (p.kind == PieceKind::Post && q.kind == PieceKind::Post && d < 0.5f) return "inside another post";
    const bool standing = IsBlock(p.kind) || IsObstacle(p.kind) || p.kind == PieceKind::Cubes;
    const bool other = IsBlock(q.kind) || IsObstacle(q.kind) || q.kind == PieceKind::Cubes;
    // The platform is treated as a circle against the piece's box. The test after next is the same
    // one with the roles swapped, because either of the two may be the piece that is being judged.
    if (standing && q.kind == PieceKind::Platform && DistanceToBox(q.at, box) < q.radius + 0.25f)
      return IsBlock(p.kind) ? "on a platform" : "cuts into a platform";
    if (p.kind == PieceKind::Platform && other && DistanceToBox(p.at, Footprint(q)) < p.radius + 0.25f)
      return "cuts into an obstacle";
    if (standing && other && Overlap(box, Footprint(q))) return "in the way of another obstacle";
  }
  if (p.kind == PieceKind::Platform) {
    // Every platform crosses the line of fire; one off to the side gets a hub over the middle.
    if (std::fabs(x) > p.radius - 0.65f) return "off the line of fire";
    // The edges count, not the centre: a platform of radius 2 needs its centre at a depth of 3 to
    // 15.5.
    if (z - p.radius < 1.f || z + p.radius > kBackLimit) return "out of bounds";
  } else if (p.kind == PieceKind::Cylinder || p.kind == PieceKind::Post) {
    int under = edit::PlatformUnder(all, p.at);
    if (under < 0) return "not on a platform";
    const Piece& plat = all[under];
    float d = glm::distance(p.at, plat.at);
    if (p.kind == PieceKind::Post) {
      // Settle puts a post exactly there, so the small tolerance only has to absorb rounding. A
      // platform of radius 2 has its posts 1.7 from the centre.
      if (std::fabs(d - (plat.radius - kPostInset)) > 0.01f) return "not on the rim";
    } else {
      // A hub of 0.6 keeps cylinder centres at least 0.6 + 0.25 + 0.12 = 0.97 from the middle.
      if (float hub = HubRadius(plat); hub > 0 && d < hub + kCylinderRadius + 0.12f) return "on the hub";
      if (p.level > 0) {
        // Only the level directly below is asked for. As WhyNotAll judges each piece in turn, a
        // stack is checked from top to bottom all the same.
        bool below = std::any_of(all.begin(), all.end(), [&](const Piece& q) {
          return q.kind == PieceKind::Cylinder && q.level == p.level - 1 && glm::distance(q.at, p.at) < 0.05f;
        });
        if (!below) return "nothing under it";
      }
    }
  } else if (p.kind == PieceKind::Spinner && p.ghost == 0 && std::fabs(x) < 0.95f) {
    // A bar's hub never lets a ball by: the widest ball must still pass beside it.
    return "hub in the line of fire";
  }
  return {};
}

// Judges a whole list: first the budgets, then each piece among the others. Moving one piece can
// make another stand wrong, so checking only the changed one would not be enough.
std::string EditLevel::WhyNotAll(const std::vector<Piece>& all) const {
  EditLevel probe;
  probe.pieces_ = all;
  size_t cubes = 0, objects = 0;
  for (const Piece& p : all)
    if (p.kind == PieceKind::Cubes) cubes += static_cast<size_t>(p.nx * p.ny * p.nz);
  // Generated cubes exist only as three numbers on one node, so they are counted from the piece. A
  // grid of 4 by 3 by 2 costs 24.
  if (cubes > gf::Resources::kMaxGenerated) return "too many cubes";
  for (const gf::Json& n : Children(all, [&](glm::vec2 at) { return edit::PlatformUnder(all, at); }))
    objects += CountObjects(n);
  // The 1 is for the layout's own root node.
  if (objects + cubes + 1 > gf::Resources::kMaxObjects) return "too many objects";
  if (all.size() > kMaxPieces) return "too many pieces";
  // A change may leave a piece that could not stand as it was (read from a layout), but may
  // make no piece stand wrong that did not before.
  std::vector<Piece> wrong;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    EditLevel now;
    now.pieces_ = pieces_;
    // Collects the pieces that already stand wrong in the present list, each with its exact
    // values.
    if (!now.WhyNot(pieces_[i], static_cast<int>(i)).empty()) wrong.push_back(pieces_[i]);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    std::string why = probe.WhyNot(all[i], static_cast<int>(i));
    // An old fault is forgiven only while the piece is equal to what it was; once it is moved or
    // changed it has to meet the rules like a new one.
    if (!why.empty() && std::find(wrong.begin(), wrong.end(), all[i]) == wrong.end()) return why;
  }
  return {};
}

// Takes the list as it is, without checking. Entries before `done_` can be undone and those from
// it on redone, so the two must be kept in step.
void EditLevel::Apply(std::vector<Piece> next) {
  history_.resize(done_);  // a new change drops what could have been redone
  // Both full lists are copied into the history before `next` is moved from; the order of these
  // two lines matters.
  history_.push_back({pieces_, next});
  pieces_ = std::move(next);
  done_ = history_.size();
}

bool EditLevel::Commit(std::vector<Piece> next, std::string* why) {
  // An edit that changes nothing is refused, so it leaves no empty step in the history. On success
  // `why` is set to an empty string.
  std::string reason = next == pieces_ ? "no change" : WhyNotAll(next);
  if (why) *why = reason;
  if (!reason.empty()) return false;
  Apply(std::move(next));
  return true;
}

namespace {
// A post goes to the rim of the platform it is put on.
void Settle(const std::vector<Piece>& all, Piece& p) {
  // Takes the first platform whose edge is at most 0.5 short of the point and moves the post along
  // the line from its centre: radius 2 puts it at 1.7. A post set down on the exact centre has no
  // direction and goes towards +z. With no platform near, it stays put and WhyNot refuses it.
  if (p.kind != PieceKind::Post) return;
  for (const Piece& q : all) {
    if (q.kind != PieceKind::Platform) continue;
    glm::vec2 d = p.at - q.at;
    float len = glm::length(d);
    if (len > q.radius + 0.5f) continue;
    p.at = q.at + (len > 1e-4f ? d / len : glm::vec2(0, 1)) * (q.radius - kPostInset);
    return;
  }
}
}  // namespace

bool EditLevel::Place(Piece p, std::string* why) {
  p.at = Snap(p.at);
  // After snapping, since the rim seldom falls on the snap grid; the other way round the post
  // would be pulled off it again.
  Settle(pieces_, p);
  std::vector<Piece> next = pieces_;
  next.push_back(p);
  return Commit(std::move(next), why);
}

// Adds all cylinders of a shape in one commit: if one of them cannot stand none is placed, and a
// single undo takes the whole shape back.
bool EditLevel::PlaceBrush(PaletteEntry::Brush brush, glm::vec2 at, int count, float radius, int rows,
                           std::string* why) {
  auto refuse = [&](const char* r) {
    if (why) *why = r;
    return false;
  };
  // Multiplied as size_t, so that two large ints cannot overflow before the comparison.
  if (count < 1 || rows < 1 || static_cast<size_t>(count) * rows > kMaxPieces) return refuse("too many pieces");
  std::vector<Piece> next = pieces_;
  Piece c;
  c.kind = PieceKind::Cylinder;
  at = Snap(at);
  switch (brush) {
    case PaletteEntry::Brush::One: c.at = at; next.push_back(c); break;
    case PaletteEntry::Brush::Ring:
      if (!(radius > 0 && radius < kMaxRadius)) return refuse("radius out of range");
      for (int i = 0; i < count; ++i) {
        // Starts at +z and goes towards +x: four at radius 1 land at (0, 1), (1, 0), (0, -1) and
        // (-1, 0). Only the centre is snapped, the cylinders themselves are not.
        float a = 2 * static_cast<float>(M_PI) * i / count;
        c.at = at + radius * glm::vec2(std::sin(a), std::cos(a));
        next.push_back(c);
      }
      break;
    case PaletteEntry::Brush::Stack:
      for (int i = 0; i < count; ++i) {
        c.at = at;
        // Levels count from 0 and the field allows up to 5, so a stack of more than six is refused
        // by WhyNot.
        c.level = static_cast<float>(i);
        next.push_back(c);
      }
      break;
    case PaletteEntry::Brush::Grid:
      // For a grid `radius` is the spacing, and anything below 0.5 would put neighbours inside
      // each other.
      if (!(radius >= 2 * kCylinderRadius && radius < kMaxRadius)) return refuse("radius out of range");
      for (int r = 0; r < rows; ++r)
        for (int i = 0; i < count; ++i) {
          // Centred on the point: three at 0.75 stand at -0.75, 0 and 0.75, two at -0.375 and
          // 0.375.
          c.at = at + radius * glm::vec2(i - (count - 1) / 2.f, r - (rows - 1) / 2.f);
          next.push_back(c);
        }
      break;
  }
  return Commit(std::move(next), why);
}

bool EditLevel::Move(int index, glm::vec2 to, std::string* why) {
  // A bad index returns false and leaves `why` untouched; only refusals further on give a reason.
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  Piece moved = pieces_[index];
  moved.at = Snap(to);
  Settle(pieces_, moved);
  std::vector<Piece> next = pieces_;
  if (moved.kind == PieceKind::Platform) {
    glm::vec2 delta = moved.at - pieces_[index].at;
    // Riders are looked up among the pieces as they were, when they still stood on this platform,
    // and shifted by the snapped distance so that they keep their places on it.
    for (size_t i = 0; i < next.size(); ++i)
      if (Rides(next[i].kind) && PlatformUnder(next[i].at) == index) next[i].at += delta;
  }
  next[index] = moved;
  // Riders must still stand on their own platform, not on one the move brought under them.
  for (size_t i = 0; i < next.size(); ++i)
    if (Rides(next[i].kind) && pieces_[i].kind == next[i].kind) {
      // Index i means the same piece in both lists, because a move neither adds nor removes one. A
      // piece that stood on no platform before is not held to this.
      int before = PlatformUnder(pieces_[i].at), after = edit::PlatformUnder(next, next[i].at);
      if (before >= 0 && after != before) {
        if (why) *why = "would leave glass behind";
        return false;
      }
    }
  return Commit(std::move(next), why);
}

bool EditLevel::Turn(int index, float degrees, std::string* why) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  std::vector<Piece> next = pieces_;
  Piece& p = next[index];
  if (p.kind == PieceKind::Platform) {
    // A round platform looks the same turned: its riders go round it.
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    for (size_t i = 0; i < next.size(); ++i) {
      // Asked with the old places, because those in `next` change while the loop runs.
      if (!Rides(next[i].kind) || PlatformUnder(pieces_[i].at) != index) continue;
      glm::vec2 d = next[i].at - p.at;
      // A quarter turn takes a rider at (0, 1) from the centre to (1, 0), so from +z to +x.
      next[i].at = p.at + glm::vec2(c * d.x + s * d.y, -s * d.x + c * d.y);  // clockwise seen from above
    }
  } else {
    // Kept within one turn: 350 and 15 more give 5. A negative turn keeps its sign.
    p.yaw = std::fmod(p.yaw + degrees, 360.f);
    if (p.yaw == 0) p.yaw = 0;  // no -0
  }
  return Commit(std::move(next), why);
}

bool EditLevel::SetField(int index, const std::string& key, float value, std::string* why) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  std::vector<Piece> next = pieces_;
  for (const FieldSpec& s : Specs(next[index].kind)) {
    if (key != s.key) continue;
    if (!std::isfinite(value)) break;
    // Rounded here because WhyNot refuses a fraction in such a field.
    if (s.step >= 1) value = std::round(value);
    next[index].*s.member = value;
    Piece& p = next[index];
    if (p.kind == PieceKind::Platform && key == "radius") {
      // Posts stay on the rim as it grows or shrinks.
      for (size_t i = 0; i < next.size(); ++i)
        if (next[i].kind == PieceKind::Post && PlatformUnder(next[i].at) == index) {
          // The posts are found with the platform's old radius, as `pieces_` is still unchanged,
          // and then set on the new rim: going from 2 to 2.5 takes them from 1.7 to 2.2 on the
          // same bearing.
          glm::vec2 d = next[i].at - p.at;
          next[i].at = p.at + d / glm::length(d) * (value - kPostInset);
        }
    }
    return Commit(std::move(next), why);
  }
  if (why) *why = "no such field";
  return false;
}

bool EditLevel::Duplicate(int index, std::string* why) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  const Piece& p = pieces_[index];
  std::vector<Piece> next = pieces_;
  // Beside it, to the side the level has room on first.
  const float step = p.kind == PieceKind::Platform ? 2 * p.radius + kPlatformGap + kSnap
                     : p.kind == PieceKind::Cylinder ? 2 * kCylinderRadius + kSnap
                                                     : 2 * std::max(Footprint(p).half.y, 0.5f) + kSnap;
  std::string reason = "no room beside it";
  for (glm::vec2 dir : {glm::vec2(0, 1), glm::vec2(0, -1), glm::vec2(1, 0), glm::vec2(-1, 0)}) {
    // Snapping moves the offset by at most half a snap step, and the whole one added to `step`
    // makes up for that. Riders get the same offset and so keep their places on the copy.
    glm::vec2 delta = Snap(dir * step);
    std::vector<Piece> trial = next;
    Piece copy = p;
    copy.at += delta;
    Settle(pieces_, copy);
    if (p.kind == PieceKind::Platform)
      for (size_t i = 0; i < pieces_.size(); ++i)
        if (Rides(pieces_[i].kind) && PlatformUnder(pieces_[i].at) == index) {
          Piece r = pieces_[i];
          r.at += delta;
          trial.push_back(r);
        }
    trial.push_back(copy);  // last, so the scene can select it
    // Each side is tried as a complete list with the riders on it, so a platform is copied with
    // all its glass or not at all.
    std::string r = WhyNotAll(trial);
    if (r.empty()) return Commit(std::move(trial), why);
    // If no side works, the reason reported is that of the last one tried.
    reason = r;
  }
  if (why) *why = reason;
  return false;
}

bool EditLevel::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(pieces_.size())) return false;
  std::vector<Piece> next;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    // Taking a platform away takes its riders too, as they would have nothing to stand on.
    bool rider = pieces_[index].kind == PieceKind::Platform && Rides(pieces_[i].kind) &&
                 PlatformUnder(pieces_[i].at) == index;
    if (static_cast<int>(i) != index && !rider) next.push_back(pieces_[i]);
  }
  // Applied without a check, so the upper part of a stack may be left with nothing under it.
  // WhyNotAll accepts such pieces in later edits as long as they stay unchanged.
  Apply(std::move(next));
  return true;
}

bool EditLevel::Undo() {
  if (done_ == 0) return false;
  // The counter goes down first, as it points one past the last change in force. The entry stays
  // in the history for Redo.
  pieces_ = history_[--done_].before;
  return true;
}

bool EditLevel::Redo() {
  if (done_ == history_.size()) return false;
  pieces_ = history_[done_++].after;
  return true;
}

gf::Json EditLevel::ToLayout(const std::string& name) const {
  return {{"name", name}, {"children", Children(pieces_, [this](glm::vec2 at) { return PlatformUnder(at); })}};
}

// --- Reading a layout back ----------------------------------------------------------------

namespace {

// Returns the first component of that type, or null; the pointer is into `node` and lives only as
// long as it does.
const gf::Json* Component(const gf::Json& node, const char* type) {
  auto it = node.find("components");
  if (it == node.end() || !it->is_array()) return nullptr;
  for (const gf::Json& c : *it)
    if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}
// Accepts a null component, so callers can pass the result of Component straight in.
float Get(const gf::Json* j, const char* key, float fallback = 0.f) {
  if (!j || !j->is_object()) return fallback;
  auto it = j->find(key);
  return it != j->end() && it->is_number() ? it->get<float>() : fallback;
}
glm::vec3 Position(const gf::Json& node) {
  auto it = node.find("position");
  // A missing or malformed position reads as the origin. That does no harm to the readers, since
  // their comparison with the rebuilt node catches a difference.
  if (it == node.end() || !it->is_array() || it->size() != 3) return glm::vec3(0.f);
  glm::vec3 v;
  for (int k = 0; k < 3; ++k) v[k] = (*it)[k].is_number() ? (*it)[k].get<float>() : 0.f;
  return v;
}
const gf::Json& Kids(const gf::Json& node) {
  static const gf::Json none = gf::Json::array();
  auto it = node.find("children");
  return it != node.end() && it->is_array() ? *it : none;
}
// Names end in a counter that depends on the other pieces in the layout, so they can say nothing
// about whether two nodes are the same.
gf::Json WithoutName(gf::Json node) {
  if (node.is_object()) node.erase("name");
  return node;
}

// A group: the platform and what stands on it, or nothing when it is not one the model writes.
bool ReadGroup(const gf::Json& node, std::vector<Piece>& out) {
  const gf::Json* plat = nullptr;
  for (const gf::Json& c : Kids(node))
    if (c.is_object() && c.value("tag", "") == "Platform") plat = &c;
  if (!plat) return false;
  glm::vec3 at = Position(node);
  Piece p;
  p.kind = PieceKind::Platform;
  p.at = {at.x, at.z};
  p.height = at.y;
  p.radius = Get(Component(*plat, "CylinderCollider"), "radius", 0);
  // The default that GroupNode leaves out when writing.
  p.turn = Get(Component(*plat, "Platform"), "speed", Platform::kDegreesPerSecond);
  if (const gf::Json* mesh = Component(*plat, "MeshRenderer"); mesh && mesh->value("color", gf::Json()).is_string())
    p.colour = (*mesh)["color"].get<std::string>();
  std::vector<Piece> pieces{p};
  for (const gf::Json& c : Kids(*plat)) {
    // A platform's children also include its rim, so posts are told apart by the start of their
    // name.
    if (!c.is_object() || c.value("name", "").rfind("Post", 0) != 0) continue;
    glm::vec3 q = Position(c);
    Piece post;
    post.kind = PieceKind::Post;
    post.at = p.at + glm::vec2(q.x, q.z);
    pieces.push_back(post);
  }
  for (const gf::Json& c : Kids(node)) {
    if (!c.is_object() || c.value("tag", "") != "Cylinder") continue;
    glm::vec3 q = Position(c);
    Piece g;
    g.kind = PieceKind::Cylinder;
    g.at = p.at + glm::vec2(q.x, q.z);
    // Undoes the height GroupNode gives: 2.74 - 0.7 = 2.04, divided by 1.02 is level 2. A height
    // between two levels is rounded here and then fails the comparison below.
    g.level = std::round((q.y - static_cast<float>(kCylinderY)) / static_cast<float>(kStackStep));
    g.watching = Component(c, "CylinderWatching") ? 1.f : 0.f;
    const gf::Json* body = Component(c, "MeshRenderer");
    // A watching cylinder has its mesh on the child model.
    for (const gf::Json& m : Kids(c))
      if (!body && m.is_object()) body = Component(m, "MeshRenderer");
    if (body && body->value("color", gf::Json()).is_string()) g.colour = (*body)["color"].get<std::string>();
    pieces.push_back(g);
  }
  // Written back, it must be the node it was read from; otherwise the model would change it.
  gf::Json again = GroupNode(pieces, 0, 0, [&](glm::vec2 q) { return edit::PlatformUnder(pieces, q); });
  gf::Json read = node;
  read.erase("name");
  again.erase("name");
  // Cylinder names carry the group's number: compare them without it.
  auto strip = [](gf::Json& n) {
    for (gf::Json& c : n["children"])
      if (c.value("tag", "") == "Cylinder") c.erase("name");
  };
  if (!read.contains("children") || !read["children"].is_array()) return false;
  strip(read);
  strip(again);
  if (!Near(read, again)) return false;
  // `out` is touched only once the whole group has been accepted, so a refused one leaves nothing
  // behind.
  out.insert(out.end(), pieces.begin(), pieces.end());
  return true;
}

std::optional<Piece> ReadObstacle(const gf::Json& node) {
  Piece o;
  glm::vec3 at = Position(node);
  o.at = {at.x, at.z};
  if (const gf::Json* ob = Component(node, "Obstacle"); ob && !Kids(node).empty() &&
                                                         Kids(node)[0].value("name", "") == "Arm0") {
    o.kind = PieceKind::Spinner;
    o.speed = Get(ob, "RotationSpeed");
    o.ghost = ob->value("DisableColliderByAngle", false) ? 1.f : 0.f;
    o.arms = 0;
    for (const gf::Json& c : Kids(node))
      if (c.value("name", "").rfind("Arm", 0) == 0) ++o.arms;
    // The bar's collider spans both sides of the hub, so half its length is the arm.
    const gf::Json* box = Component(Kids(node)[0], "BoxCollider");
    o.arm = box && box->contains("size") && (*box)["size"].is_array() && (*box)["size"][0].is_number()
                ? (*box)["size"][0].get<float>() / 2
                : 0.f;
    if (auto r = node.find("rotation"); r != node.end() && r->is_array() && r->size() == 3 && (*r)[2].is_number())
      o.yaw = (*r)[2].get<float>();
  } else if (const gf::Json* path = Component(node, "LoopingPath"); path && Component(node, "Obstacle_Mover")) {
    o.kind = PieceKind::Mover;
    o.speed = Get(Component(node, "Obstacle_Mover"), "_moveSpeed");
    const gf::Json& pts = path->value("points", gf::Json());
    // Only points 0 and 2 are used, where the ellipse crosses its axes; the comparison at the end
    // checks the other six.
    if (!pts.is_array() || pts.size() != 8 || !pts[0].is_array() || !pts[2].is_array()) return std::nullopt;
    if (!pts[0][2].is_number() || !pts[2][0].is_number()) return std::nullopt;
    o.rz = pts[0][2].get<float>();
    o.rx = pts[2][0].get<float>();
    if (auto r = node.find("rotation"); r != node.end() && r->is_array() && r->size() == 3 && (*r)[1].is_number())
      o.yaw = (*r)[1].get<float>();
  } else if (Component(node, "OutObstacle") && Component(node, "Animator")) {
    o.kind = PieceKind::Sweeper;
    try {
      // State 1 is the sweep; its curve starts at the left end and has the right end as its second
      // key, so half the distance between them is the reach.
      const gf::Json& clip = (*Component(node, "Animator"))["controller"]["states"][1]["clip"];
      const gf::Json& curve = clip["curves"]["posX"];
      o.period = clip["length"].get<float>();
      o.span = (curve[1][1].get<float>() - curve[0][1].get<float>()) / 2;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // Written again from the values just read: a node with an extra key or a different number is no
  // obstacle of this model, and FromLayout then keeps it whole as a fixed piece.
  if (!Near(WithoutName(node), WithoutName(ObstacleNode(o, 0)))) return std::nullopt;
  return o;
}

std::optional<Piece> ReadBlock(const gf::Json& node) {
  Piece b;
  const std::string t = node.value("template", "");
  bool found = false;
  for (PieceKind k : {PieceKind::Tnt, PieceKind::Gate, PieceKind::Shard, PieceKind::MoverBlock})
    if (t == BlockTemplate(k)) {
      b.kind = k;
      found = true;
    }
  if (!found) return std::nullopt;
  glm::vec3 at = Position(node);
  b.at = {at.x, at.z};
  if (auto r = node.find("rotation"); r != node.end() && r->is_array() && r->size() == 3 && (*r)[1].is_number())
    b.yaw = (*r)[1].get<float>();
  // A template node with overrides of its own fails here, so they are not lost by treating it as a
  // plain block.
  if (!Near(WithoutName(node), WithoutName(BlockNodes(b, 0)[0]))) return std::nullopt;
  return b;
}

// A cube grid is three nodes: the grid, its floor and its catch volume.
std::optional<Piece> ReadCubes(const gf::Json& children, size_t i) {
  const gf::Json* gen = Component(children[i], "CreativeGenerator");
  // The floor and the catch volume must follow the grid directly.
  if (!gen || i + 2 >= children.size()) return std::nullopt;
  Piece b;
  b.kind = PieceKind::Cubes;
  b.nx = Get(gen, "_x");
  b.ny = Get(gen, "_y");
  b.nz = Get(gen, "_z");
  glm::vec3 o = Position(children[i]);
  // From the first cube back to the middle: four across with the first at -0.75 give -0.75 + 3 x
  // 0.25 = 0.
  b.at = {o.x + (b.nx - 1) * 0.25f, o.z + (b.nz - 1) * 0.25f};
  std::vector<gf::Json> again = BlockNodes(b, 0);
  for (size_t k = 0; k < 3; ++k)
    if (!Near(WithoutName(children[i + k]), WithoutName(again[k]))) return std::nullopt;
  // Round the middle out of what four places did to the first cube's place.
  b.at = glm::round(b.at * 1e4f) / 1e4f;
  return b;
}

}  // namespace

// Reads each child as the first sort that accepts it. The pieces are taken as they are, without
// asking WhyNot, which is why WhyNotAll has to put up with ones that stand wrong. The result
// starts with an empty history, so reading cannot be undone.
EditLevel EditLevel::FromLayout(const gf::Json& layout, std::string* error) {
  EditLevel e;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    // A failure gives an empty level, not the part read so far.
    return EditLevel{};
  };
  if (!layout.is_object()) return fail("the layout is not an object");
  auto it = layout.find("children");
  if (it == layout.end() || !it->is_array()) return fail("the layout has no list of children");
  if (error) error->clear();
  const gf::Json& children = *it;
  const std::vector<gf::Json> catches = CatchVolumes();
  std::vector<Piece> out;
  for (size_t i = 0; i < children.size(); ++i) {
    const gf::Json& n = children[i];
    if (!n.is_object()) return fail("child " + std::to_string(i) + " of the layout is not a node");
    // Dropped first, before they could be taken for fixed pieces; ToLayout adds them again, so
    // keeping them would double them with each round.
    if (std::any_of(catches.begin(), catches.end(), [&](const gf::Json& c) { return Near(n, c); })) continue;
    if (ReadGroup(n, out)) continue;
    if (auto o = ReadObstacle(n)) {
      out.push_back(*o);
      continue;
    }
    if (auto b = ReadBlock(n)) {
      out.push_back(*b);
      continue;
    }
    if (auto c = ReadCubes(children, i)) {
      out.push_back(*c);
      // The floor and the catch volume belong to the piece just read; the loop's own step moves
      // past the grid.
      i += 2;
      continue;
    }
    // Kept as it is: it can be moved, turned and deleted, not edited.
    Piece f;
    f.kind = PieceKind::Fixed;
    glm::vec3 at = Position(n);
    f.at = {at.x, at.z};
    // Shared and constant, so the many copies of the piece list that edits and history make all
    // point to one node; FixedNode changes only its own copy.
    f.node = std::make_shared<const gf::Json>(n);
    out.push_back(f);
  }
  e.pieces_ = std::move(out);
  return e;
}

}  // namespace edit
