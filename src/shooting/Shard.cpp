/*
 * Bursts a block of pieces when a ball enters its trigger. Each entry frees and pushes the pieces
 * again and starts another removal routine, but only the first plays the sound.
 */
#include "shooting/Shard.h"

#include <string>

#include "base/Tags.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "services/SoundsManager.h"

using namespace gf;

void Shard::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag(tags::Ball)) return;
  if (++bursts_ == 1)
    if (SoundsManager* s = SoundsManager::instance.Get()) s->ShardSound();
  const glm::vec3 centre = transform().position();
  for (const Ref<Rigidbody>& r : pieces) {
    Rigidbody* rb = r.Get();
    if (!rb) continue;
    rb->SetKinematic(false);
    glm::vec3 d = rb->transform().position() - centre;
    // Normalizing gives each piece the same impulse of 10 at any distance; a piece at the centre
    // has no direction to normalize, so it goes up.
    if (glm::length(d) < 1e-6f) d = {0, 1, 0};
    rb->AddForce(glm::normalize(d) * 10.f, ForceMode::Impulse);
  }
  StartRoutine(RemovePieces());
}

Routine Shard::RemovePieces() {
  co_await WaitSeconds{3.0};
  Destroy(gameObject());
}

void Shard::Describe() {
  RegisterType<Shard>("Shard").Field("pieces", [](Shard& s, const Json& j, LoadContext& c) {
    // Only an array's length is checked here; other values go on to FieldReader.
    if (j.is_array() && j.size() > kMaxPieces)
      c.Fail("a shard holds at most " + std::to_string(kMaxPieces) + " pieces, got " + std::to_string(j.size()));
    FieldReader<std::vector<Ref<Rigidbody>>>::Read(j, s.pieces, c);
  });
}
