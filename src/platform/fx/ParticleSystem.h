#pragma once
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/AnimationCurve.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Types.h"

namespace gf {

// A value drawn uniformly between min and max for every particle.
struct FloatRange {
  float min = 0;
  float max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant reads naturally as a range
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

struct ColorStop {
  float time = 0;  // normalised life, 0..1
  glm::vec4 color{1.f};
};

// Colour over normalised life: straight lines between stops, flat before the first and after
// the last. No stops: white.
struct ColorGradient {
  std::vector<ColorStop> stops;
  glm::vec4 Evaluate(float t) const;
};

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 0;
};

// Where particles are born and which way they go. The shape's axis is the node's +Z turned
// by `shapeRotation`.
enum class EmitShape {
  Point = 0,       // at the node, in every direction
  Sphere = 1,      // inside the radius, outwards from the centre
  Hemisphere = 2,  // the half of the sphere on the axis side
  Cone = 3,        // from a disc of the radius across the axis, within `angle` of the axis
};

// How the renderer draws each particle. Auto keeps the old rule: additive systems glow,
// many-coloured ones are confetti, the rest soft puffs.
enum class ParticleLook {
  Auto = 0,
  Square = 1,   // confetti
  Circle = 2,   // soft puff
  Glow = 3,     // bright core, soft falloff
  Sparkle = 4,  // four-pointed twinkle
  Shard = 5,    // thin sharp sliver, turned by the particle's rotation
  Ring = 6,     // hollow ring: shock waves, bubbles
};

enum class SimulationSpace {
  Local = 0,  // particles ride along with the node
  World = 1,  // particles stay where they were born when the node moves
};

struct Particle {
  glm::vec3 position{0.f};  // in the simulation space (see ParticleSystem::SimulationToWorld)
  glm::vec3 velocity{0.f};
  float age = 0;
  float lifetime = 1;
  float startSize = 1;
  float size = 1;      // world units, edge of the quad
  float rotation = 0;  // degrees about the view axis
  float spin = 0;      // degrees per second
  glm::vec4 startColor{1.f};
  glm::vec4 color{1.f};
};

// A designer-configured particle emitter, simulated by the FxSystem with the scaled frame
// time. A system plays from Play() (or on enable with playOnAwake) for `duration` seconds,
// again and again when looping. Stop() ends emission and lets live particles finish. When a
// played system has stopped (or a non-looping one ran out) and its last particle died, every
// behaviour on its object hears OnParticleSystemStopped once. Sizes, speeds and radii are in
// metres and ignore the node's scale. Random draws come from a stream seeded from gf::Random's
// effects stream at each Play, so a seeded game replays its effects exactly and playing more
// or fewer effects never changes the game's own draws.
class ParticleSystem : public Behaviour {
 public:
  // What a layout may ask of one system, checked at load: the game's effects stay far below
  // (at most a few hundred particles, bursts of tens).
  static constexpr int kMaxParticles = 10000;       // maxParticles and each burst's count
  static constexpr float kMaxRate = 100000.f;       // rateOverTime, particles per second
  static constexpr size_t kMaxBursts = 64;
  // Live particles of every system of the process together (about 100 bytes each): however many
  // systems a layout holds, effects past this draw fewer particles instead of taking memory.
  static constexpr long kMaxLiveParticles = 200000;
  static long LiveParticles() { return live_.load(std::memory_order_relaxed); }
  ~ParticleSystem() override { Forget(particles_.size()); }

  float duration = 1.f;  // seconds of one cycle, > 0
  bool looping = false;
  bool playOnAwake = true;
  int maxParticles = 200;

  float rateOverTime = 10.f;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;

  FloatRange startLifetime{1.f};
  FloatRange startSpeed{5.f};
  FloatRange startSize{0.1f};
  FloatRange startRotation{0.f};  // degrees; {0, 360} turns every particle at random
  FloatRange spin{0.f};           // degrees per second
  glm::vec4 startColor{1.f};
  std::vector<glm::vec4> startColors;  // when set, each particle takes one of these at random
  ColorGradient colorOverLifetime;     // multiplies the start colour
  AnimationCurve sizeOverLifetime;     // over normalised life, multiplies the start size; no keys: 1
  glm::vec3 gravity{0.f};              // acceleration in the world frame, m/s²
  float drag = 0.f;                    // share of the velocity lost per second

  EmitShape shape = EmitShape::Cone;
  float radius = 1.f;
  float angle = 25.f;  // cone half-angle, degrees
  glm::vec3 shapeRotation{0.f};
  SimulationSpace simulationSpace = SimulationSpace::Local;

  // Looks, for the renderer.
  bool additive = false;  // bright effects add light instead of covering
  float stretch = 0.f;    // > 0: quads stretched along the velocity by stretch × speed
  ParticleLook look = ParticleLook::Auto;
  ParticleLook ResolvedLook() const;  // never Auto

  // Plays this system and, by default, every active particle system below it. Playing an
  // already playing system changes nothing.
  void Play() { Play(true); }
  void Play(bool withChildren);
  void Stop() { Stop(true); }  // emission ends; live particles finish
  void Stop(bool withChildren);
  void Clear() { Clear(true); }  // removes every live particle
  void Clear(bool withChildren);
  bool isPlaying() const { return playing_; }  // false after Stop, or once it has finished
  bool isEmitting() const { return emitting_; }
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  float time() const { return static_cast<float>(time_); }  // seconds into the current cycle

  const std::vector<Particle>& particles() const { return particles_; }
  size_t particleCount() const { return particles_.size(); }
  // Maps simulation space to the world: identity for world simulation, else the node's
  // position and rotation.
  glm::mat4 SimulationToWorld() const;
  glm::vec3 WorldPosition(const Particle& p) const;

  // One step of dt seconds; true when the stopped notification is due now.
  bool Simulate(float dt);
  void NotifyStopped();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  static void Describe();  // registers "ParticleSystem"

 private:
  float Uniform();  // [0, 1)
  float Pick(const FloatRange& r) { return r.min + (r.max - r.min) * Uniform(); }
  glm::vec3 UnitVector();
  void Spawn(float age, const glm::vec3& origin, const glm::quat& frame);
  void Integrate(Particle& p, float dt, const glm::vec3& g) const;
  void Emit(float dt, const glm::vec3& origin, const glm::quat& frame);
  std::vector<ParticleSystem*> Descendants();

  static inline std::atomic<long> live_{0};  // not run state: a count of what exists
  void Forget(size_t n) { live_.fetch_sub(static_cast<long>(n), std::memory_order_relaxed); }
  void ClearParticles() {
    Forget(particles_.size());
    particles_.clear();
  }
  std::vector<Particle> particles_;
  std::vector<bool> burstDone_;
  std::mt19937 rng_;
  double time_ = 0;
  double emitCarry_ = 0;  // fraction of a particle owed to the next frame
  bool playing_ = false;
  bool emitting_ = false;
  bool session_ = false;  // played and the stopped notification not yet sent
};

template <>
struct FieldReader<FloatRange> {  // a number, [min, max] or {"min": a, "max": b}
  static void Read(const Json& j, FloatRange& v, LoadContext& c);
};
template <>
struct FieldReader<ColorGradient> {  // [{"time": t, "color": c}, ...]
  static void Read(const Json& j, ColorGradient& v, LoadContext& c);
};
template <>
struct FieldReader<ParticleBurst> {  // {"time": t, "count": n}
  static void Read(const Json& j, ParticleBurst& v, LoadContext& c);
};
template <>
struct FieldReader<EmitShape> {  // "point", "sphere", "hemisphere", "cone"
  static void Read(const Json& j, EmitShape& v, LoadContext& c);
};
template <>
struct FieldReader<ParticleLook> {  // "auto", "square", "circle", "glow", "sparkle", "shard", "ring"
  static void Read(const Json& j, ParticleLook& v, LoadContext& c);
};
template <>
struct FieldReader<SimulationSpace> {  // "local", "world"
  static void Read(const Json& j, SimulationSpace& v, LoadContext& c);
};

}  // namespace gf
