#pragma once
#include <memory>
#include <string>
#include <vector>

namespace gf {

// Base of everything that lives in a scene and can be destroyed. Ref<T> reads as empty once
// the target is gone, so nothing keeps a dangling pointer across frames.
class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  bool Alive() const { return life_ != nullptr; }
  std::weak_ptr<char> Life() const { return life_; }

 protected:
  // Called when the object is destroyed: every Ref to it reads empty from now on.
  void Kill() { life_.reset(); }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {  // NOLINT: implicit on purpose, like assigning a reference field
    if (p) life_ = static_cast<const Object*>(p)->Life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

// A registry of objects: handles, so a destroyed target drops out by itself. Iteration and the
// count see the live targets only; each target is listed once.
template <class T>
class RefList {
 public:
  class iterator {
   public:
    using It = typename std::vector<Ref<T>>::const_iterator;
    iterator(It at, It end) : at_(at), end_(end) { Skip(); }
    T* operator*() const { return at_->Get(); }
    iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    void Skip() {
      while (at_ != end_ && !*at_) ++at_;
    }
    It at_, end_;
  };

  void Add(T* p) {
    if (!p || Contains(p)) return;
    Prune();
    items_.push_back(p);
  }
  void Remove(const T* p) {
    std::erase_if(items_, [p](const Ref<T>& r) { return !r || r.Get() == p; });
  }
  bool Contains(const T* p) const {
    for (const Ref<T>& r : items_)
      if (r && r.Get() == p) return true;
    return false;
  }
  size_t size() const {
    size_t n = 0;
    for (const Ref<T>& r : items_) n += r ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }
  // The i-th live target.
  T* operator[](size_t i) const {
    for (T* p : *this)
      if (i-- == 0) return p;
    return nullptr;
  }
  void clear() { items_.clear(); }
  iterator begin() const { return iterator(items_.begin(), items_.end()); }
  iterator end() const { return iterator(items_.end(), items_.end()); }

 private:
  void Prune() {
    std::erase_if(items_, [](const Ref<T>& r) { return !r; });
  }
  std::vector<Ref<T>> items_;
};

}  // namespace gf
