// Errors as values: a message with a start and an end position.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "syntax/token.h"

namespace qv {

/// A user-facing error. Generators report one position (start == end).
struct Error {
  std::string message;
  Pos start = kCallSite;
  Pos end = kCallSite;

  static Error at(std::string message, Pos pos) { return {std::move(message), pos, pos}; }
};

/// Either a value or the Error that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}        // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}    // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const Error& error() const { return std::get<1>(v_); }
  Error take_error() { return std::move(std::get<1>(v_)); }

 private:
  std::variant<T, Error> v_;
};

/// Stops a macro call on a broken internal invariant; caught at the engine's
/// entry functions and turned into a distinct result kind, never user input.
struct InternalStop {
  std::string message;
};

[[noreturn]] void internal_stop(std::string message);

}  // namespace qv
