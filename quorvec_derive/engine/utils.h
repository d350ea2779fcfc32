// Item analysis shared by the generators: repr flags, field records, offsets, companion helpers,
// and the `#[quorvec::...]` helper attributes of the two attribute macros.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "function_ref.h"
#include "syntax/item.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {

/// An attribute argument list that holds plain identifiers: `a, b, c,`.
struct IdentListAttribute {
  Vec<Token> idents;

  /// Fails on anything but identifiers separated by commas (keywords and `_` included).
  static std::optional<IdentListAttribute> parse(TokenView args);
};

/// What the item's `#[repr(...)]` attributes say.
struct ReprInfo {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  /// Accumulates the words of every well-formed `#[repr(...)]`; malformed ones are skipped.
  static ReprInfo compute(const Item& item, const Vec<Attribute>& attrs);
  bool cpacked_or_transparent() const { return (c && packed) || transparent; }
};

/// One struct field as the generators see it.
struct FieldInfo {
  const Item* item = nullptr;
  const Field* field = nullptr;
  std::size_t index = 0;

  static FieldInfo new_for_field(const Item& item, const Field& field, std::size_t index);
  static Vec<FieldInfo> make_list(const Item& item, const Vec<Field>& fields);
  static Vec<FieldInfo> make_list(const Item& item, const Field* first, std::size_t count);

  /// The field name, or its position as an unsuffixed literal. Made on each call: a list of
  /// a wide struct's fields would hold a stream per field.
  TokenStream accessor() const;
  /// `name :` for a named field, nothing for a positional one.
  TokenStream setter() const;
  /// The field name, or `field_⟨index⟩` at the field's position.
  TokenStream getter() const;
  /// "the unsized `name` field" or "tuple struct field #1".
  Str getter_doc_name() const;
  TokenView type_tokens() const { return item->type_tokens(*field); }
  Pos pos() const { return item->pos_of(field->range); }
  Str debug() const;
};

/// `⟨name⟩_⟨number⟩` as one identifier at pos.
TokenStream suffixed_ident(StrView name, std::size_t number, Pos pos);

/// Names of the constants that the validators and the encoder declare in function bodies which
/// also hold the struct's field types: `SIZE`, `ZERO`, `SIZE_⟨i⟩` and `OFFSET_⟨i⟩`, each behind
/// `QUORVEC_` as many times as `prefixes` says. A block's items are visible in all of it, so a
/// constant of the user's that a field type names would read as ours if it had the same name.
/// Every name is one identifier at the call site.
class ConstNames {
 public:
  /// The plain names, which all inputs but the clashing ones get.
  ConstNames() = default;
  explicit ConstNames(std::size_t prefixes) : prefixes_(prefixes) {}

  std::size_t prefixes() const { return prefixes_; }
  /// The size of the whole struct.
  TokenStream size() const;
  /// The offset before the first field.
  TokenStream zero() const;
  // Inline: with the plain names, a field costs what one suffixed_ident does.
  /// The size of field i.
  TokenStream field_size(std::size_t i) const {
    return prefixes_ == 0 ? suffixed_ident("SIZE", i, kCallSite) : prefixed("SIZE", i);
  }
  /// The offset past field i.
  TokenStream field_offset(std::size_t i) const {
    return prefixes_ == 0 ? suffixed_ident("OFFSET", i, kCallSite) : prefixed("OFFSET", i);
  }

 private:
  /// The prefixes, as text.
  Str prefix() const;
  /// `name` behind the prefixes.
  TokenStream prefixed(StrView name) const;
  /// `name_i` behind the prefixes.
  TokenStream prefixed(StrView name, std::size_t i) const;

  std::size_t prefixes_ = 0;
};

/// Chooses the ConstNames of one macro call from the types written into its bodies: the plain names
/// unless an identifier there has one of them, else the fewest `QUORVEC_` that no identifier there has.
class ConstNameScan {
 public:
  void scan(TokenView tokens) {
    for (const Token& t : tokens) scan(t);
  }
  void scan(const Token& t) {
    // Most identifiers fail here: every name starts with one of these letters, as does the prefix.
    if (t.kind != TokenKind::Ident || t.text.empty()) return;
    const char first = t.text[0];
    if (first == 'S' || first == 'Z' || first == 'O' || first == 'Q') note(t.text.view());
  }
  /// The types of all of the item's fields.
  void scan_field_types(const Item& item);
  ConstNames chosen() const;

 private:
  void note(StrView ident);

  /// Per count of prefixes, whether an identifier scanned is one of the names with that many.
  Vec<bool> taken_;
};

/// The names for bodies that hold these fields' types (as they are, or `<T as quorvec::ule::AsULE>::ULE` of them).
ConstNames const_names_for(const Vec<FieldInfo>& fields);
/// The same for all of the item's fields.
ConstNames const_names_for(const Item& item);

/// Whether tokens spliced into generated code come back the same when the code is read as
/// tokens again: no punct joined to a token that does not follow it (reading back drops the
/// joint), no invisible group and no negative literal (both are rebuilt).
bool reads_back_unchanged(TokenView tokens);
/// The same for a stream; one of text, when its marks are only input runs and call-site delimiters.
bool reads_back_unchanged(const TokenStream& s);
/// The same for every field's type written as `<T as quorvec::ule::AsULE>::ULE`, which must not
/// start with a punct either: the text that `<T` is spliced into spaces such a T against the `<`
/// otherwise than the tokens read back are spaced.
bool as_ule_types_read_back_unchanged(const Vec<FieldInfo>& fields);

/// The error at the first `'` before no name (`$crate` names none). Only another macro can hand
/// one over (before a name it prints as a lifetime, however it is spaced), and the parser leaves
/// it in what it does not read, such as an invisible group taken as an expression. Spliced into
/// a companion's source text, it would start a character literal instead.
std::optional<Error> lone_quote_in(TokenView tokens);
/// The same for every field type of the item, which a companion's declaration holds.
std::optional<Error> lone_quote_in_field_types(const Item& item);

/// "[`Name`]", a companion's doc link to the item `name`: by its plain name, as rustdoc resolves
/// no link written with `r#`.
Str doc_link_to(TokenView name);

/// `<T as quorvec::ule::AsULE>::ULE` of the field's type T, as a companion declares the field.
TokenStream asule_type_of(const FieldInfo& f);

struct Arg;

/// Per-field generator of generate_per_field_offsets: appends its code for (field, its type as `$T`,
/// previous offset, size identifier) to the stream it is given, which holds the code so far.
using PerFieldGenerator =
    FunctionRef<void(TokenStream&, const FieldInfo&, const Arg&, const TokenStream&, const TokenStream&)>;

/// Size and offset constants for each field, named by `names`, each followed by the
/// generator's tokens; a field's type is its own or, when fields_are_asule, `<T as
/// quorvec::ule::AsULE>::ULE` of it, as a companion declares it. Returns the code and
/// the identifier of the offset past the last field.
std::pair<TokenStream, TokenStream> generate_per_field_offsets(const Vec<FieldInfo>& fields,
                                                               bool fields_are_asule, const ConstNames& names,
                                                               PerFieldGenerator per_field);

/// `transparent` for exactly one field, `C, packed` otherwise.
TokenStream repr_for(const Fields& fields);
/// `;` after positional fields, nothing otherwise.
TokenStream semi_for(const Fields& fields);
/// `{ a, b }` for named fields, `( a, b )` for positional ones; stops on a unit struct.
TokenStream wrap_field_inits(const Vec<TokenStream>& parts, const Fields& fields);
/// The same for parts already joined with `,`.
TokenStream wrap_field_inits(TokenStream joined, const Fields& fields);

/// True when the item declares any type, lifetime or const parameter.
bool has_generic_params(const Item& item);
/// Position of the generic parameter list (its `<`).
Pos generics_pos(const Item& item);
/// Position of the item as print_item prints it: its first attribute left after
/// removals, else its visibility or keyword.
Pos printed_item_pos(const Item& item);

/// What the `#[quorvec::...]` attributes on an item ask the attribute macros for.
struct QuorVecAttrs {
  std::optional<TokenStream> format;  ///< Argument tokens of `#[quorvec::format(...)]`.
  bool skip_quormapkv = false;
  bool skip_ord = false;
  bool skip_toowned = false;
  bool skip_from = false;
  bool derive_serialize = false;
  bool derive_deserialize = false;
  bool derive_debug = false;
  bool derive_hash = false;
};

/// Removes every helper attribute (`quorvec::⟨kind⟩`, two segments) from attrs
/// and returns them in source order; `item` holds the tokens they point into.
Vec<Attribute> extract_quorvec_attributes(const Item& item, Vec<Attribute>& attrs);

/// Removes the helpers of `kind` and merges their identifier lists; the last malformed one is the error.
Result<Vec<Token>> extract_parenthetical_quorvec_attrs(const Item& item, Vec<Attribute>& helpers,
                                                               StrView kind);

/// Removes the helpers of `kind` and returns the argument tokens of the only one, if any.
Result<std::optional<TokenStream>> extract_single_tt_attr(const Item& item, Vec<Attribute>& helpers,
                                                          StrView kind);

/// Removes the helper attributes from attrs (whatever the outcome), checks
/// them for `#[make_ule]` (`is_var` false) or `#[make_varule]` and condenses them.
Result<QuorVecAttrs> extract_attributes_common(const Item& item, Vec<Attribute>& attrs, Pos item_pos,
                                               bool is_var);

/// Removes a field's helper attributes and returns the identifier of its `#[quorvec::varule(...)]`, if any.
Result<std::optional<Token>> extract_field_attributes(const Item& item, Vec<Attribute>& attrs);

}  // namespace qv
