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
/// lifetime error at item_pos when the struct has no lifetime parameter.
TokenStream make_qf_and_from_impl(const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                                  const Fields& struct_fields, TokenView strukt, TokenView companion,
                                  std::optional<TokenView> lifetime, Pos item_pos, bool skip_from);

/// The names the companion's trait implementations are written with.
struct CompanionNames {
  TokenView strukt;     ///< The annotated struct, without generic arguments.
  TokenView companion;  ///< The companion type.
};

/// `PartialOrd` and `Ord`, ordering as the struct does, unless skip_ord.
TokenStream make_ord_impls(const CompanionNames& names, bool skip_ord);
/// `PartialEq` and `Eq` on the companion's bytes.
TokenStream make_eq_impls(const CompanionNames& names);
/// `quorvec::maps::QuorMapKV`, unless skip_quormapkv.
TokenStream make_quormapkv_impl(const CompanionNames& names, bool skip_quormapkv);
/// serde `Serialize`, when derive_serialize.
TokenStream make_serialize_impl(const CompanionNames& names, bool derive_serialize);
/// serde `Deserialize` for the boxed companion and for a reference to it, when derive_deserialize.
TokenStream make_deserialize_impls(const CompanionNames& names, bool derive_deserialize);
/// `Debug` through the struct's own, when derive_debug.
TokenStream make_debug_impl(const CompanionNames& names, bool derive_debug);
/// `ToOwned` into a box, unless skip_toowned.
TokenStream make_toowned_impl(const CompanionNames& names, bool skip_toowned);
/// `Hash` of the companion's bytes, when derive_hash.
TokenStream make_hash_impl(const CompanionNames& names, bool derive_hash);

}  // namespace qv
