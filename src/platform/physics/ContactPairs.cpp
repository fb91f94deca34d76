#include "platform/physics/ContactPairs.h"

#include <algorithm>

namespace gf::physics {

using detail::ToGlm;

ContactEvent ContactPairs::MakeEvent(ContactEventType type, const PairKey& k) const {
  ContactEvent e;
  e.type = type;
  e.bodyA = IdOf(k.slotA());
  e.bodyB = IdOf(k.slotB());
  e.shapeA = k.shapeA();
  e.shapeB = k.shapeB();
  const BodyRec& a = bodies[k.slotA()];
  const BodyRec& b = bodies[k.slotB()];
  e.bodyUserA = a.userId;
  e.bodyUserB = b.userId;
  for (const ShapeRec& s : a.shapes)
    if (s.id == k.shapeA()) e.shapeUserA = s.userId;
  for (const ShapeRec& s : b.shapes)
    if (s.id == k.shapeB()) e.shapeUserB = s.userId;
  return e;
}

template <class OnRun, class OnPoint>
void ContactPairs::ForEachRun(OnRun&& onRun, OnPoint&& onPoint) {
  const int n = dispatcher.getNumManifolds();
  // Read once: the dispatcher is reached through a reference the callbacks might alias.
  btPersistentManifold* const* manifolds = dispatcher.getInternalManifoldPointer();
  if (memoEpoch != shapesEpoch) {
    memo.assign(size_t(n), Memo{});
    memoEpoch = shapesEpoch;
  } else if (memo.size() < size_t(n)) {
    memo.resize(size_t(n));
  }
  auto point = [&](const btManifoldPoint& p, bool swap) {
    onPoint(swap ? ContactPoint{ToGlm(p.m_positionWorldOnA), -ToGlm(p.m_normalWorldOnB), p.getDistance()}
                 : ContactPoint{ToGlm(p.m_positionWorldOnB), ToGlm(p.m_normalWorldOnB), p.getDistance()});
  };
  // The manifold's touching points as one run of `key`.
  auto oneRun = [&](const btPersistentManifold* m, int np, uint32_t i, const PairKey& key, bool swap) {
    int j = 0;
    while (j < np && m->getContactPoint(j).getDistance() > 0) ++j;
    if (j == np || !onRun(i, true, key)) return;
    for (; j < np; ++j)
      if (const btManifoldPoint& p = m->getContactPoint(j); p.getDistance() <= 0) point(p, swap);
  };
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = manifolds[i];
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    Memo& mm = memo[size_t(i)];
    if (mm.o0 == o0 && mm.o1 == o1) {
      oneRun(m, np, uint32_t(i), mm.key, mm.swap);
      continue;
    }
    mm = Memo{};
    const int s0 = o0->getUserIndex();
    const int s1 = o1->getUserIndex();
    if (s0 < 0 || s1 < 0) continue;
    const BodyRec& b0 = bodies[size_t(s0)];
    const BodyRec& b1 = bodies[size_t(s1)];
    const bool swap = s1 < s0;
    const uint32_t lo = uint32_t(swap ? s1 : s0), hi = uint32_t(swap ? s0 : s1);
    auto keyOf = [&](int child0, int child1) {
      const ShapeId sh0 = b0.ShapeOfChild(child0);
      const ShapeId sh1 = b1.ShapeOfChild(child1);
      return swap ? PairKey::Of(lo, hi, sh1, sh0) : PairKey::Of(lo, hi, sh0, sh1);
    };
    // Without a compound every point of the manifold is of the same pair of shapes: one key.
    if (!b0.compound && !b1.compound) {
      mm = {o0, o1, keyOf(-1, -1), swap};
      oneRun(m, np, uint32_t(i), mm.key, swap);
      continue;
    }
    bool inRun = false, want = false;
    PairKey runKey;
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() > 0) continue;
      const PairKey key = keyOf(p.m_index0, p.m_index1);
      if (!inRun || !(key == runKey)) {
        want = onRun(uint32_t(i), !inRun, key);
        inRun = true;
        runKey = key;
      }
      if (want) point(p, swap);
    }
  }
}

void ContactPairs::MakeContacts() {
  if (contactsMade) return;
  contactsMade = true;
  contacts.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    Contact& c = contacts[i];
    c.bodyA = IdOf(keys[i].slotA());
    c.bodyB = IdOf(keys[i].slotB());
    c.shapeA = keys[i].shapeA();
    c.shapeB = keys[i].shapeB();
    c.trigger = trig[i] != 0;
    c.points.clear();
  }
  std::vector<ContactPoint>* into = nullptr;
  uint32_t last = kNoPair;
  ForEachRun(
      [&](uint32_t manifold, bool lead, const PairKey& key) {
        last = FindPair(key, Guess(manifold, lead, last));
        into = last != kNoPair ? &contacts[last].points : nullptr;
        return into != nullptr;
      },
      [&](const ContactPoint& cp) { into->push_back(cp); });
}

void ContactPairs::CollectContacts() {
  contactsMade = false;  // the step moved the points
  std::vector<ContactPoint>& pts = pointScratch;
  std::vector<Run>& fresh = freshScratch;
  std::vector<uint32_t>& nowHints = hintsScratch;
  pts.clear();
  fresh.clear();
  nowHints.assign(size_t(dispatcher.getNumManifolds()), kNoPair);
  seen.assign(keys.size(), 0);
  size_t seenCount = 0;
  // Most pairs touched in the last step too: they are found by last step's place or a binary
  // search, and only the new pairs are gathered and sorted, so that the pairs stay in key
  // order without sorting them all every step. The points of a pair that goes on are not
  // read.
  uint32_t last = kNoPair;
  ForEachRun(
      [&](uint32_t manifold, bool lead, const PairKey& key) {
        last = FindPair(key, Guess(manifold, lead, last));
        if (lead) nowHints[manifold] = last;
        if (last == kNoPair) {
          fresh.push_back({key, uint32_t(pts.size()), 0, manifold, lead});
          return true;
        }
        if (!seen[last]) {
          seen[last] = 1;
          ++seenCount;
        }
        return false;
      },
      [&](const ContactPoint& cp) {
        pts.push_back(cp);
        ++fresh.back().count;
      });
  hints.swap(nowHints);
  // The usual step: the same pairs as before.
  if (fresh.empty() && seenCount == keys.size() && !triggersChanged) return;
  const bool recheckTriggers = triggersChanged;
  if (recheckTriggers) MakeContacts();  // a pair that stops being a trigger begins with its points
  triggersChanged = false;
  std::sort(fresh.begin(), fresh.end());
  auto isTrigger = [&](const PairKey& k) { return bodies[k.slotA()].trigger || bodies[k.slotB()].trigger; };

  // In place, so that the pairs before the first change are not touched. First the pairs
  // that ended leave and the rest close up; what ended waits in `gone` for its event.
  std::vector<Gone>& gone = goneScratch;
  gone.clear();
  remap.resize(keys.size());
  // The entries below the first that ended stay where they are (remap: themselves).
  const size_t kept = recheckTriggers ? 0 : size_t(std::find(seen.begin(), seen.end(), char(0)) - seen.begin());
  size_t w = kept;
  for (size_t i = kept; i < keys.size(); ++i) {
    if (!seen[i]) {
      gone.push_back({keys[i], trig[i] != 0, kNoPair});
      remap[i] = kNoPair;
      continue;
    }
    keys[w] = keys[i];
    trig[w] = trig[i];
    // Only SetTrigger changes whether a pair that goes on is a trigger pair: it ends and
    // begins again, with its points (`contacts` was made above, in the old order).
    if (recheckTriggers) {
      const bool trigger = isTrigger(keys[w]);
      if ((trig[w] != 0) != trigger) {
        gone.push_back({keys[w], trig[w] != 0, uint32_t(i)});
        trig[w] = trigger;
      }
    }
    remap[i] = uint32_t(w++);
  }
  // Then the new pairs go in from the back, moving only the pairs above them.
  size_t groups = 0;
  for (size_t f = 0; f < fresh.size(); ++f) groups += f == 0 || !(fresh[f].key == fresh[f - 1].key);
  std::vector<uint32_t>& moved = movedScratch;  // per closed-up entry above `a`: its final place
  moved.resize(w);
  keys.resize(w + groups);
  trig.resize(w + groups);
  size_t out = w + groups, a = w, f = fresh.size();
  while (f > 0) {
    size_t g = f - 1;
    while (g > 0 && fresh[g - 1].key == fresh[f - 1].key) --g;
    const PairKey key = fresh[g].key;
    while (a > 0 && key < keys[a - 1]) {
      --out;
      --a;
      keys[out] = keys[a];
      trig[out] = trig[a];
      moved[a] = uint32_t(out);
    }
    --out;
    keys[out] = key;
    trig[out] = isTrigger(key);
    for (size_t r = g; r < f; ++r) fresh[r].at = uint32_t(out);
    f = g;
  }

  // The events in key order: pairs that ended, pairs that began (a trigger change: both).
  size_t e = 0;
  f = 0;
  while (e < gone.size() || f < fresh.size()) {
    if (f == fresh.size() || (e < gone.size() && gone[e].key < fresh[f].key)) {
      const Gone& x = gone[e++];
      events.push_back(MakeEvent(x.trigger ? ContactEventType::TriggerExit : ContactEventType::End, x.key));
      if (x.at == kNoPair) continue;
      const bool trigger = !x.trigger;
      ContactEvent b = MakeEvent(trigger ? ContactEventType::TriggerEnter : ContactEventType::Begin, x.key);
      if (!trigger) b.points = contacts[x.at].points;
      events.push_back(std::move(b));
      continue;
    }
    const uint32_t at = fresh[f].at;
    const bool trigger = trig[at] != 0;
    ContactEvent b = MakeEvent(trigger ? ContactEventType::TriggerEnter : ContactEventType::Begin, keys[at]);
    for (; f < fresh.size() && fresh[f].at == at; ++f)
      if (!trigger) b.points.insert(b.points.end(), pts.begin() + fresh[f].first, pts.begin() + fresh[f].first + fresh[f].count);
    events.push_back(std::move(b));
  }
  contactsMade = false;  // made above for the old pairs
  // The hints follow their pairs to their new places.
  for (uint32_t& h : hints) {
    if (h == kNoPair) continue;
    const uint32_t c = h < kept ? h : remap[h];
    h = c == kNoPair || c < a ? c : moved[c];
  }
  for (const Run& r : fresh)
    if (r.lead) hints[r.manifold] = r.at;
}

}  // namespace gf::physics
