// #[make_ule(Name)]: a fixed-size companion of a struct or one-byte enum.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/item.h"
#include "syntax/token.h"
#include "syntax/vec.h"
#include "utils.h"

namespace qv {

/// The item (without its helper attributes), its companion named by
/// `ule_name` and their implementations; errors become compile errors.
TokenStream make_ule_impl(const Token& ule_name, Item& item);

/// The `AsULE` implementation, the companion struct and its `ULE`, ordering and hashing impls, written after
/// what out holds.
void make_ule_struct_impl(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                          const Fields& fields, const QuorVecAttrs& attrs);

/// The one-byte companion of a field-less `#[repr(u8)]` enum, its validator,
/// conversions and `new_from_u8`, written after what out holds.
void make_ule_enum_impl(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                        const Vec<Variant>& variants, const QuorVecAttrs& attrs);

/// The value of an expression that is one integer literal (any base, suffix
/// ignored); nothing for other expressions or values past u64.
std::optional<std::uint64_t> get_expr_int(TokenView expr);

}  // namespace qv
