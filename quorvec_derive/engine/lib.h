// Entry functions of the four macros: parse the input, call the generator.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/str.h"
#include "syntax/token.h"

namespace qv {

/// What a macro call returns: tokens for the compiler, or an internal stop
/// (a broken invariant) that the host reports as a panic with `stop`.
struct Expansion {
  TokenStream tokens;
  std::optional<Str> stop;
};

/// Which of the four macros a call expands.
enum class MacroKind : std::uint8_t { UleDerive, VarUleDerive, MakeUle, MakeVarUle };

/// Expands one call on item tokens the caller gives up (the entries below copy theirs).
Expansion expand_call(MacroKind macro, const TokenStream& attr, TokenStream item);

Expansion ule_derive(const TokenStream& item);
Expansion varule_derive(const TokenStream& item);
Expansion make_ule(const TokenStream& attr, const TokenStream& item);
Expansion make_varule(const TokenStream& attr, const TokenStream& item);

/// The `::core::compile_error! { "message" }` invocation of an error.
TokenStream compile_error(const struct Error& error);
/// The same behind `#[cfg(not(keep))]`: an error only in builds where the cfg predicate keep is false.
/// It is left out of the code's list of errors, which holds those that always fire.
TokenStream compile_error_unless(const TokenStream& keep, const struct Error& error);

}  // namespace qv
