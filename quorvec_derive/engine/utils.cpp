// Item analysis shared by the generators, and the helper attributes of the attribute macros.
#include "utils.h"

#include <cstring>

#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/quote.h"

namespace qv {

// A failed parse becomes an empty optional and its own error is dropped, so the caller decides
// what failure means: ReprInfo::compute passes over the attribute, while
// extract_parenthetical_quorvec_attrs reports a message that names the attribute kind.
std::optional<IdentListAttribute> IdentListAttribute::parse(TokenView args) {
  Result<Vec<Token>> list = parse_ident_list(args);
  if (!list) return std::nullopt;
  return IdentListAttribute{std::move(list.value())};
}

namespace {

bool is_plain_repr(const Item& item, const Attribute& a) {
  return a.has_one_word_path() && item.token(a.segments[0]).is_ident("repr");
}

// Flags are switched on and not cleared here, so words from several `repr` attributes add up. A
// raw identifier such as `r#packed` is not the keyword-like word and sets nothing, and an unknown
// word is passed over without an error.
void set_repr_flag(ReprInfo& info, const Token& word) {
  if (word.raw) return;
  if (word.text == "C" || word.text == "c") info.c = true;
  if (word.text == "transparent") info.transparent = true;
  if (word.text == "u8") info.u8 = true;
  if (word.text == "packed") info.packed = true;
}

}  // namespace

// Collects the layout words over the whole attribute list: `#[repr(C)] #[repr(packed)]` sets both
// `c` and `packed`. A list that IdentListAttribute::parse refuses contributes none of its words,
// and the scan goes on with the next attribute.
ReprInfo ReprInfo::compute(const Item& item, const Vec<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& a : attrs) {
    if (!is_plain_repr(item, a) || a.form != AttrForm::List) continue;
    std::optional<IdentListAttribute> words = IdentListAttribute::parse(item.view(a.args));
    if (!words) continue;
    for (const Token& w : words->idents) set_repr_flag(info, w);
  }
  return info;
}

// The result borrows: it holds the addresses of the item and the field, so both must outlive it
// and stay where they are. Growing or reordering the vector that owns the fields would leave these
// pointers dangling.
FieldInfo FieldInfo::new_for_field(const Item& item, const Field& field, std::size_t index) {
  FieldInfo info;
  info.item = &item;
  info.field = &field;
  info.index = index;
  return info;
}

// Indices count from `first`, not from the start of the struct. accessor() prints the index for a
// tuple field, so `first` has to be field 0 if the accessors are to name the right members.
Vec<FieldInfo> FieldInfo::make_list(const Item& item, const Field* first, std::size_t count) {
  Vec<FieldInfo> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(new_for_field(item, first[i], i));
  return list;
}

Vec<FieldInfo> FieldInfo::make_list(const Item& item, const Vec<Field>& fields) {
  return make_list(item, fields.data(), fields.size());
}

// A tuple field is reached by its bare position, as in `self.0`. The integer must be unsuffixed,
// because Rust does not accept `self.0usize` as a field access.
TokenStream FieldInfo::accessor() const {
  if (field->has_name()) {
    TokenStream out = TokenStream::for_code();
    out.append(item->token(field->name));
    return out;
  }
  TokenStream out;
  out.unsuffixed_int(index);
  return out;
}

// Empty for a tuple field, so one template can write the setter followed by a value and get `name:
// value` in braces or plain `value` in parentheses.
TokenStream FieldInfo::setter() const {
  TokenStream out = TokenStream::for_code();
  if (field->has_name()) {
    out.append(item->token(field->name));
    out.punct(":");
  }
  return out;
}

// A method cannot be named by a number, so the tuple field at index 2 gets `field_2`, placed at
// the field's own position. A named field lends its own name token.
TokenStream FieldInfo::getter() const {
  if (field->has_name()) {
    TokenStream out = TokenStream::for_code();
    out.append(item->token(field->name));
    return out;
  }
  return suffixed_ident("field", index, pos());
}

// The token text lacks the raw marker, so it is put back here: a field `r#type` is described as
// "the unsized `r#type` field", and an unnamed field at index 1 as "tuple struct field #1".
Str FieldInfo::getter_doc_name() const {
  if (field->has_name()) {
    const Token& name = item->token(field->name);
    return "the unsized `" + Str(name.raw ? "r#" : "") + name.text + "` field";
  }
  return "tuple struct field #" + decimal(index);
}

Str FieldInfo::debug() const {
  return "FieldInfo { accessor: " + print(accessor()) + ", field: " + print(item->view(field->range)) +
         ", index: " + decimal(index) + " }";
}

TokenStream suffixed_ident(StrView name, std::size_t number, Pos pos) {
  // Written into a buffer of its own: two strings and their concatenation cost more than the token.
  char text[64];
  // 20 is the digit count of the largest 64-bit number and 1 is for the underscore. A name of up
  // to 43 characters therefore fits the 64-byte buffer in the worst case; a longer one takes the
  // slower string path, with the same text as result.
  if (name.size() + 1 + 20 > sizeof text) return ident_tokens(name + Str("_") + decimal(number), pos);
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '_';
  const std::size_t digits = write_decimal(number, text + name.size() + 1);
  // The text is passed with its length because the buffer has no terminator. The buffer ends with
  // this call, so the returned stream must not depend on it.
  return ident_tokens({text, name.size() + 1 + digits}, pos);
}

namespace {

constexpr StrView kConstPrefix = "QUORVEC_";

// True for empty text as well, which is why the caller first checks that something follows the
// stem.
bool all_digits(StrView text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

/// `SIZE`, `ZERO`, or `SIZE_` or `OFFSET_` before digits: a name ConstNames may give without prefix.
bool is_unprefixed_const_name(StrView text) {
  if (text == "SIZE" || text == "ZERO") return true;
  for (StrView stem : {StrView("SIZE_"), StrView("OFFSET_")}) {
    // `SIZE_12` matches, while `SIZE_` alone and `SIZE_x` do not: no constant is generated with
    // such a name, so a user's identifier of that form cannot collide.
    if (text.size() > stem.size() && text.starts_with(stem)) return all_digits(text.substr(stem.size()));
  }
  return false;
}

}  // namespace

Str ConstNames::prefix() const {
  Str text;
  for (std::size_t i = 0; i < prefixes_; ++i) text += kConstPrefix;
  return text;
}

TokenStream ConstNames::prefixed(StrView name) const { return ident_tokens(prefix() + name); }

TokenStream ConstNames::prefixed(StrView name, std::size_t i) const {
  return suffixed_ident(prefix() + name, i, kCallSite);
}

TokenStream ConstNames::size() const { return prefixes_ == 0 ? ident_tokens("SIZE") : prefixed("SIZE"); }

TokenStream ConstNames::zero() const { return prefixes_ == 0 ? ident_tokens("ZERO") : prefixed("ZERO"); }

// Records which prefix level an identifier from a field type occupies. `QUORVEC_QUORVEC_SIZE_3`
// loses two prefixes, leaves `SIZE_3` and marks level 2. An identifier whose remainder is not a
// generated name marks nothing.
void ConstNameScan::note(StrView ident) {
  std::size_t prefixes = 0;
  while (ident.starts_with(kConstPrefix)) {
    ident.remove_prefix(kConstPrefix.size());
    ++prefixes;
  }
  if (!is_unprefixed_const_name(ident)) return;
  // Growing fills the new lower levels with false, so they stay available until an identifier
  // marks them.
  if (taken_.size() <= prefixes) taken_.resize(prefixes + 1, false);
  taken_[prefixes] = true;
}

// Picks the lowest free level. If the types mention `SIZE` and `QUORVEC_QUORVEC_ZERO`, levels 0
// and 2 are taken and one prefix is chosen. One clash gives up the whole level, so the generated
// constants share a prefix and do not shadow a constant that a field type such as `[u8; SIZE]`
// refers to.
ConstNames ConstNameScan::chosen() const {
  std::size_t prefixes = 0;
  while (prefixes < taken_.size() && taken_[prefixes]) ++prefixes;
  return ConstNames(prefixes);
}

ConstNames const_names_for(const Vec<FieldInfo>& fields) {
  ConstNameScan scan;
  for (const FieldInfo& f : fields) scan.scan(f.type_tokens());
  return scan.chosen();
}

void ConstNameScan::scan_field_types(const Item& item) {
  for (const Field& f : item.fields.list) scan(item.type_tokens(f));
}

ConstNames const_names_for(const Item& item) {
  ConstNameScan scan;
  scan.scan_field_types(item);
  return scan.chosen();
}

// Tells whether printing the tokens and lexing the text again gives the same tokens. A group
// without delimiters has no characters to mark it, and a literal such as `-1` would come back as a
// minus sign and a number, so both are refused.
bool reads_back_unchanged(TokenView tokens) {
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if ((t.kind == TokenKind::Open || t.kind == TokenKind::Close) && t.delim == Delim::None) return false;
    if (t.kind == TokenKind::Literal && t.text.starts_with("-")) return false;
    // A joint punctuation token is accepted only when the next token comes from the input and sits
    // at the very next position: a `:` at 10 needs its neighbour at 11. Otherwise the text would
    // not show the same jointness.
    const bool joined_to_next = k + 1 < tokens.size() && tokens[k + 1].from_input && tokens[k + 1].pos == t.pos + 1;
    if (t.kind == TokenKind::Punct && t.joint && !joined_to_next) return false;
  }
  return true;
}

// A stream held as code is judged by its marks instead of its tokens. Input marks pass, and so do
// visible delimiters that do not come from the input; another kind of mark makes the answer false.
bool reads_back_unchanged(const TokenStream& s) {
  const Code* code = s.as_code();
  if (code == nullptr) return reads_back_unchanged(s.view());
  for (const Mark& m : code->marks) {
    const bool delimiter = m.kind == Mark::Kind::Open || m.kind == Mark::Kind::Close;
    if (m.kind != Mark::Kind::Input && !(delimiter && m.delim != Delim::None && !m.from_input)) return false;
  }
  return true;
}

bool as_ule_types_read_back_unchanged(const Vec<FieldInfo>& fields) {
  for (const FieldInfo& f : fields) {
    TokenView type = f.type_tokens();
    // asule_type_of writes the type directly after a `<`. A type that itself starts with
    // punctuation, as `<A as B>::C` does, could run together with it into `<<`, so it is refused
    // even if its own tokens read back well.
    if (type.empty() || type[0].kind == TokenKind::Punct || !reads_back_unchanged(type)) return false;
  }
  return true;
}

std::optional<Error> lone_quote_in(TokenView tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_punct('\'') && !(i + 1 < tokens.size() && tokens[i + 1].is_lifetime_name()))
      return Error::at(Str("expected a lifetime name after `'`"), tokens[i].pos);
  }
  return std::nullopt;
}

std::optional<Error> lone_quote_in_field_types(const Item& item) {
  for (const Field& f : item.fields.list) {
    if (std::optional<Error> e = lone_quote_in(item.type_tokens(f))) return e;
  }
  return std::nullopt;
}

Str doc_link_to(TokenView name) { return "[`" + name[0].text + "`]"; }

TokenStream asule_type_of(const FieldInfo& f) {
  return "<$T as quorvec::ule::AsULE>::ULE"_rust.expanded({{"T", f.type_tokens()}});
}

// Writes a size and an offset constant for each field, then lets `per_field` add its code. An
// offset constant marks the end of its field: for sizes 4 and 2 the offsets are 4 and 6, and
// `per_field` receives the previous one, so 0 and then 4, as the start. The second result names
// the total size, here 6, or the zero constant when there are no fields.
std::pair<TokenStream, TokenStream> generate_per_field_offsets(const Vec<FieldInfo>& fields,
                                                               bool fields_are_asule, const ConstNames& names,
                                                               PerFieldGenerator per_field) {
  const Template& constants =
      "; const $SIZE: usize = ::core::mem::size_of::<$T>();"
      " const $OFFSET: usize = $PREV + $SIZE;"_rust;
  TokenStream prev = names.zero();
  TokenStream code = quoted("const $ZERO: usize = 0;"_rust, {{"ZERO", prev}});
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    TokenStream asule = fields_are_asule ? asule_type_of(f) : TokenStream();
    const Arg ty = fields_are_asule ? Arg("T", asule) : Arg("T", f.type_tokens());
    // At the call site, not the field: no diagnostic names these constants, and a
    // token at an input position splits the code rustc lexes into one more call.
    TokenStream offset = names.field_offset(i);
    TokenStream size = names.field_size(i);
    constants.expand(code, {{"SIZE", size}, ty, {"OFFSET", offset}, {"PREV", prev}});
    // Written in place: a stream of its own would only be copied in.
    per_field(code, f, ty, prev, size);
    // Ends whatever `per_field` wrote, so the callback can leave its last statement or expression
    // open.
    quote(code, ";"_rust);
    // Must follow `per_field`, which still needs the start of the current field; from here on, its
    // end is the start of the next.
    prev = std::move(offset);
  }
  return {std::move(code), std::move(prev)};
}

// `transparent` gives the struct the exact layout of its single field. With another number of
// fields, `C, packed` keeps them in declaration order without padding, which matches offsets that
// are plain sums of sizes.
TokenStream repr_for(const Fields& fields) {
  return fields.list.size() == 1 ? quoted("transparent"_rust) : quoted("C, packed"_rust);
}

// `struct A(B);` needs the closing semicolon, while a struct with braces ends without one.
TokenStream semi_for(const Fields& fields) {
  return fields.style == FieldsStyle::Tuple ? quoted(";"_rust) : TokenStream();
}

TokenStream wrap_field_inits(const Vec<TokenStream>& parts, const Fields& fields) {
  return wrap_field_inits(join_all(parts, ","), fields);
}

// Gives `{ a: x, b: y }` for named fields and `(x, y)` for tuple fields. A unit struct must be
// rejected before this call, since reaching here with one stops the generator.
TokenStream wrap_field_inits(TokenStream joined, const Fields& fields) {
  if (fields.style == FieldsStyle::Unit)
    internal_stop("internal error: entered unreachable code: #[make_(var)ule] should have already checked that there are fields");
  TokenStream out = TokenStream::for_code();  // a token buffer would be written out as code for the group's inside
  out.group(fields.style == FieldsStyle::Named ? Delim::Brace : Delim::Paren, std::move(joined));
  return out;
}

bool has_generic_params(const Item& item) { return !item.generics.params.empty(); }

Pos generics_pos(const Item& item) { return item.pos_of(item.generics.range); }

// The position of the item's first token in source order: attributes come before the visibility,
// and the visibility before the keyword, which is the fallback for a bare item.
Pos printed_item_pos(const Item& item) {
  if (!item.attrs.empty()) return item.pos_of(item.attrs.front().range);
  if (!item.vis.empty()) return item.pos_of(item.vis);
  return item.token(item.keyword).pos;
}

// ---- helper attributes -------------------------------------------------------

// Named so that, in the single translation unit the engine builds as, these
// helpers cannot meet same-named ones of other files.
namespace helper_attrs {
namespace {

constexpr StrView kDeriveKind = "derive";
constexpr StrView kSkipDeriveKind = "skip_derive";
constexpr StrView kFormatKind = "format";
constexpr StrView kVaruleKind = "varule";

constexpr StrView kSingleFormat = "Can only specify a single VarQuorVecFormat via #[quorvec::format(..)]";
constexpr StrView kNoSerdeForMakeUle =
    "#[make_ule] does not support #[quorvec::derive(Serialize, Deserialize)]";
constexpr StrView kMultipleVarule = "Found multiple #[quorvec::varule()] on one field";
constexpr StrView kUnusableFieldAttrs =
    "Found unusable #[quorvec::] attrs on field, only #[quorvec::varule()] supported";

Str ident_list_message(StrView kind) {
  return "#[quorvec::" + Str(kind) + "(..)] takes in a comma separated list of identifiers";
}

Str unknown_attribute_message(StrView macro) {
  return "Found unknown or duplicate attribute for #[" + Str(macro) + "]";
}

Str unknown_derive_message(StrView macro, StrView kind, StrView what) {
  return "Found unknown derive attribute for #[" + Str(macro) + "]: #[quorvec::" + Str(kind) +
         "(" + Str(what) + ")]";
}

bool is_helper(const Item& item, const Attribute& a) {
  // The check for exactly two segments is also what allows has_kind to read `segments[1]` without
  // a check of its own.
  return a.segments.size() == 2 && !a.path_has_arguments && item.token(a.segments[0]).is_ident("quorvec");
}

bool has_kind(const Item& item, const Attribute& a, StrView kind) {
  return item.token(a.segments[1]).is_ident(kind);
}

Pos attr_pos(const Item& item, const Attribute& a) { return item.pos_of(a.range); }

/// Moves the attributes that satisfy `pred` out of attrs, keeping both lists in order.
template <class Pred>
Vec<Attribute> take_if(Vec<Attribute>& attrs, Pred pred) {
  Vec<Attribute> taken;
  Vec<Attribute> kept;
  // The predicate runs before push_back moves the attribute, so it sees it intact, and each
  // attribute ends up in exactly one list.
  for (Attribute& a : attrs) (pred(a) ? taken : kept).push_back(std::move(a));
  attrs = std::move(kept);
  return taken;
}

Vec<Attribute> take_kind(const Item& item, Vec<Attribute>& helpers, StrView kind) {
  return take_if(helpers, [&](const Attribute& a) { return has_kind(item, a, kind); });
}

/// Sets the flag that `#[quorvec::derive(word)]` asks for; false for a word it does not know.
bool set_derive_flag(QuorVecAttrs& attrs, const Token& word) {
  // The assignment doubles as the return value: setting the flag reports success. A repeated word
  // sets the same flag again and is no error.
  if (word.is_ident("Serialize")) return attrs.derive_serialize = true;
  if (word.is_ident("Deserialize")) return attrs.derive_deserialize = true;
  if (word.is_ident("Debug")) return attrs.derive_debug = true;
  if (word.is_ident("Hash")) return attrs.derive_hash = true;
  return false;
}

/// Sets the flag that `#[quorvec::skip_derive(word)]` asks for; `ToOwned` and `From` only exist for make_varule.
bool set_skip_flag(QuorVecAttrs& attrs, const Token& word, bool is_var) {
  if (word.is_ident("QuorMapKV")) return attrs.skip_quormapkv = true;
  if (word.is_ident("Ord")) return attrs.skip_ord = true;
  // For make_ule this word falls through to false, and the caller reports it as unknown.
  if (is_var && word.is_ident("ToOwned")) return attrs.skip_toowned = true;
  if (is_var && word.is_ident("From")) return attrs.skip_from = true;
  return false;
}

Str word_text(const Token& t) { return (t.raw ? "r#" : "") + t.text; }

}  // namespace
}  // namespace helper_attrs

Vec<Attribute> extract_quorvec_attributes(const Item& item, Vec<Attribute>& attrs) {
  using namespace helper_attrs;
  return take_if(attrs, [&](const Attribute& a) { return is_helper(item, a); });
}

// Takes the attributes of this kind out of `helpers`, malformed ones included, and joins their
// words: `derive(Debug)` and `derive(Hash)` on separate lines give both. Duplicates are kept. The
// loop continues after a malformed attribute, and the last error found is the one returned.
Result<Vec<Token>> extract_parenthetical_quorvec_attrs(const Item& item, Vec<Attribute>& helpers,
                                                               StrView kind) {
  using namespace helper_attrs;
  Vec<Token> idents;
  std::optional<Error> error;
  for (const Attribute& a : take_kind(item, helpers, kind)) {
    std::optional<IdentListAttribute> list;
    if (a.form == AttrForm::List) list = IdentListAttribute::parse(item.view(a.args));
    if (!list) {
      error = Error::at(ident_list_message(kind), attr_pos(item, a));
      continue;
    }
    idents.insert(idents.end(), list->idents.begin(), list->idents.end());
  }
  if (error) return std::move(*error);
  return idents;
}

// An absent attribute gives an empty optional, but a list with nothing in it gives a present,
// empty stream, so callers must check both. Once a value is held, a further attribute of the kind
// is reported as a duplicate, whatever its form.
Result<std::optional<TokenStream>> extract_single_tt_attr(const Item& item, Vec<Attribute>& helpers,
                                                          StrView kind) {
  using namespace helper_attrs;
  std::optional<TokenStream> value;
  std::optional<Error> error;
  for (const Attribute& a : take_kind(item, helpers, kind)) {
    if (value) {
      error = Error::at(Str(kSingleFormat), attr_pos(item, a));
    } else if (a.form != AttrForm::List) {
      error = Error::at(ident_list_message(kind), attr_pos(item, a));
    } else {
      value = TokenStream(item.view(a.args));
    }
  }
  if (error) return std::move(*error);
  return value;
}

Result<QuorVecAttrs> extract_attributes_common(const Item& item, Vec<Attribute>& attrs, Pos item_pos,
                                               bool is_var) {
  using namespace helper_attrs;
  const StrView macro = is_var ? "make_varule" : "make_ule";
  Vec<Attribute> helpers = extract_quorvec_attributes(item, attrs);
  Result<Vec<Token>> derives = extract_parenthetical_quorvec_attrs(item, helpers, kDeriveKind);
  if (!derives) return derives.take_error();
  Result<Vec<Token>> skips = extract_parenthetical_quorvec_attrs(item, helpers, kSkipDeriveKind);
  if (!skips) return skips.take_error();
  Result<std::optional<TokenStream>> format = extract_single_tt_attr(item, helpers, kFormatKind);
  if (!format) return format.take_error();
  if (!helpers.empty()) return Error::at(unknown_attribute_message(macro), attr_pos(item, helpers.front()));

  QuorVecAttrs out;
  for (const Token& word : derives.value()) {
    if (!set_derive_flag(out, word))
      return Error::at(unknown_derive_message(macro, kDeriveKind, word_text(word)), word.pos);
  }
  for (const Token& word : skips.value()) {
    if (!set_skip_flag(out, word, is_var))
      return Error::at(unknown_derive_message(macro, kSkipDeriveKind, word_text(word)), word.pos);
  }
  if (std::optional<TokenStream>& value = format.value()) {
    // An empty value has no token of its own to point at; the macro use stands in.
    Pos value_pos = value->empty() ? kCallSite : (*value)[0].pos;
    if (!is_var) return Error::at(unknown_derive_message(macro, kFormatKind, print(*value)), value_pos);
    if (std::optional<Error> e = lone_quote_in(value->view())) return *e;
    out.format = std::move(*value);
  }
  if (!is_var && (out.derive_serialize || out.derive_deserialize))
    return Error::at(Str(kNoSerdeForMakeUle), item_pos);
  return out;
}

Result<std::optional<Token>> extract_field_attributes(const Item& item, Vec<Attribute>& attrs) {
  using namespace helper_attrs;
  Vec<Attribute> helpers = extract_quorvec_attributes(item, attrs);
  Result<Vec<Token>> varule = extract_parenthetical_quorvec_attrs(item, helpers, kVaruleKind);
  if (!varule) return varule.take_error();
  // Counts words, not attributes: `varule(A, B)` and two separate attributes are refused alike,
  // with the error at the second word.
  if (varule->size() > 1) return Error::at(Str(kMultipleVarule), (*varule)[1].pos);
  if (!helpers.empty()) return Error::at(Str(kUnusableFieldAttrs), attr_pos(item, helpers.front()));
  if (varule->empty()) return std::optional<Token>();
  return std::optional<Token>(varule->front());
}

}  // namespace qv
