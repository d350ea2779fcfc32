// Item analysis shared by the generators.
#include "utils.h"

#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/quote.h"

namespace qv {

std::optional<IdentListAttribute> IdentListAttribute::parse(TokenView args) {
  Result<std::vector<Token>> list = parse_ident_list(args);
  if (!list) return std::nullopt;
  return IdentListAttribute{std::move(list.value())};
}

namespace {

bool is_plain_repr(const Item& item, const Attribute& a) {
  return !a.leading_colon && a.segments.size() == 1 && !a.path_has_arguments &&
         item.token(a.segments[0]).is_ident("repr");
}

void set_repr_flag(ReprInfo& info, const Token& word) {
  if (word.raw) return;
  if (word.text == "C" || word.text == "c") info.c = true;
  if (word.text == "transparent") info.transparent = true;
  if (word.text == "u8") info.u8 = true;
  if (word.text == "packed") info.packed = true;
}

}  // namespace

ReprInfo ReprInfo::compute(const Item& item, const std::vector<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& a : attrs) {
    if (!is_plain_repr(item, a) || a.form != AttrForm::List) continue;
    std::optional<IdentListAttribute> words = IdentListAttribute::parse(item.view(a.args));
    if (!words) continue;
    for (const Token& w : words->idents) set_repr_flag(info, w);
  }
  return info;
}

FieldInfo FieldInfo::new_for_field(const Item& item, const Field& field, std::size_t index) {
  FieldInfo info;
  if (field.has_name()) {
    info.accessor.append(item.token(field.name));
  } else {
    info.accessor.unsuffixed_int(index);
  }
  info.item = &item;
  info.field = &field;
  info.index = index;
  return info;
}

std::vector<FieldInfo> FieldInfo::make_list(const Item& item, const Field* first, std::size_t count) {
  std::vector<FieldInfo> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(new_for_field(item, first[i], i));
  return list;
}

std::vector<FieldInfo> FieldInfo::make_list(const Item& item, const std::vector<Field>& fields) {
  return make_list(item, fields.data(), fields.size());
}

TokenStream FieldInfo::setter() const {
  TokenStream out;
  if (field->has_name()) {
    out.append(item->token(field->name));
    out.punct(":");
  }
  return out;
}

TokenStream FieldInfo::getter() const {
  if (field->has_name()) return TokenStream(item->view({field->name, field->name + 1}));
  return suffixed_ident("field", index, pos());
}

std::string FieldInfo::getter_doc_name() const {
  if (field->has_name()) {
    const Token& name = item->token(field->name);
    return "the unsized `" + std::string(name.raw ? "r#" : "") + name.text + "` field";
  }
  return "tuple struct field #" + std::to_string(index);
}

std::string FieldInfo::debug() const {
  return "FieldInfo { accessor: " + print(accessor) + ", field: " + print(item->view(field->range)) +
         ", index: " + std::to_string(index) + " }";
}

TokenStream suffixed_ident(std::string_view name, std::size_t number, Pos pos) {
  return ident_tokens(std::string(name) + "_" + std::to_string(number), pos);
}

std::pair<TokenStream, TokenStream> generate_per_field_offsets(const std::vector<FieldInfo>& fields,
                                                               bool fields_are_asule,
                                                               const PerFieldGenerator& per_field) {
  const Template asule_type("<$T as quorvec::ule::AsULE>::ULE");
  const Template constants(
      "; const $SIZE: usize = ::core::mem::size_of::<$T>();"
      " const $OFFSET: usize = $PREV + $SIZE;"
      " $CODE ;");
  TokenStream prev = ident_tokens("ZERO");
  TokenStream code = quoted("const ZERO: usize = 0;");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    TokenStream ty = fields_are_asule ? asule_type.expanded({{"T", f.type_tokens()}}) : TokenStream(f.type_tokens());
    TokenStream offset = suffixed_ident("OFFSET", i, f.pos());
    TokenStream size = suffixed_ident("SIZE", i, f.pos());
    TokenStream field_code = per_field(f, prev, size);
    constants.expand(code, {{"SIZE", size}, {"T", ty}, {"OFFSET", offset}, {"PREV", prev}, {"CODE", field_code}});
    prev = std::move(offset);
  }
  return {std::move(code), std::move(prev)};
}

TokenStream repr_for(const Fields& fields) {
  return fields.list.size() == 1 ? quoted("transparent") : quoted("C, packed");
}

TokenStream semi_for(const Fields& fields) {
  return fields.style == FieldsStyle::Tuple ? quoted(";") : TokenStream();
}

TokenStream wrap_field_inits(const std::vector<TokenStream>& parts, const Fields& fields) {
  if (fields.style == FieldsStyle::Unit)
    internal_stop("internal error: entered unreachable code: #[make_(var)ule] should have already checked that there are fields");
  TokenStream out;
  out.group(fields.style == FieldsStyle::Named ? Delim::Brace : Delim::Paren, join_all(parts, ","));
  return out;
}

bool has_generic_params(const Item& item) { return !item.generics.params.empty(); }

Pos generics_pos(const Item& item) { return item.pos_of(item.generics.range); }

}  // namespace qv
