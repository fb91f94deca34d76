#pragma once
#include <cstddef>

#include "base/RunState.h"
#include "platform/core/Event.h"
#include "platform/scene/Behaviour.h"

// The targets of the layout in play, in the two kinds the level counts (plain cylinders and
// the watching ones). The targets add and remove themselves; whoever decides the level's end
// listens to `LastGone` instead of counting every frame. It lives below the level flow and the
// world, so neither needs the other's header.
class TargetList {
 public:
  enum class Kind { Plain, Watching };

  static void Add(Kind kind, gf::Behaviour* target);
  // Fires `LastGone` when this removal leaves no target of either kind.
  static void Remove(Kind kind, const gf::Behaviour* target);
  static int Count() { return static_cast<int>(plain_.size() + watching_.size()); }
  static const gf::RefList<gf::Behaviour>& Of(Kind kind) { return kind == Kind::Plain ? plain_ : watching_; }
  // Called once each time the list goes from some targets to none.
  static inline RunState<gf::Event> LastGone;

  // A typed view of one kind, for callers that know the world's types.
  template <class T>
  class View {
   public:
    explicit constexpr View(Kind kind) : kind_(kind) {}
    class iterator {
     public:
      using It = gf::RefList<gf::Behaviour>::iterator;
      explicit iterator(It at) : at_(at) {}
      T* operator*() const { return static_cast<T*>(*at_); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }

     private:
      It at_;
    };
    iterator begin() const { return iterator(Of(kind_).begin()); }
    iterator end() const { return iterator(Of(kind_).end()); }
    size_t size() const { return Of(kind_).size(); }
    bool empty() const { return Of(kind_).empty(); }
    T* operator[](size_t i) const { return static_cast<T*>(Of(kind_)[i]); }

   private:
    Kind kind_;
  };

 private:
  static inline RunState<gf::RefList<gf::Behaviour>> plain_;
  static inline RunState<gf::RefList<gf::Behaviour>> watching_;
  static inline RunState<bool> armed_{false};  // a target was listed since the last `LastGone`
};
