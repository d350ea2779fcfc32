// #[make_varule(Name)]: a variable-size companion of a struct, its conversions and trait implementations.
#pragma once

#include <optional>

#include "syntax/item.h"
#include "syntax/token.h"
#include "syntax/vec.h"
#include "unsized_fields.h"
#include "utils.h"

namespace qv {

/// The struct, its companion named by `companion` and their implementations.
TokenStream make_varule_impl(const Token& companion, Item& item);

/// `QuorFrom<'lt, Companion>` for the struct and, unless skip_from, the `From`
/// that forwards to it; nothing when an unsized field owns its data; the
/// lifetime error at item_pos when the struct has no lifetime parameter. Written after what out holds.
void make_qf_and_from_impl(TokenStream& out, const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                           const Fields& struct_fields, TokenView strukt, TokenView companion,
                           std::optional<TokenView> lifetime, Pos item_pos, bool skip_from);

/// The names the companion's trait implementations are written with.
struct CompanionNames {
  TokenView strukt;     ///< The annotated struct, without generic arguments.
  TokenView companion;  ///< The companion type.
};

// The companion's trait implementations, each group written after what out holds.

/// `PartialOrd` and `Ord`, ordering as the struct does, unless skip_ord.
void make_ord_impls(TokenStream& out, const CompanionNames& names, bool skip_ord);
/// `PartialEq` and `Eq` on the companion's bytes.
void make_eq_impls(TokenStream& out, const CompanionNames& names);
/// `quorvec::maps::QuorMapKV`, unless skip_quormapkv.
void make_quormapkv_impl(TokenStream& out, const CompanionNames& names, bool skip_quormapkv);
/// serde `Serialize`, when derive_serialize.
void make_serialize_impl(TokenStream& out, const CompanionNames& names, bool derive_serialize);
/// serde `Deserialize` for the boxed companion and for a reference to it, when derive_deserialize.
void make_deserialize_impls(TokenStream& out, const CompanionNames& names, bool derive_deserialize);
/// `Debug` through the struct's own, when derive_debug.
void make_debug_impl(TokenStream& out, const CompanionNames& names, bool derive_debug);
/// `ToOwned` into a box, unless skip_toowned.
void make_toowned_impl(TokenStream& out, const CompanionNames& names, bool skip_toowned);
/// `Hash` of the companion's bytes, when derive_hash.
void make_hash_impl(TokenStream& out, const CompanionNames& names, bool derive_hash);

}  // namespace qv
