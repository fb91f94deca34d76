/*
 * Defines icons as layers of simple shapes and packs them into a flat list of floats, four to a
 * texel. The table is built once: first the hand-placed icons, then perk badges that copy and
 * shrink some of them. Encoding walks a table in order, notes the texel where each name and alias
 * starts, and puts a magenta fallback picture at the end. Coordinates have y up around a centre at
 * (0, 0). Shape parameters are plain numbers by position, so the builders, the scaling and the
 * encoding must agree on their order.
 */
#include "platform/render/Pictures.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace gf::render::pictures {
namespace {

using glm::vec2;
using glm::vec4;

constexpr float kDeg = 3.14159265358979f / 180.f;

vec4 Hex(unsigned rgb, float a = 1.f) {
  return vec4(((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a);
}
const vec4 kWhite(1.f);

// Parameters fill p from the front and the rest keep their defaults. The longest list here has 7
// entries, and EncodePicture writes out the first 10.
Shape Make(Prim prim, Op op, std::initializer_list<float> params) {
  Shape s;
  s.prim = prim;
  s.op = op;
  int i = 0;
  for (float f : params) s.p[i++] = f;
  return s;
}
Shape Circle(vec2 c, float r, Op op = Op::Union) { return Make(Prim::Circle, op, {c.x, c.y, r}); }
Shape Box(vec2 c, vec2 half, float round = 0.f, float angleDeg = 0.f, Op op = Op::Union) {
  // Sizes are half extents: (0.17, 0.23) makes a box 0.34 by 0.46. Angles come in degrees and are
  // stored in radians.
  return Make(Prim::Box, op, {c.x, c.y, half.x, half.y, round, angleDeg * kDeg});
}
Shape Segment(vec2 a, vec2 b, float halfWidth, Op op = Op::Union) {
  return Make(Prim::Segment, op, {a.x, a.y, b.x, b.y, halfWidth});
}
// A band of half width `w` around a circle, from `fromDeg` anticlockwise over `spanDeg`, round ends.
Shape Arc(vec2 c, float r, float w, float fromDeg, float spanDeg, Op op = Op::Union) {
  return Make(Prim::Arc, op, {c.x, c.y, r, w, fromDeg * kDeg, spanDeg * kDeg});
}
Shape Poly(std::vector<vec2> pts, float round = 0.f, Op op = Op::Union) {
  // The point count goes into p[0] before the points are moved away; EncodePicture throws if the
  // two differ.
  Shape s = Make(Prim::Polygon, op, {float(pts.size()), round});
  s.points = std::move(pts);
  return s;
}
Shape Heart(vec2 c, float scale, Op op = Op::Union) { return Make(Prim::Heart, op, {c.x, c.y, scale}); }
// `sharp` runs from 2 (a regular polygon) to `points` (thin spikes).
Shape Star(vec2 c, float r, int points, float sharp, float round = 0.f, Op op = Op::Union) {
  return Make(Prim::Star, op, {c.x, c.y, r, float(points), sharp, round});
}
Shape Teeth(vec2 c, float r, int count, vec2 half, float round = 0.f, Op op = Op::Union) {
  return Make(Prim::Teeth, op, {c.x, c.y, r, float(count), half.x, half.y, round});
}
Layer L(vec4 color, std::vector<Shape> shapes, float stroke = 0.f) { return Layer{color, std::move(shapes), stroke}; }

std::vector<vec2> Scaled(std::vector<vec2> pts, float k, vec2 about) {
  // pts is a copy, so the caller's outline stays as it was. For the shield, 0.8 about (0, 0.02)
  // takes the top point from y 0.88 to 0.708.
  for (vec2& p : pts) p = about + (p - about) * k;
  return pts;
}

// An arrowhead at the end of an arc, pointing along the circle.
Shape ArcArrowHead(vec2 c, float r, float atDeg, bool clockwise, float length, float halfWidth) {
  float a = atDeg * kDeg;
  vec2 radial(std::cos(a), std::sin(a));
  // The radial turned by 90 degrees gives the direction of travel: at 60 degrees it is (0.5,
  // 0.87), and clockwise makes that (0.87, -0.5), right and down.
  vec2 tangent = clockwise ? vec2(radial.y, -radial.x) : vec2(-radial.y, radial.x);
  vec2 p = c + radial * r;
  // The base lies 0.08 behind the given point on the circle so that the head overlaps the band.
  return Poly({p + tangent * length, p - tangent * 0.08f + radial * halfWidth, p - tangent * 0.08f - radial * halfWidth}, 0.03f);
}

std::vector<Shape> Speaker() {
  return {Box({-0.58f, 0.f}, {0.17f, 0.23f}, 0.05f),
          Poly({{-0.52f, 0.23f}, {-0.1f, 0.6f}, {-0.1f, -0.6f}, {-0.52f, -0.23f}}, 0.04f)};
}

std::vector<Shape> Phone() {
  return {Box({0.f, 0.f}, {0.32f, 0.62f}, 0.12f), Box({0.f, 0.03f}, {0.2f, 0.43f}, 0.04f, 0.f, Op::Subtract),
          Arc({0.f, 0.f}, 0.56f, 0.065f, -26.f, 52.f), Arc({0.f, 0.f}, 0.56f, 0.065f, 154.f, 52.f),
          Arc({0.f, 0.f}, 0.8f, 0.065f, -22.f, 44.f), Arc({0.f, 0.f}, 0.8f, 0.065f, 158.f, 44.f)};
}

std::vector<Shape> Times(vec2 c, float half, float w) {
  return {Segment(c + vec2(-half, -half), c + vec2(half, half), w), Segment(c + vec2(-half, half), c + vec2(half, -half), w)};
}

std::vector<Shape> Join(std::vector<Shape> a, const std::vector<Shape>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The shape `k` times its size about the picture's centre.
Shape ScaledShape(Shape s, float k) {
  // Only positions and lengths are scaled. Angles (box 5, arc 4 and 5), counts (polygon 0, star 3,
  // teeth 3) and the star's sharpness (4) must stay, or a 5-pointed star at 0.62 would ask for 3.1
  // points. A new Prim needs its own case here, as there is no default.
  auto scale = [&](std::initializer_list<int> idx) {
    for (int i : idx) s.p[i] *= k;
  };
  switch (s.prim) {
    case Prim::Circle: scale({0, 1, 2}); break;
    case Prim::Box: scale({0, 1, 2, 3, 4}); break;
    case Prim::Segment: scale({0, 1, 2, 3, 4}); break;
    case Prim::Arc: scale({0, 1, 2, 3}); break;
    case Prim::Polygon: scale({1}); break;
    case Prim::Heart: scale({0, 1, 2}); break;
    case Prim::Star: scale({0, 1, 2, 5}); break;
    case Prim::Teeth: scale({0, 1, 2, 4, 5, 6}); break;
  }
  for (vec2& pt : s.points) pt *= k;
  return s;
}

// A cannon's perk as its badge shows it: the perk's icon on a light tile, with a green plus for
// a benefit, or a red rim and a red minus for a drawback. Named perk_<n> and perk_<n>_minus.
void AddPerkBadges(std::vector<Picture>& t) {
  // The position in this list is the perk's number: "lightning" at 1 gives perk_1 and
  // perk_1_minus. Entries must be main names, since the search below ignores aliases.
  static const char* const kIcons[12] = {"gem",   "lightning", "big_ball", "machine_gun", "star",   "next",
                                         "magnet", "grenade",  "shield",   "restart",     "x3",     "arrow_up"};
  for (int n = 0; n < 12; ++n) {
    // A copy: the badges pushed below may move the table's pictures.
    std::vector<Layer> iconLayers;
    bool found = false;
    for (const Picture& p : t)
      if (p.name == kIcons[n]) {
        iconLayers = p.layers;
        found = true;
      }
    if (!found) throw std::logic_error(std::string("perk badge: no picture '") + kIcons[n] + "'");
    for (bool minus : {false, true}) {
      std::vector<Layer> layers{L(Hex(minus ? 0xE63946 : 0x1D3557), {Box({0.f, 0.f}, {0.94f, 0.94f}, 0.26f)}),
                                L(Hex(minus ? 0xFFE3E3 : 0xF1FAEE), {Box({0.f, 0.f}, {0.84f, 0.84f}, 0.2f)})};
      // Each layer is copied again, because both badges start from the unscaled icon; scaling in
      // place would shrink the second one to 0.62 × 0.62, about 0.38.
      for (Layer l : iconLayers) {
        for (Shape& sh : l.shapes) sh = ScaledShape(sh, 0.62f);
        // The stroke is a length too and shrinks with the shapes. The white test below also asks
        // for full alpha, so translucent white highlights keep their colour.
        l.stroke *= 0.62f;
        // White symbols are meant to be tinted; on the light tile they are drawn dark.
        if (l.color.r > 0.99f && l.color.g > 0.99f && l.color.b > 0.99f && l.color.a > 0.99f) l.color = Hex(0x1D3557);
        layers.push_back(std::move(l));
      }
      // The mark sits bottom right: 0.56 + 0.36 = 0.92 stays inside the tile's 0.94.
      const vec2 mark(0.56f, -0.56f);
      layers.push_back(L(Hex(minus ? 0xE63946 : 0x2DC653), {Circle(mark, 0.36f)}));
      std::vector<Shape> sign{Box(mark, {0.22f, 0.06f}, 0.03f)};
      if (!minus) sign.push_back(Box(mark, {0.06f, 0.22f}, 0.03f));
      layers.push_back(L(kWhite, std::move(sign)));
      t.push_back(Picture{"perk_" + std::to_string(n) + (minus ? "_minus" : ""), {}, std::move(layers)});
    }
  }
}

std::vector<Picture> Build() {
  std::vector<Picture> t;
  auto add = [&](std::string name, std::vector<Layer> layers, std::vector<std::string> aliases = {}) {
    t.push_back(Picture{std::move(name), std::move(aliases), std::move(layers)});
  };

  // Pictures in their own colours (a white tint leaves them as they are).
  add("heart", {L(Hex(0xC2185B), {Heart({0.f, -0.02f}, 1.56f)}),
                L(Hex(0xFF4F6D), {Heart({0.f, 0.05f}, 1.36f)}),
                L(vec4(1.f, 1.f, 1.f, 0.6f), {Box({-0.36f, 0.42f}, {0.15f, 0.08f}, 0.08f, 35.f)})});
  {
    // The facets below share these corners, so they meet without gaps; m1 and m2 lie on the line
    // between l and r.
    vec2 l(-0.86f, 0.28f), tl(-0.46f, 0.72f), tr(0.46f, 0.72f), r(0.86f, 0.28f), m1(-0.3f, 0.28f), m2(0.3f, 0.28f), b(0.f, -0.82f);
    add("gem", {L(Hex(0x1E88E5), {Poly({l, tl, tr, r, b}, 0.04f)}),
                L(Hex(0x64C8FF), {Poly({l, tl, m1}), Poly({tr, r, m2})}),
                L(Hex(0xB3ECFF), {Poly({tl, tr, m2, m1})}),
                L(Hex(0x42A5F5), {Poly({l, m1, b})}),
                L(Hex(0x8FD3FF), {Poly({m1, m2, b})}),
                L(Hex(0x1565C0), {Poly({m2, r, b})}),
                L(kWhite, {Star({0.5f, 0.6f}, 0.26f, 4, 3.6f)})},
        {"diamond"});
  }
  // The darker, larger star is set 0.07 lower than the light one, which leaves a thicker rim at
  // the bottom.
  add("star", {L(Hex(0xF08C00), {Star({0.f, -0.04f}, 0.98f, 5, 3.f, 0.08f)}),
               L(Hex(0xFFD43B), {Star({0.f, 0.03f}, 0.8f, 5, 3.f, 0.06f)}),
               L(vec4(1.f, 1.f, 1.f, 0.7f), {Circle({-0.17f, 0.3f}, 0.09f)})});
  add("coin", {L(Hex(0xC77C12), {Circle({0.f, -0.06f}, 0.9f)}),
               L(Hex(0xFFC22E), {Circle({0.f, 0.03f}, 0.86f)}),
               L(Hex(0xE8991A), {Circle({0.f, 0.03f}, 0.64f)}, 0.05f),
               L(Hex(0xE8991A), {Star({0.f, 0.03f}, 0.4f, 5, 3.f, 0.03f)}),
               L(vec4(1.f, 1.f, 1.f, 0.5f), {Arc({0.f, 0.03f}, 0.76f, 0.045f, 100.f, 60.f)})});
  // 180 degrees anticlockwise from 180 is the lower half of the circle. The arms stand at x ±0.5,
  // the arc's radius, share its half width of 0.22 and begin at y 0.05, the arc's centre, so the
  // parts join flush.
  add("magnet", {L(Hex(0xE53935), {Arc({0.f, 0.05f}, 0.5f, 0.22f, 180.f, 180.f), Box({-0.5f, 0.4f}, {0.22f, 0.35f}),
                                   Box({0.5f, 0.4f}, {0.22f, 0.35f})}),
                 L(Hex(0xECEFF1), {Box({-0.5f, 0.68f}, {0.22f, 0.14f}, 0.03f), Box({0.5f, 0.68f}, {0.22f, 0.14f}, 0.03f)}),
                 L(vec4(1.f, 1.f, 1.f, 0.35f), {Arc({0.f, 0.05f}, 0.6f, 0.05f, 200.f, 50.f)})});
  // The two groove layers repeat the body circle and intersect it with a bar, since a bar of half
  // length 0.7 would otherwise stick out of the radius of 0.62.
  add("grenade", {L(Hex(0x4E7D32), {Circle({0.f, -0.2f}, 0.62f), Box({0.f, 0.4f}, {0.26f, 0.14f}, 0.05f)}),
                  L(Hex(0x3B6126), {Circle({0.f, -0.2f}, 0.62f), Box({0.f, -0.2f}, {0.7f, 0.035f}, 0.f, 0.f, Op::Intersect)}),
                  L(Hex(0x3B6126), {Circle({0.f, -0.2f}, 0.62f), Box({0.f, -0.2f}, {0.035f, 0.7f}, 0.f, 0.f, Op::Intersect)}),
                  L(Hex(0xA7B0B5), {Box({0.f, 0.55f}, {0.2f, 0.1f}, 0.03f), Segment({0.1f, 0.62f}, {0.5f, 0.28f}, 0.07f)}),
                  L(Hex(0xFFC107), {Arc({-0.32f, 0.68f}, 0.15f, 0.045f, 0.f, 360.f)}),
                  L(vec4(1.f, 1.f, 1.f, 0.35f), {Circle({-0.24f, 0.02f}, 0.13f)})});
  add("big_ball", {L(Hex(0x1E4FC2), {Circle({0.f, 0.f}, 0.88f)}),
                   L(Hex(0x3D8BFF), {Circle({-0.06f, 0.06f}, 0.76f)}),
                   L(vec4(1.f, 1.f, 1.f, 0.8f), {Box({-0.3f, 0.38f}, {0.2f, 0.1f}, 0.1f, 35.f)})},
      {"bigball"});
  add("machine_gun", {L(Hex(0x37474F), {Box({-0.15f, 0.08f}, {0.48f, 0.2f}, 0.06f), Box({0.53f, 0.14f}, {0.3f, 0.07f}, 0.03f),
                                        Box({-0.4f, -0.28f}, {0.12f, 0.28f}, 0.05f, -12.f),
                                        Box({0.03f, -0.27f}, {0.1f, 0.22f}, 0.03f, 8.f),
                                        Poly({{-0.62f, 0.25f}, {-0.98f, 0.2f}, {-0.98f, -0.12f}, {-0.62f, -0.02f}}, 0.03f)}),
                      L(Hex(0x78909C), {Box({-0.15f, 0.2f}, {0.44f, 0.05f}, 0.03f), Box({0.5f, 0.17f}, {0.26f, 0.025f})}),
                      L(Hex(0xFFB300), {Star({0.86f, 0.14f}, 0.22f, 4, 3.5f)})},
      {"machinegun"});
  {
    std::vector<vec2> outline = {{-0.72f, 0.62f}, {0.f, 0.88f}, {0.72f, 0.62f}, {0.66f, -0.12f}, {0.f, -0.9f}, {-0.66f, -0.12f}};
    std::vector<vec2> inner = Scaled(outline, 0.8f, {0.f, 0.02f});
    // The third layer repeats the inner shield and keeps what overlaps a box from x -1 to 0, so
    // just the left half is lighter.
    add("shield", {L(Hex(0x1565C0), {Poly(outline, 0.06f)}),
                   L(Hex(0x42A5F5), {Poly(inner, 0.04f)}),
                   L(Hex(0x7DC2FA), {Poly(inner, 0.04f), Box({-0.5f, 0.f}, {0.5f, 1.f}, 0.f, 0.f, Op::Intersect)}),
                   L(kWhite, {Star({0.f, 0.04f}, 0.32f, 5, 3.f, 0.03f)})});
  }
  {
    std::vector<vec2> bolt = {{0.2f, 0.95f}, {-0.55f, -0.12f}, {-0.05f, -0.12f}, {-0.22f, -0.95f}, {0.58f, 0.18f}, {0.08f, 0.18f}};
    add("lightning", {L(Hex(0xF57C00), {Poly(bolt, 0.09f)}), L(Hex(0xFFD600), {Poly(bolt, 0.f)})}, {"fire_rate"});
  }

  // Symbols in white, for the caller to tint.
  add("settings", {L(kWhite, {Teeth({0.f, 0.f}, 0.74f, 8, {0.16f, 0.2f}, 0.05f), Circle({0.f, 0.f}, 0.64f),
                              Circle({0.f, 0.f}, 0.27f, Op::Subtract)})},
      {"gear"});
  add("shop", {L(kWhite, {Box({0.f, -0.22f}, {0.72f, 0.58f}, 0.16f), Arc({0.f, 0.36f}, 0.34f, 0.085f, 0.f, 180.f),
                          Circle({-0.34f, 0.2f}, 0.07f, Op::Subtract), Circle({0.34f, 0.2f}, 0.07f, Op::Subtract)})},
      {"bag"});
  add("cart", {L(kWhite, {Poly({{-0.6f, 0.42f}, {0.84f, 0.42f}, {0.62f, -0.2f}, {-0.44f, -0.2f}}, 0.06f),
                          Segment({-0.6f, 0.42f}, {-0.74f, 0.76f}, 0.07f), Segment({-0.74f, 0.76f}, {-0.95f, 0.76f}, 0.07f),
                          Circle({-0.3f, -0.56f}, 0.14f), Circle({0.46f, -0.56f}, 0.14f)})});
  // From 60 degrees over 285 the band ends at 345, leaving a gap of 75 degrees; the head at 60
  // points clockwise into it.
  add("restart", {L(kWhite, {Arc({0.f, 0.f}, 0.58f, 0.13f, 60.f, 285.f), ArcArrowHead({0.f, 0.f}, 0.58f, 60.f, true, 0.36f, 0.34f)})},
      {"retry"});
  add("play", {L(kWhite, {Poly({{-0.42f, 0.62f}, {-0.42f, -0.62f}, {0.66f, 0.f}}, 0.1f)})});
  {
    // A hand pointing up, as a finger about to tap: white, with a dark rim that reads on any sky.
    std::vector<Shape> hand = {Segment({-0.12f, 0.05f}, {-0.12f, 0.82f}, 0.15f), Box({0.1f, -0.32f}, {0.42f, 0.4f}, 0.2f),
                               Circle({0.12f, 0.06f}, 0.15f), Circle({0.36f, 0.02f}, 0.14f),
                               Segment({-0.28f, -0.22f}, {-0.56f, 0.06f}, 0.13f), Box({0.1f, -0.84f}, {0.32f, 0.13f}, 0.05f)};
    // The same shapes are used twice, filled and then as a stroke, so the rim follows any change
    // to the hand.
    add("hand", {L(kWhite, hand), L(Hex(0x263238), hand, 0.07f)}, {"pointer"});
  }
  add("next", {L(kWhite, {Box({-0.22f, 0.f}, {0.45f, 0.15f}, 0.06f), Poly({{0.08f, 0.6f}, {0.08f, -0.6f}, {0.78f, 0.f}}, 0.06f)})},
      {"arrow_right"});
  add("close", {L(kWhite, Times({0.f, 0.f}, 0.55f, 0.16f))});
  add("sound_on", {L(kWhite, Join(Speaker(), {Arc({-0.1f, 0.f}, 0.38f, 0.08f, -50.f, 100.f), Arc({-0.1f, 0.f}, 0.68f, 0.08f, -50.f, 100.f)}))});
  add("sound_off", {L(kWhite, Join(Speaker(), Times({0.5f, 0.f}, 0.25f, 0.08f)))});
  add("vibration_on", {L(kWhite, Phone())});
  // The wide cut (0.17) goes through the phone and its arcs, then a second layer draws the thinner
  // slash (0.075) inside it, which leaves a gap of 0.095 on each side.
  add("vibration_off", {L(kWhite, Join(Phone(), {Segment({-0.75f, -0.75f}, {0.75f, 0.75f}, 0.17f, Op::Subtract)})),
                        L(kWhite, {Segment({-0.75f, -0.75f}, {0.75f, 0.75f}, 0.075f)})});
  // The straight legs run down to y 0, below the body's top at 0.1, so the shackle joins the body.
  add("lock", {L(kWhite, {Arc({0.f, 0.22f}, 0.36f, 0.11f, 0.f, 180.f), Segment({-0.36f, 0.22f}, {-0.36f, 0.f}, 0.11f),
                          Segment({0.36f, 0.22f}, {0.36f, 0.f}, 0.11f), Box({0.f, -0.36f}, {0.62f, 0.46f}, 0.14f),
                          Circle({0.f, -0.26f}, 0.13f, Op::Subtract), Box({0.f, -0.48f}, {0.055f, 0.16f}, 0.04f, 0.f, Op::Subtract)})});
  add("check", {L(kWhite, {Segment({-0.62f, 0.02f}, {-0.2f, -0.42f}, 0.16f), Segment({-0.2f, -0.42f}, {0.66f, 0.5f}, 0.16f)})},
      {"tick"});
  add("plus", {L(kWhite, {Box({0.f, 0.f}, {0.72f, 0.18f}, 0.08f), Box({0.f, 0.f}, {0.18f, 0.72f}, 0.08f)})});
  // A tile that lets what lies behind it show: a rim only.
  add("window", {L(kWhite, {Box({0.f, 0.f}, {0.97f, 0.97f}, 0.3f)}, 0.07f)});
  {
    vec2 c2(0.32f, 0.3f);
    float r2 = 0.3f;
    // The point where the upper arc starts, at -40 degrees: about (0.55, 0.107). Computing it
    // keeps the digit's diagonal attached when c2 or r2 changes.
    vec2 end2 = c2 + r2 * vec2(std::cos(-40.f * kDeg), std::sin(-40.f * kDeg));
    add("x2", {L(kWhite, Join(Times({-0.6f, -0.07f}, 0.25f, 0.09f),
                              {Arc(c2, r2, 0.11f, -40.f, 220.f), Segment(end2, {0.f, -0.55f}, 0.11f),
                               Segment({0.f, -0.55f}, {0.66f, -0.55f}, 0.11f)}))});
    // The two bows meet at (0.3, 0.03): 0.29 - 0.26 for the upper one, -0.27 + 0.3 for the lower.
    add("x3", {L(kWhite, Join(Times({-0.6f, -0.07f}, 0.25f, 0.09f),
                              {Arc({0.3f, 0.29f}, 0.26f, 0.11f, -90.f, 240.f), Arc({0.3f, -0.27f}, 0.3f, 0.11f, -150.f, 240.f)}))});
  }
  add("arrow_up", {L(kWhite, {Poly({{0.f, 0.85f}, {-0.65f, 0.12f}, {0.65f, 0.12f}}, 0.06f), Box({0.f, -0.35f}, {0.22f, 0.5f}, 0.06f)})},
      {"upgrade"});
  add("pause", {L(kWhite, {Box({-0.3f, 0.f}, {0.17f, 0.62f}, 0.07f), Box({0.3f, 0.f}, {0.17f, 0.62f}, 0.07f)})});
  add("home", {L(kWhite, {Poly({{0.f, 0.85f}, {-0.86f, 0.02f}, {0.86f, 0.02f}}, 0.05f), Box({0.f, -0.38f}, {0.58f, 0.45f}, 0.05f),
                          Box({0.f, -0.5f}, {0.16f, 0.33f}, 0.05f, 0.f, Op::Subtract)})});
  add("video", {L(kWhite, {Box({0.f, 0.f}, {0.85f, 0.6f}, 0.18f),
                           Poly({{-0.22f, 0.3f}, {-0.22f, -0.3f}, {0.34f, 0.f}}, 0.04f, Op::Subtract)})},
      {"ad"});
  // Runs last, because it copies icons added above.
  AddPerkBadges(t);
  return t;
}

// Layout in texels: one with the layer count; per layer two (shape count and stroke, then colour);
// per shape three, followed by a polygon's points, two to a texel. The "plus" icon, one layer of
// two boxes, takes 1 + 2 + 2 × 3 = 9.
void EncodePicture(const Picture& pic, std::vector<float>& out) {
  auto texel = [&](float a, float b, float c, float d) { out.insert(out.end(), {a, b, c, d}); };
  texel(float(pic.layers.size()), 0, 0, 0);
  for (const Layer& layer : pic.layers) {
    texel(float(layer.shapes.size()), layer.stroke, 0, 0);
    texel(layer.color.r, layer.color.g, layer.color.b, layer.color.a);
    for (const Shape& s : layer.shapes) {
      // p[0] is the only point count written out, so a mismatch would make a reader lose its place
      // in the texels that follow.
      if (s.prim == Prim::Polygon && (s.points.size() < 3 || size_t(s.p[0]) != s.points.size()))
        throw std::invalid_argument("picture '" + pic.name + "': polygon needs 3 or more points");
      texel(float(s.prim), float(s.op), s.p[0], s.p[1]);
      texel(s.p[2], s.p[3], s.p[4], s.p[5]);
      texel(s.p[6], s.p[7], s.p[8], s.p[9]);
      for (size_t i = 0; i < s.points.size(); i += 2) {
        // An odd last point is padded with (0, 0): five points fill three texels.
        glm::vec2 b = i + 1 < s.points.size() ? s.points[i + 1] : glm::vec2(0.f);
        texel(s.points[i].x, s.points[i].y, b.x, b.y);
      }
    }
  }
}

}  // namespace

const std::vector<Picture>& Table() {
  // Built on the first call and kept until the program ends, so references to its pictures stay
  // valid.
  static const std::vector<Picture> table = Build();
  return table;
}

const Picture& Missing() {
  static const Picture missing{"missing", {}, {L(Hex(0xFF00FF), {Box({0.f, 0.f}, {0.9f, 0.9f}, 0.1f)}),
                                              L(kWhite, Times({0.f, 0.f}, 0.5f, 0.12f))}};
  return missing;
}

int Encoded::Find(std::string_view name) const {
  // The result counts texels, not floats. An unknown name gives -1, and the caller can turn to
  // missing instead.
  auto it = start.find(std::string(name));
  return it == start.end() ? -1 : it->second;
}

Encoded Encode(const std::vector<Picture>& table) {
  Encoded e;
  for (const Picture& pic : table) {
    // After a first picture of 9 texels the list holds 36 floats, and the next one starts at 9.
    int at = int(e.texels.size() / 4);
    // Names and aliases share one map, so an alias that repeats another picture's name throws as
    // well.
    if (!e.start.emplace(pic.name, at).second) throw std::invalid_argument("picture '" + pic.name + "' is defined twice");
    for (const std::string& a : pic.aliases) {
      if (!e.start.emplace(a, at).second) throw std::invalid_argument("picture alias '" + a + "' is defined twice");
    }
    EncodePicture(pic, e.texels);
  }
  // The fallback is not entered in start, so it is reached through this index and not by Find.
  e.missing = int(e.texels.size() / 4);
  EncodePicture(Missing(), e.texels);
  return e;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const Picture& p : Table()) {
    names.push_back(p.name);
    names.insert(names.end(), p.aliases.begin(), p.aliases.end());
  }
  return names;
}

}  // namespace gf::render::pictures
