// #[make_ule(Name)]: the driver, the struct and enum companions and their implementations.
#include "make_ule.h"

#include "lib.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/quote.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "ule.h"

namespace qv {
// Own namespace: the engine builds as one translation unit, where same-named
// helpers of other generators would otherwise meet.
namespace make_ule_parts {
namespace {

constexpr StrView kGenericsMessage = "#[make_ule] must be applied to a struct without any generics";
constexpr StrView kUnionMessage = "#[make_ule] must be applied to a struct";

/// Lets a `QuorVec` of the item hand out its companion.
void quormapkv_impl(TokenStream& out, TokenView name, TokenView ule_name) {
  quote(out,
        "impl<'a> quorvec::maps::QuorMapKV<'a> for $Name {"
        "  type Container = quorvec::QuorVec<'a, $Name>;"
        "  type Slice = quorvec::QuorSlice<$Name>;"
        "  type GetType = $UleName;"
        "  type OwnedType = $Name;"
        "}"_rust,
        {{"Name", name}, {"UleName", ule_name}});
}

/// Formats the companion as the value it stands for.
void debug_impl(TokenStream& out, TokenView name, TokenView ule_name) {
  quote(out,
        "impl core::fmt::Debug for $UleName {"
        "  fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {"
        "    let this = <$Name as quorvec::ule::AsULE>::from_unaligned(*self);"
        "    <$Name as core::fmt::Debug>::fmt(&this, f)"
        "  }"
        "}"_rust,
        {{"Name", name}, {"UleName", ule_name}});
}

}  // namespace
}  // namespace make_ule_parts

TokenStream make_ule_impl(const Token& ule_name, Item& item) {
  using namespace make_ule_parts;
  if (has_generic_params(item)) return compile_error(Error::at(Str(kGenericsMessage), generics_pos(item)));
  Result<QuorVecAttrs> attrs = extract_attributes_common(item, item.attrs, item.pos(), false);
  if (!attrs) return compile_error(attrs.error());
  // From here on, errors about the whole item point at it as printed, helper attributes gone.
  if (item.kind == ItemKind::Union) return compile_error(Error::at(Str(kUnionMessage), printed_item_pos(item)));
  if (std::optional<Error> e = lone_quote_in_field_types(item)) return compile_error(*e);

  TokenView name = item.view({item.name, item.name + 1});
  TokenStream ule(TokenView{&ule_name, 1});
  // A failed struct or enum check still leaves the item and the optional impls in place.
  TokenStream out = print_item(item);
  if (item.kind == ItemKind::Struct) {
    make_ule_struct_impl(out, name, ule, item, item.fields, *attrs);
  } else {
    make_ule_enum_impl(out, name, ule, item, item.variants, *attrs);
  }
  if (attrs->derive_debug) debug_impl(out, name, ule);
  if (!attrs->skip_quormapkv) quormapkv_impl(out, name, ule);
  return out;
}

// ---- structs -----------------------------------------------------------------------

namespace make_ule_parts {
namespace {

constexpr StrView kEmptyStructMessage = "#[make_ule] must be applied to a non-empty struct";

/// `#[repr(...)] ... struct ⟨UleName⟩ { f: <T as AsULE>::ULE, ... }`.
void companion_struct(TokenStream& out, TokenView name, TokenView ule_name, const Item& item, const Fields& fields,
                      const Vec<FieldInfo>& infos) {
  TokenStream doc;
  doc.string_literal("[`ULE`](quorvec::ule::ULE) type for " + doc_link_to(name));
  quote(out,
        "#[repr($Repr)]"
        "#[derive(Copy, Clone, PartialEq, Eq)]"
        "#[doc = $Doc]"
        "#[allow(missing_docs)]"
        "$Vis struct $UleName $Body $Semi"_rust,
        {{"Repr", repr_for(fields)},
         {"Doc", doc},
         {"Vis", item.view(item.vis)},
         {"UleName", ule_name},
         {"Body", wrap_field_inits(make_ule_fields(infos), fields)},
         {"Semi", semi_for(fields)}});
}

/// The companion declaration as an item, for its ULE implementation.
Item parsed_companion(const TokenStream& declaration) {
  Result<Item> companion = parse_item(declaration);
  if (!companion) internal_stop("make_ule: the companion declaration does not parse: " + companion.error().message);
  return std::move(companion.value());
}

/// The companion's declaration, then its derive(ULE): written from the fields it declares when their
/// types read back unchanged from the declaration, else from the declaration read back, as the derive
/// would see it.
void companion_with_ule_impl(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                             const Fields& fields, const Vec<FieldInfo>& infos) {
  if (as_ule_types_read_back_unchanged(infos)) {
    companion_struct(out, name, ule_name, item, fields, infos);
    ule::companion_impl(out, ule_name, infos);
    return;
  }
  TokenStream declaration = TokenStream::for_code();
  companion_struct(declaration, name, ule_name, item, fields, infos);
  TokenStream impl = ule::derive_impl(parsed_companion(declaration));
  out.append(std::move(declaration));
  out.append(std::move(impl));
}

/// Field-wise conversions between the struct and its companion.
void as_ule_impl(TokenStream& out, TokenView name, TokenView ule_name, const Fields& fields,
                 const Vec<FieldInfo>& infos) {
  const Template& to_init = "$setter <$T as quorvec::ule::AsULE>::to_unaligned(self.$field)"_rust;
  const Template& from_init = "$setter <$T as quorvec::ule::AsULE>::from_unaligned(unaligned.$field)"_rust;
  // Joined as they are made: a stream per field would cost more than the code it holds.
  TokenStream to_inits;
  TokenStream from_inits;
  for (const FieldInfo& f : infos) {
    if (&f != &infos.front()) {
      to_inits.punct(",");
      from_inits.punct(",");
    }
    TokenStream setter = f.setter();
    TokenStream field = f.accessor();
    to_init.expand(to_inits, {{"setter", setter}, {"T", f.type_tokens()}, {"field", field}});
    from_init.expand(from_inits, {{"setter", setter}, {"T", f.type_tokens()}, {"field", field}});
  }
  quote(out,
        "impl quorvec::ule::AsULE for $Name {"
        "  type ULE = $UleName;"
        "  fn to_unaligned(self) -> Self::ULE {"
        "    $UleName $ToInits"
        "  }"
        "  fn from_unaligned(unaligned: Self::ULE) -> Self {"
        "    Self $FromInits"
        "  }"
        "}"_rust,
        {{"Name", name},
         {"UleName", ule_name},
         {"ToInits", wrap_field_inits(std::move(to_inits), fields)},
         {"FromInits", wrap_field_inits(std::move(from_inits), fields)}});
}

/// Orders companions as the values they stand for, not by their bytes.
void ord_impls(TokenStream& out, TokenView name, TokenView ule_name) {
  quote(out,
        "impl core::cmp::PartialOrd for $UleName {"
        "  fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {"
        "    Some(self.cmp(other))"
        "  }"
        "}"
        "impl core::cmp::Ord for $UleName {"
        "  fn cmp(&self, other: &Self) -> core::cmp::Ordering {"
        "    let this = <$Name as quorvec::ule::AsULE>::from_unaligned(*self);"
        "    let other = <$Name as quorvec::ule::AsULE>::from_unaligned(*other);"
        "    <$Name as core::cmp::Ord>::cmp(&this, &other)"
        "  }"
        "}"_rust,
        {{"Name", name}, {"UleName", ule_name}});
}

/// Hashes the companion's raw bytes, which agrees with its byte-wise equality.
void hash_impl(TokenStream& out, TokenView ule_name) {
  quote(out,
        "#[allow(clippy::derive_hash_xor_eq)]"
        "impl core::hash::Hash for $UleName {"
        "  fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {"
        "    state.write(<$UleName as quorvec::ule::ULE>::slice_as_bytes(&[*self]));"
        "  }"
        "}"_rust,
        {{"UleName", ule_name}});
}

}  // namespace
}  // namespace make_ule_parts

void make_ule_struct_impl(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                          const Fields& fields, const QuorVecAttrs& attrs) {
  using namespace make_ule_parts;
  if (fields.list.empty()) {
    out.append(compile_error(Error::at(Str(kEmptyStructMessage), printed_item_pos(item))));
    return;
  }
  Vec<FieldInfo> infos = FieldInfo::make_list(item, fields.list);
  as_ule_impl(out, name, ule_name, fields, infos);
  // The companion as print_item would print it: nothing was removed from it.
  companion_with_ule_impl(out, name, ule_name, item, fields, infos);
  if (!attrs.skip_ord) ord_impls(out, name, ule_name);
  if (attrs.derive_hash) hash_impl(out, ule_name);
}

// ---- enums -------------------------------------------------------------------------

namespace make_ule_parts {
namespace {

constexpr StrView kReprU8Message = "#[make_ule] can only be applied to #[repr(u8)] enums";
constexpr StrView kEmptyEnumMessage = "#[make_ule] cannot be applied to empty enums";
constexpr StrView kDatalessMessage = "#[make_ule] can only be applied to enums with dataless variants";
constexpr StrView kExplicitMessage = "#[make_ule] must be applied to enums with explicit discriminants";
constexpr StrView kIntegerMessage = "#[make_ule] must be applied to enums with explicit integer discriminants";
constexpr StrView kByteRangeMessage = "#[make_ule] only supports discriminants from 0 to 255";
constexpr StrView kCfgVariantMessage =
    "#[make_ule] can only be applied to enums whose variants are all enabled: a variant removed by #[cfg] "
    "would leave its discriminant valid";
constexpr StrView kGapMessage =
    "#[make_ule] must be applied to enums with discriminants filling the range from a minimum to a maximum; "
    "could not find ";

/// The smallest and largest discriminant; every value between them is used.
struct DiscriminantRange {
  unsigned min = 0;
  unsigned max = 0;
};

/// The value of one digit in any base up to 16, or 16 for a character that is none.
unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

/// The value of an integer literal's source text (`1_000`, `0x0A`, `3u8`); nothing for
/// other literals (floats, characters, strings) and for values past u64.
std::optional<std::uint64_t> integer_literal_value(StrView text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  unsigned base = 10;
  std::size_t i = 0;
  if (text.size() > 1 && text[0] == '0') {
    if (text[1] == 'x') base = 16;
    if (text[1] == 'o') base = 8;
    if (text[1] == 'b') base = 2;
    if (base != 10) i = 2;
  }
  std::uint64_t value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '_') continue;
    unsigned d = digit_value(text[i]);
    if (d >= base) break;
    if (value > (UINT64_MAX - d) / base) return std::nullopt;
    value = value * base + d;
    any_digit = true;
  }
  StrView suffix = text.substr(i);
  if (!any_digit) return std::nullopt;
  if (suffix.empty()) return value;
  // `1.5`, `1e3` and `1f32` are floats; a suffix starts like an identifier.
  if (base == 10 && (suffix[0] == '.' || suffix[0] == 'e' || suffix[0] == 'E')) return std::nullopt;
  if (base == 10 && (suffix == "f32" || suffix == "f64")) return std::nullopt;
  unsigned char first = static_cast<unsigned char>(suffix[0]);
  bool starts_ident = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 0x80;
  return starts_ident ? std::optional<std::uint64_t>(value) : std::nullopt;
}

/// The discriminant of one variant as a byte, or the error of its first failed check.
Result<unsigned> variant_value(const Item& item, const Variant& v) {
  Pos at = item.pos_of(v.range);
  if (v.fields.style != FieldsStyle::Unit) return Error::at(Str(kDatalessMessage), at);
  if (v.discriminant.empty()) return Error::at(Str(kExplicitMessage), at);
  std::optional<std::uint64_t> value = get_expr_int(item.view(v.discriminant));
  if (!value) return Error::at(Str(kIntegerMessage), item.pos_of(v.discriminant));
  if (*value > 255) return Error::at(Str(kByteRangeMessage), at);
  return static_cast<unsigned>(*value);
}

/// "[1, 3, 4]"
Str list_text(const Vec<unsigned>& values) {
  Str out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + decimal(values[i]);
  return out + "]";
}

/// The checks of a make_ule enum, in order; on success the range its discriminants fill.
Result<DiscriminantRange> check_enum(const Item& item, const Vec<Variant>& variants) {
  Pos at = printed_item_pos(item);
  if (!ReprInfo::compute(item, item.attrs).u8) return Error::at(Str(kReprU8Message), at);
  if (variants.empty()) return Error::at(Str(kEmptyEnumMessage), at);
  Array<bool, 256> used{};
  DiscriminantRange range{255, 0};
  for (const Variant& v : variants) {
    Result<unsigned> value = variant_value(item, v);
    if (!value) return value.take_error();
    used[*value] = true;
    if (*value < range.min) range.min = *value;
    if (*value > range.max) range.max = *value;
  }
  Vec<unsigned> missing;
  for (unsigned v = range.min + 1; v < range.max; ++v) {
    if (!used[v]) missing.push_back(v);
  }
  if (!missing.empty()) return Error::at(Str(kGapMessage) + list_text(missing), at);
  return range;
}

TokenStream u8_literal(unsigned value) {
  TokenStream out;
  out.suffixed_int(value, "u8");
  return out;
}

/// `struct ⟨UleName⟩(u8);`, ordered by its byte unless `skip_ord`.
void companion_enum(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                    const QuorVecAttrs& attrs) {
  TokenStream doc;
  doc.string_literal("[`ULE`](quorvec::ule::ULE) type for " + print(name));
  TokenStream ord = attrs.skip_ord ? TokenStream() : quoted("#[derive(Ord, PartialOrd)]"_rust);
  quote(out,
        "#[repr(transparent)]"
        "#[derive(Copy, Clone, PartialEq, Eq)]"
        "$Ord "
        "#[doc = $Doc]"
        "$Vis struct $UleName(u8);"_rust,
        {{"Ord", ord}, {"Doc", doc}, {"Vis", item.view(item.vis)}, {"UleName", ule_name}});
}

/// Accepts exactly the bytes of the discriminant range.
void enum_validator(TokenStream& out, TokenView ule_name, TokenView min, TokenView max, bool one_value) {
  TokenStream allow = one_value ? quoted("#[allow(clippy::double_comparisons)]"_rust) : TokenStream();
  quote(out,
        "unsafe impl quorvec::ule::ULE for $UleName {"
        "  #[inline]"
        "  $Allow"
        "  fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
        "    for byte in bytes {"
        "      if *byte < $Min || *byte > $Max {"
        "        return Err(quorvec::ule::UleError::parse::<Self>())"
        "      }"
        "    }"
        "    Ok(())"
        "  }"
        "}"_rust,
        {{"UleName", ule_name}, {"Allow", allow}, {"Min", min}, {"Max", max}});
}

/// The enum as its discriminant byte, and back through `new_from_u8`: code in the
/// enum's own module can build the companion from any byte without `unsafe`, so
/// turning it back must not trust the byte.
void enum_as_ule(TokenStream& out, TokenView name, TokenView ule_name) {
  quote(out,
        "impl quorvec::ule::AsULE for $Name {"
        "  type ULE = $UleName;"
        "  fn to_unaligned(self) -> Self::ULE {"
        "    unsafe { ::core::mem::transmute(self) }"
        "  }"
        "  fn from_unaligned(other: Self::ULE) -> Self {"
        "    match Self::new_from_u8(other.0) {"
        "      Some(value) => value,"
        "      None => panic!(\"byte is not a discriminant of the enum\"),"
        "    }"
        "  }"
        "}"_rust,
        {{"Name", name}, {"UleName", ule_name}});
}

/// `new_from_u8` on the enum: the validator's range, so its transmute only meets discriminants.
void new_from_u8(TokenStream& out, TokenView name, TokenView min, TokenView max, bool one_value) {
  // The two comparisons would trip clippy's `manual_range_contains` in the user's crate.
  TokenStream also_allow = one_value ? quoted(", clippy::double_comparisons"_rust) : TokenStream();
  quote(out,
        "impl $Name {"
        "  #[doc = r\" Attempt to construct the value from its corresponding integer,\"]"
        "  #[doc = r\" returning `None` if not possible\"]"
        "  #[allow(clippy::manual_range_contains $AlsoAllow)]"
        "  pub(crate) fn new_from_u8(value: u8) -> Option<Self> {"
        "    if value >= $Min && value <= $Max {"
        "      unsafe { Some(::core::mem::transmute(value)) }"
        "    } else {"
        "      None"
        "    }"
        "  }"
        "}"_rust,
        {{"Name", name}, {"AlsoAllow", also_allow}, {"Min", min}, {"Max", max}});
}

// An attribute macro sees its input before rustc applies `#[cfg]` to the variants, so the range
// above counts every variant; one that rustc then removes leaves its byte accepted, and turning
// that byte into the enum is undefined. Each variant behind a cfg gets an error that fires
// exactly where rustc removes it.

/// How deep nested `cfg_attr`s are followed, which bounds the recursion; one nested deeper counts
/// as removing its variant: an error where rustc might keep it, never a byte left valid.
constexpr int kMaxCfgAttrDepth = 64;

/// A `cfg(...)` or `cfg_attr(...)` meta item and what its parentheses hold.
struct CfgMeta {
  bool is_cfg_attr = false;
  TokenView args;
};

/// rustc reads `r#cfg` as `cfg`, so the name is compared whether raw or not.
std::optional<CfgMeta> cfg_meta_named(const Token& name, TokenView args) {
  if (name.kind != TokenKind::Ident) return std::nullopt;
  if (name.text == "cfg") return CfgMeta{false, args};
  if (name.text == "cfg_attr") return CfgMeta{true, args};
  return std::nullopt;
}

/// A variant's attribute as a cfg meta; other forms are left to rustc, which rejects them.
std::optional<CfgMeta> cfg_meta_of(const Item& item, const Attribute& a) {
  if (!a.has_one_word_path()) return std::nullopt;
  if (a.form != AttrForm::List || a.delim != Delim::Paren) return std::nullopt;
  return cfg_meta_named(item.token(a.segments[0]), item.view(a.args));
}

/// The tokens inside the invisible groups that wrap all of them, as a `$m:meta` or `$e:expr` arrives.
TokenView without_invisible_groups(TokenView v) {
  while (!v.empty() && v[0].is_open(Delim::None) && v[0].extent == v.size()) v = v.inner(0);
  return v;
}

/// One attribute listed in a `cfg_attr` as a cfg meta.
std::optional<CfgMeta> cfg_meta_of(TokenView meta) {
  meta = without_invisible_groups(meta);
  if (meta.size() < 2 || !meta[1].is_open(Delim::Paren) || meta.next(1) != meta.size()) return std::nullopt;
  return cfg_meta_named(meta[0], meta.inner(1));
}

/// The comma-separated parts of an argument list; a trailing comma ends the last one.
Vec<TokenView> comma_parts(TokenView args) {
  Vec<TokenView> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < args.size(); i = args.next(i)) {
    if (!args[i].is_punct(',')) continue;
    parts.push_back(args.sub(start, i));
    start = i + 1;
  }
  if (start < args.size()) parts.push_back(args.sub(start, args.size()));
  return parts;
}

/// The condition under which rustc keeps what the meta is on, or nothing when the meta holds no
/// cfg: `P` of `cfg(P)`; `any(not(Q), all(...))` of `cfg_attr(Q, a, ...)`, over those `a` that hold one.
TokenStream keep_condition(const CfgMeta& meta, int depth) {
  Vec<TokenView> parts = comma_parts(meta.args);
  // Without its trailing comma; rustc rejects a second predicate.
  if (!meta.is_cfg_attr) return parts.empty() ? TokenStream() : TokenStream(parts.front());
  if (parts.size() < 2 || parts.front().empty()) return TokenStream();
  if (depth == kMaxCfgAttrDepth) return quoted("any()"_rust);
  TokenStream kept = TokenStream::for_code();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::optional<CfgMeta> inner = cfg_meta_of(parts[i]);
    TokenStream keep = inner ? keep_condition(*inner, depth + 1) : TokenStream();
    if (keep.empty()) continue;
    if (!kept.empty()) kept.punct(",");
    kept.append(std::move(keep));
  }
  if (kept.empty()) return kept;
  return quoted("any(not($Predicate), all($Kept))"_rust, {{"Predicate", parts.front()}, {"Kept", std::move(kept)}});
}

/// For a variant behind `#[cfg]`: the error wherever rustc removes it, at its first attribute that
/// holds a cfg. It is kept where `all(...)` of its attributes' conditions holds.
void cfg_variant_guard(TokenStream& out, const Item& item, const Variant& v) {
  // Most variants have no cfg: for them nothing is made, each attribute's name is looked at once.
  bool any_cfg = false;
  for (const Attribute& a : v.attrs) any_cfg = any_cfg || cfg_meta_of(item, a);
  if (!any_cfg) return;
  TokenStream conditions = TokenStream::for_code();
  Pos at = kCallSite;
  for (const Attribute& a : v.attrs) {
    std::optional<CfgMeta> meta = cfg_meta_of(item, a);
    TokenStream keep = meta ? keep_condition(*meta, 0) : TokenStream();
    if (keep.empty()) continue;
    if (conditions.empty()) {
      at = item.pos_of(a.range);
    } else {
      conditions.punct(",");
    }
    conditions.append(std::move(keep));
  }
  if (conditions.empty()) return;
  TokenStream keep = quoted("all($Conditions)"_rust, {{"Conditions", std::move(conditions)}});
  out.append(compile_error_unless(keep, Error::at(Str(kCfgVariantMessage), at)));
}

}  // namespace
}  // namespace make_ule_parts

std::optional<std::uint64_t> get_expr_int(TokenView expr) {
  using namespace make_ule_parts;
  // A `$e:expr` fragment arrives in invisible groups; they hold the literal unchanged.
  expr = without_invisible_groups(expr);
  if (expr.size() != 1 || expr[0].kind != TokenKind::Literal) return std::nullopt;
  return integer_literal_value(expr[0].text);
}

void make_ule_enum_impl(TokenStream& out, TokenView name, TokenView ule_name, const Item& item,
                        const Vec<Variant>& variants, const QuorVecAttrs& attrs) {
  using namespace make_ule_parts;
  Result<DiscriminantRange> range = check_enum(item, variants);
  if (!range) {
    out.append(compile_error(range.error()));
    return;
  }
  TokenStream min = u8_literal(range->min);
  TokenStream max = u8_literal(range->max);
  // With one variant both range checks compare with the same byte, which trips clippy's
  // `double_comparisons` in the user's crate.
  const bool one_value = range->min == range->max;

  companion_enum(out, name, ule_name, item, attrs);
  enum_validator(out, ule_name, min, max, one_value);
  enum_as_ule(out, name, ule_name);
  new_from_u8(out, name, min, max, one_value);
  for (const Variant& v : variants) cfg_variant_guard(out, item, v);
}

}  // namespace qv
