#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace gf {

// A list of callbacks without arguments, each added under a key (its owner) so it can be
// removed again, also while the list is being invoked (the removal counts from the next call).
class Event {
 public:
  void Add(const void* key, std::function<void()> fn) { items_.push_back({key, std::move(fn)}); }
  // Every callback of the owner goes, however often it was added: none may outlive it.
  void Remove(const void* key) {
    std::erase_if(items_, [key](const auto& it) { return it.first == key; });
  }
  bool Contains(const void* key) const {
    for (auto& it : items_)
      if (it.first == key) return true;
    return false;
  }
  void Invoke() {
    auto copy = items_;
    for (auto& it : copy) it.second();
  }
  size_t size() const { return items_.size(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<const void*, std::function<void()>>> items_;
};

}  // namespace gf
