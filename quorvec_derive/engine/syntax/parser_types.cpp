// Item parser, the part that reads types and paths, and skips the expressions in them.
#include <cstdint>
#include <utility>

#include "syntax/parser_internal.h"
#include "syntax/str.h"

namespace qv::item_parsing {

// ---------------------------------------------------------------------------
// Types

bool Parser::type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  // Element types, generic arguments and inputs all come back through this function, so the depth
  // check here is what bounds the recursion on deeply nested types.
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
      // Both forms open a path without a name: `<T as Tr>::X` and `::a::B`.
      if (t.punct == '<' || at_path_sep(c)) return path_type(c, allow_plus, out);
      break;
    case TokenKind::Ident:
      if (!is_reserved(t)) return path_type(c, allow_plus, out);  // a name: no keyword to tell apart
      if (is_underscore(t)) return leaf_type(c, TypeKind::Infer, out);
      if (at_fn_ptr_start(c)) return fn_ptr_type(c, out);
      if (t.is_ident("for")) return for_type(c, allow_plus, out);
      if (t.is_ident("dyn")) return bounds_type(c, TypeKind::TraitObject, allow_plus, true, out);
      if (t.is_ident("impl")) return bounds_type(c, TypeKind::ImplTrait, allow_plus, true, out);
      // Only reserved words get this far, so the path-keyword test decides: such a word can start
      // a path and path_ident takes it, while other keywords end in the error below.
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
  // Ranges are half-open token indices: a leaf at token 5 gets {5, 6}.
  t.range = {u32(c.i), u32(c.i + 1)};
  bump(c);
  out = push_type(std::move(t));
  return true;
}

bool Parser::group_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Group;
  // The inner cursor walks the group's contents while c stays on the opening token; the later
  // bump(c) steps over the whole group at once.
  Cursor in = enter(c);
  if (!type(in, true, t.elem) || !expect_end(in)) return false;
  std::size_t start = c.i;
  bump(c);
  return finish_type(c, std::move(t), start, out);
}

bool Parser::paren_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Tuple;
  Cursor in = enter(c);
  std::size_t start = c.i;
  bump(c);
  t.range = span(start, c);
  bool trailing_comma = false;
  // type_stack_ is shared by all nesting levels, and a list owns only the entries from its base
  // up. In `(A, (B, C))` the outer base is 0 and the inner one 1, so B and C do not mix with A.
  std::size_t base = type_stack_.size();
  while (!in.at_end()) {
    std::uint32_t elem = kNoIndex;
    if (!type(in, true, elem)) return false;
    type_stack_.push_back(elem);
    trailing_comma = false;
    if (in.at_end()) break;
    if (!expect_punct(in, ',')) return false;
    trailing_comma = true;
  }
  // `(T)` is a parenthesized type, `(T,)` a tuple of one and `()` an empty tuple; only the comma
  // tells the first two apart. The single element moves to elem, so it has to be popped by hand
  // because no commit takes it.
  if (type_stack_.size() - base == 1 && !trailing_comma) {
    t.kind = TypeKind::Paren;
    t.elem = type_stack_.back();
    type_stack_.pop_back();
  } else {
    t.elems = commit(type_stack_, base, item_.type_lists);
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
    // expr stops before a comma, so expect_end is what rejects `[u8; 1, 2]`. An empty length,
    // `[u8; ]`, already fails in expr.
    if (!expect_punct(in, ';') || !expr(in) || !expect_end(in)) return false;
    t.kind = TypeKind::Array;
  }
  std::size_t start = c.i;
  bump(c);
  return finish_type(c, std::move(t), start, out);
}

bool Parser::reference_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::Reference;
  std::size_t start = c.i;
  bump(c);
  if (at_lifetime(c)) {
    t.lifetime = lifetime_span(c);
    bump_lifetime(c);
  }
  if (at_keyword(c, "mut")) {
    t.mut_ = true;
    bump(c);
  }
  // A `+` after the referent is not taken here but left for the caller; the same holds for
  // pointers and return types.
  if (!type(c, false, t.elem)) return false;
  return finish_type(c, std::move(t), start, out);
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
  // Steps over whichever of `const` and `mut` was found; a bare `*T` has already failed.
  bump(c);
  if (!type(c, false, t.elem)) return false;
  return finish_type(c, std::move(t), start, out);
}

bool Parser::fn_ptr_type(Cursor& c, std::uint32_t& out) {
  Type t;
  t.kind = TypeKind::FnPtr;
  std::size_t start = c.i;
  // The qualifiers are accepted in this order only: `for<...>`, `unsafe`, `extern` with an
  // optional string, then `fn`.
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
    // For a function pointer, elem holds the return type and elems the parameters; without an
    // arrow elem keeps its initial value.
    if (!type(c, false, t.elem)) return false;
  }
  return finish_type(c, std::move(t), start, out);
}

bool Parser::fn_ptr_params(Cursor& c, Type& t) {
  Cursor in = enter(c);
  bump(c);
  std::size_t base = type_stack_.size();
  while (!in.at_end()) {
    if (!attributes(in, nullptr, false)) return false;
    // Looks one token ahead on a copy. With `x: u8` and x at token 4, the colon is at 5 and
    // reading resumes at 6. If no colon follows, the cursor has not moved and the identifier is
    // read as the start of the type.
    Cursor after_name = in;
    if (!in.at_end() && (t_[in.i].kind == TokenKind::Ident || is_underscore(t_[in.i]))) {
      bump(after_name);
      if (at_colon(after_name)) in.i = after_name.i + 1;  // `name: Type`
    }
    if (at_dots3(in)) {
      // The dots push nothing, so a variadic marker does not show up in elems.
      bump_puncts(in, 3);  // variadic
    } else {
      std::uint32_t param = kNoIndex;
      if (!type(in, true, param)) return false;
      type_stack_.push_back(param);
    }
    if (in.at_end()) break;
    if (!expect_punct(in, ',')) return false;
  }
  t.elems = commit(type_stack_, base, item_.type_lists);
  return true;
}

bool Parser::for_type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  // The lifetimes are read on a copy, only to see what follows them. c must stay on `for`, since
  // both continuations start from there.
  Cursor after = c;
  if (!for_lifetimes(after)) return false;
  if (at_fn_ptr_start(after)) return fn_ptr_type(c, out);
  return bounds_type(c, TypeKind::TraitObject, allow_plus, false, out);  // `for<'a> Fn(&'a u8)`
}

bool Parser::bounds_type(Cursor& c, TypeKind kind, bool allow_plus, bool keyword, std::uint32_t& out) {
  Type t;
  t.kind = kind;
  std::size_t start = c.i;
  // With keyword set, c is on `dyn` or `impl`, which is skipped but stays inside the range, as
  // start was taken before it.
  if (keyword) bump(c);
  if (!at_bound(c)) return expected_found(c, "trait bound");
  std::size_t base = type_stack_.size();
  if (!bound(c, true)) return false;
  while (allow_plus && at_punct(c, '+')) {
    bump(c);
    // A trailing plus, as in `dyn A +`, is consumed and accepted.
    if (!at_bound(c)) break;
    if (!bound(c, true)) return false;
  }
  t.elems = commit(type_stack_, base, item_.type_lists);
  return finish_type(c, std::move(t), start, out);
}

bool Parser::path_type(Cursor& c, bool allow_plus, std::uint32_t& out) {
  Type t;
  std::size_t start = c.i;
  std::size_t base = segment_stack_.size();
  if (at_punct(c, '<')) {
    if (!qself(c, t)) return false;
    if (!at_path_sep(c)) return expected(c, "`::`");
    bump_puncts(c, 2);
    // These segments join those that qself left on the stack: `<T as Tr>::X` gives the one list
    // Tr, X, with T in qself, while `<T>::X` gives just X.
    if (!path_segments(c)) return false;
  } else if (!path(c, t)) {
    return false;
  }
  t.segments = commit(segment_stack_, base, item_.segments);
  bool plain = t.qself == kNoIndex;
  // A macro call in type position needs a path without a qualified self or arguments on any
  // segment. `m!(...)` qualifies; after `a<T>` the `!` is left unread.
  for (const PathSegment& s : item_.segments_of(t)) plain = plain && s.args_kind == PathArgs::None;
  if (plain && at_punct(c, '!')) {
    bump(c);
    if (c.at_end() || t_[c.i].kind != TokenKind::Open || t_[c.i].delim == Delim::None)
      return expected(c, "`(`, `[` or `{`");
    // The macro's input is stepped over as one group and not parsed.
    bump(c);
    t.kind = TypeKind::Macro;
  }
  t.range = span(start, c);
  if (t.kind == TypeKind::Path && t.qself == kNoIndex && allow_plus && at_punct(c, '+')) {
    // `Box<Tr + Send>`: a bare trait object that starts with this path.
    Type obj;
    obj.kind = TypeKind::TraitObject;
    std::size_t bounds_base = type_stack_.size();
    // The path becomes the first bound. Its range was set before the `+`, so it covers only
    // itself, while obj spans the full sum: with Tr at token 2 in `Tr + Send`, {2, 3} against {2,
    // 5}.
    type_stack_.push_back(push_type(std::move(t)));
    bump(c);
    if (!bounds(c, true)) return false;
    obj.elems = commit(type_stack_, bounds_base, item_.type_lists);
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
    // The trait's segments stay on segment_stack_ for the caller, which must commit them, as
    // path_type does, or drop them, as expr does.
    if (!path(c, t)) return false;
  }
  return expect_punct(c, '>');
}

bool Parser::path(Cursor& c, Type& t) {
  if (at_path_sep(c)) {
    t.leading_colon = true;
    bump_puncts(c, 2);
  }
  return path_segments(c);
}

bool Parser::path_segments(Cursor& c) {
  for (;;) {
    PathSegment s;
    if (!path_ident(c, s.ident)) return false;
    // In `Vec::<u8>` the `::` belongs to this segment's arguments and does not start another
    // segment.
    if (at_turbofish(c)) bump_puncts(c, 2);
    if (at_punct(c, '<')) {
      if (!generic_args(c, s)) return false;
    } else if (at_open(c, Delim::Paren)) {
      if (!paren_args(c, s)) return false;
    }
    segment_stack_.push_back(s);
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
  std::size_t base = arg_stack_.size();
  bool ok = angle_list(c, [&] {
    GenericArg a;
    if (!generic_arg(c, a)) return false;
    arg_stack_.push_back(a);
    return true;
  });
  // The list is committed even when an argument failed; ok carries the failure to the caller.
  s.args = commit(arg_stack_, base, item_.generic_args);
  s.args_range = span(start, c);
  return ok;
}

bool Parser::generic_arg(Cursor& c, GenericArg& a) {
  std::size_t start = c.i;
  if (at_lifetime(c)) {
    a.kind = GenericArgKind::Lifetime;
    bump_lifetime(c);
  } else if (at_const_arg(c)) {
    a.kind = GenericArgKind::Const;
    // The order of these tests matters: type would also accept an invisible group, but without the
    // fallback to a constant.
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
  Checkpoint before = checkpoint();
  a.kind = GenericArgKind::Type;
  if (type(c, true, a.type)) return true;
  // Running too deep is a final error, not a sign that the fragment is an expression.
  if (too_deep_) return false;
  c = save;
  // The failed attempt may have left types and stack entries behind, so the parser state is rolled
  // back along with the cursor. A fragment holding `N` stays a type; one holding `1 + 2` ends up
  // here as a constant.
  undo_to(before);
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
  Span<PathSegment> segments = item_.segments_of(t);
  bool simple = t.kind == TypeKind::Path && t.qself == kNoIndex && !t.leading_colon && segments.size() == 1 &&
                segments[0].args_kind != PathArgs::Paren;
  // For something like `a::B = T` or `Fn(A) = T` the `=` or `:` is left unread for the caller.
  if (!simple) return true;
  // The name was only read as a type, so its entry is dropped if it is the last one: index 7 with
  // 8 types. t and segments must not be used from here on. The name can still be found, since the
  // argument's range starts at it.
  if (a.type + 1 == item_.types.size()) item_.types.pop_back();
  a.type = kNoIndex;
  bump(c);
  if (!assign) {
    a.kind = GenericArgKind::Constraint;
    return bounds(c, false);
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
    // After a minus only a literal will do; `-N` is refused.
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
  std::size_t base = type_stack_.size();
  bool inputs_ok = comma_separated(in, [&](Cursor& at) {
    std::uint32_t input = kNoIndex;
    if (!type(at, true, input)) return false;
    type_stack_.push_back(input);
    return true;
  });
  if (!inputs_ok) return false;
  s.inputs = commit(type_stack_, base, item_.type_lists);
  if (at_arrow(c)) {
    bump_puncts(c, 2);
    // In `Fn(A) -> B + Send` the `+` belongs to the enclosing bound list, so the output type must
    // not take it.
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
  // True while an operand is due, which is what separates the `<` of `<T as Tr>::X` from
  // less-than.
  bool operand = true;
  const Token* prev = nullptr;
  while (!c.at_end() && !at_punct(c, ',')) {
    const Token& t = t_[c.i];
    std::uint32_t ignored = kNoIndex;
    // The second `<` of `1 << 2` also comes where an operand is due; the joint first one shows
    // that it is half of a shift.
    bool after_shift = prev && prev->is_punct('<') && prev->joint;
    if (operand && t.is_punct('<') && !after_shift) {  // `<T as Tr>::X`
      Type q;
      std::size_t base = segment_stack_.size();
      if (!qself(c, q)) return false;
      segment_stack_.resize(base);  // a skipped expression keeps no path
      operand = false;
    } else if (at_turbofish(c)) {  // `f::<A, B>()`
      // Tested before the plain `::`, because otherwise the `<` would pass as an operator and the
      // comma in `<A, B>` would end the expression.
      bump_puncts(c, 2);
      PathSegment s;
      if (!generic_args(c, s)) return false;
      operand = false;
    } else if (at_path_sep(c)) {
      bump_puncts(c, 2);
      operand = false;
    } else if (t.is_ident("as") || at_arrow(c)) {  // a cast, or a closure's return type
      bump_puncts(c, t.is_ident("as") ? 1 : 2);
      // In `x as u8 + 1` the `+` is an addition, so the type may not read it as a bound.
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
    // The last token consumed, which may be the end of a whole type. The index is valid because
    // each branch above moves at least one token.
    prev = &t_[c.i - 1];
  }
  return true;
}

}  // namespace qv::item_parsing
