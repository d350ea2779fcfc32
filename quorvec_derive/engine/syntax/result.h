// Errors as values: a message with a start and an end position.
#pragma once

#include <new>
#include <utility>

#include "syntax/str.h"
#include "syntax/token.h"

namespace qv {

/// A user-facing error. Generators report one position (start == end).
struct Error {
  Str message;
  Pos start = kCallSite;
  Pos end = kCallSite;

  static Error at(Str message, Pos pos) { return {std::move(message), pos, pos}; }
};

/// Stops a macro call on a broken internal invariant; caught at the engine's
/// entry functions and turned into a distinct result kind, never user input.
struct InternalStop {
  Str message;
};

[[noreturn]] void internal_stop(Str message);

/// Either a value or the Error that prevented it. Written out rather than a
/// std::variant, whose machinery every Result<T> would instantiate again.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) { new (&value_) T(std::move(value)); }          // NOLINT: implicit by design
  Result(Error error) : ok_(false) { new (&error_) Error(std::move(error)); }  // NOLINT: implicit by design
  Result(Result&& o) noexcept : ok_(o.ok_) { take(std::move(o)); }
  Result(const Result& o) : ok_(o.ok_) {
    if (ok_) {
      new (&value_) T(o.value_);
    } else {
      new (&error_) Error(o.error_);
    }
  }
  Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      take(std::move(o));
    }
    return *this;
  }
  Result& operator=(const Result& o) {
    if (this != &o) *this = Result(o);
    return *this;
  }
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }
  T& value() { return ok_ ? value_ : wrong_side<T>(); }
  const T& value() const { return ok_ ? value_ : wrong_side<const T>(); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return ok_ ? wrong_side<const Error>() : error_; }
  Error take_error() { return std::move(ok_ ? wrong_side<Error>() : error_); }

 private:
  void take(Result&& o) {
    if (ok_) {
      new (&value_) T(std::move(o.value_));
    } else {
      new (&error_) Error(std::move(o.error_));
    }
  }
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }
  /// Reading the side a Result does not hold is a bug in the engine, not in the input.
  template <class U>
  [[noreturn]] static U& wrong_side() {
    internal_stop("a result was read as the side it does not hold");
  }

  union {
    T value_;
    Error error_;
  };
  bool ok_;
};

}  // namespace qv
