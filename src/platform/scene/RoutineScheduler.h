#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/routines/Routine.h"
#include "platform/scene/Object.h"

namespace gf {

class Behaviour;

// Runs the routines of one scene (the coroutine type itself lives in routines/). Each routine has an owner; it ends with the owner.
class RoutineScheduler {
 public:
  enum class Phase { Fixed, Frame };
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Behaviour* owner, Routine r);
  void Stop(RoutineHandle h);
  void StopAllOf(const Behaviour* owner);
  void StopAll();
  bool Running(RoutineHandle h) const;
  void Tick(Phase phase);
  size_t Count() const;

  static RoutineScheduler* Current();  // the one of the current scene

 private:
  struct Entry {
    uint64_t id;
    const Behaviour* owner;
    Ref<Behaviour> ownerRef;
    Routine::Handle h;
    bool stopped = false;
  };
  bool Due(const Entry& e, Phase phase) const;
  void Finish(Entry& e);
  void Compact();
  std::vector<Entry> entries_;
  uint64_t running_ = 0;
  uint64_t nextId_ = 1;
  int depth_ = 0;
};

}  // namespace gf
