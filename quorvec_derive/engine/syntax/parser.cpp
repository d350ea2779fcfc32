// Item parser: struct, enum and union items, identifiers and identifier lists.
#include "syntax/parser.h"

#include <cstdint>
#include <utility>

#include "syntax/parser_internal.h"
#include "syntax/str.h"

namespace qv {
namespace item_parsing {

// ---------------------------------------------------------------------------
// Errors

Str Parser::describe(const Cursor& c) const {
  const Token& t = t_[c.i];
  switch (t.kind) {
    case TokenKind::Ident:
      // A keyword also arrives as an `Ident` token, so the reserved-word test has to come before
      // the plain identifier text or the message would not call it a keyword.
      if (is_reserved(t)) return "keyword `" + reserved_word(t) + "`";
      return (t.raw ? "`r#" : "`") + t.text + "`";
    case TokenKind::Punct:
      // A lifetime is two tokens, a `'` and a name. The name is therefore read from the next
      // token, and the pair is reported as one thing, such as `'a`.
      if (at_lifetime(c)) return "`'" + t_[c.i + 1].text + "`";
      return Str("`") + t.punct + "`";
    case TokenKind::Literal: return "`" + t.text + "`";
    case TokenKind::Open:
      switch (t.delim) {
        case Delim::Paren: return "`(`";
        case Delim::Brace: return "`{`";
        case Delim::Bracket: return "`[`";
        case Delim::None: return "invisible group";
      }
      break;
    case TokenKind::Close: break;
  }
  return "closing delimiter";
}

// Past the last token there is nothing to point at, so the error takes the cursor's end position.
// Otherwise it points at the token that did not fit. The result is handed back so that callers can
// fail with `return expected(...)`.
bool Parser::expected(const Cursor& c, StrView what) {
  if (c.at_end()) return fail(c.end_pos, "unexpected end of input, expected " + Str(what));
  return fail(t_[c.i].pos, "expected " + Str(what));
}

bool Parser::expected_found(const Cursor& c, StrView what) {
  // `describe` reads the token at the cursor, which at the end would lie outside the cursor's
  // range, so that case goes to `expected`.
  if (c.at_end()) return expected(c, what);
  return fail(t_[c.i].pos, "expected " + Str(what) + ", found " + describe(c));
}

bool Parser::expect_punct(Cursor& c, char ch) {
  if (!at_punct(c, ch)) return expected(c, Str("`") + ch + "`");
  bump(c);
  return true;
}

// ---------------------------------------------------------------------------
// Item

bool Parser::item(Cursor& c) {
  if (!attributes(c, &item_.attrs, true)) return false;
  visibility(c, item_.vis);
  if (at_keyword(c, "struct")) {
    item_.kind = ItemKind::Struct;
  } else if (at_keyword(c, "enum")) {
    item_.kind = ItemKind::Enum;
  } else if (at_keyword(c, "union") && c.i + 1 < c.end && t_[c.i + 1].kind == TokenKind::Ident) {
    item_.kind = ItemKind::Union;
  } else {
    return fail(pos_at(c), "expected one of: `struct`, `enum`, `union`");
  }
  item_.keyword = u32(c.i);
  bump(c);
  if (!name(c, item_.name)) return false;
  // Only the `<...>` part is read here. The where clause is left to the body parsers, because a
  // tuple struct carries it after its fields.
  if (at_punct(c, '<') && !generics(c, item_.generics)) return false;
  switch (item_.kind) {
    case ItemKind::Struct: return struct_body(c);
    case ItemKind::Union: return union_body(c);
    case ItemKind::Enum: return enum_body(c);
  }
  return false;
}

bool Parser::name(Cursor& c, std::uint32_t& out) {
  if (c.at_end()) return expected(c, "identifier");
  const Token& t = t_[c.i];
  // Tested before the token kind so that `struct fn` gets the message naming the keyword rather
  // than the general one.
  if (is_reserved(t)) return fail(t.pos, "expected identifier, found keyword `" + reserved_word(t) + "`");
  if (t.kind != TokenKind::Ident) return fail(t.pos, "expected identifier");
  // The result is the token's index, not its text, so it has meaning only together with the token
  // buffer being parsed.
  out = u32(c.i);
  bump(c);
  return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool Parser::attributes(Cursor& c, Vec<Attribute>* out, bool record) {
  while (at_punct(c, '#')) {
    Attribute a;
    if (!attribute(c, a)) return false;
    // The range is copied before `a` is moved from on the next step. With a null `out` and
    // `record` false, the attributes are still checked for syntax but stored nowhere.
    if (record) item_.all_attrs.push_back(a.range);
    if (out) out->push_back(std::move(a));
  }
  return true;
}

bool Parser::attribute(Cursor& c, Attribute& a) {
  // Taken at the `#`, so the range runs from `#` through the closing bracket. The position of `#`
  // is kept as well, so the error for `#![...]` points at the start of the attribute.
  std::size_t start = c.i;
  Pos hash = t_[c.i].pos;
  bump(c);
  if (at_punct(c, '!')) return fail(hash, "an inner attribute is not permitted in this context");
  if (!at_open(c, Delim::Bracket)) return expected(c, "`[`");
  // `in` walks the inside of the brackets while `c` steps over the whole group. After this the
  // outer cursor is already past the attribute, whatever the inner parse does.
  Cursor in = enter(c);
  bump(c);
  a.range = span(start, c);
  // `#[$m]` with a `$m:meta` fragment: the attribute sits in invisible groups.
  while (at_open(in, Delim::None) && only_tree(in)) in = enter(in);
  if (!attr_path(in, a)) return false;
  // `attr_input` stops after one argument group or one expression, so `expect_end` is what rejects
  // leftovers such as the `c` in `#[a(b) c]`.
  return attr_input(in, a) && expect_end(in);
}

bool Parser::attr_path(Cursor& c, Attribute& a) {
  std::size_t start = c.i;
  if (at_open(c, Delim::None)) {  // `#[$p(...)]` with a `$p:path` fragment
    // Groups inside groups make this function call itself, so the depth is counted and input
    // nested too deeply becomes an error instead of exhausting the stack.
    Nest nest(depth_);
    if (nest.too_deep()) return too_deep(c);
    Cursor in = enter(c);
    while (at_open(in, Delim::None) && only_tree(in)) in = enter(in);
    if (!attr_path(in, a) || !expect_end(in)) return false;
    bump(c);
    // Replaces the range set by the inner call with one that covers the whole invisible group. The
    // segment indices still point at the identifiers inside it.
    a.path = span(start, c);
    return true;
  }
  if (at_path_sep(c)) {
    a.leading_colon = true;
    bump_puncts(c, 2);
  }
  for (;;) {
    // Attribute paths take keywords too: `#[unsafe(...)]`, `#[r#type]`, `#[crate::x]`.
    if (c.at_end() || t_[c.i].kind != TokenKind::Ident) return expected(c, "identifier");
    a.segments.push_back(u32(c.i));
    bump(c);
    PathSegment ignored;
    if (at_punct(c, '<') || at_turbofish(c)) {
      // A turbofish has `::` before the `<`. Skipping those two tokens lets both spellings reach
      // `generic_args` at the `<`.
      if (!at_punct(c, '<')) bump_puncts(c, 2);
      a.path_has_arguments = true;
      if (!generic_args(c, ignored)) return false;
    }
    if (!at_path_sep(c)) break;
    bump_puncts(c, 2);
  }
  a.path = span(start, c);
  return true;
}

bool Parser::attr_input(Cursor& c, Attribute& a) {
  // A path with nothing after it, as in `#[test]`, is complete, and `form` keeps the value it had.
  if (c.at_end()) return true;
  const Token& t = t_[c.i];
  if (t.kind == TokenKind::Open && t.delim != Delim::None) {
    a.form = AttrForm::List;
    a.delim = t.delim;
    Cursor in = enter(c);
    // The range covers only the tokens between the delimiters: for `#[derive(A, B)]` it spans `A,
    // B` without the parentheses.
    a.args = {u32(in.i), u32(in.end)};
    bump(c);
    return true;
  }
  if (at_eq(c)) {
    a.form = AttrForm::NameValue;
    bump(c);
    // Starts after the `=`, so `args` holds the value alone. The expression is parsed only to find
    // where it ends.
    std::size_t start = c.i;
    if (!expr(c)) return false;
    a.args = span(start, c);
    return true;
  }
  return expected(c, "`=`, `(`, `[` or `{`");
}

// ---------------------------------------------------------------------------
// Visibility

bool Parser::is_restriction(const Cursor& group) const {
  Cursor in = enter(group);
  if (at_keyword(in, "in")) return true;
  // Exactly one token tree is required, so the parentheses in `struct S(pub (crate::A, B));` are
  // left to be read as the field's type, while `pub(crate)` is taken as a restriction.
  return only_tree(in) && (at_keyword(in, "crate") || at_keyword(in, "self") || at_keyword(in, "super"));
}

bool Parser::plain_visibility(Cursor& c) const {
  if (at_keyword(c, "pub")) {
    bump(c);
    if (at_open(c, Delim::Paren) && is_restriction(c)) bump(c);
    return true;
  }
  if (at_keyword(c, "crate")) {
    // The lookahead runs on a copy, so when `::` follows, `c` still stands at `crate` and the type
    // parser can read the whole path.
    Cursor after = c;
    bump(after);
    if (at_path_sep(after)) return false;  // `crate::Type`
    c = after;
    return true;
  }
  return false;
}

bool Parser::holds_visibility(const Cursor& group) const {
  Cursor in = enter(group);
  while (at_open(in, Delim::None) && only_tree(in)) in = enter(in);
  if (in.at_end()) return true;  // `$vis` that matched nothing
  // The group must be used up entirely. One that holds `crate::T` is a type, not a visibility, and
  // stays in place for the caller.
  return plain_visibility(in) && in.at_end();
}

void Parser::visibility(Cursor& c, Range& out) const {
  // Visibility is optional, so nothing here can fail. When none is written the cursor does not
  // move and the range starts and ends at the same place.
  std::size_t start = c.i;
  if (at_open(c, Delim::None) && holds_visibility(c)) {
    bump(c);
  } else {
    plain_visibility(c);
  }
  out = span(start, c);
}

// ---------------------------------------------------------------------------
// Bodies

bool Parser::struct_body(Cursor& c) {
  Range& where = item_.generics.where_clause;
  // A clause ahead of the body is legal only for braced and unit structs, so after it a `(` is
  // refused. Tuple structs take theirs further down, between the `)` and the `;`.
  if (at_keyword(c, "where")) {
    if (!where_clause(c, where)) return false;
    if (at_open(c, Delim::Brace)) return named_fields(c, item_.fields);
    if (!at_punct(c, ';')) return expected(c, "`{` or `;`");
    bump(c);
    return true;
  }
  if (at_open(c, Delim::Brace)) return named_fields(c, item_.fields);
  if (at_open(c, Delim::Paren)) {
    if (!tuple_fields(c, item_.fields)) return false;
    // Remembered for the message as well: once the clause has been read, only `;` can follow, so
    // `where` is no longer offered.
    bool has_where = at_keyword(c, "where");
    if (has_where && !where_clause(c, where)) return false;
    if (!at_punct(c, ';')) return expected(c, has_where ? "`;`" : "`where` or `;`");
    bump(c);
    return true;
  }
  if (at_punct(c, ';')) {
    bump(c);
    return true;
  }
  return expected(c, "`where`, `{`, `(` or `;`");
}

bool Parser::union_body(Cursor& c) {
  bool has_where = at_keyword(c, "where");
  // Predicates stop at `{`, which leaves the cursor on the body for the check that follows.
  if (has_where && !where_clause(c, item_.generics.where_clause)) return false;
  if (!at_open(c, Delim::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
  return named_fields(c, item_.fields);
}

bool Parser::enum_body(Cursor& c) {
  bool has_where = at_keyword(c, "where");
  if (has_where && !where_clause(c, item_.generics.where_clause)) return false;
  if (!at_open(c, Delim::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
  // Stores the index of the opening brace, so it must be taken before `bump` moves past the group.
  item_.body = u32(c.i);
  Cursor in = enter(c);
  bump(c);
  return comma_separated(in, [&](Cursor& at) {
    Variant v;
    if (!variant(at, v)) return false;
    // Reached only after the whole variant has parsed, so `variants` never holds a half-filled
    // entry.
    item_.variants.push_back(std::move(v));
    return true;
  });
}

bool Parser::named_fields(Cursor& c, Fields& f) { return field_list(c, f, FieldsStyle::Named); }

bool Parser::tuple_fields(Cursor& c, Fields& f) { return field_list(c, f, FieldsStyle::Tuple); }

bool Parser::field_list(Cursor& c, Fields& f, FieldsStyle style) {
  f.style = style;
  // Index of the opening delimiter. The outer cursor then leaves the group before its fields are
  // read, which puts a tuple struct's caller right at `where` or `;`.
  f.group = u32(c.i);
  Cursor in = enter(c);
  bump(c);
  return comma_separated(in, [&](Cursor& at) {
    Field fld;
    if (!field(at, style == FieldsStyle::Named, fld)) return false;
    f.list.push_back(std::move(fld));
    return true;
  });
}

bool Parser::field(Cursor& c, bool named, Field& f) {
  // The range opens before the attributes and visibility, so it covers the field as written, up to
  // the end of its type.
  std::size_t start = c.i;
  if (!attributes(c, &f.attrs, true)) return false;
  visibility(c, f.vis);
  if (named) {
    if (!name(c, f.name)) return false;
    if (!at_colon(c)) return expected(c, "`:`");
    bump(c);
  }
  if (!type(c, true, f.type)) return false;
  f.range = span(start, c);
  return true;
}

bool Parser::variant(Cursor& c, Variant& v) {
  std::size_t start = c.i;
  if (!attributes(c, &v.attrs, true)) return false;
  Range vis;  // accepted as rustc's parser does; the tree has no place for it
  visibility(c, vis);
  if (!name(c, v.name)) return false;
  // With neither delimiter this is a unit variant and `fields` is left untouched. A discriminant
  // may follow any of the three shapes.
  if (at_open(c, Delim::Brace)) {
    if (!named_fields(c, v.fields)) return false;
  } else if (at_open(c, Delim::Paren)) {
    if (!tuple_fields(c, v.fields)) return false;
  }
  if (at_eq(c)) {
    bump(c);
    // Taken after the `=`, so for `A = 1 + 2` the discriminant range is `1 + 2`.
    std::size_t expr_start = c.i;
    if (!expr(c)) return false;
    v.discriminant = span(expr_start, c);
  }
  v.range = span(start, c);
  return true;
}

// ---------------------------------------------------------------------------
// Generics

bool Parser::holds_lifetime(std::size_t group) const {
  for (std::size_t i = group;; ++i) {  // the fragment may arrive in more than one group
    // `next(i)` is the index just after the group, so one less is its closing token. With the
    // group at 10 and the close at 13, tokens 11 and 12 must be the quote and the name.
    const std::size_t close = t_.next(i) - 1;
    if (close == i + 3) return t_[i + 1].is_punct('\'') && t_[i + 2].is_lifetime_name();
    // Gives up on an empty group, on more than one tree inside, and on a child that is not an
    // invisible group. Otherwise the next round looks one level further in, so the loop must end.
    if (close == i + 1 || t_.next(i + 1) != close || !t_[i + 1].is_open(Delim::None)) return false;
  }
}

bool Parser::generics(Cursor& c, Generics& g) {
  // Set before anything is read, so an empty `<>` counts as present with no parameters.
  g.present = true;
  std::size_t start = c.i;
  bool ok = angle_list(c, [&] {
    GenericParam p;
    if (!generic_param(c, p)) return false;
    g.params.push_back(p);
    return true;
  });
  g.range = span(start, c);
  return ok;
}

bool Parser::generic_param(Cursor& c, GenericParam& p) {
  std::size_t start = c.i;
  // Parameter attributes belong to no attribute list, so they stay out of all_attrs.
  if (!attributes(c, nullptr, false)) return false;
  // The order of the tests decides the kind. `const` has to be ruled out before the last branch,
  // where `name` would refuse it as a keyword.
  if (at_lifetime(c)) {
    p.kind = GenericParamKind::Lifetime;
    p.name = u32(c.i);
    bump_lifetime(c);
    if (at_colon(c)) {
      // Kept apart from the range because `'a:` with no bounds is legal: the range is then empty
      // although a colon was written.
      p.has_colon = true;
      bump(c);
      std::size_t from = c.i;
      lifetime_bounds(c);
      p.bounds = span(from, c);
    }
  } else if (at_keyword(c, "const")) {
    p.kind = GenericParamKind::Const;
    bump(c);
    if (!name(c, p.name)) return false;
    if (!at_colon(c)) return expected(c, "`:`");
    p.has_colon = true;
    bump(c);
    std::size_t from = c.i;
    std::uint32_t ty = kNoIndex;
    if (!type(c, true, ty)) return false;
    // For a const parameter `bounds` holds its type: `const N: usize = 3` stores `usize` here and
    // `3` as the default value.
    p.bounds = span(from, c);
    if (at_eq(c)) {
      bump(c);
      from = c.i;
      if (!const_default(c)) return false;
      p.default_value = span(from, c);
    }
  } else {
    p.kind = GenericParamKind::Type;
    if (!name(c, p.name)) return false;
    if (at_colon(c)) {
      p.has_colon = true;
      bump(c);
      std::size_t from = c.i;
      // Passing false means the paths are checked but not kept as types. The parameter keeps only
      // the token range of its bounds.
      if (!bounds(c, false)) return false;
      p.bounds = span(from, c);
    }
    if (at_eq(c)) {
      bump(c);
      std::size_t from = c.i;
      std::uint32_t ty = kNoIndex;
      if (!type(c, true, ty)) return false;
      p.default_value = span(from, c);
    }
  }
  p.range = span(start, c);
  return true;
}

bool Parser::const_default(Cursor& c) {
  if (at_const_arg(c)) return const_arg(c);
  // A macro fragment is accepted whole, without looking inside the invisible group.
  if (at_open(c, Delim::None)) {
    bump(c);
    return true;
  }
  if (c.at_end() || !(t_[c.i].kind == TokenKind::Ident || at_path_sep(c)))
    return expected_found(c, "a literal, a block or a path");
  Type ignored;
  return path(c, ignored);
}

void Parser::lifetime_bounds(Cursor& c) const {
  // An empty list and a trailing `+` are both accepted, so this cannot fail. Whatever follows is
  // left for the caller to judge.
  while (at_lifetime(c)) {
    bump_lifetime(c);
    if (!at_punct(c, '+')) break;
    bump(c);
  }
}

bool Parser::for_lifetimes(Cursor& c) {
  // Callers have already seen `for`, so it is skipped unchecked. The loop tests for `>` first,
  // which admits both `for<>` and a trailing comma as in `for<'a,>`.
  bump(c);
  if (!expect_punct(c, '<')) return false;
  for (;;) {
    if (at_punct(c, '>')) break;
    if (!attributes(c, nullptr, false)) return false;
    if (!at_lifetime(c)) return expected_found(c, "lifetime");
    bump_lifetime(c);
    if (at_colon(c)) {
      bump(c);
      lifetime_bounds(c);
    }
    if (at_punct(c, ',')) {
      bump(c);
      continue;
    }
    if (!at_punct(c, '>')) return expected(c, "`,` or `>`");
  }
  bump(c);
  return true;
}

bool Parser::where_clause(Cursor& c, Range& out) {
  std::size_t start = c.i;
  bump(c);
  // An empty clause and a trailing comma are both fine, since the loop ends at the body or the
  // `;`. A missing comma ends the clause too, and the caller then reports the unexpected token.
  while (!c.at_end() && !at_open(c, Delim::Brace) && !at_punct(c, ';')) {
    if (!where_predicate(c)) return false;
    if (!at_punct(c, ',')) break;
    bump(c);
  }
  out = span(start, c);
  return true;
}

bool Parser::where_predicate(Cursor& c) {
  if (at_lifetime(c)) {
    bump_lifetime(c);
    if (!at_colon(c)) return expected(c, "`:`");
    bump(c);
    lifetime_bounds(c);
    return true;
  }
  // A `for<...>` binder belongs to type predicates only, which is why lifetime predicates have
  // already returned by now.
  if (at_keyword(c, "for") && !for_lifetimes(c)) return false;
  std::uint32_t ty = kNoIndex;
  if (!type(c, false, ty)) return false;
  if (!at_colon(c)) return expected(c, "`:`");
  bump(c);
  return bounds(c, false);
}

bool Parser::at_bound(const Cursor& c) const {
  if (c.at_end()) return false;
  const Token& t = t_[c.i];
  if (at_lifetime(c) || at_path_sep(c) || at_open(c, Delim::Paren) || at_open(c, Delim::None)) return true;
  if (t.is_punct('?') || t.is_punct('~')) return true;
  if (t.kind != TokenKind::Ident) return false;
  // Other keywords cannot begin a bound, so a list ending in `+` before `where` stops cleanly
  // instead of failing on the keyword.
  return !is_reserved(t) || is_path_keyword(t) || t.is_ident("for") || t.is_ident("const") ||
         t.is_ident("async") || t.is_ident("use");
}

bool Parser::bounds(Cursor& c, bool keep_paths) {
  while (at_bound(c)) {
    if (!bound(c, keep_paths)) return false;
    if (!at_punct(c, '+')) break;
    bump(c);
  }
  return true;
}

bool Parser::bound(Cursor& c, bool keep_paths) {
  // Parenthesised bounds such as `((Clone))` recurse, one level for each pair, and this guard
  // limits how deep they may go.
  Nest nest(depth_);
  if (nest.too_deep()) return too_deep(c);
  if (at_lifetime(c)) {
    bump_lifetime(c);
    return true;
  }
  if (at_open(c, Delim::Paren)) {
    Cursor in = enter(c);
    if (!bound(in, keep_paths) || !expect_end(in)) return false;
    bump(c);
    return true;
  }
  if (at_open(c, Delim::None)) {  // a `$bound:path` fragment
    bump(c);
    return true;
  }
  while (at_punct(c, '?') || at_punct(c, '~') || at_keyword(c, "const") || at_keyword(c, "async")) bump(c);
  if (at_keyword(c, "for") && !for_lifetimes(c)) return false;
  if (at_keyword(c, "use")) return precise_capture(c);
  std::size_t start = c.i;
  // Segments of enclosing paths may already be on the stack. With a height of 5 before `a::B` and
  // 7 after, only the top two belong to this bound, and they are either dropped or committed to
  // the item.
  std::size_t base = segment_stack_.size();
  Type t;
  if (!path(c, t)) return false;
  if (!keep_paths) {
    segment_stack_.resize(base);
    return true;
  }
  t.segments = commit(segment_stack_, base, item_.segments);
  t.range = span(start, c);
  // The new type's index is left on `type_stack_` for the caller that asked to keep paths.
  type_stack_.push_back(push_type(std::move(t)));
  return true;
}

bool Parser::precise_capture(Cursor& c) {
  bump(c);
  if (!expect_punct(c, '<')) return false;
  for (;;) {
    if (at_punct(c, '>')) break;
    if (at_lifetime(c)) {
      bump_lifetime(c);
    } else if (!c.at_end() && t_[c.i].kind == TokenKind::Ident) {
      bump(c);
    } else {
      return expected_found(c, "lifetime or type parameter");
    }
    if (at_punct(c, ',')) {
      bump(c);
      continue;
    }
    if (!at_punct(c, '>')) return expected(c, "`,` or `>`");
  }
  bump(c);
  return true;
}

}  // namespace item_parsing

using item_parsing::Cursor;
using item_parsing::Parser;
using item_parsing::is_reserved;
using item_parsing::reserved_word;

namespace {

/// Room in the item's arenas for what its tokens are likely to hold, so that they are allocated
/// once rather than grown step by step: a path segment or a type every few tokens.
void reserve_arenas(Item& item) {
  // Estimates, not limits: 400 tokens reserve 100 types, 100 segments, 50 type lists and 50
  // generic arguments, and an item that needs more simply grows.
  const std::size_t n = item.tokens.size();
  item.types.reserve(n / 4);
  item.segments.reserve(n / 4);
  item.type_lists.reserve(n / 8);
  item.generic_args.reserve(n / 8);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

Result<Item> parse_item(TokenStream tokens) {
  Item item;
  // The tokens must be in the item before the parser takes its view, because the view and every
  // index in the tree refer to this buffer.
  item.tokens = std::move(tokens);
  reserve_arenas(item);
  Parser p(item.tokens.view(), item);
  Cursor c = p.whole();
  if (!p.item(c) || !p.expect_end(c)) return p.take_error();
  return item;
}

Result<std::size_t> item_extent(TokenView tokens) {
  // The parser needs an item to fill, but only the stopping point matters here. Tokens after the
  // item are no error: `struct A; struct B;` gives 3, where the second item starts.
  Item scratch;
  Parser p(tokens, scratch);
  Cursor c = p.whole();
  if (!p.item(c)) return p.take_error();
  return c.i;
}

Result<Token> parse_ident(TokenView tokens, Pos call_site) {
  // An empty list has no token to take a position from, so the caller supplies one.
  if (tokens.empty()) return Error::at("unexpected end of input, expected identifier", call_site);
  const Token& t = tokens[0];
  if (is_reserved(t)) return Error::at("expected identifier, found keyword `" + reserved_word(t) + "`", t.pos);
  if (t.kind != TokenKind::Ident) return Error::at("expected identifier", t.pos);
  std::size_t after = tokens.next(0);
  if (after < tokens.size()) return Error::at("unexpected token", tokens[after].pos);
  return t;
}

Result<Vec<Token>> parse_ident_list(TokenView tokens) {
  Item scratch;
  Parser p(tokens, scratch);
  Cursor c = p.whole();
  Vec<Token> out;
  bool ok = p.comma_separated(c, [&](Cursor& at) {
    std::uint32_t i = kNoIndex;
    if (!p.name(at, i)) return false;
    // The parser was built over this same view, so the index from `name` can be used on it
    // directly, and the token is copied out.
    out.push_back(tokens[i]);
    return true;
  });
  if (!ok) return p.take_error();
  return out;
}

namespace {

constexpr StrView kKeywords[] = {
    "as",     "break",  "const",   "continue", "crate",  "else",  "enum",    "extern",  "false",
    "fn",     "for",    "if",      "impl",     "in",     "let",   "loop",    "match",   "mod",
    "move",   "mut",    "pub",     "ref",      "return", "self",  "Self",    "static",  "struct",
    "super",  "trait",  "true",    "type",     "unsafe", "use",   "where",   "while",   "async",
    "await",  "dyn",    "abstract", "become",  "box",    "do",    "final",   "macro",   "override",
    "priv",   "typeof", "unsized", "virtual",  "yield",  "try",   "_",
};

/// The keywords by length: the spacing of every printed identifier asks, so most
/// names are turned away by their length and first character alone, and the rest
/// are compared with the keywords of their length.
struct KeywordTable {
  // The longest keywords, such as `continue`, have 8 letters, and the fullest row, length 5, holds
  // 14. A keyword that overran either limit would fail to compile, since the table is built in a
  // constant expression.
  static constexpr std::size_t kMaxLen = 8;
  static constexpr std::size_t kPerLen = 16;
  bool starts[kMaxLen + 1][128] = {};
  char first[kMaxLen + 1][kPerLen] = {};
  const char* text[kMaxLen + 1][kPerLen] = {};
  std::size_t count[kMaxLen + 1] = {};

  constexpr KeywordTable() {
    for (StrView k : kKeywords) {
      const std::size_t n = k.size();
      starts[n][static_cast<unsigned char>(k[0])] = true;
      // `count[n]` is the free slot for both arrays, so it may grow only in the later of the two
      // writes. For length 2, `as` takes slot 0 and `fn` slot 1.
      first[n][count[n]] = k[0];
      text[n][count[n]++] = k.data();
    }
  }
  constexpr bool contains(StrView word) const {
    const std::size_t n = word.size();
    // Rules out the empty word before `w[0]` is read, and longer words before `n` is used as a row
    // index.
    if (n == 0 || n > kMaxLen) return false;
    const char* w = word.data();
    const auto c = static_cast<unsigned char>(w[0]);
    // The rows have 128 columns, so a first byte outside ASCII must be refused before the lookup.
    // `matrix` ends here, as no six-letter keyword starts with `m`; `stream` goes on to be
    // compared with `static` and `struct`.
    if (c >= 128 || !starts[n][c]) return false;
    for (std::size_t i = 0; i < count[n]; ++i) {
      // Both texts are known to be `n` bytes long, so comparing exactly `n` bytes needs no
      // terminator.
      if (first[n][i] == w[0] && __builtin_memcmp(text[n][i], w, n) == 0) return true;
    }
    return false;
  }
};

constexpr KeywordTable kKeywordTable;

}  // namespace

// Judges the bare text, so `type` is a keyword even if the source wrote `r#type`; rawness is the
// caller's concern. `_` counts as a keyword, while `union` does not.
bool is_keyword(StrView text) { return kKeywordTable.contains(text); }

}  // namespace qv
