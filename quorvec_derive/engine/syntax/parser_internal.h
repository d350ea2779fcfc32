// The item parser's class and token helpers, shared by the files that define its parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "syntax/item.h"
#include "syntax/parser.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv::item_parsing {

/// Deepest nesting of types, bounds and generic arguments the parser follows.
inline constexpr int kMaxDepth = 256;

inline std::uint32_t u32(std::size_t i) { return static_cast<std::uint32_t>(i); }

/// `_` is an identifier token to proc macros; accept a punct too, whatever the producer chose.
inline bool is_underscore(const Token& t) {
  return (t.kind == TokenKind::Ident && !t.raw && t.text == "_") || t.is_punct('_');
}

/// A keyword, `_` or `$crate`: never a name, though some start paths. The keyword test is the
/// one spacing makes, kept with the token, so a name is looked up once however often it is asked about.
inline bool is_reserved(const Token& t) {
  if (t.kind != TokenKind::Ident) return t.is_punct('_');
  return (TokenClass::word_bits(t) & TokenClass::kKeyword) != 0;
}

/// The text of a reserved token, for messages.
inline Str reserved_word(const Token& t) { return t.kind == TokenKind::Punct ? "_" : t.text; }

inline bool is_path_keyword(const Token& t) {
  if (t.kind != TokenKind::Ident) return false;
  return (TokenClass::word_bits(t) & TokenClass::kPathKeyword) != 0;
}

/// After this token an expression expects an operand, so `<` opens a qualified path.
inline bool operand_follows(const Token& t) {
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
  // Looking at tokens. The tests most asked are written out: at -Og each helper they would use is a call.
  bool at_punct(const Cursor& c, char ch) const {
    return c.i < c.end && t_.first[c.i].kind == TokenKind::Punct && t_.first[c.i].punct == ch;
  }
  bool at_punct_pair(const Cursor& c, char a, char b) const {
    if (c.i + 1 >= c.end) return false;
    const Token& first = t_.first[c.i];
    const Token& second = t_.first[c.i + 1];
    return first.kind == TokenKind::Punct && first.punct == a && first.joint && second.kind == TokenKind::Punct &&
           second.punct == b;
  }
  bool at_path_sep(const Cursor& c) const { return at_punct_pair(c, ':', ':'); }
  /// The punct ch, not joined to a punct that follows and is one of `joins`.
  bool at_lone_punct(const Cursor& c, char ch, StrView joins) const {
    if (!at_punct(c, ch)) return false;
    if (!t_.first[c.i].joint || c.i + 1 >= c.end) return true;
    const Token& next = t_.first[c.i + 1];
    return next.kind != TokenKind::Punct || joins.find(next.punct) == StrView::npos;
  }
  bool at_colon(const Cursor& c) const { return at_lone_punct(c, ':', ":"); }
  bool at_eq(const Cursor& c) const { return at_lone_punct(c, '=', "=>"); }
  bool at_arrow(const Cursor& c) const { return at_punct_pair(c, '-', '>'); }
  bool at_turbofish(const Cursor& c) const {
    return at_path_sep(c) && c.i + 2 < c.end && t_[c.i + 2].is_punct('<');
  }
  bool at_dots3(const Cursor& c) const {
    return at_punct_pair(c, '.', '.') && c.i + 2 < c.end && t_[c.i + 2].is_punct('.');
  }
  /// `'name`, or an invisible group that holds one and nothing else, as a `$lt:lifetime` fragment arrives.
  bool at_lifetime(const Cursor& c) const {
    if (at_punct(c, '\'')) return c.i + 1 < c.end && t_[c.i + 1].is_lifetime_name();
    return at_open(c, Delim::None) && holds_lifetime(c.i);
  }
  bool holds_lifetime(std::size_t group) const;
  /// Moves past the lifetime at c, its group whole.
  void bump_lifetime(Cursor& c) const { c.i = t_[c.i].kind == TokenKind::Open ? t_.next(c.i) : c.i + 2; }
  /// The tokens of the lifetime at c, its group whole.
  Range lifetime_span(const Cursor& c) const {
    Cursor end = c;
    bump_lifetime(end);
    return span(c.i, end);
  }
  /// The two tokens before c are a lifetime (`'label`).
  bool after_lifetime(const Cursor& c) const {
    return c.i >= 2 && t_[c.i - 1].is_lifetime_name() && t_[c.i - 2].is_punct('\'');
  }
  bool at_keyword(const Cursor& c, StrView kw) const { return c.i < c.end && t_.first[c.i].is_ident(kw); }
  bool at_open(const Cursor& c, Delim d) const {
    return c.i < c.end && t_.first[c.i].kind == TokenKind::Open && t_.first[c.i].delim == d;
  }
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
  /// Moves the records pushed on `stack` since `base` to the end of the item's `list`, as one run.
  template <class T>
  static ListRange commit(Vec<T>& stack, std::size_t base, Vec<T>& list) {
    ListRange r{u32(list.size()), u32(stack.size() - base)};
    list.insert(list.end(), stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
    stack.resize(base);
    return r;
  }
  /// The sizes of the item's type records and of the parser's stacks, to undo a reading that failed.
  struct Checkpoint {
    std::size_t types, segments, args, type_lists, segment_stack, arg_stack, type_stack;
  };
  Checkpoint checkpoint() const {
    return {item_.types.size(),     item_.segments.size(), item_.generic_args.size(), item_.type_lists.size(),
            segment_stack_.size(), arg_stack_.size(),     type_stack_.size()};
  }
  void undo_to(const Checkpoint& m) {
    item_.types.resize(m.types);
    item_.segments.resize(m.segments);
    item_.generic_args.resize(m.args);
    item_.type_lists.resize(m.type_lists);
    segment_stack_.resize(m.segment_stack);
    arg_stack_.resize(m.arg_stack);
    type_stack_.resize(m.type_stack);
  }
  /// Ends a type that began at token `start`: records its range, stores it in `out`.
  bool finish_type(const Cursor& c, Type&& t, std::size_t start, std::uint32_t& out) {
    t.range = span(start, c);
    out = push_type(std::move(t));
    return true;
  }

  // Errors.
  bool fail(Pos p, Str message) {
    error_ = Error::at(std::move(message), p);
    return false;
  }
  Pos pos_at(const Cursor& c) const { return c.at_end() ? c.end_pos : t_[c.i].pos; }
  Str describe(const Cursor& c) const;
  bool expected(const Cursor& c, StrView what);
  bool expected_found(const Cursor& c, StrView what);
  bool unexpected(const Cursor& c) { return fail(t_[c.i].pos, "unexpected token"); }
  bool too_deep(const Cursor& c) {
    too_deep_ = true;
    return fail(pos_at(c), "nesting is too deep");
  }

  // Attributes and visibility.
  /// Outer attributes; `record` lists their ranges in Item::all_attrs.
  bool attributes(Cursor& c, Vec<Attribute>* out, bool record);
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
  /// `bound + bound + ...`, possibly empty or with a trailing `+`; trait paths go to type_stack_ when `keep_paths`.
  bool bounds(Cursor& c, bool keep_paths);
  /// A lifetime, `(bound)`, `use<...>`, or `?`/`~const`/`for<...>` and a trait path (onto
  /// type_stack_ when `keep_paths`).
  bool bound(Cursor& c, bool keep_paths);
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
  /// `<T as Trait>` or `<T>`: T into qself, the trait's segments onto segment_stack_.
  bool qself(Cursor& c, Type& t);
  /// `::`? segment (`::` segment)*.
  bool path(Cursor& c, Type& t);
  /// segment (`::` segment)*, each with optional `<...>`, `::<...>` or `(...) -> R`, onto
  /// segment_stack_: the caller commits them as the path's run.
  bool path_segments(Cursor& c);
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
  // The runs of the types being read; nested types commit theirs first, so each is a stack.
  Vec<PathSegment> segment_stack_;
  Vec<GenericArg> arg_stack_;
  Vec<std::uint32_t> type_stack_;  ///< Tuple, bound and parameter types.
};

}  // namespace qv::item_parsing
