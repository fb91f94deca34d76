/*
 * A ball's contact runs one blast: the effect plays, the model and signs vanish, sound and haptics
 * fire if their services exist, and bodies in range get an explosion force. The contact handler
 * destroys nothing; that is left to DestroyGO, an operation registered by name, so a further
 * contact before it repeats the whole blast. Describe lets the loader set the radius, the force
 * and the three object references.
 */
#include "shooting/TntBlock.h"

#include <cmath>
#include <string>

#include "base/Tags.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "services/Haptics.h"
#include "services/SoundsManager.h"

using namespace gf;

void TntBlock::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject.Get();
  if (!other || !other->CompareTag(tags::Ball)) return;
  ++blasts_;
  if (GameObject* fx = explosionPS.Get()) {
    // Switched on before Play, so the particle system starts on an active object.
    fx->SetActive(true);
    if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
  }
  if (modelGO) modelGO->SetActive(false);
  if (signsGO) signsGO->SetActive(false);
  if (SoundsManager* s = SoundsManager::instance.Get()) s->ExplosionSound();
  if (Haptics* h = Haptics::instance.Get()) h->ExplosionTaptics();
  const glm::vec3 centre = transform().position();
  for (Collider* col : Physics::OverlapSphere(centre, explionRadius)) {
    // Only a body on the collider's own object, as the blast's rule has it.
    if (Rigidbody* rb = col->gameObject()->GetComponent<Rigidbody>())
      rb->AddExplosionForce(explionForce, centre, explionRadius, 3.f, ForceMode::Force);
  }
}

void TntBlock::DestroyGO() { Destroy(gameObject()); }

namespace {
void ReadNonNegative(float& out, const Json& j, LoadContext& c) {
  if (!j.is_number()) c.Fail("expected a number, got " + j.dump());
  float v = j.get<float>();
  // Checked after the narrowing to float, so a JSON number too large for one, such as 1e39,
  // arrives as infinity and is refused; 0 is allowed.
  if (!std::isfinite(v) || v < 0) c.Fail("must be a number of at least 0, got " + j.dump());
  out = v;
}
}  // namespace

void TntBlock::Describe() {
  RegisterType<TntBlock>("TntBlock")
      .Field("explionRadius", [](TntBlock& b, const Json& j, LoadContext& c) { ReadNonNegative(b.explionRadius, j, c); })
      .Field("explionForce", [](TntBlock& b, const Json& j, LoadContext& c) { ReadNonNegative(b.explionForce, j, c); })
      .Field("explosionPS", &TntBlock::explosionPS)
      .Field("modelGO", &TntBlock::modelGO)
      .Field("signsGO", &TntBlock::signsGO)
      .Op("DestroyGO", &TntBlock::DestroyGO);
}
