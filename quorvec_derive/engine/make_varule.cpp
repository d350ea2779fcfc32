// #[make_varule(Name)]: the companion's conversion back into the struct and its trait implementations.
#include "make_varule.h"

#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/result.h"

namespace qv {

TokenStream make_varule_impl(const Token&, Item&) {
  return compile_error(Error::at("#[make_varule] is not available yet", kCallSite));
}

namespace {

constexpr std::string_view kQuorFromNeedsLifetime = "Can only generate QuorFrom impls for types with lifetimes";
constexpr std::string_view kZeroCopyOnly = " can only deserialize in zero-copy ways";

/// The initialisers of `Self { .. }` in `quor_from`: sized fields from their unaligned form, then the unsized ones.
std::vector<TokenStream> quor_from_inits(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized,
                                         TokenView lifetime) {
  const Template& sized_init = "$setter <$FT as quorvec::ule::AsULE>::from_unaligned(other.$acc)"_rust;
  std::vector<TokenStream> inits;
  inits.reserve(sized.size() + unsized.fields().size());
  for (const FieldInfo& f : sized)
    inits.push_back(sized_init.expanded({{"setter", f.setter()}, {"FT", f.type_tokens()}, {"acc", f.accessor}}));
  unsized.push_qf_setters(lifetime, inits);
  return inits;
}

/// `<Struct as QuorFrom<Companion>>`, the lifetime left to inference.
TokenStream from_companion(const CompanionNames& names) {
  return quoted("<$Struct as quorvec::__quorvec_internal_reexport::QuorFrom<$Companion>>"_rust,
                {{"Struct", names.strukt}, {"Companion", names.companion}});
}

TokenStream serde_path() { return quoted("quorvec::__quorvec_internal_reexport::serde"_rust); }

}  // namespace

TokenStream make_qf_and_from_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized,
                                  const Fields& struct_fields, TokenView strukt, TokenView companion,
                                  std::optional<TokenView> lifetime, Pos item_pos, bool skip_from) {
  if (!unsized.has_qf()) return {};
  if (!lifetime) return compile_error(Error::at(std::string(kQuorFromNeedsLifetime), item_pos));
  TokenStream body = wrap_field_inits(quor_from_inits(sized, unsized, *lifetime), struct_fields);
  TokenStream out = quoted(
      "impl<$lt> quorvec::__quorvec_internal_reexport::QuorFrom<$lt, $Companion> for $Struct<$lt> {"
      "  fn quor_from(other: &$lt $Companion) -> Self {"
      "    Self $body"
      "  }"
      "}"_rust,
      {{"lt", *lifetime}, {"Companion", companion}, {"Struct", strukt}, {"body", body}});
  if (skip_from) return out;
  quote(out,
        "impl<$lt> From<&$lt $Companion> for $Struct<$lt> {"
        "  fn from(other: &$lt $Companion) -> Self {"
        "    <Self as quorvec::__quorvec_internal_reexport::QuorFrom<$lt, $Companion>>::quor_from(other)"
        "  }"
        "}"_rust,
        {{"lt", *lifetime}, {"Companion", companion}, {"Struct", strukt}});
  return out;
}

TokenStream make_ord_impls(const CompanionNames& names, bool skip_ord) {
  if (skip_ord) return {};
  TokenStream out = quoted(
      "impl core::cmp::PartialOrd for $Companion {"
      "  fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {"
      "    Some(self.cmp(other))"
      "  }"
      "}"_rust,
      {{"Companion", names.companion}});
  // Compares the borrowed structs, so the companion orders as the struct does.
  quote(out,
        "impl core::cmp::Ord for $Companion {"
        "  fn cmp(&self, other: &Self) -> core::cmp::Ordering {"
        "    let this = $from::quor_from(self);"
        "    let other = $from::quor_from(other);"
        "    <$Struct as core::cmp::Ord>::cmp(&this, &other)"
        "  }"
        "}"_rust,
        {{"Companion", names.companion}, {"from", from_companion(names)}, {"Struct", names.strukt}});
  return out;
}

TokenStream make_eq_impls(const CompanionNames& names) {
  TokenStream out = quoted(
      "impl core::cmp::PartialEq for $Companion {"
      "  fn eq(&self, other: &Self) -> bool {"
      "    <Self as quorvec::ule::VarULE>::as_bytes(&self) == <Self as quorvec::ule::VarULE>::as_bytes(&other)"
      "  }"
      "}"_rust,
      {{"Companion", names.companion}});
  quote(out, "impl core::cmp::Eq for $Companion {}"_rust, {{"Companion", names.companion}});
  return out;
}

TokenStream make_quormapkv_impl(const CompanionNames& names, bool skip_quormapkv) {
  if (skip_quormapkv) return {};
  return quoted(
      "impl<'a> quorvec::maps::QuorMapKV<'a> for $Companion {"
      "  type Container = quorvec::VarQuorVec<'a, $Companion>;"
      "  type Slice = quorvec::VarQuorSlice<$Companion>;"
      "  type GetType = $Companion;"
      "  type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<$Companion>;"
      "}"_rust,
      {{"Companion", names.companion}});
}

TokenStream make_serialize_impl(const CompanionNames& names, bool derive_serialize) {
  if (!derive_serialize) return {};
  return quoted(
      "impl $serde::Serialize for $Companion {"
      "  fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error> where S: $serde::Serializer {"
      "    if serializer.is_human_readable() {"
      "      let this = $from::quor_from(self);"
      "      <$Struct as $serde::Serialize>::serialize(&this, serializer)"
      "    } else {"
      "      serializer.serialize_bytes(quorvec::ule::VarULE::as_bytes(self))"
      "    }"
      "  }"
      "}"_rust,
      {{"serde", serde_path()}, {"Companion", names.companion}, {"from", from_companion(names)},
       {"Struct", names.strukt}});
}

TokenStream make_deserialize_impls(const CompanionNames& names, bool derive_deserialize) {
  if (!derive_deserialize) return {};
  TokenStream serde = serde_path();
  TokenStream out = quoted(
      "impl<'de> $serde::Deserialize<'de> for quorvec::__quorvec_internal_reexport::boxed::Box<$Companion> {"
      "  fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: $serde::Deserializer<'de> {"
      "    if deserializer.is_human_readable() {"
      "      let this = <$Struct as $serde::Deserialize>::deserialize(deserializer)?;"
      "      Ok(quorvec::ule::encode_varule_to_box(&this))"
      "    } else {"
      "      let deserialized = <&$Companion>::deserialize(deserializer)?;"
      "      Ok(quorvec::ule::VarULE::to_boxed(deserialized))"
      "    }"
      "  }"
      "}"_rust,
      {{"serde", serde}, {"Companion", names.companion}, {"Struct", names.strukt}});
  // A reference can only borrow from bytes; human-readable input has none to lend.
  TokenStream message;
  message.string_literal("&" + print(names.companion) + std::string(kZeroCopyOnly));
  quote(out,
        "impl<'a, 'de: 'a> $serde::Deserialize<'de> for &'a $Companion {"
        "  fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: $serde::Deserializer<'de> {"
        "    if !deserializer.is_human_readable() {"
        "      let bytes = <&[u8]>::deserialize(deserializer)?;"
        "      <$Companion as quorvec::ule::VarULE>::parse_bytes(bytes).map_err($serde::de::Error::custom)"
        "    } else {"
        "      Err($serde::de::Error::custom($message))"
        "    }"
        "  }"
        "}"_rust,
        {{"serde", serde}, {"Companion", names.companion}, {"message", message}});
  return out;
}

TokenStream make_debug_impl(const CompanionNames& names, bool derive_debug) {
  if (!derive_debug) return {};
  return quoted(
      "impl core::fmt::Debug for $Companion {"
      "  fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {"
      "    let this = $from::quor_from(self);"
      "    <$Struct as core::fmt::Debug>::fmt(&this, f)"
      "  }"
      "}"_rust,
      {{"Companion", names.companion}, {"from", from_companion(names)}, {"Struct", names.strukt}});
}

TokenStream make_toowned_impl(const CompanionNames& names, bool skip_toowned) {
  if (skip_toowned) return {};
  return quoted(
      "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for $Companion {"
      "  type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;"
      "  fn to_owned(&self) -> Self::Owned {"
      "    quorvec::ule::encode_varule_to_box(self)"
      "  }"
      "}"_rust,
      {{"Companion", names.companion}});
}

TokenStream make_hash_impl(const CompanionNames& names, bool derive_hash) {
  if (!derive_hash) return {};
  // Hashes the bytes, consistent with the byte equality of PartialEq.
  return quoted(
      "#[allow(clippy::derive_hash_xor_eq)]"
      "impl core::hash::Hash for $Companion {"
      "  fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {"
      "    state.write(<$Companion as quorvec::ule::VarULE>::as_bytes(&self));"
      "  }"
      "}"_rust,
      {{"Companion", names.companion}});
}

}  // namespace qv
