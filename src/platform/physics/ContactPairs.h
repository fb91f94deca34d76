#pragma once
// The pairs of shapes touching after each step, kept sorted from step to step, and the
// Begin/End and trigger events their changes make; the Contact records with their points are
// made only when asked for.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "platform/physics/Bodies.h"
#include "platform/physics/PhysicsTypes.h"

namespace gf::physics {

// A pair of shapes, packed so that ordering compares two integers: slot A (the lower) and slot
// B, then shape A and shape B.
struct PairKey {
  uint64_t slots = 0, shapes = 0;
  static PairKey Of(uint32_t slotA, uint32_t slotB, ShapeId shapeA, ShapeId shapeB) {
    return {(uint64_t(slotA) << 32) | slotB, (uint64_t(shapeA) << 32) | shapeB};
  }
  uint32_t slotA() const { return uint32_t(slots >> 32); }
  uint32_t slotB() const { return uint32_t(slots); }
  ShapeId shapeA() const { return ShapeId(shapes >> 32); }
  ShapeId shapeB() const { return ShapeId(shapes); }
  bool operator==(const PairKey& o) const { return slots == o.slots && shapes == o.shapes; }
  // Branch-free: the binary search over the pairs runs for every touching pair every step.
  bool operator<(const PairKey& o) const { return (slots < o.slots) | ((slots == o.slots) & (shapes < o.shapes)); }
};

// The first pair not below `key` in the sorted range, without branches in the loop.
inline const PairKey* LowerBound(const PairKey* first, size_t n, const PairKey& key) {
  if (n == 0) return first;
  while (n > 1) {
    const size_t half = n / 2;
    first = first[half - 1] < key ? first + half : first;
    n -= half;
  }
  return first + (*first < key);
}

struct ContactPairs {
  ContactPairs(btCollisionDispatcher& d, const std::vector<BodyRec>& b) : dispatcher(d), bodies(b) {}

  BodyId IdOf(uint32_t slot) const { return {slot, bodies[slot].generation}; }
  // The pairs touching after the last step, sorted, and whether each is a trigger pair: all a
  // step needs. The Contact records are made from them (and the manifolds' points) only when
  // asked for, or before a change that drops manifolds.
  std::vector<PairKey> keys;
  std::vector<char> trig;  // parallel to keys
  std::vector<Contact> contacts;
  bool contactsMade = true;  // `contacts` stands for `keys` and the manifolds as they are
  std::vector<ContactEvent> events;
  std::vector<ContactEvent> pending;

  ContactEvent MakeEvent(ContactEventType type, const PairKey& k) const;

  // Ends the current pairs that `match` picks; their End/Exit events wait for the next Step.
  template <class Pred>
  void EndPairs(Pred match) {
    size_t w = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (match(keys[i])) {
        pending.push_back(MakeEvent(trig[i] ? ContactEventType::TriggerExit : ContactEventType::End, keys[i]));
        continue;
      }
      if (w != i) {
        keys[w] = keys[i];
        trig[w] = trig[i];
        if (contactsMade) contacts[w] = std::move(contacts[i]);
      }
      ++w;
    }
    keys.resize(w);
    trig.resize(w);
    if (contactsMade) contacts.resize(w);
  }

  // Scratch of CollectContacts, kept between steps so a step allocates nothing once warm.
  // A run is a manifold's points of one shape pair that is new in this step, its key packed
  // for cheap comparison; `manifold` is the manifold's place, `lead` whether it is the
  // manifold's first run.
  struct Run {
    PairKey key;
    uint32_t first, count, manifold;
    bool lead;
    uint32_t at = 0;  // its entry after the merge
    // By pair, then in manifold order, as a stable sort would leave them.
    bool operator<(const Run& o) const { return key < o.key || (key == o.key && first < o.first); }
  };
  static constexpr uint32_t kNoPair = UINT32_MAX;
  std::vector<ContactPoint> pointScratch;  // points of the new pairs
  std::vector<Run> freshScratch;
  // Per manifold, by its place in the dispatcher: the entry of `keys` of its first run, or
  // kNoPair. Bullet keeps its manifolds in place from step to step (a released one's place
  // takes the last), so last step's entry is nearly always right and the binary search is the
  // exception. A manifold's later runs (compounds) guess the entry after the one before.
  std::vector<uint32_t> hints, hintsScratch;
  std::vector<uint32_t> remap;  // per entry of `keys`: where it went when the ended pairs left
  std::vector<uint32_t> movedScratch;
  // A pair that ended in this step, or (at: its entry) one whose trigger flag changed.
  struct Gone {
    PairKey key;
    bool trigger;
    uint32_t at;
  };
  std::vector<Gone> goneScratch;
  std::vector<char> seen;  // per entry of `keys`: found again in this step
  bool triggersChanged = false;  // some body's trigger flag changed since the last step

  uint32_t FindPair(const PairKey& key, uint32_t guess) const {
    if (guess < keys.size() && keys[guess] == key) return guess;
    const PairKey* at = LowerBound(keys.data(), keys.size(), key);
    return at != keys.data() + keys.size() && *at == key ? uint32_t(at - keys.data()) : kNoPair;
  }
  // The guess for a run: the manifold's hint for its first run, the entry after the last
  // run's for the others.
  uint32_t Guess(uint32_t manifold, bool lead, uint32_t last) const {
    if (!lead) return last + 1;
    return manifold < hints.size() ? hints[manifold] : kNoPair;
  }

  // The one walk of the step's touching points, in manifold order: onRun(manifold, lead, key)
  // at each run of one pair of shapes (lead: the manifold's first), which returns whether it
  // wants the run's points, then onPoint(point) for each of them.
  // Per manifold place: the bodies of its pair and its key when it has no compound, as of the
  // last walk. Good while no body or shape was made or removed since (`shapesEpoch`): then the
  // same two bodies make the same key, and the usual manifold is walked without reading them.
  struct Memo {
    const btCollisionObject* o0 = nullptr;
    const btCollisionObject* o1 = nullptr;
    PairKey key;
    bool swap = false;
  };
  std::vector<Memo> memo;
  uint64_t shapesEpoch = 0, memoEpoch = UINT64_MAX;

  template <class OnRun, class OnPoint>
  void ForEachRun(OnRun&& onRun, OnPoint&& onPoint);

  void MakeContacts();

  void CollectContacts();

  btCollisionDispatcher& dispatcher;
  const std::vector<BodyRec>& bodies;
};

}  // namespace gf::physics
