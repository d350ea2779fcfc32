// FunctionRef: a borrowed callable, for callbacks that do not outlive the call that takes them.
#pragma once

#include <type_traits>
#include <utility>

namespace qv {

template <class Signature>
class FunctionRef;

/// Calls a callable it does not own; cheaper to compile and to call than std::function.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
  FunctionRef(F&& f)  // NOLINT: implicit, as a lambda passed for a callback
      : target_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* target, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(target))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  void* target_;
  R (*call_)(void*, Args...);
};

}  // namespace qv
