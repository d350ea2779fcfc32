// derive(ULE): the validator of a fixed-size unaligned struct, and helpers shared with other generators.
#pragma once

#include <optional>
#include <utility>

#include "syntax/item.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"
#include "utils.h"

namespace qv::ule {

/// The `unsafe impl quorvec::ule::ULE` of the item, or the error of its first failed check.
TokenStream derive_impl(const Item& item);
/// What derive_impl gives for a companion named `name` whose fields are `<T as
/// quorvec::ule::AsULE>::ULE` of these fields' types, in order: no need to read it back.
/// Written after what out holds.
void companion_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& fields);

}  // namespace qv::ule

namespace qv {

/// The checks both derives make, in order: fixed representation, no generics,
/// a struct, at least one field. Messages read "derive(⟨trait_name⟩) must be applied to ...".
std::optional<Error> check_derive_input(const Item& item, StrView trait_name);

/// Per-field validation of the bytes in `slice`; returns the code and the last offset identifier.
/// The fields' types are read, and the constants named, as generate_per_field_offsets does.
std::pair<TokenStream, TokenStream> generate_ule_validators(const Vec<FieldInfo>& fields, StrView slice,
                                                            bool fields_are_asule, const ConstNames& names);

/// Companion field declarations `vis name: <T as quorvec::ule::AsULE>::ULE`, one per field.
Vec<TokenStream> make_ule_fields(const Vec<FieldInfo>& fields);

}  // namespace qv
