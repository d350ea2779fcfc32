// Entry functions of the four macros and the compile-error convention.
#include "lib.h"

#include <exception>
#include <new>
#include <utility>

#include "make_ule.h"
#include "make_varule.h"
#include "syntax/parser.h"
#include "syntax/quote.h"
#include "syntax/result.h"
#include "ule.h"
#include "varule.h"

namespace qv {

namespace {

// The path carries the error's start and the braces and message carry its end, so that the
// compiler can mark the whole stretch between them.
void write_compile_error(TokenStream& out, const Error& error) {
  quote(out, "::core::compile_error!"_rust, {}, error.start);
  std::size_t body = out.open_group(Delim::Brace, error.end);
  out.string_literal(error.message, error.end);
  out.close_group(body);
}

}  // namespace

TokenStream compile_error(const Error& error) {
  TokenStream out = TokenStream::for_code();
  write_compile_error(out, error);
  // Records the error next to the tokens, as this invocation fires in every build that compiles
  // it.
  out.note_error(error.message, error.start);
  return out;
}

TokenStream compile_error_unless(const TokenStream& keep, const Error& error) {
  // The attribute applies to the invocation written right after it, so nothing may come between
  // the two. With keep as all(unix), the result is #[cfg(not(all(unix)))] ::core::compile_error! {
  // ... }.
  TokenStream out = quoted("#[cfg(not($Keep))]"_rust, {{"Keep", keep}}, error.start);
  write_compile_error(out, error);
  // Not noted: whether it fires is up to the build's cfg, which quorvec-expand does not evaluate.
  return out;
}

namespace {

/// Runs a generator, turning an internal stop into the stop result kind.
template <class Generate>
Expansion guarded(Generate&& generate) {
  // The handlers go from specific to general: bad_alloc is itself a std::exception, so it has to
  // be caught first to get its own message. Each handler returns empty tokens, so no half-built
  // output gets out.
  try {
    return Expansion{generate(), std::nullopt};
  } catch (const InternalStop& stop) {
    return Expansion{{}, stop.message};
  } catch (const std::bad_alloc&) {
    return Expansion{{}, "out of memory"};
  } catch (const std::exception& e) {
    return Expansion{{}, Str("internal error: ") + e.what()};
  }
}

template <class Generator>
Expansion derive_entry(TokenStream input, Generator&& generator) {
  return guarded([&] {
    // A parse error is the user's to mend and becomes ordinary output tokens; only exceptions turn
    // into a stop.
    Result<Item> item = parse_item(std::move(input));
    if (!item) return compile_error(item.error());
    return generator(item.value());
  });
}

template <class Generator>
Expansion attribute_entry(const TokenStream& attr, TokenStream input, Generator&& generator) {
  return guarded([&] {
    // The item is parsed before the attribute, so when both are malformed the item's error is the
    // one reported.
    Result<Item> item = parse_item(std::move(input));
    if (!item) return compile_error(item.error());
    Result<Token> name = parse_ident(attr, kCallSite);
    if (!name) return compile_error(name.error());
    return generator(name.value(), item.value());
  });
}

}  // namespace

Expansion expand_call(MacroKind macro, const TokenStream& attr, TokenStream item) {
  switch (macro) {
    case MacroKind::UleDerive: return derive_entry(std::move(item), ule::derive_impl);
    case MacroKind::VarUleDerive:
      // The lambda fits the generator to derive_entry, which passes the item alone.
      return derive_entry(std::move(item), [](const Item& parsed) { return varule::derive_impl(parsed, std::nullopt); });
    case MacroKind::MakeUle: return attribute_entry(attr, std::move(item), make_ule_impl);
    case MacroKind::MakeVarUle: break;
  }
  // MakeVarUle leaves the switch and ends here, so that each path through the function returns a
  // value.
  return attribute_entry(attr, std::move(item), make_varule_impl);
}

// The by-value parameter of expand_call copies the item here, so the caller's stream stays intact.
Expansion ule_derive(const TokenStream& item) { return expand_call(MacroKind::UleDerive, {}, item); }

Expansion varule_derive(const TokenStream& item) { return expand_call(MacroKind::VarUleDerive, {}, item); }

Expansion make_ule(const TokenStream& attr, const TokenStream& item) {
  return expand_call(MacroKind::MakeUle, attr, item);
}

Expansion make_varule(const TokenStream& attr, const TokenStream& item) {
  return expand_call(MacroKind::MakeVarUle, attr, item);
}

}  // namespace qv
