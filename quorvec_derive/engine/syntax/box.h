// Box<T>: the sole owner of one heap object, without the weight of <memory>.
#pragma once

#include <utility>

namespace qv {

/// Owns a T on the heap, or nothing; moves hand it over, destruction frees it.
template <class T>
class Box {
 public:
  Box() = default;
  explicit Box(T* owned) : p_(owned) {}
  Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Box& operator=(Box&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { delete p_; }

  /// A box holding T constructed from args.
  template <class... Args>
  static Box make(Args&&... args) {
    return Box(new T(std::forward<Args>(args)...));
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  /// Frees what is held and holds `owned` instead.
  void reset(T* owned = nullptr) {
    T* old = std::exchange(p_, owned);
    delete old;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace qv
