// #[make_varule(Name)]: the driver, the companion struct, its conversion back into the struct and its
// trait implementations.
#include "make_varule.h"

#include <utility>

#include "lib.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "ule.h"
#include "varule.h"

namespace qv {
// Own namespace: the engine builds as one translation unit, where same-named
// helpers of other generators would otherwise meet.
namespace make_varule_parts {
namespace {

constexpr StrView kGenericsMessage =
    "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime";
constexpr StrView kLifetimeBoundsMessage =
    "#[make_varule] must be applied to a struct without lifetime bounds";
constexpr StrView kStructMessage = "#[make_varule] must be applied to a struct";
constexpr StrView kEmptyMessage = "#[make_varule] must be applied to a struct with at least one field";
constexpr StrView kTupleOrderMessage =
    "#[make_varule] requires its unsized fields to be at the end for tuple structs";

/// Type or const parameters, or a second lifetime: the companion has no generics to carry them.
std::optional<Error> check_generics(const Item& item) {
  std::size_t lifetimes = 0;
  for (const GenericParam& p : item.generics.params) {
    if (p.kind != GenericParamKind::Lifetime || ++lifetimes > 1)
      return Error::at(Str(kGenericsMessage), generics_pos(item));
  }
  return std::nullopt;
}

/// The lifetime parameter's `'a`, if the struct has one.
std::optional<TokenView> lifetime_of(const Item& item) {
  if (item.generics.params.empty()) return std::nullopt;
  return item.lifetime_at(item.generics.params[0].name);
}

/// A bound on the lifetime (`'a: 'b`, even `'a:`), which the conversion back could not carry.
std::optional<Error> check_lifetime_bounds(const Item& item) {
  if (!item.generics.params.empty() && item.generics.params[0].has_colon)
    return Error::at(Str(kLifetimeBoundsMessage), generics_pos(item));
  return std::nullopt;
}

/// A struct, with at least one field.
std::optional<Error> check_struct_shape(const Item& item) {
  // Errors about the whole item point at it as printed, helper attributes gone.
  if (item.kind != ItemKind::Struct) return Error::at(Str(kStructMessage), printed_item_pos(item));
  if (item.fields.list.empty()) return Error::at(Str(kEmptyMessage), printed_item_pos(item));
  return std::nullopt;
}

/// Position of a field as printed: its first attribute left after removals, else what follows.
Pos printed_field_pos(const Item& item, const Field& field) {
  if (!field.attrs.empty()) return item.pos_of(field.attrs.front().range);
  if (!field.vis.empty()) return item.pos_of(field.vis);
  if (field.has_name()) return item.token(field.name).pos;
  return item.pos_of(item.type(field.type).range);
}

/// Removes every field's helper attributes, in order; the first field in error ends the walk.
Result<Vec<std::optional<Token>>> extract_all_field_attributes(Item& item) {
  Vec<std::optional<Token>> customs;
  customs.reserve(item.fields.list.size());
  for (Field& field : item.fields.list) {
    Result<std::optional<Token>> custom = extract_field_attributes(item, field.attrs);
    if (!custom) return custom.take_error();
    customs.push_back(std::move(custom.value()));
  }
  return customs;
}

/// The struct's fields as the companion stores them: a fixed-size prefix and the unsized tail.
struct FieldSplit {
  Vec<FieldInfo> sized;
  Vec<UnsizedField> unsized;
};

/// Classifies every field; a field that is not unsized is a sized one, whatever the reason.
Result<FieldSplit> split_fields(const Item& item, const Vec<std::optional<Token>>& customs) {
  const Vec<Field>& fields = item.fields.list;
  FieldSplit split;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Result<UnsizedField> f = UnsizedField::make(item, fields[i], i, customs[i]);
    if (f) {
      split.unsized.push_back(std::move(f.value()));
    } else {
      split.sized.push_back(FieldInfo::new_for_field(item, fields[i], i));
    }
  }
  if (split.unsized.empty()) {
    // Only the last field's reason is reported: that is where unsized data belongs.
    Result<UnsizedField> last = UnsizedField::make(item, fields.back(), fields.size() - 1, customs.back());
    if (last) internal_stop("make_varule: the last field classified differently on a second try");
    return Error::at(last.error().message, printed_field_pos(item, fields.back()));
  }
  const FieldInfo& first = split.unsized.front().field;
  // Tuple fields are reached by position, which the companion only keeps when the unsized ones trail.
  if (first.index != fields.size() - split.unsized.size() && !first.field->has_name())
    return Error::at(Str(kTupleOrderMessage), printed_field_pos(item, *first.field));
  return split;
}

/// `#[repr(..)] .. struct ⟨Companion⟩ { sized.., unsized }`, as written out.
void companion_struct(TokenStream& out, TokenView strukt, TokenView companion, const Item& item,
                      const Vec<FieldInfo>& sized, const UnsizedFields& unsized, const TokenStream& unsized_ty) {
  Vec<TokenStream> declarations = make_ule_fields(sized);
  declarations.push_back(quoted("$vis $setter $ty"_rust, {{"vis", unsized.varule_vis()},
                                                     {"setter", unsized.varule_setter()},
                                                     {"ty", unsized_ty}}));
  TokenStream doc;
  const Str link = doc_link_to(strukt);
  doc.string_literal("[`VarULE`](quorvec::ule::VarULE) type for " + link + ". See " + link + " for documentation.");
  // The repr follows the annotated struct's field count: several unsized fields share one member.
  quote(out,
        "#[repr($Repr)]"
        "#[doc = $Doc]"
        "#[allow(missing_docs)]"
        "$Vis struct $Companion $Body $Semi"_rust,
        {{"Repr", repr_for(item.fields)},
         {"Doc", doc},
         {"Vis", item.view(item.vis)},
         {"Companion", companion},
         {"Body", wrap_field_inits(declarations, item.fields)},
         {"Semi", semi_for(item.fields)}});
}

/// The companion declaration read back as an item. All of it was parsed from the item already
/// but the tokens of `#[quorvec::format(..)]`, which are taken as they are written: when they
/// are no type, the error is the user's, at those tokens.
Result<Item> parsed_companion(const TokenStream& declaration, const UnsizedFields& unsized) {
  Result<Item> parsed = parse_item(declaration);
  if (parsed) return parsed;
  const TokenStream& format = unsized.format();
  if (format.empty() || !format[0].from_input)
    internal_stop("make_varule: the companion declaration does not parse: " + parsed.error().message);
  Error e = parsed.take_error();
  if (e.start == kCallSite) e = Error::at(std::move(e.message), format[0].pos);
  return e;
}

/// Whether the companion's impls can be written from its parts: it holds nothing that was not
/// parsed (a format of the user's was not), and its members' types read back unchanged from it.
bool companion_written_from_parts(const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                                  const TokenStream& unsized_ty) {
  return !unsized.format_is_given() && reads_back_unchanged(unsized_ty) && as_ule_types_read_back_unchanged(sized);
}

/// derive(VarULE) of the companion from its declaration read back as the derive would see it, which
/// also checks a format of the user's; for companions not written from their parts.
Result<TokenStream> read_back_varule_impl(const TokenStream& declaration, const UnsizedFields& unsized,
                                          const ConstNames& names) {
  Result<Item> parsed = parsed_companion(declaration, unsized);
  if (!parsed) return parsed.take_error();
  return varule::derive_impl(parsed.value(), unsized.varule_validator(), names);
}

/// The constant names for the validator and the encoder, whose bodies hold the struct's field types
/// and the types made from them, the VarULE types of `#[quorvec::varule(..)]` and a format of the user's.
ConstNames const_names_of(const Item& item, const UnsizedFields& unsized) {
  ConstNameScan scan;
  scan.scan_field_types(item);
  for (const UnsizedField& f : unsized.fields()) {
    if (f.kind.tag == UnsizedFieldKind::Tag::Custom) scan.scan(f.kind.custom);
  }
  if (unsized.format_is_given()) scan.scan(unsized.format().view());
  return scan.chosen();
}

/// The struct again, its companion and every implementation, in their fixed order.
TokenStream generate(TokenView companion, const Item& item, const Vec<FieldInfo>& sized,
                     const UnsizedFields& unsized, const QuorVecAttrs& attrs) {
  TokenView strukt = item.view({item.name, item.name + 1});
  std::optional<TokenView> lifetime = lifetime_of(item);
  TokenStream lifetime_params = lifetime ? quoted("<$lt>"_rust, {{"lt", *lifetime}}) : TokenStream();
  const TokenStream unsized_ty = unsized.varule_ty();
  // Made from the parts, the companion and its impl are written into the output where they belong;
  // read back, the impl is made first from a declaration of its own, since it can fail.
  const bool from_parts = companion_written_from_parts(sized, unsized, unsized_ty);
  const ConstNames const_names = const_names_of(item, unsized);
  TokenStream declaration = TokenStream::for_code();
  if (!from_parts) companion_struct(declaration, strukt, companion, item, sized, unsized, unsized_ty);
  Result<TokenStream> read_back =
      from_parts ? TokenStream() : read_back_varule_impl(declaration, unsized, const_names);
  if (!read_back) return compile_error(read_back.error());
  const CompanionNames names{strukt, companion};

  TokenStream out = print_item(item);
  // As print_item would print it: nothing was removed from it.
  if (from_parts) {
    companion_struct(out, strukt, companion, item, sized, unsized, unsized_ty);
  } else {
    out.append(std::move(declaration));
  }
  if (std::optional<TokenStream> getters = unsized.maybe_multi_getters())
    quote(out, "impl $Companion { $getters }"_rust, {{"Companion", companion}, {"getters", *getters}});
  make_encode_impl(out, sized, unsized, strukt, companion, lifetime_params, const_names);
  make_qf_and_from_impl(out, sized, unsized, item.fields, strukt, companion, lifetime, printed_item_pos(item),
                        attrs.skip_from);
  if (from_parts) {
    varule::companion_impl(out, companion, sized, unsized_ty, unsized.varule_validator(), const_names);
  } else {
    out.append(std::move(read_back.value()));
  }
  make_ord_impls(out, names, attrs.skip_ord);
  make_eq_impls(out, names);
  make_quormapkv_impl(out, names, attrs.skip_quormapkv);
  make_serialize_impl(out, names, attrs.derive_serialize);
  make_deserialize_impls(out, names, attrs.derive_deserialize);
  make_debug_impl(out, names, attrs.derive_debug);
  make_toowned_impl(out, names, attrs.skip_toowned);
  make_hash_impl(out, names, attrs.derive_hash);
  return out;
}

}  // namespace
}  // namespace make_varule_parts

TokenStream make_varule_impl(const Token& companion, Item& item) {
  using namespace make_varule_parts;
  if (std::optional<Error> e = check_generics(item)) return compile_error(*e);
  Result<QuorVecAttrs> attrs = extract_attributes_common(item, item.attrs, item.pos(), true);
  if (!attrs) return compile_error(attrs.error());
  if (std::optional<Error> e = check_lifetime_bounds(item)) return compile_error(*e);
  if (std::optional<Error> e = check_struct_shape(item)) return compile_error(*e);
  Result<Vec<std::optional<Token>>> customs = extract_all_field_attributes(item);
  if (!customs) return compile_error(customs.error());
  Result<FieldSplit> split = split_fields(item, *customs);
  if (!split) return compile_error(split.error());
  if (std::optional<Error> e = lone_quote_in_field_types(item)) return compile_error(*e);
  UnsizedFields unsized = UnsizedFields::make(std::move(split->unsized), std::move(attrs->format));
  return generate(TokenView{&companion, 1}, item, split->sized, unsized, *attrs);
}

// ---- conversion back into the struct, and the companion's trait implementations ----

namespace make_varule_parts {
namespace {

constexpr StrView kQuorFromNeedsLifetime = "Can only generate QuorFrom impls for types with lifetimes";
constexpr StrView kZeroCopyOnly = " can only deserialize in zero-copy ways";

/// The initialisers of `Self { .. }` in `quor_from`: sized fields from their unaligned form, then the unsized ones.
Vec<TokenStream> quor_from_inits(const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                                         TokenView lifetime) {
  const Template& sized_init = "$setter <$FT as quorvec::ule::AsULE>::from_unaligned(other.$acc)"_rust;
  Vec<TokenStream> inits;
  inits.reserve(sized.size() + unsized.fields().size());
  for (const FieldInfo& f : sized)
    inits.push_back(sized_init.expanded({{"setter", f.setter()}, {"FT", f.type_tokens()}, {"acc", f.accessor()}}));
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
}  // namespace make_varule_parts

void make_qf_and_from_impl(TokenStream& out, const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                           const Fields& struct_fields, TokenView strukt, TokenView companion,
                           std::optional<TokenView> lifetime, Pos item_pos, bool skip_from) {
  using namespace make_varule_parts;
  if (!unsized.has_qf()) return;
  if (!lifetime) {
    out.append(compile_error(Error::at(Str(kQuorFromNeedsLifetime), item_pos)));
    return;
  }
  TokenStream body = wrap_field_inits(quor_from_inits(sized, unsized, *lifetime), struct_fields);
  quote(out,
        "impl<$lt> quorvec::__quorvec_internal_reexport::QuorFrom<$lt, $Companion> for $Struct<$lt> {"
        "  fn quor_from(other: &$lt $Companion) -> Self {"
        "    Self $body"
        "  }"
        "}"_rust,
        {{"lt", *lifetime}, {"Companion", companion}, {"Struct", strukt}, {"body", body}});
  if (skip_from) return;
  quote(out,
        "impl<$lt> From<&$lt $Companion> for $Struct<$lt> {"
        "  fn from(other: &$lt $Companion) -> Self {"
        "    <Self as quorvec::__quorvec_internal_reexport::QuorFrom<$lt, $Companion>>::quor_from(other)"
        "  }"
        "}"_rust,
        {{"lt", *lifetime}, {"Companion", companion}, {"Struct", strukt}});
}

void make_ord_impls(TokenStream& out, const CompanionNames& names, bool skip_ord) {
  using namespace make_varule_parts;
  if (skip_ord) return;
  quote(out,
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
}

void make_eq_impls(TokenStream& out, const CompanionNames& names) {
  quote(out,
        "impl core::cmp::PartialEq for $Companion {"
        "  fn eq(&self, other: &Self) -> bool {"
        "    <Self as quorvec::ule::VarULE>::as_bytes(&self) == <Self as quorvec::ule::VarULE>::as_bytes(&other)"
        "  }"
        "}"_rust,
        {{"Companion", names.companion}});
  quote(out, "impl core::cmp::Eq for $Companion {}"_rust, {{"Companion", names.companion}});
}

void make_quormapkv_impl(TokenStream& out, const CompanionNames& names, bool skip_quormapkv) {
  if (skip_quormapkv) return;
  quote(out,
        "impl<'a> quorvec::maps::QuorMapKV<'a> for $Companion {"
        "  type Container = quorvec::VarQuorVec<'a, $Companion>;"
        "  type Slice = quorvec::VarQuorSlice<$Companion>;"
        "  type GetType = $Companion;"
        "  type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<$Companion>;"
        "}"_rust,
        {{"Companion", names.companion}});
}

void make_serialize_impl(TokenStream& out, const CompanionNames& names, bool derive_serialize) {
  using namespace make_varule_parts;
  if (!derive_serialize) return;
  quote(out,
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

void make_deserialize_impls(TokenStream& out, const CompanionNames& names, bool derive_deserialize) {
  using namespace make_varule_parts;
  if (!derive_deserialize) return;
  TokenStream serde = serde_path();
  quote(out,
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
  message.string_literal("&" + print(names.companion) + Str(kZeroCopyOnly));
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
}

void make_debug_impl(TokenStream& out, const CompanionNames& names, bool derive_debug) {
  using namespace make_varule_parts;
  if (!derive_debug) return;
  quote(out,
        "impl core::fmt::Debug for $Companion {"
        "  fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {"
        "    let this = $from::quor_from(self);"
        "    <$Struct as core::fmt::Debug>::fmt(&this, f)"
        "  }"
        "}"_rust,
        {{"Companion", names.companion}, {"from", from_companion(names)}, {"Struct", names.strukt}});
}

void make_toowned_impl(TokenStream& out, const CompanionNames& names, bool skip_toowned) {
  if (skip_toowned) return;
  quote(out,
        "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for $Companion {"
        "  type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;"
        "  fn to_owned(&self) -> Self::Owned {"
        "    quorvec::ule::encode_varule_to_box(self)"
        "  }"
        "}"_rust,
        {{"Companion", names.companion}});
}

void make_hash_impl(TokenStream& out, const CompanionNames& names, bool derive_hash) {
  if (!derive_hash) return;
  // Hashes the bytes, consistent with the byte equality of PartialEq.
  quote(out,
        "#[allow(clippy::derive_hash_xor_eq)]"
        "impl core::hash::Hash for $Companion {"
        "  fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {"
        "    state.write(<$Companion as quorvec::ule::VarULE>::as_bytes(&self));"
        "  }"
        "}"_rust,
        {{"Companion", names.companion}});
}

}  // namespace qv
