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

TokenStream compile_error(const Error& error) {
  TokenStream out = quoted("::core::compile_error!", {}, error.start);
  std::size_t body = out.open_group(Delim::Brace, error.end);
  out.string_literal(error.message, error.end);
  out.close_group(body);
  return out;
}

namespace {

/// Runs a generator, turning an internal stop into the stop result kind.
template <class Generate>
Expansion guarded(Generate&& generate) {
  try {
    return Expansion{generate(), std::nullopt};
  } catch (const InternalStop& stop) {
    return Expansion{{}, stop.message};
  } catch (const std::bad_alloc&) {
    return Expansion{{}, "out of memory"};
  } catch (const std::exception& e) {
    return Expansion{{}, std::string("internal error: ") + e.what()};
  }
}

template <class Generator>
Expansion derive_entry(const TokenStream& input, Generator&& generator) {
  return guarded([&] {
    Result<Item> item = parse_item(TokenStream(input.view()));
    if (!item) return compile_error(item.error());
    return generator(item.value());
  });
}

template <class Generator>
Expansion attribute_entry(const TokenStream& attr, const TokenStream& input, Generator&& generator) {
  return guarded([&] {
    Result<Item> item = parse_item(TokenStream(input.view()));
    if (!item) return compile_error(item.error());
    Result<Token> name = parse_ident(attr, kCallSite);
    if (!name) return compile_error(name.error());
    return generator(name.value(), item.value());
  });
}

}  // namespace

Expansion ule_derive(const TokenStream& item) { return derive_entry(item, ule::derive_impl); }

Expansion varule_derive(const TokenStream& item) {
  return derive_entry(item, [](const Item& parsed) { return varule::derive_impl(parsed, std::nullopt); });
}

Expansion make_ule(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, make_ule_impl);
}

Expansion make_varule(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, make_varule_impl);
}

}  // namespace qv
