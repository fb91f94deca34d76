#pragma once
// Plain data of the physics world: body and shape descriptions, handles, events, query hits.
// No Bullet type appears here, so the scene glue includes this without pulling Bullet in.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace gf::physics {

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;

constexpr uint32_t LayerBit(int layer) { return 1u << static_cast<uint32_t>(layer); }

struct Pose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

enum class ShapeType { Box, Sphere, Capsule, Cylinder, ConvexHull };

struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  glm::vec3 halfExtents{0.5f};    // Box
  float radius = 0.5f;            // Sphere, Capsule, Cylinder
  float height = 1.f;             // Capsule (total, caps included) and Cylinder, along local Y
  std::vector<glm::vec3> points;  // ConvexHull: at least 4, not all in one plane
  Pose local;                     // pose of the shape inside its body
  uint64_t userId = 0;            // the collider this shape stands for; reported back in events

  static ShapeDesc Box(const glm::vec3& halfExtents, uint64_t userId = 0, const Pose& local = {});
  static ShapeDesc Sphere(float radius, uint64_t userId = 0, const Pose& local = {});
  static ShapeDesc Capsule(float radius, float height, uint64_t userId = 0, const Pose& local = {});
  static ShapeDesc Cylinder(float radius, float height, uint64_t userId = 0, const Pose& local = {});
  static ShapeDesc ConvexHull(std::vector<glm::vec3> points, uint64_t userId = 0, const Pose& local = {});
};

enum class BodyKind { Static, Kinematic, Dynamic };

// Force modes: Force and Acceleration act over the next step (dv = F/m*dt, dv = a*dt);
// Impulse and VelocityChange act at once (dv = J/m, dv = v).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct BodyDesc {
  BodyKind kind = BodyKind::Dynamic;
  std::vector<ShapeDesc> shapes;  // may be empty: a dynamic body then moves as a point mass
  Pose pose;                      // pose of the body's own frame (its node), not of its centre of mass
  float mass = 1.f;               // used while dynamic; kept for a later switch to dynamic
  bool trigger = false;           // no contact response; reports TriggerEnter/TriggerExit
  int layer = 0;                  // 0-31
  bool gravity = true;
  float friction = 0.5f;
  float restitution = 0.f;
  float linearDamping = 0.f;
  float angularDamping = 0.05f;
  bool ccd = false;  // continuous detection for small fast dynamic bodies
  // A dynamic body slower than these (m/s, rad/s) for 2 s falls asleep.
  float sleepLinear = 0.1f;
  float sleepAngular = 0.1f;
  uint64_t userId = 0;
};

// Reads as invalid once its body is destroyed (the slot's generation moves on).
struct BodyId {
  uint32_t index = 0xffffffffu;
  uint32_t generation = 0;
  friend bool operator==(const BodyId&, const BodyId&) = default;
};

// A shape inside its body: the shapes of a description get 0, 1, 2...; AddShape hands out
// the next number. Numbers are never reused within one body.
using ShapeId = uint32_t;

enum class ContactEventType { Begin, End, TriggerEnter, TriggerExit };

struct ContactPoint {
  glm::vec3 point{0.f};   // on the surface of B
  glm::vec3 normal{0.f};  // unit, pointing from B towards A
  float separation = 0.f; // <= 0: depth of penetration
};

// One pair of shapes. A is the body in the lower slot (for a given pair, always the same one).
struct ContactEvent {
  ContactEventType type = ContactEventType::Begin;
  BodyId bodyA, bodyB;
  ShapeId shapeA = 0, shapeB = 0;
  uint64_t bodyUserA = 0, shapeUserA = 0;
  uint64_t bodyUserB = 0, shapeUserB = 0;
  std::vector<ContactPoint> points;  // Begin only
};

// A pair of shapes touching after the last step.
struct Contact {
  BodyId bodyA, bodyB;
  ShapeId shapeA = 0, shapeB = 0;
  bool trigger = false;
  std::vector<ContactPoint> points;
};

struct OverlapHit {
  BodyId body;
  ShapeId shape = 0;
  uint64_t bodyUserId = 0, shapeUserId = 0;
  glm::vec3 closestPoint{0.f};  // nearest surface point to the centre; the centre itself when inside
  bool centreInside = false;
};

struct RayHit {
  BodyId body;
  ShapeId shape = 0;
  uint64_t bodyUserId = 0, shapeUserId = 0;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
};

}  // namespace gf::physics
