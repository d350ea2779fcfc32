// Vec<T>: the engine's growable array. std::vector emits dozens of functions for every element
// type it is instantiated with; this one keeps to the few the engine calls, with raw pointers as
// iterators and its allocation in non-template functions, so each element type costs little code.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace qv {

namespace vec_storage {

/// Room for `count` elements of `size` bytes. Failure throws std::bad_alloc, as operator new
/// does, which the entry points report as running out of memory.
void* allocate(std::size_t count, std::size_t size);
/// `block`, with `used` elements of `size` bytes, moved to room for `count` elements by its bytes:
/// for elements that are trivially copyable. Throws like allocate.
void* reallocate(void* block, std::size_t used, std::size_t count, std::size_t size);
void release(void* block) noexcept;
/// The capacity to grow `capacity` to when `needed` elements of `size` bytes must fit: doubling, so
/// that a run of appends copies each element a constant number of times on average, and starting at
/// a few elements, since most vectors stay small and the first steps of doubling are all moves.
std::size_t grown(std::size_t capacity, std::size_t needed, std::size_t size);

}  // namespace vec_storage

/// A contiguous array of T that grows on demand, read and written with the names std::vector uses.
/// Elements move to new storage by their bytes when T is trivially copyable (Token, Mark, integers),
/// else one by one with T's move constructor, which must not throw.
template <class T>
class Vec {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  Vec() = default;
  // The constructors below delegate to Vec() so that, should an element's constructor throw,
  // the destructor frees what was built.
  explicit Vec(std::size_t n) : Vec() { resize(n); }
  Vec(std::size_t n, const T& value) : Vec() { resize(n, value); }
  Vec(std::initializer_list<T> items) : Vec() { append(items.begin(), items.end()); }
  Vec(const Vec& o) : Vec() { append(o.begin(), o.end()); }
  Vec(Vec&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      free_all();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      cap_ = std::exchange(o.cap_, 0);
    }
    return *this;
  }
  ~Vec() { free_all(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return cap_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    // When full, the new element is made before the old storage goes: args may refer into it.
    if (size_ == cap_) return push_grown(T(std::forward<Args>(args)...));
    T* slot = new (data_ + size_) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  void pop_back() { data_[--size_].~T(); }
  /// Removes the element at pos, moving those after it down.
  T* erase(const T* pos) {
    const std::size_t at = static_cast<std::size_t>(pos - data_);
    for (std::size_t i = at + 1; i < size_; ++i) data_[i - 1] = std::move(data_[i]);
    pop_back();
    return data_ + at;
  }
  void clear() { shrink_to(0); }
  void reserve(std::size_t n) {
    if (n > cap_) move_to(n);
  }
  void shrink_to_fit() {
    if (size_ < cap_) move_to(size_);
  }
  /// Value-initialises the elements added.
  void resize(std::size_t n) { resize_with(n, nullptr); }
  void resize(std::size_t n, const T& value) { resize_with(n, &value); }
  void assign(std::size_t n, const T& value) {
    if (&value >= data_ && &value < data_ + size_) {
      T copy(value);
      return assign(n, copy);
    }
    clear();
    resize_with(n, &value);
  }

  /// Inserts copies of [first, last), which lies outside this vector, before pos.
  T* insert(const T* pos, const T* first, const T* last) {
    const std::size_t at = static_cast<std::size_t>(pos - data_);
    if constexpr (kBytewise) {
      const std::size_t n = static_cast<std::size_t>(last - first);
      if (n == 0) return data_ + at;  // the pointers may be null, which memcpy must not see
      make_room(size_ + n);
      if (at != size_) std::memmove(static_cast<void*>(data_ + at + n), data_ + at, (size_ - at) * sizeof(T));
      std::memcpy(static_cast<void*>(data_ + at), first, n * sizeof(T));
      size_ += n;
    } else {
      const std::size_t old_size = size_;
      append(first, last);
      if (at == old_size) return data_ + at;  // at the end: appending was all of it
      // Rotates the new elements in front of the old tail: reversing both parts, then the whole.
      reverse(at, old_size);
      reverse(old_size, size_);
      reverse(at, size_);
    }
    return data_ + at;
  }

  friend bool operator==(const Vec& a, const Vec& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i)
      if (!(a.data_[i] == b.data_[i])) return false;
    return true;
  }

 private:
  static constexpr bool kBytewise = std::is_trivially_copyable_v<T>;
  static_assert(kBytewise || std::is_nothrow_move_constructible_v<T>, "elements move to new storage without throwing");
  static_assert(alignof(T) <= alignof(std::max_align_t), "storage comes from malloc");

  /// Copies [first, last), which lies outside this vector, onto the end.
  void append(const T* first, const T* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n == 0) return;  // the pointers may be null, which memcpy must not see
    make_room(size_ + n);
    if constexpr (kBytewise) {
      std::memcpy(static_cast<void*>(data_ + size_), first, n * sizeof(T));
      size_ += n;
    } else {
      for (; first != last; ++first, ++size_) new (data_ + size_) T(*first);
    }
  }
  T& push_grown(T&& value) {
    make_room(size_ + 1);
    T* slot = new (data_ + size_) T(std::move(value));
    ++size_;
    return *slot;
  }
  /// Grows, by doubling, until n elements fit.
  void make_room(std::size_t n) {
    if (n > cap_) move_to(vec_storage::grown(cap_, n, sizeof(T)));
  }
  /// Moves the elements to storage for exactly `capacity` (at least size_) elements.
  void move_to(std::size_t capacity) {
    if (capacity == 0) {
      vec_storage::release(data_);
      data_ = nullptr;
    } else if constexpr (kBytewise) {
      data_ = static_cast<T*>(vec_storage::reallocate(data_, size_, capacity, sizeof(T)));
    } else {
      T* fresh = static_cast<T*>(vec_storage::allocate(capacity, sizeof(T)));
      for (std::size_t i = 0; i < size_; ++i) {
        new (fresh + i) T(std::move(data_[i]));
        data_[i].~T();
      }
      vec_storage::release(data_);
      data_ = fresh;
    }
    cap_ = capacity;
  }
  void resize_with(std::size_t n, const T* value) {
    if (n <= size_) return shrink_to(n);
    if (value != nullptr && n > cap_ && value >= data_ && value < data_ + size_) {
      T copy(*value);  // the storage it is in is about to move
      return resize_with(n, &copy);
    }
    make_room(n);
    if constexpr (std::is_scalar_v<T>) {
      // Integers, flags and pointers, filled through locals: a byte's store may alias the members,
      // which would keep the compiler from making the loop a fill.
      const T fill = value != nullptr ? *value : T();
      for (T *p = data_ + size_, *end = data_ + n; p != end; ++p) *p = fill;
      size_ = n;
    } else {
      for (; size_ < n; ++size_) {
        if (value != nullptr) {
          new (data_ + size_) T(*value);
        } else {
          new (data_ + size_) T();
        }
      }
    }
  }
  void reverse(std::size_t from, std::size_t to) {
    for (; from + 1 < to; ++from, --to) std::swap(data_[from], data_[to - 1]);
  }
  void shrink_to(std::size_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t i = n; i < size_; ++i) data_[i].~T();
    }
    size_ = n;
  }
  void free_all() {
    shrink_to(0);
    vec_storage::release(data_);
    data_ = nullptr;
    cap_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

/// A run of T that the caller keeps alive, read-only: what std::span<const T> is to the engine.
template <class T>
class Span {
 public:
  constexpr Span() = default;
  constexpr Span(const T* data, std::size_t size) : data_(data), size_(size) {}
  constexpr Span(const Vec<T>& v) : data_(v.data()), size_(v.size()) {}  // NOLINT: as std::span

  constexpr const T* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T* begin() const { return data_; }
  constexpr const T* end() const { return data_ + size_; }
  constexpr const T& operator[](std::size_t i) const { return data_[i]; }
  constexpr const T& front() const { return data_[0]; }
  constexpr const T& back() const { return data_[size_ - 1]; }
  constexpr Span subspan(std::size_t offset, std::size_t count) const { return {data_ + offset, count}; }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

/// N elements of T in place, as std::array.
template <class T, std::size_t N>
struct Array {
  T items[N];

  constexpr T& operator[](std::size_t i) { return items[i]; }
  constexpr const T& operator[](std::size_t i) const { return items[i]; }
  constexpr T* data() { return items; }
  constexpr const T* data() const { return items; }
  static constexpr std::size_t size() { return N; }
  constexpr T* begin() { return items; }
  constexpr T* end() { return items + N; }
  constexpr const T* begin() const { return items; }
  constexpr const T* end() const { return items + N; }
};

}  // namespace qv
