#pragma once
#include <deque>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Behaviour.h"

namespace gf {

struct TrailPoint {
  glm::vec3 position{0.f};  // world
  double time = 0;          // trail clock (game seconds) when it was laid
  double distance = 0;      // metres the node had travelled since the trail started
};

struct TrailVertex {
  glm::vec3 position{0.f};  // world
  float width = 0;
  glm::vec4 color{1.f};
  double distance = 0;  // along the path, as in TrailPoint
  float rotation = 0;  // degrees, for marks
};

// How the path is drawn: one ribbon, a ribbon broken into dashes, or marks (soft dots or
// twinkling sparkles) every `spacing` metres. Dashes and marks are fixed to the distance
// travelled, so they stay in place in the world instead of sliding with the node.
enum class TrailStyle { Ribbon = 0, Dashes = 1, Dots = 2, Sparkles = 3 };

// A ribbon behind a moving node: the node's world positions over the last `time` seconds of
// game time. A point is laid when the node has moved `minVertexDistance` from the last one;
// points older than `time` drop each frame. Points are kept in world space, so the trail
// carries on unchanged when its node is re-parented. Width and colour run from the start
// values at the node to the end values at `time` seconds of age. Enabling the component
// starts a fresh trail (no streak from where it was last seen).
class TrailRenderer : public Behaviour {
 public:
  float time = 0.5f;
  float minVertexDistance = 0.1f;
  float widthStart = 0.2f;
  float widthEnd = 0.f;
  glm::vec4 colorStart{1.f};
  glm::vec4 colorEnd{1.f, 1.f, 1.f, 0.f};
  bool emitting = true;  // off: no new points; the old ones still age away
  TrailStyle style = TrailStyle::Ribbon;
  float spacing = 0.3f;     // metres from one dash or mark to the next, > 0
  float dashLength = 0.5f;  // share of the spacing a dash covers, 0..1
  bool additive = false;    // adds light instead of covering

  void Clear();
  const std::deque<TrailPoint>& points() const { return points_; }  // oldest first
  // What to draw: from the node (its current position while emitting) back to the oldest point.
  std::vector<TrailVertex> Vertices() const;
  // Dashes or marks of one trail at most, the newest: a node that jumps far (teleported while
  // its trail still holds old points) must not make millions of them.
  static constexpr size_t kMaxPieces = 256;
  // The ribbons to draw, newest point first in each: the whole path, or its dashes. None for
  // the mark styles.
  std::vector<std::vector<TrailVertex>> Ribbons() const;
  // The marks of the Dots and Sparkles styles (width = size across), newest first. Sparkles
  // twinkle: their size and turn change with the trail clock.
  std::vector<TrailVertex> Marks() const;

  // One step of dt seconds: drop old points, lay a new one if the node moved far enough.
  void Sample(float dt);

  void Awake() override;
  void OnEnable() override;
  static void Describe();  // registers "TrailRenderer"

 private:
  TrailVertex At(const glm::vec3& p, double age) const;
  std::deque<TrailPoint> points_;
  double clock_ = 0;
  double travelled_ = 0;
};

}  // namespace gf
