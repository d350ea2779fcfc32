// derive(ULE): checks, per-field validators and the emitted ULE implementation.
#include "ule.h"

#include <optional>
#include <utility>

#include "lib.h"
#include "syntax/quote.h"
#include "syntax/str.h"

namespace qv {
namespace {

// Each rule is the tail of a message: derive_error puts the trait in front, giving "derive(ULE)
// must be applied to a struct", so a rule has to read on from that prefix.
constexpr StrView kReprRule = "must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
constexpr StrView kGenericsRule = "must be applied to a struct without any generics";
constexpr StrView kStructRule = "must be applied to a struct";
constexpr StrView kEmptyRule = "must be applied to a non-empty struct";

Error derive_error(StrView trait_name, StrView rule, Pos pos) {
  return Error::at("derive(" + Str(trait_name) + ") " + Str(rule), pos);
}

}  // namespace

std::pair<TokenStream, TokenStream> generate_ule_validators(const Vec<FieldInfo>& fields, StrView slice,
                                                            bool fields_are_asule, const ConstNames& names) {
  TokenStream slice_name = ident_tokens(slice);
  // Uses get, not indexing, so a slice too short for the field yields a parse error and not a
  // panic. The ? and the return leave the function this code is pasted into, which must therefore
  // return a Result that can carry a UleError and sit where Self is named.
  const Template& validator =
      "if let Some(bytes) = $slice.get($prev..$prev + $size) {"
      "  <$T as quorvec::ule::ULE>::validate_bytes(bytes)?;"
      "} else {"
      "  return Err(quorvec::ule::UleError::parse::<Self>());"
      "}"_rust;
  return generate_per_field_offsets(
      fields, fields_are_asule, names,
      [&](TokenStream& out, const FieldInfo&, const Arg& ty, const TokenStream& prev, const TokenStream& size) {
        validator.expand(out, {{"slice", slice_name}, {"prev", prev}, {"size", size}, ty});
      });
}

Vec<TokenStream> make_ule_fields(const Vec<FieldInfo>& fields) {
  // There is no colon here: it has to come with the setter tokens, so that a declaration can also
  // do without a name.
  const Template& declaration = "$vis $setter <$T as quorvec::ule::AsULE>::ULE"_rust;
  Vec<TokenStream> out;
  out.reserve(fields.size());
  for (const FieldInfo& f : fields) {
    out.push_back(declaration.expanded(
        {{"vis", f.item->view(f.field->vis)}, {"setter", f.setter()}, {"T", f.type_tokens()}}));
  }
  return out;
}

// The order decides which message the user sees: a generic enum is told about its generics, not
// that it is no struct. nullopt means that every check passed.
std::optional<Error> check_derive_input(const Item& item, StrView trait_name) {
  if (!ReprInfo::compute(item, item.attrs).cpacked_or_transparent())
    return derive_error(trait_name, kReprRule, item.pos());
  if (has_generic_params(item)) return derive_error(trait_name, kGenericsRule, generics_pos(item));
  if (item.kind != ItemKind::Struct) return derive_error(trait_name, kStructRule, item.pos());
  if (item.fields.list.empty()) return derive_error(trait_name, kEmptyRule, item.pos());
  return std::nullopt;
}

namespace ule {

namespace {

void ule_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& fields, bool fields_are_asule) {
  const ConstNames names = const_names_for(fields);
  // "chunk" must stay the name of the loop variable in the template below, since the validators
  // slice it by that name.
  auto [validators, last_offset] = generate_ule_validators(fields, "chunk", fields_are_asule, names);
  // The remainder test comes first because chunks_exact silently skips a partial tail. With a size
  // of 3, 7 bytes leave 1 over and are rejected, 6 bytes run the loop twice, and 0 bytes pass
  // without running it. $last_offset follows $validators because it names an offset which that
  // code sets up.
  quote(out,
        "unsafe impl quorvec::ule::ULE for $Name {"
        "  #[inline]"
        "  fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
        "    const $SIZE: usize = ::core::mem::size_of::<$Name>();"
        "    #[allow(clippy::modulo_one)]"
        "    if bytes.len() % $SIZE != 0 {"
        "      return Err(quorvec::ule::UleError::length::<Self>(bytes.len()));"
        "    }"
        "    #[allow(clippy::indexing_slicing)]"
        "    for chunk in bytes.chunks_exact($SIZE) {"
        "      $validators"
        "      debug_assert_eq!($last_offset, $SIZE);"
        "    }"
        "    Ok(())"
        "  }"
        "}"_rust,
        {{"Name", name}, {"SIZE", names.size()}, {"validators", std::move(validators)}, {"last_offset", last_offset}});
}

}  // namespace

TokenStream derive_impl(const Item& item) {
  // A failed check is returned as tokens too, so the caller gets one kind of result and the error
  // surfaces when the output is compiled.
  if (std::optional<Error> e = check_derive_input(item, "ULE")) return compile_error(*e);
  TokenStream out = TokenStream::for_code();
  ule_impl(out, item.view({item.name, item.name + 1}), FieldInfo::make_list(item, item.fields.list), false);
  return out;
}

void companion_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& fields) {
  ule_impl(out, name, fields, true);
}

}  // namespace ule
}  // namespace qv
