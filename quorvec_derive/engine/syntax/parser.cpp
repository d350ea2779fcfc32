// Item parser: struct, enum and union items, identifiers and identifier lists.
#include "syntax/parser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qv {
namespace {

/// Deepest nesting of types, bounds and generic arguments the parser follows.
constexpr int kMaxDepth = 256;

constexpr std::string_view kKeywords[] = {
    "as",     "break",  "const",   "continue", "crate",  "else",  "enum",    "extern",  "false",
    "fn",     "for",    "if",      "impl",     "in",     "let",   "loop",    "match",   "mod",
    "move",   "mut",    "pub",     "ref",      "return", "self",  "Self",    "static",  "struct",
    "super",  "trait",  "true",    "type",     "unsafe", "use",   "where",   "while",   "async",
    "await",  "dyn",    "abstract", "become",  "box",    "do",    "final",   "macro",   "override",
    "priv",   "typeof", "unsized", "virtual",  "yield",  "try",   "_",
};

std::uint32_t u32(std::size_t i) { return static_cast<std::uint32_t>(i); }

/// `_` is an identifier token to proc macros; accept a punct too, whatever the producer chose.
bool is_underscore(const Token& t) {
  return (t.kind == TokenKind::Ident && !t.raw && t.text == "_") || t.is_punct('_');
}

/// A keyword, `_` or `$crate`: never a name, though some start paths.
bool is_reserved(const Token& t) {
  if (t.is_punct('_')) return true;
  return t.kind == TokenKind::Ident && !t.raw && (is_keyword(t.text) || t.text == "$crate");
}

/// The text of a reserved token, for messages.
std::string reserved_word(const Token& t) { return t.kind == TokenKind::Punct ? "_" : t.text; }

bool is_path_keyword(const Token& t) {
  return t.is_ident("self") || t.is_ident("Self") || t.is_ident("super") || t.is_ident("crate") ||
         t.is_ident("$crate");
}

/// After this token an expression expects an operand, so `<` opens a qualified path.
bool operand_follows(const Token& t) {
  switch (t.kind) {
    case TokenKind::Punct: return !t.is_punct('?');
    case TokenKind::Ident:
      return is_reserved(t) && !is_path_keyword(t) && !t.is_ident("true") && !t.is_ident("false") &&
             !t.is_ident("await");
    default: return false;
  }
}

/// Counts one level of input-driven recursion for as long as it lives.
class Nest {
 public:
  explicit Nest(int& depth) : depth_(depth) { ++depth_; }
  ~Nest() { --depth_; }
  Nest(const Nest&) = delete;
  Nest& operator=(const Nest&) = delete;
  bool too_deep() const { return depth_ > kMaxDepth; }

 private:
  int& depth_;
};

/// The unread part of one token-tree level: tokens [i, end) of the parser's buffer.
struct Cursor {
  std::size_t i = 0;
  std::size_t end = 0;
  Pos end_pos = kCallSite;  ///< Where running out points: the closing delimiter, or the call site.
  bool at_end() const { return i >= end; }
};

/// Recursive-descent parser over a flat token buffer, filling one Item.
/// Every parse function returns false after recording the error.
class Parser {
 public:
  Parser(TokenView tokens, Item& item) : t_(tokens), item_(item) {}

  /// A cursor over the whole buffer; running out of it points at the call site.
  Cursor whole() const { return {0, t_.size(), kCallSite}; }
  Error take_error() { return std::move(error_); }

  /// Attributes, visibility, `struct`/`enum`/`union`, name, generics, body.
  bool item(Cursor& c);
  /// One identifier that is not a keyword (raw ones are fine); its index goes to `out`.
  bool name(Cursor& c, std::uint32_t& out);
  /// Consumes the punct `ch` or fails with "expected `ch`".
  bool expect_punct(Cursor& c, char ch);

  /// `<x, y, z>` with an optional trailing comma, from the `<` to past the `>`.
  template <class ParseOne>
  bool angle_list(Cursor& c, ParseOne&& one) {
    bump(c);
    while (!at_punct(c, '>')) {
      if (!one()) return false;
      if (at_punct(c, ',')) {
        bump(c);
      } else if (!at_punct(c, '>')) {
        return expected(c, "`,` or `>`");
      }
    }
    bump(c);
    return true;
  }

  /// `x, y, z` with an optional trailing comma, each element parsed by one().
  template <class ParseOne>
  bool comma_separated(Cursor& in, ParseOne&& one) {
    while (!in.at_end()) {
      if (!one(in)) return false;
      if (in.at_end()) break;
      if (!expect_punct(in, ',')) return false;
    }
    return true;
  }
  /// Fails with "unexpected token" unless c is exhausted.
  bool expect_end(const Cursor& c) { return c.at_end() || unexpected(c); }

 private:
  // Looking at tokens.
  bool at_punct(const Cursor& c, char ch) const { return !c.at_end() && t_[c.i].is_punct(ch); }
  bool at_punct_pair(const Cursor& c, char a, char b) const {
    return at_punct(c, a) && t_[c.i].joint && c.i + 1 < c.end && t_[c.i + 1].is_punct(b);
  }
  bool at_path_sep(const Cursor& c) const { return at_punct_pair(c, ':', ':'); }
  bool at_colon(const Cursor& c) const { return at_punct(c, ':') && !at_path_sep(c); }
  bool at_eq(const Cursor& c) const {
    return at_punct(c, '=') && !at_punct_pair(c, '=', '=') && !at_punct_pair(c, '=', '>');
  }
  bool at_arrow(const Cursor& c) const { return at_punct_pair(c, '-', '>'); }
  bool at_turbofish(const Cursor& c) const {
    return at_path_sep(c) && c.i + 2 < c.end && t_[c.i + 2].is_punct('<');
  }
  bool at_dots3(const Cursor& c) const {
    return at_punct_pair(c, '.', '.') && c.i + 2 < c.end && t_[c.i + 2].is_punct('.');
  }
  bool at_lifetime(const Cursor& c) const {
    return at_punct(c, '\'') && c.i + 1 < c.end && t_[c.i + 1].kind == TokenKind::Ident;
  }
  /// The two tokens before c are a lifetime (`'label`).
  bool after_lifetime(const Cursor& c) const {
    return c.i >= 2 && t_[c.i - 1].kind == TokenKind::Ident && t_[c.i - 2].is_punct('\'');
  }
  bool at_keyword(const Cursor& c, std::string_view kw) const { return !c.at_end() && t_[c.i].is_ident(kw); }
  bool at_open(const Cursor& c, Delim d) const { return !c.at_end() && t_[c.i].is_open(d); }
  bool at_literal(const Cursor& c) const { return !c.at_end() && t_[c.i].kind == TokenKind::Literal; }
  bool at_fn_ptr_start(const Cursor& c) const {
    return at_keyword(c, "fn") || at_keyword(c, "unsafe") || at_keyword(c, "extern");
  }
  bool at_const_arg(const Cursor& c) const {
    return at_literal(c) || at_open(c, Delim::Brace) || at_keyword(c, "true") || at_keyword(c, "false") ||
           at_punct(c, '-');
  }
  bool at_bound(const Cursor& c) const;
  /// The group at c is the only token tree left in its level.
  bool only_tree(const Cursor& c) const { return !c.at_end() && t_.next(c.i) == c.end; }

  void bump(Cursor& c) const { c.i = t_.next(c.i); }
  void bump_puncts(Cursor& c, std::size_t n) const { c.i += n; }
  Cursor enter(const Cursor& c) const {
    std::size_t close = t_.next(c.i) - 1;
    return {c.i + 1, close, t_[close].pos};
  }
  static Range span(std::size_t from, const Cursor& c) { return {u32(from), u32(c.i)}; }
  std::uint32_t push_type(Type&& t) {
    item_.types.push_back(std::move(t));
    return u32(item_.types.size() - 1);
  }

  // Errors.
  bool fail(Pos p, std::string message) {
    error_ = Error::at(std::move(message), p);
    return false;
  }
  Pos pos_at(const Cursor& c) const { return c.at_end() ? c.end_pos : t_[c.i].pos; }
  std::string describe(const Cursor& c) const;
  bool expected(const Cursor& c, std::string_view what);
  bool expected_found(const Cursor& c, std::string_view what);
  bool unexpected(const Cursor& c) { return fail(t_[c.i].pos, "unexpected token"); }
  bool too_deep(const Cursor& c) {
    too_deep_ = true;
    return fail(pos_at(c), "nesting is too deep");
  }

  // Attributes and visibility.
  /// Outer attributes; `record` lists their ranges in Item::all_attrs.
  bool attributes(Cursor& c, std::vector<Attribute>* out, bool record);
  /// `#[path]`, `#[path(...)]` (or `[...]`, `{...}`), `#[path = expr]`.
  bool attribute(Cursor& c, Attribute& a);
  /// `::a::b`, segments of any identifier, an invisible `$p:path` group.
  bool attr_path(Cursor& c, Attribute& a);
  /// What follows the path: nothing, a delimited group, or `= expr`.
  bool attr_input(Cursor& c, Attribute& a);
  /// `pub`, `pub(crate|self|super)`, `pub(in path)`, `crate`, a `$vis` group, or nothing.
  void visibility(Cursor& c, Range& out) const;
  /// A visibility written out (no invisible group); false if none is there.
  bool plain_visibility(Cursor& c) const;
  /// The `(...)` at `group` after `pub` restricts it rather than starting a tuple type.
  bool is_restriction(const Cursor& group) const;
  /// The invisible group at `group` holds a visibility or nothing, as `$vis` does.
  bool holds_visibility(const Cursor& group) const;

  // Bodies.
  /// `;`, `(...) where...;`, `where... ;`, `where... {...}` or `{...}`.
  bool struct_body(Cursor& c);
  /// `where... {...}` or `{...}`.
  bool union_body(Cursor& c);
  /// `where... {variants}` or `{variants}`.
  bool enum_body(Cursor& c);
  /// `{ field, ... }` at the brace group.
  bool named_fields(Cursor& c, Fields& f);
  /// `( field, ... )` at the parenthesis group.
  bool tuple_fields(Cursor& c, Fields& f);
  bool field_list(Cursor& c, Fields& f, FieldsStyle style);
  /// Attributes, visibility, `name:` when named, type.
  bool field(Cursor& c, bool named, Field& f);
  /// Attributes, visibility, name, fields, `= discriminant`.
  bool variant(Cursor& c, Variant& v);

  // Generics and bounds.
  /// `<param, ...>` at the `<`.
  bool generics(Cursor& c, Generics& g);
  /// `'a: 'b`, `T: bounds = Type` or `const N: Type = default`, after attributes.
  bool generic_param(Cursor& c, GenericParam& p);
  /// A literal, `-literal`, a block, a path or an invisible group.
  bool const_default(Cursor& c);
  /// `'a + 'b + ...`, possibly empty.
  void lifetime_bounds(Cursor& c) const;
  /// `for<'a, 'b: 'c>` at the `for`.
  bool for_lifetimes(Cursor& c);
  /// `where predicate, ...` up to `{`, `;` or the end.
  bool where_clause(Cursor& c, Range& out);
  /// `'a: 'b + 'c` or `for<'a> Type: bounds`.
  bool where_predicate(Cursor& c);
  /// `bound + bound + ...`, possibly empty or with a trailing `+`; trait paths go to `paths`.
  bool bounds(Cursor& c, std::vector<std::uint32_t>* paths);
  /// A lifetime, `(bound)`, `use<...>`, or `?`/`~const`/`for<...>` and a trait path.
  bool bound(Cursor& c, std::vector<std::uint32_t>* paths);
  /// `use<'a, T>` at the `use`.
  bool precise_capture(Cursor& c);

  // Types and paths. Each pushes its Type after its children and sets `out`.
  /// Any type; `allow_plus` lets a trait object take `+ bound` (off after `&`, `*` and `as`).
  bool type(Cursor& c, bool allow_plus, std::uint32_t& out);
  /// An invisible group holding exactly one type.
  bool group_type(Cursor& c, std::uint32_t& out);
  /// `()`, `(T)`, `(T,)`, `(A, B)`.
  bool paren_type(Cursor& c, std::uint32_t& out);
  /// `[T]` or `[T; expr]`.
  bool bracket_type(Cursor& c, std::uint32_t& out);
  /// `&'a mut T`.
  bool reference_type(Cursor& c, std::uint32_t& out);
  /// `*const T` or `*mut T`.
  bool pointer_type(Cursor& c, std::uint32_t& out);
  /// A one-token type: `!` or `_`.
  bool leaf_type(Cursor& c, TypeKind kind, std::uint32_t& out);
  /// `for<'a> unsafe extern "abi" fn(params) -> R`; params go to elems, R to elem.
  bool fn_ptr_type(Cursor& c, std::uint32_t& out);
  /// `(name: T, _: U, ...)` of a function pointer.
  bool fn_ptr_params(Cursor& c, Type& t);
  /// `for<'a>` starting a function pointer or a bare trait object.
  bool for_type(Cursor& c, bool allow_plus, std::uint32_t& out);
  /// `dyn bounds`, `impl bounds`, or bare bounds when `keyword` is false; trait paths go to elems.
  bool bounds_type(Cursor& c, TypeKind kind, bool allow_plus, bool keyword, std::uint32_t& out);
  /// A path, a qualified path, a macro call, or a bare trait object `Path + bound`.
  bool path_type(Cursor& c, bool allow_plus, std::uint32_t& out);
  /// `<T as Trait>` or `<T>`: T into qself, the trait's segments into t.
  bool qself(Cursor& c, Type& t);
  /// `::`? segment (`::` segment)*.
  bool path(Cursor& c, Type& t);
  /// segment (`::` segment)*, each with optional `<...>`, `::<...>` or `(...) -> R`.
  bool path_segments(Cursor& c, Type& t);
  /// An identifier or `self`, `Self`, `super`, `crate`, `$crate`.
  bool path_ident(Cursor& c, std::uint32_t& out);
  /// `<arg, ...>` at the `<`.
  bool generic_args(Cursor& c, PathSegment& s);
  /// A lifetime, type, const, `Name = T`, `Name = const` or `Name: bounds`.
  bool generic_arg(Cursor& c, GenericArg& a);
  /// An invisible group: a type if its contents read as one, else a const.
  bool invisible_generic_arg(Cursor& c, GenericArg& a);
  /// Turns the one-segment path just read into an associated item when `=` or `:` follows.
  bool assoc_item(Cursor& c, GenericArg& a);
  /// A literal, `-literal`, `true`, `false` or a block.
  bool const_arg(Cursor& c);
  /// `(A, B) -> R` of `Fn(A, B) -> R`.
  bool paren_args(Cursor& c, PathSegment& s);

  // Expressions.
  /// Skips an expression up to a top-level `,` or the end; it must not be empty.
  bool expr(Cursor& c);

  TokenView t_;
  Item& item_;
  Error error_;
  int depth_ = 0;
  bool too_deep_ = false;  ///< A depth error is never undone by trying another reading.
};

// ---------------------------------------------------------------------------
// Errors

std::string Parser::describe(const Cursor& c) const {
  const Token& t = t_[c.i];
  switch (t.kind) {
    case TokenKind::Ident:
      if (is_reserved(t)) return "keyword `" + reserved_word(t) + "`";
      return (t.raw ? "`r#" : "`") + t.text + "`";
    case TokenKind::Punct:
      if (at_lifetime(c)) return "`'" + t_[c.i + 1].text + "`";
      return std::string("`") + t.punct + "`";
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

bool Parser::expected(const Cursor& c, std::string_view what) {
  if (c.at_end()) return fail(c.end_pos, "unexpected end of input, expected " + std::string(what));
  return fail(t_[c.i].pos, "expected " + std::string(what));
}

bool Parser::expected_found(const Cursor& c, std::string_view what) {
  if (c.at_end()) return expected(c, what);
  return fail(t_[c.i].pos, "expected " + std::string(what) + ", found " + describe(c));
}

bool Parser::expect_punct(Cursor& c, char ch) {
  if (!at_punct(c, ch)) return expected(c, std::string("`") + ch + "`");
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
  if (is_reserved(t)) return fail(t.pos, "expected identifier, found keyword `" + reserved_word(t) + "`");
  if (t.kind != TokenKind::Ident) return fail(t.pos, "expected identifier");
  out = u32(c.i);
  bump(c);
  return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool Parser::attributes(Cursor& c, std::vector<Attribute>* out, bool record) {
  while (at_punct(c, '#')) {
    Attribute a;
    if (!attribute(c, a)) return false;
    if (record) item_.all_attrs.push_back(a.range);
    if (out) out->push_back(std::move(a));
  }
  return true;
}

bool Parser::attribute(Cursor& c, Attribute& a) {
  std::size_t start = c.i;
  Pos hash = t_[c.i].pos;
  bump(c);
  if (at_punct(c, '!')) return fail(hash, "an inner attribute is not permitted in this context");
  if (!at_open(c, Delim::Bracket)) return expected(c, "`[`");
  Cursor in = enter(c);
  bump(c);
  a.range = span(start, c);
  // `#[$m]` with a `$m:meta` fragment: the attribute sits in invisible groups.
  while (at_open(in, Delim::None) && only_tree(in)) in = enter(in);
  if (!attr_path(in, a)) return false;
  return attr_input(in, a) && expect_end(in);
}

bool Parser::attr_path(Cursor& c, Attribute& a) {
  std::size_t start = c.i;
  if (at_open(c, Delim::None)) {  // `#[$p(...)]` with a `$p:path` fragment
    Nest nest(depth_);
    if (nest.too_deep()) return too_deep(c);
    Cursor in = enter(c);
    while (at_open(in, Delim::None) && only_tree(in)) in = enter(in);
    if (!attr_path(in, a) || !expect_end(in)) return false;
    bump(c);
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
  if (c.at_end()) return true;
  const Token& t = t_[c.i];
  if (t.kind == TokenKind::Open && t.delim != Delim::None) {
    a.form = AttrForm::List;
    a.delim = t.delim;
    Cursor in = enter(c);
    a.args = {u32(in.i), u32(in.end)};
    bump(c);
    return true;
  }
  if (at_eq(c)) {
    a.form = AttrForm::NameValue;
    bump(c);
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
  return only_tree(in) && (at_keyword(in, "crate") || at_keyword(in, "self") || at_keyword(in, "super"));
}

bool Parser::plain_visibility(Cursor& c) const {
  if (at_keyword(c, "pub")) {
    bump(c);
    if (at_open(c, Delim::Paren) && is_restriction(c)) bump(c);
    return true;
  }
  if (at_keyword(c, "crate")) {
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
  return plain_visibility(in) && in.at_end();
}

void Parser::visibility(Cursor& c, Range& out) const {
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
  if (has_where && !where_clause(c, item_.generics.where_clause)) return false;
  if (!at_open(c, Delim::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
  return named_fields(c, item_.fields);
}

bool Parser::enum_body(Cursor& c) {
  bool has_where = at_keyword(c, "where");
  if (has_where && !where_clause(c, item_.generics.where_clause)) return false;
  if (!at_open(c, Delim::Brace)) return expected(c, has_where ? "`{`" : "`where` or `{`");
  item_.body = u32(c.i);
  Cursor in = enter(c);
  bump(c);
  return comma_separated(in, [&](Cursor& at) {
    Variant v;
    if (!variant(at, v)) return false;
    item_.variants.push_back(std::move(v));
    return true;
  });
}

bool Parser::named_fields(Cursor& c, Fields& f) { return field_list(c, f, FieldsStyle::Named); }

bool Parser::tuple_fields(Cursor& c, Fields& f) { return field_list(c, f, FieldsStyle::Tuple); }

bool Parser::field_list(Cursor& c, Fields& f, FieldsStyle style) {
  f.style = style;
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
  if (at_open(c, Delim::Brace)) {
    if (!named_fields(c, v.fields)) return false;
  } else if (at_open(c, Delim::Paren)) {
    if (!tuple_fields(c, v.fields)) return false;
  }
  if (at_eq(c)) {
    bump(c);
    std::size_t expr_start = c.i;
    if (!expr(c)) return false;
    v.discriminant = span(expr_start, c);
  }
  v.range = span(start, c);
  return true;
}

// ---------------------------------------------------------------------------
// Generics

bool Parser::generics(Cursor& c, Generics& g) {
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
  if (at_lifetime(c)) {
    p.kind = GenericParamKind::Lifetime;
    p.name = u32(c.i);
    bump_puncts(c, 2);
    if (at_colon(c)) {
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
      if (!bounds(c, nullptr)) return false;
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
  while (at_lifetime(c)) {
    bump_puncts(c, 2);
    if (!at_punct(c, '+')) break;
    bump(c);
  }
}

bool Parser::for_lifetimes(Cursor& c) {
  bump(c);
  if (!expect_punct(c, '<')) return false;
  for (;;) {
    if (at_punct(c, '>')) break;
    if (!attributes(c, nullptr, false)) return false;
    if (!at_lifetime(c)) return expected_found(c, "lifetime");
    bump_puncts(c, 2);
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
    bump_puncts(c, 2);
    if (!at_colon(c)) return expected(c, "`:`");
    bump(c);
    lifetime_bounds(c);
    return true;
  }
  if (at_keyword(c, "for") && !for_lifetimes(c)) return false;
  std::uint32_t ty = kNoIndex;
  if (!type(c, false, ty)) return false;
  if (!at_colon(c)) return expected(c, "`:`");
  bump(c);
  return bounds(c, nullptr);
}

bool Parser::at_bound(const Cursor& c) const {
  if (c.at_end()) return false;
  const Token& t = t_[c.i];
  if (at_lifetime(c) || at_path_sep(c) || at_open(c, Delim::Paren) || at_open(c, Delim::None)) return true;
  if (t.is_punct('?') || t.is_punct('~')) return true;
  if (t.kind != TokenKind::Ident) return false;
  return !is_reserved(t) || is_path_keyword(t) || t.is_ident("for") || t.is_ident("const") ||
         t.is_ident("async") || t.is_ident("use");
}

bool Parser::bounds(Cursor& c, std::vector<std::uint32_t>* paths) {
  while (at_bound(c)) {
    if (!bound(c, paths)) return false;
    if (!at_punct(c, '+')) break;
    bump(c);
  }
  return true;
}

bool Parser::bound(Cursor& c, std::vector<std::uint32_t>* paths) {
  Nest nest(depth_);
  if (nest.too_deep()) return too_deep(c);
  if (at_lifetime(c)) {
    bump_puncts(c, 2);
    return true;
  }
  if (at_open(c, Delim::Paren)) {
    Cursor in = enter(c);
    if (!bound(in, paths) || !expect_end(in)) return false;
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
  Type t;
  if (!path(c, t)) return false;
  t.range = span(start, c);
  if (paths) paths->push_back(push_type(std::move(t)));
  return true;
}

bool Parser::precise_capture(Cursor& c) {
  bump(c);
  if (!expect_punct(c, '<')) return false;
  for (;;) {
    if (at_punct(c, '>')) break;
    if (at_lifetime(c)) {
      bump_puncts(c, 2);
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

// ---------------------------------------------------------------------------
// Types

bool Parser::type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  Nest nest(depth_);
  if (nest.too_deep()) return too_deep(c);
  if (c.at_end()) return expected(c, "type");
  const Token& t = t_[c.i];
  switch (t.kind) {
    case TokenKind::Open:
      switch (t.delim) {
        case Delim::None: return group_type(c, out);
        case Delim::Paren: return paren_type(c, out);
        case Delim::Bracket: return bracket_type(c, out);
        case Delim::Brace: break;
      }
      break;
    case TokenKind::Punct:
      if (t.punct == '&') return reference_type(c, out);
      if (t.punct == '*') return pointer_type(c, out);
      if (t.punct == '!') return leaf_type(c, TypeKind::Never, out);
      if (t.punct == '_') return leaf_type(c, TypeKind::Infer, out);
      if (t.punct == '<' || at_path_sep(c)) return path_type(c, allow_plus, out);
      break;
    case TokenKind::Ident:
      if (is_underscore(t)) return leaf_type(c, TypeKind::Infer, out);
      if (at_fn_ptr_start(c)) return fn_ptr_type(c, out);
      if (t.is_ident("for")) return for_type(c, allow_plus, out);
      if (t.is_ident("dyn")) return bounds_type(c, TypeKind::TraitObject, allow_plus, true, out);
      if (t.is_ident("impl")) return bounds_type(c, TypeKind::ImplTrait, allow_plus, true, out);
      if (is_reserved(t) && !is_path_keyword(t)) break;
      return path_type(c, allow_plus, out);
    case TokenKind::Literal:
    case TokenKind::Close: break;
  }
  return expected_found(c, "type");
}

bool Parser::leaf_type(Cursor& c, TypeKind kind, std::uint32_t& out) {
  Type t;
  t.kind = kind;
  t.range = {u32(c.i), u32(c.i + 1)};
  bump(c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::group_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Group;
  Cursor in = enter(c);
  if (!type(in, true, t.elem) || !expect_end(in)) return false;
  std::size_t start = c.i;
  bump(c);
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::paren_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Tuple;
  Cursor in = enter(c);
  std::size_t start = c.i;
  bump(c);
  t.range = span(start, c);
  bool trailing_comma = false;
  while (!in.at_end()) {
    std::uint32_t elem = kNoIndex;
    if (!type(in, true, elem)) return false;
    t.elems.push_back(elem);
    trailing_comma = false;
    if (in.at_end()) break;
    if (!expect_punct(in, ',')) return false;
    trailing_comma = true;
  }
  if (t.elems.size() == 1 && !trailing_comma) {
    t.kind = TypeKind::Paren;
    t.elem = t.elems.front();
    t.elems.clear();
  }
  out = push_type(std::move(t));
  return true;
}

bool Parser::bracket_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Slice;
  Cursor in = enter(c);
  if (!type(in, true, t.elem)) return false;
  if (!in.at_end()) {
    if (!expect_punct(in, ';') || !expr(in) || !expect_end(in)) return false;
    t.kind = TypeKind::Array;
  }
  std::size_t start = c.i;
  bump(c);
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::reference_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Reference;
  std::size_t start = c.i;
  bump(c);
  if (at_lifetime(c)) {
    t.lifetime = {u32(c.i), u32(c.i + 2)};
    bump_puncts(c, 2);
  }
  if (at_keyword(c, "mut")) {
    t.mut_ = true;
    bump(c);
  }
  if (!type(c, false, t.elem)) return false;
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::pointer_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Ptr;
  std::size_t start = c.i;
  bump(c);
  if (at_keyword(c, "mut")) {
    t.mut_ = true;
  } else if (!at_keyword(c, "const")) {
    return expected(c, "`const` or `mut`");
  }
  bump(c);
  if (!type(c, false, t.elem)) return false;
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::fn_ptr_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::FnPtr;
  std::size_t start = c.i;
  if (at_keyword(c, "for") && !for_lifetimes(c)) return false;
  if (at_keyword(c, "unsafe")) bump(c);
  if (at_keyword(c, "extern")) {
    bump(c);
    if (at_literal(c)) bump(c);  // the ABI string
  }
  if (!at_keyword(c, "fn")) return expected(c, "`fn`");
  bump(c);
  if (!at_open(c, Delim::Paren)) return expected(c, "`(`");
  if (!fn_ptr_params(c, t)) return false;
  if (at_arrow(c)) {
    bump_puncts(c, 2);
    if (!type(c, false, t.elem)) return false;
  }
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::fn_ptr_params(Cursor& c, Type& t) {
  Cursor in = enter(c);
  bump(c);
  while (!in.at_end()) {
    if (!attributes(in, nullptr, false)) return false;
    Cursor after_name = in;
    if (!in.at_end() && (t_[in.i].kind == TokenKind::Ident || is_underscore(t_[in.i]))) {
      bump(after_name);
      if (at_colon(after_name)) in.i = after_name.i + 1;  // `name: Type`
    }
    if (at_dots3(in)) {
      bump_puncts(in, 3);  // variadic
    } else {
      std::uint32_t param = kNoIndex;
      if (!type(in, true, param)) return false;
      t.elems.push_back(param);
    }
    if (in.at_end()) break;
    if (!expect_punct(in, ',')) return false;
  }
  return true;
}

bool Parser::for_type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  Cursor after = c;
  if (!for_lifetimes(after)) return false;
  if (at_fn_ptr_start(after)) return fn_ptr_type(c, out);
  return bounds_type(c, TypeKind::TraitObject, allow_plus, false, out);  // `for<'a> Fn(&'a u8)`
}

bool Parser::bounds_type(Cursor& c, TypeKind kind, bool allow_plus, bool keyword, std::uint32_t& out) {
  Type t;
  t.kind = kind;
  std::size_t start = c.i;
  if (keyword) bump(c);
  if (!at_bound(c)) return expected_found(c, "trait bound");
  if (!bound(c, &t.elems)) return false;
  while (allow_plus && at_punct(c, '+')) {
    bump(c);
    if (!at_bound(c)) break;
    if (!bound(c, &t.elems)) return false;
  }
  t.range = span(start, c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::path_type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  Type t;
  std::size_t start = c.i;
  if (at_punct(c, '<')) {
    if (!qself(c, t)) return false;
    if (!at_path_sep(c)) return expected(c, "`::`");
    bump_puncts(c, 2);
    if (!path_segments(c, t)) return false;
  } else if (!path(c, t)) {
    return false;
  }
  bool plain = t.qself == kNoIndex;
  for (const PathSegment& s : t.segments) plain = plain && s.args_kind == PathArgs::None;
  if (plain && at_punct(c, '!')) {
    bump(c);
    if (c.at_end() || t_[c.i].kind != TokenKind::Open || t_[c.i].delim == Delim::None)
      return expected(c, "`(`, `[` or `{`");
    bump(c);
    t.kind = TypeKind::Macro;
  }
  t.range = span(start, c);
  if (t.kind == TypeKind::Path && t.qself == kNoIndex && allow_plus && at_punct(c, '+')) {
    // `Box<Tr + Send>`: a bare trait object that starts with this path.
    Type obj;
    obj.kind = TypeKind::TraitObject;
    obj.elems.push_back(push_type(std::move(t)));
    bump(c);
    if (!bounds(c, &obj.elems)) return false;
    obj.range = span(start, c);
    out = push_type(std::move(obj));
    return true;
  }
  out = push_type(std::move(t));
  return true;
}

bool Parser::qself(Cursor& c, Type& t) {
  bump(c);
  if (!type(c, true, t.qself)) return false;
  if (at_keyword(c, "as")) {
    bump(c);
    if (!path(c, t)) return false;
  }
  return expect_punct(c, '>');
}

bool Parser::path(Cursor& c, Type& t) {
  if (at_path_sep(c)) {
    t.leading_colon = true;
    bump_puncts(c, 2);
  }
  return path_segments(c, t);
}

bool Parser::path_segments(Cursor& c, Type& t) {
  for (;;) {
    PathSegment s;
    if (!path_ident(c, s.ident)) return false;
    if (at_turbofish(c)) bump_puncts(c, 2);
    if (at_punct(c, '<')) {
      if (!generic_args(c, s)) return false;
    } else if (at_open(c, Delim::Paren)) {
      if (!paren_args(c, s)) return false;
    }
    t.segments.push_back(std::move(s));
    if (!at_path_sep(c)) return true;
    bump_puncts(c, 2);
  }
}

bool Parser::path_ident(Cursor& c, std::uint32_t& out) {
  if (!c.at_end() && is_path_keyword(t_[c.i])) {
    out = u32(c.i);
    bump(c);
    return true;
  }
  return name(c, out);
}

bool Parser::generic_args(Cursor& c, PathSegment& s) {
  s.args_kind = PathArgs::Angle;
  std::size_t start = c.i;
  bool ok = angle_list(c, [&] {
    GenericArg a;
    if (!generic_arg(c, a)) return false;
    s.args.push_back(a);
    return true;
  });
  s.args_range = span(start, c);
  return ok;
}

bool Parser::generic_arg(Cursor& c, GenericArg& a) {
  std::size_t start = c.i;
  if (at_lifetime(c)) {
    a.kind = GenericArgKind::Lifetime;
    bump_puncts(c, 2);
  } else if (at_const_arg(c)) {
    a.kind = GenericArgKind::Const;
    if (!const_arg(c)) return false;
  } else if (at_open(c, Delim::None)) {
    if (!invisible_generic_arg(c, a)) return false;
  } else {
    a.kind = GenericArgKind::Type;
    if (!type(c, true, a.type)) return false;
    if (!assoc_item(c, a)) return false;
  }
  a.range = span(start, c);
  return true;
}

bool Parser::invisible_generic_arg(Cursor& c, GenericArg& a) {
  // A `$t:ty` or a `$e:expr` fragment: a type if its contents read as one.
  Cursor save = c;
  std::size_t types = item_.types.size();
  a.kind = GenericArgKind::Type;
  if (type(c, true, a.type)) return true;
  if (too_deep_) return false;
  c = save;
  item_.types.resize(types);
  a.kind = GenericArgKind::Const;
  a.type = kNoIndex;
  bump(c);
  return true;
}

bool Parser::assoc_item(Cursor& c, GenericArg& a) {
  // `Item = T`, `Item<'a> = T`, `N = 3` and `Item: Bound` first read as a one-segment path.
  bool assign = at_eq(c);
  if (!assign && !at_colon(c)) return true;
  const Type& t = item_.types[a.type];
  bool simple = t.kind == TypeKind::Path && t.qself == kNoIndex && !t.leading_colon &&
                t.segments.size() == 1 && t.segments[0].args_kind != PathArgs::Paren;
  if (!simple) return true;
  if (a.type + 1 == item_.types.size()) item_.types.pop_back();
  a.type = kNoIndex;
  bump(c);
  if (!assign) {
    a.kind = GenericArgKind::Constraint;
    return bounds(c, nullptr);
  }
  if (at_const_arg(c)) {
    a.kind = GenericArgKind::AssocConst;
    return const_arg(c);
  }
  a.kind = GenericArgKind::AssocType;
  return type(c, true, a.type);
}

bool Parser::const_arg(Cursor& c) {
  if (at_punct(c, '-')) {
    bump(c);
    if (!at_literal(c)) return expected_found(c, "literal");
  }
  bump(c);
  return true;
}

bool Parser::paren_args(Cursor& c, PathSegment& s) {
  s.args_kind = PathArgs::Paren;
  std::size_t start = c.i;
  Cursor in = enter(c);
  bump(c);
  bool inputs_ok = comma_separated(in, [&](Cursor& at) {
    std::uint32_t input = kNoIndex;
    if (!type(at, true, input)) return false;
    s.inputs.push_back(input);
    return true;
  });
  if (!inputs_ok) return false;
  if (at_arrow(c)) {
    bump_puncts(c, 2);
    if (!type(c, false, s.output)) return false;
  }
  s.args_range = span(start, c);
  return true;
}

// ---------------------------------------------------------------------------
// Expressions

bool Parser::expr(Cursor& c) {
  // Expressions are skipped, not built. Groups are atoms; `<` and `>` are
  // operators except where a type begins, whose generic commas must not end the expression.
  if (c.at_end() || at_punct(c, ',')) return expected_found(c, "expression");
  bool operand = true;
  const Token* prev = nullptr;
  while (!c.at_end() && !at_punct(c, ',')) {
    const Token& t = t_[c.i];
    std::uint32_t ignored = kNoIndex;
    bool after_shift = prev && prev->is_punct('<') && prev->joint;
    if (operand && t.is_punct('<') && !after_shift) {  // `<T as Tr>::X`
      Type q;
      if (!qself(c, q)) return false;
      operand = false;
    } else if (at_turbofish(c)) {  // `f::<A, B>()`
      bump_puncts(c, 2);
      PathSegment s;
      if (!generic_args(c, s)) return false;
      operand = false;
    } else if (at_path_sep(c)) {
      bump_puncts(c, 2);
      operand = false;
    } else if (t.is_ident("as") || at_arrow(c)) {  // a cast, or a closure's return type
      bump_puncts(c, t.is_ident("as") ? 1 : 2);
      if (!type(c, false, ignored)) return false;
      operand = false;
    } else if (at_colon(c) && !after_lifetime(c)) {
      bump(c);  // a closure parameter's type; `'label:` is not one
      if (!type(c, false, ignored)) return false;
      operand = false;
    } else {
      operand = operand_follows(t);
      bump(c);
    }
    prev = &t_[c.i - 1];
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

Result<Item> parse_item(TokenStream tokens) {
  Item item;
  item.tokens = std::move(tokens);
  Parser p(item.tokens.view(), item);
  Cursor c = p.whole();
  if (!p.item(c) || !p.expect_end(c)) return p.take_error();
  return item;
}

Result<std::size_t> item_extent(TokenView tokens) {
  Item scratch;
  Parser p(tokens, scratch);
  Cursor c = p.whole();
  if (!p.item(c)) return p.take_error();
  return c.i;
}

Result<Token> parse_ident(TokenView tokens, Pos call_site) {
  if (tokens.empty()) return Error::at("unexpected end of input, expected identifier", call_site);
  const Token& t = tokens[0];
  if (is_reserved(t)) return Error::at("expected identifier, found keyword `" + reserved_word(t) + "`", t.pos);
  if (t.kind != TokenKind::Ident) return Error::at("expected identifier", t.pos);
  std::size_t after = tokens.next(0);
  if (after < tokens.size()) return Error::at("unexpected token", tokens[after].pos);
  return t;
}

Result<std::vector<Token>> parse_ident_list(TokenView tokens) {
  Item scratch;
  Parser p(tokens, scratch);
  Cursor c = p.whole();
  std::vector<Token> out;
  bool ok = p.comma_separated(c, [&](Cursor& at) {
    std::uint32_t i = kNoIndex;
    if (!p.name(at, i)) return false;
    out.push_back(tokens[i]);
    return true;
  });
  if (!ok) return p.take_error();
  return out;
}

namespace {

/// The keywords by length: the spacing of every printed identifier asks, so a
/// name is compared with the few keywords of its length and first character.
struct KeywordTable {
  static constexpr std::size_t kMaxLen = 8;
  static constexpr std::size_t kPerLen = 16;
  std::string_view by_len[kMaxLen + 1][kPerLen] = {};
  std::size_t count[kMaxLen + 1] = {};

  constexpr KeywordTable() {
    for (std::string_view k : kKeywords) by_len[k.size()][count[k.size()]++] = k;
  }
  constexpr bool contains(std::string_view text) const {
    if (text.empty() || text.size() > kMaxLen) return false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < count[n]; ++i) {
      const std::string_view k = by_len[n][i];
      if (k[0] == text[0] && k == text) return true;
    }
    return false;
  }
};

constexpr KeywordTable kKeywordTable;

}  // namespace

bool is_keyword(std::string_view text) { return kKeywordTable.contains(text); }

}  // namespace qv
