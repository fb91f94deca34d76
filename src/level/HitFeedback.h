#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "base/RunState.h"
#include "level/Praise.h"
#include "platform/scene/Behaviour.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"

// What a hit feels like: the glass's clink (its pitch rising through a combo), a kick of the
// drawn view scaled by the hit's strength, a flash on the glass, shards flying on with the
// ball, and a combo counter over the platform for three or more hits each within a second of
// the last. It also keeps the attempt's report for the praise. Nothing here touches physics,
// timing or the game's random draws: a level plays out the same with it or without it.
class HitFeedback : public gf::Behaviour {
 public:
  static constexpr float kComboWindow = 1.f;  // seconds of game time between hits of a combo
  static constexpr int kComboShown = 3;

  static inline RunState<gf::Ref<HitFeedback>> instance;
  // This attempt's report; a new level scene starts it afresh.
  static inline RunState<LevelReport> report;
  static inline RunState<int> combo{0};
  static inline RunState<double> lastHitTime{-1e9};

  gf::Ref<gf::Camera> camera;
  gf::Ref<gf::Text> ComboText;  // shown over the platform
  std::string ShardsPrefab = "Prefabs/Effects/GlassShards";
  float KickPerStrength = 0.07f;  // metres of view kick for a plain shot
  float KickSeconds = 0.09f;      // time constant of its decay
  float FlashSeconds = 0.16f;

  // A ball struck glass at `point`, moving at `ballVelocity`; strength about 1 for a plain
  // shot. Sound always; the rest when the level scene has its feedback object.
  static void CylinderHit(gf::GameObject* cylinder, glm::vec3 point, glm::vec3 ballVelocity, float strength);
  static void CylinderGone(gf::GameObject* cylinder);
  static void ObstacleHit();
  static void Shot();
  static bool MotionReduced();
  // Plays an effect (and those below it) without taking seeds from the shared effects
  // stream: other effects' lives hang on that stream (a TNT block goes when its blast's
  // particles die), so an effect added for feel must leave it where it was.
  static void PlayApart(gf::ParticleSystem* ps);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;
  glm::vec3 Kick() const;  // the view offset of this frame
  static void Describe();

 private:
  struct Flash {
    gf::Ref<gf::MeshRenderer> renderer;
    glm::vec3 base{0.f};
    float age = 0;
  };
  void Feel(gf::GameObject* cylinder, glm::vec3 point, glm::vec3 velocity, float strength, int combo);
  void ShowCombo(glm::vec3 point, int count);
  // Made with the scene and reused in turn: objects made mid-level would change what the
  // bot's cached view of the scene sees, and so its timing.
  static constexpr int kShardPool = 6;
  std::vector<gf::Ref<gf::GameObject>> shards_;
  size_t nextShards_ = 0;
  float kick_ = 0, kickAge_ = 0;
  std::vector<Flash> flashes_;
  float comboShownFor_ = -1;
  float comboSize_ = 1.f;
};
