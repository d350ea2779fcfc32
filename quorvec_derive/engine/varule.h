// derive(VarULE): validator and in-place cast of a struct with a variable-size tail.
#pragma once

#include <optional>

#include "syntax/item.h"
#include "syntax/token.h"
#include "syntax/vec.h"
#include "utils.h"

namespace qv::varule {

/// The prefix size constant and `unsafe impl quorvec::ule::VarULE`, or the
/// error of the first failed check. `last_field_validator`, when given,
/// replaces the validation of the last field (it may use `last_field_bytes`).
/// The constants are named for the item's field types.
TokenStream derive_impl(const Item& item, std::optional<TokenStream> last_field_validator);
/// The same with the constants named by `names`, which must suit the types in the validator too.
TokenStream derive_impl(const Item& item, std::optional<TokenStream> last_field_validator, const ConstNames& names);
/// What derive_impl gives for a companion named `name` whose fields are `<T as
/// quorvec::ule::AsULE>::ULE` of the prefix fields' types, then one of type `last_type`; written
/// after what out holds.
void companion_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& prefix, const TokenStream& last_type,
                    std::optional<TokenStream> last_field_validator, const ConstNames& names);

}  // namespace qv::varule
