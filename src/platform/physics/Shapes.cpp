/*
 * Turns shape descriptions into Bullet collision shapes and works out the mass properties of a set
 * of them. The factory functions only fill in fields; sizes and poses are checked when
 * ShapeCache::Build runs ValidateShape, which throws before the cache is touched. Build then
 * measures, recentres and shrinks hulls on a path of their own, while the other types are looked
 * up by size in a map of weak pointers and made on a miss. The volume and local transform it
 * returns feed ComputeMassFrame, which takes volume as the measure of mass.
 */
#include "platform/physics/Shapes.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace gf::physics {

ShapeDesc ShapeDesc::Box(const glm::vec3& halfExtents, uint64_t userId, const Pose& local) {
  ShapeDesc d;
  d.type = ShapeType::Box;
  d.halfExtents = halfExtents;
  d.userId = userId;
  d.local = local;
  return d;
}
ShapeDesc ShapeDesc::Sphere(float radius, uint64_t userId, const Pose& local) {
  ShapeDesc d;
  d.type = ShapeType::Sphere;
  d.radius = radius;
  d.userId = userId;
  d.local = local;
  return d;
}
// The height is the full length including both round caps, so it must be at least twice the
// radius.
ShapeDesc ShapeDesc::Capsule(float radius, float height, uint64_t userId, const Pose& local) {
  ShapeDesc d;
  d.type = ShapeType::Capsule;
  d.radius = radius;
  d.height = height;
  d.userId = userId;
  d.local = local;
  return d;
}
ShapeDesc ShapeDesc::Cylinder(float radius, float height, uint64_t userId, const Pose& local) {
  ShapeDesc d;
  d.type = ShapeType::Cylinder;
  d.radius = radius;
  d.height = height;
  d.userId = userId;
  d.local = local;
  return d;
}
ShapeDesc ShapeDesc::ConvexHull(std::vector<glm::vec3> points, uint64_t userId, const Pose& local) {
  ShapeDesc d;
  d.type = ShapeType::ConvexHull;
  d.points = std::move(points);
  d.userId = userId;
  d.local = local;
  return d;
}

namespace detail {
namespace {

constexpr float kPi = 3.14159265358979f;
// Bullet rounds convex shapes by a margin; hulls are shrunk by it first so that the rounded
// hull keeps the authored size.
constexpr float kHullMargin = 0.04f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::invalid_argument(where + ": " + what);
}

void CheckPositive(float v, const char* name, const std::string& where) {
  // The isfinite test is needed beside the comparison because infinity would pass v > 0.
  if (!(std::isfinite(v) && v > 0.f)) {
    std::ostringstream s;
    s << name << " must be positive and finite, got " << v;
    Fail(where, s.str());
  }
}

// A volume left at zero means the hull encloses nothing, which Build turns into an error.
struct HullVolume {
  double volume = 0;
  btVector3 centroid{0, 0, 0};
};

// Volume and centroid of the hull by tetrahedra fanned from its first vertex.
HullVolume MeasureHull(const btConvexHullComputer& hull) {
  HullVolume out;
  // This also guards the read of vertices[0] when the hull came out empty.
  if (hull.vertices.size() < 4) return out;
  const btVector3 ref = hull.vertices[0];
  double vol = 0;
  double cx = 0, cy = 0, cz = 0;
  std::vector<int> poly;
  for (int f = 0; f < hull.faces.size(); ++f) {
    poly.clear();
    // A face is stored as the index of one of its edges; following the next edge leads round the
    // polygon and back to the start.
    const btConvexHullComputer::Edge* e0 = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = e0;
    do {
      poly.push_back(e->getTargetVertex());
      e = e->getNextEdgeOfFace();
    } while (e != e0);
    // Splits the polygon into triangles that share poly[0]: four corners give (0, 1, 2) and (0, 2,
    // 3).
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
      const btVector3 a = hull.vertices[poly[0]] - ref;
      const btVector3 b = hull.vertices[poly[i]] - ref;
      const btVector3 c = hull.vertices[poly[i + 1]] - ref;
      // Signed volume: unit vectors along x, y and z give 1/6. Faces that touch the reference
      // vertex add zero, as their tetrahedra are flat.
      const double v = double(a.dot(b.cross(c))) / 6.0;
      vol += v;
      const btVector3 sum = a + b + c;  // centroid of the tetrahedron is (ref + a + b + c) / 4
      cx += v * sum.x() / 4.0;
      cy += v * sum.y() / 4.0;
      cz += v * sum.z() / 4.0;
    }
  }
  if (vol == 0) return out;
  out.volume = std::abs(vol);
  // The sums are relative to ref, so it is added back here. Dividing by the signed volume cancels
  // the sign that the winding gives to both.
  out.centroid = ref + btVector3(btScalar(cx / vol), btScalar(cy / vol), btScalar(cz / vol));
  return out;
}

}  // namespace

void FailPose(const char* where, bool position) {
  Fail(std::string(where), position ? "position is not finite" : "rotation quaternion is zero or not finite");
}

void ValidateShape(const ShapeDesc& d, const std::string& where) {
  switch (d.type) {
    case ShapeType::Box:
      CheckPositive(d.halfExtents.x, "box half extent x", where);
      CheckPositive(d.halfExtents.y, "box half extent y", where);
      CheckPositive(d.halfExtents.z, "box half extent z", where);
      break;
    case ShapeType::Sphere:
      CheckPositive(d.radius, "sphere radius", where);
      break;
    case ShapeType::Capsule:
      CheckPositive(d.radius, "capsule radius", where);
      CheckPositive(d.height, "capsule height", where);
      // Equality is allowed: radius 0.5 with height 1 leaves a straight section of length 0, which
      // is a sphere.
      if (d.height < 2.f * d.radius) {
        std::ostringstream s;
        s << "capsule height " << d.height << " is less than twice its radius " << d.radius;
        Fail(where, s.str());
      }
      break;
    case ShapeType::Cylinder:
      CheckPositive(d.radius, "cylinder radius", where);
      CheckPositive(d.height, "cylinder height", where);
      break;
    case ShapeType::ConvexHull:
      // Only a first test: four points in one plane pass here and are refused by Build once the
      // volume is known.
      if (d.points.size() < 4) Fail(where, "convex hull needs at least 4 points, got " + std::to_string(d.points.size()));
      for (size_t i = 0; i < d.points.size(); ++i)
        if (!Finite(d.points[i])) Fail(where, "convex hull point " + std::to_string(i) + " is not finite");
      break;
    default:
      Fail(where, "unknown shape type " + std::to_string(static_cast<int>(d.type)));
  }
  ValidatePose(d.local, where);
}

// Equal sizes get the same Bullet object, so changing a returned shape, its margin for instance,
// would change it for every holder. The local pose stays separate for each call.
BuiltShape ShapeCache::Build(const ShapeDesc& d, const std::string& where) {
  ValidateShape(d, where);
  BuiltShape out;
  out.local = ToBt(ValidatePose(d.local, where));

  if (d.type == ShapeType::ConvexHull) {
    std::vector<float> coords;
    coords.reserve(d.points.size() * 3);
    for (const glm::vec3& p : d.points) coords.insert(coords.end(), {p.x, p.y, p.z});
    btConvexHullComputer full;
    full.compute(coords.data(), 3 * sizeof(float), int(d.points.size()), 0, 0);
    const HullVolume m = MeasureHull(full);
    btVector3 lo, hi;
    lo = hi = full.vertices.size() ? full.vertices[0] : btVector3(0, 0, 0);
    for (int i = 0; i < full.vertices.size(); ++i) {
      lo.setMin(full.vertices[i]);
      hi.setMax(full.vertices[i]);
    }
    const double extent = (hi - lo).length();
    // The limit scales with the cube of the bounding box diagonal, so tiny hulls are not refused
    // for size alone: a diagonal of 10 needs more than 1e-6. The negated test also refuses a NaN
    // volume.
    if (!(m.volume > 1e-9 * extent * extent * extent) || m.volume <= 0)
      Fail(where, "convex hull points are flat or coincide (no volume)");
    // Points about the centroid, so the centre of mass of a lone hull is its own origin.
    for (size_t i = 0; i < d.points.size(); ++i) {
      coords[3 * i] -= m.centroid.x();
      coords[3 * i + 1] -= m.centroid.y();
      coords[3 * i + 2] -= m.centroid.z();
    }
    btConvexHullComputer shrunk;
    // The last argument caps the shrink at a quarter of the hull's inner radius: a cube of half
    // extent 0.1 shrinks by 0.025, not 0.04. The return value is the amount really used.
    btScalar margin = shrunk.compute(coords.data(), 3 * sizeof(float), int(d.points.size()), kHullMargin, 0.25f);
    if (margin <= 0 || shrunk.vertices.size() < 4) {
      // Shrinking left no usable hull, so the full one is taken with no margin to round it.
      margin = 0;
      shrunk.compute(coords.data(), 3 * sizeof(float), int(d.points.size()), 0, 0);
    }
    auto* hull = new btConvexHullShape(&shrunk.vertices[0].x(), shrunk.vertices.size(), sizeof(btVector3));
    // Must match the shrink really applied; Bullet's default margin would make a small hull larger
    // than authored.
    hull->setMargin(margin);
    out.shape.reset(hull);
    // Undoes the recentring: with the centroid at (1, 0, 0), point (3, 0, 0) is stored as (2, 0,
    // 0) and moved back before the authored pose applies.
    out.local = out.local * btTransform(btQuaternion::getIdentity(), m.centroid);
    out.volume = float(m.volume);
    return out;
  }

  // The leading number keeps types apart, since a capsule and a cylinder can have the same radius
  // and height. Sizes must match exactly to share.
  Key key;
  switch (d.type) {
    case ShapeType::Box:
      key = {0, d.halfExtents.x, d.halfExtents.y, d.halfExtents.z};
      out.volume = 8.f * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
      break;
    case ShapeType::Sphere:
      key = {1, d.radius, 0.f, 0.f};
      out.volume = 4.f / 3.f * kPi * d.radius * d.radius * d.radius;
      break;
    case ShapeType::Capsule:
      key = {2, d.radius, d.height, 0.f};
      // Straight section plus two half spheres: radius 0.5 and height 2 give about 0.785 + 0.524 =
      // 1.309.
      out.volume = kPi * d.radius * d.radius * (d.height - 2.f * d.radius) + 4.f / 3.f * kPi * d.radius * d.radius * d.radius;
      break;
    // Only cylinders get here: hulls have returned and ValidateShape refuses unknown types.
    default:
      key = {3, d.radius, d.height, 0.f};
      out.volume = kPi * d.radius * d.radius * d.height;
      break;
  }
  auto it = shared_.find(key);
  if (it != shared_.end()) {
    // The lock fails once the last holder has let go; a new shape is then made and replaces the
    // dead entry.
    if (auto s = it->second.lock()) {
      out.shape = std::move(s);
      return out;
    }
  }
  switch (d.type) {
    case ShapeType::Box:
      out.shape = std::make_shared<btBoxShape>(ToBt(d.halfExtents));
      break;
    case ShapeType::Sphere:
      out.shape = std::make_shared<btSphereShape>(d.radius);
      break;
    case ShapeType::Capsule:
      // Bullet wants the length between the cap centres: height 2 with radius 0.5 passes 1.
      out.shape = std::make_shared<btCapsuleShape>(d.radius, d.height - 2.f * d.radius);
      break;
    default:
      // Bullet takes half extents here, with the cylinder's axis along y.
      out.shape = std::make_shared<btCylinderShape>(btVector3(d.radius, 0.5f * d.height, d.radius));
      break;
  }
  shared_[key] = out.shape;
  // Forget shapes no body holds any more, now and then.
  if (shared_.size() > 64) std::erase_if(shared_, [](const auto& kv) { return kv.second.expired(); });
  return out;
}

// Drops expired entries before counting. Hulls are never counted, as they don't enter the map.
size_t ShapeCache::SharedCount() {
  std::erase_if(shared_, [](const auto& kv) { return kv.second.expired(); });
  return shared_.size();
}

MassFrame ComputeMassFrame(const std::vector<const BuiltShape*>& shapes) {
  MassFrame out;
  if (shapes.empty()) return out;
  // A lone shape needs no axis solving: its own origin is already its centre of mass, hulls having
  // been recentred by Build.
  if (shapes.size() == 1) {
    out.principal = shapes[0]->local;
    out.centred = out.principal == btTransform::getIdentity();
    shapes[0]->shape->calculateLocalInertia(1.f, out.inertiaPerMass);
    return out;
  }
  btCompoundShape tmp(false, int(shapes.size()));
  std::vector<btScalar> masses;
  double total = 0;
  for (const BuiltShape* s : shapes) total += s->volume;
  for (const BuiltShape* s : shapes) {
    tmp.addChildShape(s->local, s->shape.get());
    // Masses are pushed in child order, as Bullet pairs them by index. They add up to 1 (volumes 1
    // and 3 give 0.25 and 0.75), so the inertia is per unit of mass and callers scale it.
    masses.push_back(btScalar(s->volume / total));
  }
  tmp.calculatePrincipalAxisTransform(masses.data(), out.principal, out.inertiaPerMass);
  out.centred = out.principal == btTransform::getIdentity();
  return out;
}

}  // namespace detail
}  // namespace gf::physics
