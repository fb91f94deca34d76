#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gf {

// A list of callbacks without arguments, each added under a key (its owner) so it can be
// removed again, also while the list is being invoked (the removal counts from the next call).
class Event {
 public:
  void Add(const void* key, std::function<void()> fn) { items_.push_back({key, std::move(fn), {}, false}); }
  // A callback bound to an object: it drops out once `life` (the object's, Object::Life) ends,
  // even if the owner never removes it.
  void Add(const void* key, std::function<void()> fn, std::weak_ptr<char> life) {
    items_.push_back({key, std::move(fn), std::move(life), true});
  }
  // Every callback of the owner goes, however often it was added: none may outlive it.
  void Remove(const void* key) {
    std::erase_if(items_, [key](const Item& it) { return it.key == key || it.Dead(); });
  }
  bool Contains(const void* key) const {
    for (auto& it : items_)
      if (it.key == key && !it.Dead()) return true;
    return false;
  }
  void Invoke() {
    auto copy = items_;
    for (auto& it : copy)
      if (!it.Dead()) it.fn();
  }
  size_t size() const {
    size_t n = 0;
    for (auto& it : items_) n += it.Dead() ? 0 : 1;
    return n;
  }
  void Clear() { items_.clear(); }

 private:
  struct Item {
    const void* key;
    std::function<void()> fn;
    std::weak_ptr<char> life;
    bool guarded;
    bool Dead() const { return guarded && life.expired(); }
  };
  std::vector<Item> items_;
};

}  // namespace gf
