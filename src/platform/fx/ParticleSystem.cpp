/*
 * Simulates one particle emitter and loads its settings from JSON. FxSystem calls Simulate once a
 * frame while the component is active: it ages and moves the living particles, then Emit works out
 * which bursts and steady births fall in the step and Spawn creates each at its own age. Play
 * opens a session; Simulate returns true once when emission has ended and the last particle is
 * gone, and FxSystem then calls NotifyStopped. The readers at the end turn JSON into the settings
 * and refuse values out of range.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/AnimJson.h"
#include "platform/core/Random.h"
#include "platform/fx/FxSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace gf {
namespace {

constexpr float kPi = 3.14159265358979f;
// Keeps Emit's cycle length above zero; otherwise a looping system with duration 0 would make no
// progress.
constexpr float kMinDuration = 1e-3f;
constexpr int kMaxCyclesPerStep = 1000;  // a tiny looping duration must not spin for ever

}  // namespace

// Stops must be in time order: the first one at or after t closes the segment. With stops at 0 and
// 0.5, t = 0.2 mixes at u = 0.4. Two stops at one time make a hard step, and no stops give white,
// which leaves the start colour unchanged.
glm::vec4 ColorGradient::Evaluate(float t) const {
  if (stops.empty()) return glm::vec4(1.f);
  if (t <= stops.front().time) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    const ColorStop& a = stops[i - 1];
    const ColorStop& b = stops[i];
    if (t <= b.time) {
      float span = b.time - a.time;
      float u = span > 0 ? (t - a.time) / span : 1.f;
      return glm::mix(a.color, b.color, u);
    }
  }
  return stops.back().color;
}

// A 32-bit draw shifted by 8 leaves 24 bits, which a float holds exactly, so the result lies in
// [0, 1) in steps of 2^-24.
float ParticleSystem::Uniform() { return static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f); }

// Even over the sphere: equal slices of height z have equal area, so z and the turn around it can
// be drawn separately.
glm::vec3 ParticleSystem::UnitVector() {
  float z = 2.f * Uniform() - 1.f;
  float phi = 2.f * kPi * Uniform();
  float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// Position and rotation only: the node's scale is left out. World-space particles are already in
// world coordinates and get the identity.
glm::mat4 ParticleSystem::SimulationToWorld() const {
  if (simulationSpace == SimulationSpace::World || !gameObject()) return glm::mat4(1.f);
  const Transform& t = gameObject()->transform();
  return glm::translate(glm::mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return glm::vec3(SimulationToWorld() * glm::vec4(p.position, 1.f));
}

// Velocity is updated before position, so the move uses the new speed. p.lifetime must be above
// zero, which Spawn ensures.
void ParticleSystem::Integrate(Particle& p, float dt, const glm::vec3& g) const {
  p.age += dt;
  p.velocity += g * dt;
  // The factor stops at 0: drag 5 over 0.1 s halves the speed, while over 0.3 s it would be -0.5
  // and turn the particle round.
  if (drag > 0) p.velocity *= std::max(0.f, 1.f - drag * dt);
  p.position += p.velocity * dt;
  p.rotation += p.spin * dt;
  float u = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  p.size = p.startSize * (sizeOverLifetime.Empty() ? 1.f : sizeOverLifetime.Evaluate(u));
  p.color = p.startColor * colorOverLifetime.Evaluate(u);
}

// age is how long before the end of the step the particle was born. It is moved on by that much at
// once, so births within a long frame spread out instead of starting in a clump. origin and frame
// must be in simulation space.
void ParticleSystem::Spawn(float age, const glm::vec3& origin, const glm::quat& frame) {
  if (particles_.size() >= static_cast<size_t>(std::max(0, maxParticles)) || LiveParticles() >= kMaxLiveParticles) return;
  glm::vec3 pos(0.f), dir(0.f, 0.f, 1.f);
  switch (shape) {
    case EmitShape::Point:
      dir = UnitVector();
      break;
    case EmitShape::Sphere:
    case EmitShape::Hemisphere:
      dir = UnitVector();
      if (shape == EmitShape::Hemisphere) dir.z = std::abs(dir.z);
      // The cube root evens out the volume: half the radius encloses an eighth of the ball, and
      // only draws below 1/8 land there.
      pos = dir * (radius * std::cbrt(Uniform()));
      break;
    case EmitShape::Cone: {
      float half = glm::radians(std::clamp(angle, 0.f, 90.f));
      float phi = 2.f * kPi * Uniform();
      float tilt;
      if (radius > 0) {
        // Like a lamp shade: the further from the axis, the more the particle leans out.
        float share = std::sqrt(Uniform());
        pos = glm::vec3(std::cos(phi), std::sin(phi), 0.f) * (radius * share);
        // The square root above spreads starts evenly over the disc. With angle 30, a particle at
        // half the radius leans 15 degrees.
        tilt = half * share;
      } else {
        // All start at the tip, so directions are drawn evenly by solid angle: a draw of 0 goes
        // along the axis, a draw near 1 leans almost by half.
        tilt = std::acos(1.f - Uniform() * (1.f - std::cos(half)));
      }
      dir = {std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi), std::cos(tilt)};
      break;
    }
  }
  Particle p;
  p.lifetime = Pick(startLifetime);
  float speed = Pick(startSpeed);
  p.startSize = Pick(startSize);
  p.rotation = Pick(startRotation);
  p.spin = Pick(spin);
  p.startColor = startColors.empty() ? startColor
                                     : startColors[std::min(startColors.size() - 1,
                                                            static_cast<size_t>(Uniform() * static_cast<float>(startColors.size())))];
  if (!(p.lifetime > 0) || age >= p.lifetime) return;  // born and gone within this step
  p.position = origin + frame * pos;
  p.velocity = frame * dir * speed;
  glm::vec3 g = gravity;
  if (simulationSpace == SimulationSpace::Local) g = glm::inverse(gameObject()->transform().rotation()) * gravity;
  Integrate(p, age, g);
  particles_.push_back(p);
  live_.fetch_add(1, std::memory_order_relaxed);
}

// Works through the step one cycle at a time. With duration 1, time_ 0.9 and dt 0.3, frameEnd is
// 1.2: the first segment covers 0.9 to 1.0, then a looping clock restarts and frameEnd becomes
// 0.2. Ages are measured back from frameEnd, so they stay right across the restart.
void ParticleSystem::Emit(float dt, const glm::vec3& origin, const glm::quat& frame) {
  const double dur = std::max(duration, kMinDuration);
  if (burstDone_.size() != bursts.size()) burstDone_.resize(bursts.size(), false);
  double frameEnd = time_ + dt;  // in the current cycle's clock
  for (int cycle = 0; cycle < kMaxCyclesPerStep; ++cycle) {
    const double segStart = time_;
    const double segEnd = std::min(frameEnd, dur);
    for (size_t k = 0; k < bursts.size(); ++k) {
      // segEnd is never past the cycle's end, so a burst timed later than that does not fire.
      if (burstDone_[k] || bursts[k].time > segEnd) continue;
      burstDone_[k] = true;
      float age = static_cast<float>(frameEnd - std::max<double>(bursts[k].time, segStart));
      // A full system spawns nothing more: stop asking.
      const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
      for (int n = 0; n < bursts[k].count && particles_.size() < cap && LiveParticles() < kMaxLiveParticles; ++n)
        Spawn(age, origin, frame);
    }
    if (rateOverTime > 0) {
      // emitCarry_ is the fraction of a particle owed from earlier. At rate 10 with carry 0.5, a
      // segment from 0 to 0.2 owes 2.5: two are born at 0.05 and 0.15, and 0.5 is carried on.
      double owed = emitCarry_ + rateOverTime * (segEnd - segStart);
      int count = static_cast<int>(std::floor(owed));
      const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
      for (int j = 1; j <= count && particles_.size() < cap && LiveParticles() < kMaxLiveParticles; ++j) {
        double born = segStart + (j - emitCarry_) / rateOverTime;
        Spawn(static_cast<float>(std::max(0.0, frameEnd - born)), origin, frame);
      }
      // Births refused by a full system are lost, not saved up; otherwise a rush of them would
      // follow once there is room.
      emitCarry_ = owed - count;
    }
    time_ = segEnd;
    if (frameEnd < dur) return;
    // Only emission ends here. playing_ stays set until Simulate sees the last particle go.
    if (!looping) {
      emitting_ = false;
      time_ = dur;
      return;
    }
    time_ = 0;
    frameEnd -= dur;
    burstDone_.assign(bursts.size(), false);
    if (frameEnd <= 0) return;
  }
}

// Returns true in the one call that ends a session; a dt of 0 moves nothing but can still end it.
bool ParticleSystem::Simulate(float dt) {
  // Most systems of a layout sit idle, waiting to be played: nothing to move or emit.
  if (dt > 0 && gameObject() && (emitting_ || !particles_.empty())) {
    const Transform& t = gameObject()->transform();
    glm::quat shapeFrame = EulerDegrees(shapeRotation);
    glm::vec3 origin(0.f);
    glm::vec3 g = gravity;
    if (simulationSpace == SimulationSpace::World) {
      origin = t.position();
      shapeFrame = t.rotation() * shapeFrame;
    } else {
      g = glm::inverse(t.rotation()) * gravity;
    }
    size_t kept = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      Particle& p = particles_[i];
      // Particles that would reach their lifetime in this step go before being moved; survivors
      // shift down in order, so the list stays dense without a second one.
      if (p.age + dt >= p.lifetime) continue;
      Integrate(p, dt, g);
      if (kept != i) particles_[kept] = p;
      ++kept;
    }
    Forget(particles_.size() - kept);
    particles_.resize(kept);
    // After the move, because Spawn has already brought new particles to the end of the step; the
    // other order would move them twice.
    if (emitting_) Emit(dt, origin, shapeFrame);
  }
  // session_ outlives Stop, so a stopped system still reports once its last particle has gone.
  if (session_ && !emitting_ && particles_.empty()) {
    session_ = false;
    playing_ = false;
    return true;
  }
  return false;
}

// Callbacks may destroy components or the object itself, so the targets are held as Refs before
// the first call and those gone by their turn are skipped.
void ParticleSystem::NotifyStopped() {
  if (!gameObject()) return;
  std::vector<Ref<Behaviour>> targets;
  for (const auto& c : gameObject()->components()) targets.emplace_back(c.get());
  for (auto& r : targets)
    if (Behaviour* b = r.Get()) b->OnParticleSystemStopped();
}

std::vector<ParticleSystem*> ParticleSystem::Descendants() {
  std::vector<ParticleSystem*> out;
  if (!gameObject()) return out;
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
    if (p != this) out.push_back(p);
  return out;
}

// Does not restart a system that is still playing, which includes a non-looping one past its
// duration with particles left. After Stop it starts afresh, and particles still alive stay.
void ParticleSystem::Play(bool withChildren) {
  if (!playing_) {
    playing_ = emitting_ = session_ = true;
    time_ = 0;
    emitCarry_ = 0;
    burstDone_.assign(bursts.size(), false);
    // One draw from the effects stream seeds the whole run, folded from 64 to 32 bits, so the
    // number of particles does not move the shared stream.
    uint64_t s = Random::EffectsEngine()();
    rng_.seed(static_cast<uint32_t>(s ^ (s >> 32)));
  }
  if (withChildren)
    for (ParticleSystem* p : Descendants()) p->Play(false);
}

// Living particles run out their time, and session_ stays set so that Simulate can report the end.
void ParticleSystem::Stop(bool withChildren) {
  playing_ = emitting_ = false;
  if (withChildren)
    for (ParticleSystem* p : Descendants()) p->Stop(false);
}

// Emission goes on if it was running; after Stop, an emptied system ends its session at the next
// Simulate.
void ParticleSystem::Clear(bool withChildren) {
  ClearParticles();
  if (withChildren)
    for (ParticleSystem* p : Descendants()) p->Clear(false);
}

void ParticleSystem::Awake() { scene().GetSystem<FxSystem>().Add(this); }

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  // A hidden effect is over: nothing left to draw and nobody to tell.
  ClearParticles();
  playing_ = emitting_ = session_ = false;
}

// --- loading ---

void FieldReader<FloatRange>::Read(const Json& j, FloatRange& v, LoadContext& c) {
  if (j.is_number()) {
    v = FloatRange(j.get<float>());
    return;
  }
  float lo = 0, hi = 0;
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    lo = j[0].get<float>();
    hi = j[1].get<float>();
  } else if (j.is_object() && j.size() == 2 && j.contains("min") && j.contains("max") && j["min"].is_number() &&
             j["max"].is_number()) {
    lo = j["min"].get<float>();
    hi = j["max"].get<float>();
  } else {
    c.Fail("expected a number, [min, max] or {\"min\": a, \"max\": b}, got " + ShortDump(j));
  }
  // Negated so that a NaN fails as well.
  if (!(lo <= hi)) c.Fail("range minimum " + std::to_string(lo) + " is above its maximum " + std::to_string(hi));
  v = FloatRange(lo, hi);
}

void FieldReader<ColorGradient>::Read(const Json& j, ColorGradient& v, LoadContext& c) {
  ExpectKind(j, j.is_array() && !j.empty() && j.size() <= 8, "an array of 1 to 8 colour stops", c);
  ColorGradient g;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& s = j[i];
    std::string at = "stop " + std::to_string(i) + ": ";
    if (!s.is_object() || !s.contains("time") || !s.contains("color") || s.size() != 2 || !s["time"].is_number())
      c.Fail(at + "expected {\"time\": t, \"color\": c}, got " + ShortDump(s));
    ColorStop stop;
    stop.time = s["time"].get<float>();
    if (!(stop.time >= 0 && stop.time <= 1)) c.Fail(at + "time " + ShortDump(s["time"]) + " is outside 0..1");
    // Evaluate depends on this order; equal times are let through.
    if (!g.stops.empty() && stop.time < g.stops.back().time) c.Fail(at + "stops must come in time order");
    FieldReader<glm::vec4>::Read(s["color"], stop.color, c);
    g.stops.push_back(stop);
  }
  v = std::move(g);
}

void FieldReader<ParticleBurst>::Read(const Json& j, ParticleBurst& v, LoadContext& c) {
  bool ok = j.is_object() && j.size() == 2 && j.contains("time") && j.contains("count") && j["time"].is_number() &&
            j["count"].is_number_integer();
  if (!ok) c.Fail("expected a burst {\"time\": t, \"count\": n}, got " + ShortDump(j));
  v.time = j["time"].get<float>();
  // Read wide: a count past 32 bits must not wrap into range.
  const auto wide = j["count"].get<std::int64_t>();
  // Clamping to one beyond each end keeps a bad count bad: 4294967297 would be 1 as a 32-bit int,
  // but becomes kMaxParticles + 1 and is refused below.
  v.count = static_cast<int>(std::clamp<std::int64_t>(wide, -1, ParticleSystem::kMaxParticles + 1));
  if (!(v.time >= 0) || !(v.time <= 1e6f) || v.count < 0 || v.count > ParticleSystem::kMaxParticles)
    c.Fail("a burst needs a time from 0 to 1000000 and a count from 0 to " + std::to_string(ParticleSystem::kMaxParticles) +
           ", got " + ShortDump(j));
}

template <class E>
static void ReadNamed(const Json& j, E& v, LoadContext& c, std::initializer_list<std::pair<const char*, E>> names) {
  std::string list;
  for (auto& [n, e] : names) {
    if (j.is_string() && j.get<std::string>() == n) {
      v = e;
      return;
    }
    list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
  }
  c.Fail("expected one of " + list + ", got " + ShortDump(j));
}

void FieldReader<EmitShape>::Read(const Json& j, EmitShape& v, LoadContext& c) {
  ReadNamed(j, v, c,
            {{"point", EmitShape::Point},
             {"sphere", EmitShape::Sphere},
             {"hemisphere", EmitShape::Hemisphere},
             {"cone", EmitShape::Cone}});
}

void FieldReader<ParticleLook>::Read(const Json& j, ParticleLook& v, LoadContext& c) {
  ReadNamed(j, v, c,
            {{"auto", ParticleLook::Auto},
             {"square", ParticleLook::Square},
             {"circle", ParticleLook::Circle},
             {"glow", ParticleLook::Glow},
             {"sparkle", ParticleLook::Sparkle},
             {"shard", ParticleLook::Shard},
             {"ring", ParticleLook::Ring}});
}

ParticleLook ParticleSystem::ResolvedLook() const {
  if (look != ParticleLook::Auto) return look;
  return additive ? ParticleLook::Glow : !startColors.empty() ? ParticleLook::Square : ParticleLook::Circle;
}

void FieldReader<SimulationSpace>::Read(const Json& j, SimulationSpace& v, LoadContext& c) {
  ReadNamed(j, v, c, {{"local", SimulationSpace::Local}, {"world", SimulationSpace::World}});
}

namespace {
using Reader = std::function<void(ParticleSystem&, const Json&, LoadContext&)>;

// A number with a lower bound; `strict` excludes the bound itself.
Reader AtLeast(float ParticleSystem::*m, float lo, bool strict) {
  return [m, lo, strict](ParticleSystem& p, const Json& j, LoadContext& c) {
    float v = 0;
    FieldReader<float>::Read(j, v, c);
    if (strict ? !(v > lo) : !(v >= lo))
      c.Fail("must be " + std::string(strict ? "above " : "at least ") + std::to_string(lo) + ", got " + ShortDump(j));
    p.*m = v;
  };
}

Reader RangeAtLeast(FloatRange ParticleSystem::*m, float lo, bool strict) {
  return [m, lo, strict](ParticleSystem& p, const Json& j, LoadContext& c) {
    FloatRange r;
    FieldReader<FloatRange>::Read(j, r, c);
    // Checking the minimum is enough: the range reader has already refused a minimum above the
    // maximum.
    if (strict ? !(r.min > lo) : !(r.min >= lo))
      c.Fail("values must be " + std::string(strict ? "above " : "at least ") + std::to_string(lo) + ", got " + ShortDump(j));
    p.*m = r;
  };
}
}  // namespace

void ParticleSystem::Describe() {
  // Lifetime must be above 0 because Integrate divides by it. angle has no upper limit here, as
  // Spawn cuts it at 90 degrees.
  RegisterType<ParticleSystem>("ParticleSystem")
      .Field("duration", AtLeast(&ParticleSystem::duration, 0, true))
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("maxParticles",
             [](ParticleSystem& p, const Json& j, LoadContext& c) {
               FieldReader<int>::Read(j, p.maxParticles, c);
               if (p.maxParticles < 0 || p.maxParticles > kMaxParticles)
                 c.Fail("expected a count from 0 to " + std::to_string(kMaxParticles) + ", got " + ShortDump(j));
             })
      .Field("rateOverTime",
             [](ParticleSystem& p, const Json& j, LoadContext& c) {
               // The lower bound goes through the shared reader, called on the spot; the upper
               // bound limits how many births Emit has to count in a step.
               AtLeast(&ParticleSystem::rateOverTime, 0, false)(p, j, c);
               if (p.rateOverTime > kMaxRate) c.Fail("expected at most 100000 particles a second, got " + ShortDump(j));
             })
      .Field("bursts",
             [](ParticleSystem& p, const Json& j, LoadContext& c) {
               FieldReader<std::vector<ParticleBurst>>::Read(j, p.bursts, c);
               if (p.bursts.size() > kMaxBursts)
                 c.Fail("expected at most " + std::to_string(kMaxBursts) + " bursts, got " + std::to_string(p.bursts.size()));
             })
      .Field("startLifetime", RangeAtLeast(&ParticleSystem::startLifetime, 0, true))
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", RangeAtLeast(&ParticleSystem::startSize, 0, false))
      .Field("startRotation", &ParticleSystem::startRotation)
      .Field("spin", &ParticleSystem::spin)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("startColors", &ParticleSystem::startColors)
      .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", AtLeast(&ParticleSystem::drag, 0, false))
      .Field("shape", &ParticleSystem::shape)
      .Field("radius", AtLeast(&ParticleSystem::radius, 0, false))
      .Field("angle", AtLeast(&ParticleSystem::angle, 0, false))
      .Field("shapeRotation", &ParticleSystem::shapeRotation)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("additive", &ParticleSystem::additive)
      .Field("stretch", AtLeast(&ParticleSystem::stretch, 0, false))
      .Field("look", &ParticleSystem::look)
      .Op("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
      .Op("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
      .Op("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear));
}

}  // namespace gf
