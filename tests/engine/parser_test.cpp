// Tests of the item parser: tree shapes, type forms, discriminants, invisible groups, errors, depth.
#include "syntax/parser.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"
#include "syntax/lexer.h"

namespace qv {
namespace {

// ---------------------------------------------------------------------------
// Building inputs: Rust text lexed, with the markers of test::with_fragment_markers for what
// source text cannot spell (invisible groups, `$crate`).

struct Source {
  // The stream and its map are kept together because error tests need both: the parser gets the
  // tokens, and the positions in its errors can be read only through the map filled by the same
  // lexing run.
  TokenStream tokens;
  // Filled by lex() in lexed(). A position from one Source means nothing in the map of another, so
  // where() takes the whole Source.
  SourceMap map;
};

// Turns Rust text into parser input in two steps: lex with positions, then replace the markers.
// `__none[...]` becomes an invisible group and `__crate` becomes `$crate`, which the lexer cannot
// produce from source text.
Source lexed(std::string_view src) {
  Source s;
  LexResult r = lex(src, &s.map);
  // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and so cannot stand in a
  // function that returns Source. After a lexing failure the test goes on with whatever tokens
  // there are, so this message is the one to read first.
  EXPECT_TRUE(r.ok) << "does not lex: " << src << ": " << r.error.message;
  // The markers are replaced after lexing, so positions still count the source as written, marker
  // included. In `struct S { a: __none[] }` the marker's `[` stands in column 21, and the error
  // table expects 1:21 for that group.
  s.tokens = test::with_fragment_markers(r.tokens);
  return s;
}

// For tests that do not look at error positions: the map is dropped with the temporary Source, so
// where() cannot be used on what this returns.
TokenStream tokens_of(std::string_view src) { return lexed(src).tokens; }

// The stream is a temporary that ends with this call, while callers go on reading tokens through
// the Item. This helper therefore relies on the Item keeping alive the tokens its indices and
// ranges refer to.
Result<Item> parse(std::string_view src) { return parse_item(tokens_of(src)); }

// ---------------------------------------------------------------------------
// Rendering trees into compact strings.

std::string open_text(Delim d) {
  // An invisible group has no spelling in Rust, so it gets «, which occurs in none of the sources
  // here. Expected strings can then tell a group from a real bracket. There is no default case,
  // which lets the compiler warn when a Delim is added.
  switch (d) {
    case Delim::Paren: return "(";
    case Delim::Brace: return "{";
    case Delim::Bracket: return "[";
    case Delim::None: return "\u00AB";
  }
  // Reached only for a value outside the enum; it keeps every path returning a string.
  return "";
}

// Must pair with open_text(): a delimiter that changes here has to change there too, or the
// expected strings stop being balanced.
std::string close_text(Delim d) {
  switch (d) {
    case Delim::Paren: return ")";
    case Delim::Brace: return "}";
    case Delim::Bracket: return "]";
    case Delim::None: return "\u00BB";
  }
  return "";
}

/// Tokens as text, spaced only between two words and before a lifetime after a
/// word: `Vec<u8>`, `&'a mut T`, `x as u8`, `break 'a`. Invisible groups show as «...».
std::string text(TokenView v) {
  // Walks the flat token sequence once. Groups need no recursion because their opening and closing
  // tokens are ordinary elements of the view, so even very deep nesting would cost no stack here.
  std::string out;
  bool prev_word = false;
  for (const Token& t : v) {
    // Keywords count as words, as they are Ident tokens too. Only the gap after a word can need a
    // space, which is why a closing parenthesis directly before `as` gives `()as usize` in the
    // expected strings.
    bool word = t.kind == TokenKind::Ident || t.kind == TokenKind::Literal;
    // Without the space two words would run together and `x as u8` would read `xasu8`. A lifetime
    // is a quote followed by an identifier, so the quote is tested as well: `'a 'b` stays two
    // lifetimes instead of becoming `'a'b`.
    if (prev_word && (word || t.is_punct('\''))) out += ' ';
    prev_word = word;
    switch (t.kind) {
      // The token's text does not hold the raw prefix; it is a flag. Adding it back lets the tests
      // tell `r#type` from the keyword `type`.
      case TokenKind::Ident: out += (t.raw ? "r#" : "") + t.text; break;
      case TokenKind::Literal: out += t.text; break;
      case TokenKind::Punct: out += t.punct; break;
      case TokenKind::Open: out += open_text(t.delim); break;
      case TokenKind::Close: out += close_text(t.delim); break;
    }
  }
  return out;
}

// An empty range gives an empty string. Tests use that to show that a part, such as a
// discriminant, is absent.
std::string text(const Item& it, Range r) { return text(it.view(r)); }

// For identifier and keyword tokens. Punctuation keeps its character in another member that is not
// read here, so a lifetime's quote has to go through text() instead.
std::string tok(const Item& it, std::uint32_t i) {
  const Token& t = it.token(i);
  return (t.raw ? "r#" : "") + t.text;
}

// Declared ahead because the renderers call each other: a type may hold a path, a path generic
// arguments, and an argument again a type.
std::string ty(const Item& it, std::uint32_t i);

// Takes indices into the item's type table, not types. An empty list gives an empty string, and
// the caller adds the brackets that show what kind of list it is.
std::string join_types(const Item& it, std::span<const std::uint32_t> v) {
  std::string out;
  for (std::size_t k = 0; k < v.size(); ++k) out += (k ? "," : "") + ty(it, v[k]);
  return out;
}

// Each kind gets its own wrapper so that a wrong classification changes the string. `3` read as a
// constant shows as `const{3}`, while `N`, which could be either, shows as plain `N` because it is
// kept as a type.
std::string arg(const Item& it, const GenericArg& a) {
  switch (a.kind) {
    case GenericArgKind::Lifetime: return text(it, a.range);
    case GenericArgKind::Type: return ty(it, a.type);
    case GenericArgKind::Const: return "const{" + text(it, a.range) + "}";
    // Prints the token range and the type node side by side, so both are checked: `Item = u8`
    // gives `assoc{Item=u8}:u8`. A right range with a wrong child, or the reverse, fails the
    // comparison.
    case GenericArgKind::AssocType: return "assoc{" + text(it, a.range) + "}:" + ty(it, a.type);
    case GenericArgKind::AssocConst: return "aconst{" + text(it, a.range) + "}";
    case GenericArgKind::Constraint: return "bound{" + text(it, a.range) + "}";
  }
  return "?";
}

std::string path(const Item& it, const Type& t) {
  std::string out;
  // The self type stands apart from the segments, and the trait's segments come first in the list:
  // `<T as Tr>::X` has the self type T and the segments Tr and X, so it prints `<T>::Tr::X`.
  // `<T>::X` has the one segment X.
  if (t.qself != kNoIndex) out += "<" + ty(it, t.qself) + ">::";
  // The `::` after a self type is already printed above, so for `<T>::X` this flag has to be
  // false; were it set, the result would be `<T>::::X`.
  if (t.leading_colon) out += "::";
  std::span<const PathSegment> segments = it.segments_of(t);
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const PathSegment& s = segments[k];
    out += (k ? "::" : "") + tok(it, s.ident);
    // The turbofish is not shown: `Vec::<u8>` and `Vec<u8>` both print `Vec<u8>`. A segment with
    // neither kind of arguments prints its name alone, and `FnMut()` still prints its empty
    // parentheses.
    if (s.args_kind == PathArgs::Angle) {
      out += "<";
      std::span<const GenericArg> args = it.args_of(s);
      for (std::size_t j = 0; j < args.size(); ++j) out += (j ? "," : "") + arg(it, args[j]);
      out += ">";
    } else if (s.args_kind == PathArgs::Paren) {
      out += "(" + join_types(it, it.inputs_of(s)) + ")";
      // The output is kNoIndex when no arrow is written, so `FnMut()` and `Fn(u8, u16) -> u32`
      // differ in the tree and not just in their tokens.
      if (s.output != kNoIndex) out += "->" + ty(it, s.output);
    }
  }
  return out;
}

/// The shape of a type: its kind and children, built from the tree alone.
std::string ty(const Item& it, std::uint32_t i) {
  if (i == kNoIndex) return "<none>";
  const Type& t = it.type(i);
  switch (t.kind) {
    case TypeKind::Path: return path(it, t);
    case TypeKind::Reference:
      // The lifetime is a token range, empty when none is written. If it came from a macro
      // fragment the range includes the invisible group, so `&__none['a] str` prints with «'a».
      return "&" + (t.lifetime.empty() ? "" : text(it, t.lifetime) + " ") + (t.mut_ ? "mut " : "") + ty(it, t.elem);
    case TypeKind::Ptr: return std::string(t.mut_ ? "*mut " : "*const ") + ty(it, t.elem);
    case TypeKind::Slice: return "[" + ty(it, t.elem) + "]";
    case TypeKind::Array: {
      // The length has no node of its own, so its range is worked out from its neighbours. In
      // `[u8; 4]` the tokens are numbered 0 to 4, the element ends at 2 and the whole type at 5.
      // Adding 1 skips the `;` and taking 1 off drops the `]`, which leaves 3 to 4, the token `4`.
      Range len{it.type(t.elem).range.end + 1, t.range.end - 1};
      return "[" + ty(it, t.elem) + ";" + text(it, len) + "]";
    }
    // One element needs its comma, as in Rust: `(u8,)` is a tuple, while `(u8)` is the Paren form
    // and prints `paren(u8)`.
    case TypeKind::Tuple: return "(" + join_types(it, it.elems_of(t)) + (t.elems.count == 1 ? ",)" : ")");
    case TypeKind::Paren: return "paren(" + ty(it, t.elem) + ")";
    case TypeKind::Group: return "group(" + ty(it, t.elem) + ")";
    // Here elem is the return type, and kNoIndex means that no arrow was written. The parameter
    // list holds types alone: names, attributes and a closing `...` leave no entry, so `fn(u8,
    // ...) -> u8` prints `fn(u8)->u8`.
    case TypeKind::FnPtr: return "fn(" + join_types(it, it.elems_of(t)) + ")" + (t.elem == kNoIndex ? "" : "->" + ty(it, t.elem));
    // The elements are the trait paths among the bounds. Lifetimes and `use<...>` are left out, so
    // `dyn A + B + 'a` prints `dyn[A,B]`; a `?` is dropped as well, so `?Sized` shows as `Sized`.
    case TypeKind::TraitObject: return "dyn[" + join_types(it, it.elems_of(t)) + "]";
    case TypeKind::ImplTrait: return "impl[" + join_types(it, it.elems_of(t)) + "]";
    case TypeKind::Never: return "!";
    case TypeKind::Infer: return "_";
    // Just the path is shown, so `m!(a b c)` and `m! {}` both give `mac:m`. That the arguments
    // belong to the type is checked separately, by comparing the type's tokens with the source.
    case TypeKind::Macro: return "mac:" + path(it, t);
  }
  return "?";
}

std::string param(const Item& it, const GenericParam& p) {
  // Attributes on the parameter are not printed; RangesCoverAttributesAndWholeConstructs looks at
  // them through the parameter's range.
  std::string out = p.kind == GenericParamKind::Const ? "const " : "";
  // A lifetime's name index points at its quote, or at the invisible group around it, so a single
  // token is not enough. lifetime_at() gives the whole stretch, which for a fragment includes the
  // « and ».
  out += p.kind == GenericParamKind::Lifetime ? text(it.lifetime_at(p.name)) : tok(it, p.name);
  // The colon is tested and not the bounds, because Rust allows a colon with nothing after it:
  // `V:` has to print differently from `V`. For a const parameter the bounds are its type, as in
  // `const N:usize`.
  if (p.has_colon) out += ":" + text(it, p.bounds);
  if (!p.default_value.empty()) out += "=" + text(it, p.default_value);
  return out;
}

std::string fields(const Item& it, const Fields& f) {
  // The three bodies without fields stay apart: a unit gives nothing, `S()` gives `()` and `S {}`
  // gives `{}`.
  if (f.style == FieldsStyle::Unit) return "";
  std::string out = f.style == FieldsStyle::Named ? "{" : "(";
  for (std::size_t k = 0; k < f.list.size(); ++k) {
    const Field& fld = f.list[k];
    out += k ? "," : "";
    // The range is empty when no visibility is written, but covers two tokens for an empty
    // invisible group. `__none[] b: u8` therefore prints «» before the name, while a plain `b: u8`
    // prints nothing there.
    if (!fld.vis.empty()) out += text(it, fld.vis) + " ";
    // A tuple field has no name, and its name index must not be looked up.
    if (fld.has_name()) out += tok(it, fld.name) + ":";
    out += ty(it, fld.type);
  }
  return out + (f.style == FieldsStyle::Named ? "}" : ")");
}

/// The whole item in one line: visibility, keyword, name, generics, where clause and body.
std::string summary(const Item& it) {
  // Works from the tree's parts and not from the item's tokens, so a part the parser lost or put
  // in the wrong place changes the string. Attributes are left out; they have tests of their own.
  std::string out;
  if (!it.vis.empty()) out += text(it, it.vis) + " ";
  out += tok(it, it.keyword) + " " + tok(it, it.name);
  // Present is not the same as non-empty: `struct S<>;` has to keep its angle brackets.
  if (it.generics.present) {
    out += "<";
    for (std::size_t k = 0; k < it.generics.params.size(); ++k)
      out += (k ? "," : "") + param(it, it.generics.params[k]);
    out += ">";
  }
  // The clause is printed ahead of the body wherever the source has it. A tuple struct writes it
  // after the fields, so `struct S<T>(T) where T: Copy;` becomes `struct S<T> {where T:Copy}(T);`.
  if (!it.generics.where_clause.empty()) out += " {" + text(it, it.generics.where_clause) + "}";
  if (it.kind != ItemKind::Enum) {
    std::string body = fields(it, it.fields);
    // Unit and tuple bodies end in a semicolon and a braced one does not. For a unit the body is
    // empty, so the semicolon is all that follows the header.
    return out + (body.empty() || it.fields.style == FieldsStyle::Tuple ? body + ";" : body);
  }
  out += "{";
  for (std::size_t k = 0; k < it.variants.size(); ++k) {
    const Variant& v = it.variants[k];
    // A variant's visibility is not printed. `enum E { pub A, pub(crate) B }` gives `enum E{A,B}`,
    // so such a row shows that the visibility is accepted and skipped, not what it was.
    out += (k ? "," : "") + tok(it, v.name) + fields(it, v.fields);
    if (!v.discriminant.empty()) out += "=" + text(it, v.discriminant);
  }
  return out + "}";
}

/// Where an error points: "line:col", or "call site".
std::string where(const Source& s, const Error& e) {
  // kCallSite marks an error with no token to point at, so it must be sorted out before the map is
  // asked for a line and column.
  if (e.start == kCallSite) return "call site";
  LineCol lc = s.map.at(e.start);
  return std::to_string(lc.line) + ":" + std::to_string(lc.col);
}

// ---------------------------------------------------------------------------
// Items

struct ItemRow {
  // Shared by several tests. What `expected` means depends on the renderer the test calls:
  // summary(), ty(), attr_summary() or text().
  std::string_view src;
  std::string_view expected;
};

TEST(ParseItem, ItemShapes) {
  // Most rows differ from a neighbour in one detail, such as `S;` against `S();`, or a `where`
  // with and without predicates. When adding a row, keep trailing commas in the `where` text,
  // since it is printed token by token; the commas of field and parameter lists are rebuilt by the
  // renderer and a trailing one disappears.
  const ItemRow rows[] = {
      {"struct S;", "struct S;"},
      {"struct S();", "struct S();"},
      {"struct S {}", "struct S{}"},
      {"struct S<>;", "struct S<>;"},
      {"pub struct S where T: Copy;", "pub struct S {where T:Copy};"},
      {"struct S where;", "struct S {where};"},
      {"struct S<T>(T) where T: Copy;", "struct S<T> {where T:Copy}(T);"},
      {"struct S<T>(pub T, u8,) where T: Copy, u8: Tr,;", "struct S<T> {where T:Copy,u8:Tr,}(pub T,u8);"},
      {"struct S<T> where T: Copy { a: T }", "struct S<T> {where T:Copy}{a:T}"},
      {"pub(crate) struct S { pub a: u8, pub(super) b: u16, pub(in crate::m) c: u32, pub(self) d: u64, e: u8, }",
       "pub(crate) struct S{pub a:u8,pub(super) b:u16,pub(in crate::m) c:u32,pub(self) d:u64,e:u8}"},
      // A parenthesised group after `pub` is a restriction only when it reads as one.
      {"struct S(pub (u8, u16), pub(crate) u8, pub (crate::X), crate::Y, pub(self) (u8));",
       "struct S(pub (u8,u16),pub(crate) u8,pub paren(crate::X),crate::Y,pub(self) paren(u8));"},
      {"crate struct S { crate a: u8 }", "crate struct S{crate a:u8}"},
      {"struct r#S { r#type: r#u8 }", "struct r#S{r#type:r#u8}"},
      {"union U<T: Copy> { a: T, b: u8 }", "union U<T:Copy>{a:T,b:u8}"},
      {"pub union U where T: Copy { a: T }", "pub union U {where T:Copy}{a:T}"},
      {"enum E {}", "enum E{}"},
      {"enum E { A, }", "enum E{A}"},
      {"enum E<'a, T: 'a + ?Sized, const N: usize = 3> { A, B(u8), C { x: &'a T } = 5, D() }",
       "enum E<'a,T:'a+?Sized,const N:usize=3>{A,B(u8),C{x:&'a T}=5,D()}"},
      {"enum E where T: X { pub A, pub(crate) B }", "enum E {where T:X}{A,B}"},
      {"struct S<#[a] 'a: 'b + 'c, 'b, #[b] T: for<'x> Fn(&'x u8) + 'a = Box<u8>, const N: usize = {3}, "
       "const M: u8 = a::B, const K: i8 = -1,>;",
       "struct S<'a:'b+'c,'b,T:for<'x>Fn(&'x u8)+'a=Box<u8>,const N:usize={3},const M:u8=a::B,const K:i8=-1>;"},
      {"struct S<T: ?Sized + ~const Tr + (Clone) + use<'a, T>, U: 'static +, V:>;",
       "struct S<T:?Sized+~const Tr+(Clone)+use<'a,T>,U:'static+,V:>;"},
      {"struct S<T> where for<'a> &'a T: Tr<'a>, 'a: 'b + 'c, Vec<T>: Clone, <T as Tr>::X: Y, T:, { a: T }",
       "struct S<T> {where for<'a>&'a T:Tr<'a>,'a:'b+'c,Vec<T>:Clone,<T as Tr>::X:Y,T:,}{a:T}"},
      {"struct S<const N: usize = { 1 + 2 }, T = <u8 as Tr>::X>;", "struct S<const N:usize={1+2},T=<u8 as Tr>::X>;"},
      // A `$lt:lifetime` fragment arrives in an invisible group, sometimes more than one.
      {"struct S<__none['a], __none[__none['b]]: __none['a] + 'c, T: __none['a] + Tr> where __none['a]: 'b "
       "{ a: &__none['a] mut T }",
       "struct S<\u00AB'a\u00BB,\u00AB\u00AB'b\u00BB\u00BB:\u00AB'a\u00BB+'c,T:\u00AB'a\u00BB+Tr> "
       "{where\u00AB'a\u00BB:'b}{a:&\u00AB'a\u00BB mut T}"},
  };
  for (const ItemRow& row : rows) {
    Result<Item> r = parse(row.src);
    // ASSERT, since the next line reads the Item, which a failed parse does not have. It leaves
    // the whole test, so the rows after the first failing one are not run.
    ASSERT_TRUE(r.ok()) << row.src << ": " << r.error().message;
    EXPECT_EQ(summary(*r), row.expected) << row.src;
  }
}

TEST(ParseItem, KindsAndIndices) {
  Result<Item> r = parse("#[a] pub enum E<T> where T: X { A(u8), B }");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Item& it = *r;
  EXPECT_EQ(it.kind, ItemKind::Enum);
  EXPECT_EQ(tok(it, it.keyword), "enum");
  EXPECT_EQ(tok(it, it.name), "E");
  EXPECT_EQ(text(it, it.vis), "pub");
  EXPECT_EQ(text(it, it.generics.range), "<T>");
  EXPECT_EQ(text(it, it.generics.where_clause), "where T:X");
  // An enum keeps its brace in body, and its own fields stay at the Unit style with no entries. A
  // struct or union has kNoIndex in body and its delimiter in fields.group, as the union below
  // shows.
  ASSERT_NE(it.body, kNoIndex);
  EXPECT_TRUE(it.token(it.body).is_open(Delim::Brace));
  EXPECT_EQ(it.fields.style, FieldsStyle::Unit);
  ASSERT_EQ(it.variants.size(), 2u);
  EXPECT_TRUE(it.token(it.variants[0].fields.group).is_open(Delim::Paren));
  // A variant without fields has no group token. Code that looks up the group has to test for
  // kNoIndex first.
  EXPECT_EQ(it.variants[1].fields.group, kNoIndex);

  Result<Item> u = parse("union U { a: u8 }");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->kind, ItemKind::Union);
  EXPECT_TRUE(u->token(u->fields.group).is_open(Delim::Brace));
  EXPECT_EQ(u->body, kNoIndex);
  Result<Item> s = parse("struct S(u8);");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->kind, ItemKind::Struct);
  // Tuple fields have neither a name token nor, here, a visibility. The first is told by
  // has_name() and the second by an empty range.
  EXPECT_FALSE(s->fields.list[0].has_name());
  EXPECT_TRUE(s->fields.list[0].vis.empty());
}

TEST(ParseItem, RangesCoverAttributesAndWholeConstructs) {
  Result<Item> r = parse(
      "#[x] struct S<#[p] 'a: 'b, #[q] T: Clone = u8, const N: usize = 3> { #[f] #[g] pub a: Vec<T>, b: u8 }");
  // The ranges checked below nest. The outer one covers a construct from its first attribute to
  // its last token, without the comma that follows; the inner ones leave out the `:` or `=` that
  // introduces them. For `#[q] T: Clone = u8` these are the whole text, `Clone` and `u8`.
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Item& it = *r;
  const auto& ps = it.generics.params;
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(text(it, ps[0].range), "#[p]'a:'b");
  EXPECT_EQ(ps[0].kind, GenericParamKind::Lifetime);
  // The index is that of the quote, not of the `a` after it, so tok() would give the wrong text
  // here.
  EXPECT_TRUE(it.token(ps[0].name).is_punct('\''));
  EXPECT_EQ(text(it, ps[1].range), "#[q]T:Clone=u8");
  EXPECT_EQ(text(it, ps[1].bounds), "Clone");
  EXPECT_EQ(text(it, ps[1].default_value), "u8");
  EXPECT_EQ(ps[2].kind, GenericParamKind::Const);
  EXPECT_EQ(tok(it, ps[2].name), "N");
  EXPECT_EQ(text(it, ps[2].bounds), "usize");
  ASSERT_EQ(it.fields.list.size(), 2u);
  const Field& a = it.fields.list[0];
  EXPECT_EQ(text(it, a.range), "#[f]#[g]pub a:Vec<T>");
  EXPECT_EQ(a.attrs.size(), 2u);
  EXPECT_EQ(text(it, a.vis), "pub");
  // type_tokens() covers the type alone, while the field's range above also has its attributes,
  // visibility and name.
  EXPECT_EQ(text(it.type_tokens(a)), "Vec<T>");
  EXPECT_EQ(text(it, it.fields.list[1].range), "b:u8");

  Result<Item> e = parse("enum E { #[v] A { #[w] x: u8 } = 1 + 2, B }");
  ASSERT_TRUE(e.ok()) << e.error().message;
  // A variant's range runs on through its discriminant. Stopping at the closing brace would lose
  // `=1+2`.
  EXPECT_EQ(text(*e, e->variants[0].range), "#[v]A{#[w]x:u8}=1+2");
  EXPECT_EQ(text(*e, e->variants[0].fields.list[0].range), "#[w]x:u8");
  EXPECT_EQ(text(*e, e->variants[1].range), "B");
}

TEST(ParseItem, AllAttrsInSourceOrderWithoutGenericParamAttrs) {
  struct Row {
    std::string_view src;
    std::vector<std::string> attrs;
  };
  // The flat list visits an item's own attributes first and then each variant's ahead of those of
  // its fields. `#[p]` is missing from the expected lists twice: on a generic parameter, and on a
  // parameter of a function pointer type inside a field.
  const Row rows[] = {
      {"#[a] #[b] struct S<#[p] T> { #[c] x: u8, #[d] #[e] y: u8 }", {"#[a]", "#[b]", "#[c]", "#[d]", "#[e]"}},
      {"#[a] enum E { #[b] A { #[c] x: u8 }, #[d] B(#[e] u8, #[f] u8) }",
       {"#[a]", "#[b]", "#[c]", "#[d]", "#[e]", "#[f]"}},
      {"struct S(#[a] fn(#[p] u8));", {"#[a]"}},
  };
  for (const Row& row : rows) {
    Result<Item> r = parse(row.src);
    ASSERT_TRUE(r.ok()) << row.src << ": " << r.error().message;
    std::vector<std::string> got;
    for (Range a : r->all_attrs) got.push_back(text(*r, a));
    EXPECT_EQ(got, row.attrs) << row.src;
  }
}

// ---------------------------------------------------------------------------
// Attributes

std::string attr_summary(const Item& it, const Attribute& a) {
  // Prints the parsed segments and the raw path next to each other. Segments are joined by a dot,
  // so that `a.b` can come only from two entries in the list and not from copied source text.
  std::string out;
  switch (a.form) {
    case AttrForm::Path: out = "path "; break;
    case AttrForm::List: out = "list" + open_text(a.delim) + " "; break;
    case AttrForm::NameValue: out = "nv "; break;
  }
  out += a.leading_colon ? "::" : "";
  for (std::size_t k = 0; k < a.segments.size(); ++k) out += (k ? "." : "") + tok(it, a.segments[k]);
  out += " path=" + text(it, a.path);
  // Generic arguments are in the path's range but not among the segments. `#[a::<b>::c]` gives the
  // segments `a.c` and this mark, which tells it from a plain `a::c`.
  if (a.path_has_arguments) out += " generic";
  // The path form has no arguments. An empty list still prints `args=`, so `#[a{}]` and `#[a]`
  // stay different.
  if (a.form != AttrForm::Path) out += " args=" + text(it, a.args);
  return out;
}

TEST(ParseItem, AttributeForms) {
  // Invisible groups count in two ways. One around the whole content is looked through, so
  // `#[__none[a::b(c)]]` has the path `a::b`. One around the path alone stays in the path's range,
  // yet its segments are found: «a::b» with `a.b`.
  const ItemRow rows[] = {
      {"#[a]", "path a path=a"},
      {"#[a::b(c, d = 1)]", "list( a.b path=a::b args=c,d=1"},
      {"#[::a::b[x y]]", "list[ ::a.b path=::a::b args=x y"},
      {"#[a{}]", "list{ a path=a args="},
      {"#[a = 1 + 2]", "nv a path=a args=1+2"},
      {"#[doc = r\"text\"]", "nv doc path=doc args=r\"text\""},
      {"#[a = foo::<A, B>()]", "nv a path=a args=foo::<A,B>()"},
      {"#[unsafe(no_mangle)]", "list( unsafe path=unsafe args=no_mangle"},
      {"#[r#type]", "path r#type path=r#type"},
      {"#[crate::a]", "path crate.a path=crate::a"},
      {"#[a::<b>::c]", "path a.c path=a::<b>::c generic"},
      {"#[__none[a::b(c)]]", "list( a.b path=a::b args=c"},
      {"#[__none[__none[a = 1]]]", "nv a path=a args=1"},
      {"#[__none[a::b](c)]", "list( a.b path=\u00ABa::b\u00BB args=c"},
      {"#[a = __none[x]]", "nv a path=a args=\u00ABx\u00BB"},
  };
  for (const ItemRow& row : rows) {
    // An attribute cannot be parsed alone, so each is put on a unit struct. The row holds just the
    // attribute, which lets the range check below compare against it.
    std::string src = std::string(row.src) + " struct S;";
    Result<Item> r = parse(src);
    ASSERT_TRUE(r.ok()) << src << ": " << r.error().message;
    ASSERT_EQ(r->attrs.size(), 1u) << src;
    const Attribute& a = r->attrs[0];
    EXPECT_EQ(attr_summary(*r, a), row.expected) << src;
    // The range takes in the `#` and both brackets, exactly what the row spells. The token streams
    // made here live until the end of the statement, which is long enough for the views taken of
    // them.
    EXPECT_EQ(text(*r, a.range), text(tokens_of(row.src))) << src;
    EXPECT_FALSE(a.inner);
  }
}

// ---------------------------------------------------------------------------
// Types

TEST(ParseType, EveryForm) {
  // The strings show how the parser decided where text is ambiguous. In particular, an invisible
  // group used as a generic argument is tried as a type first: `__none[T]` gives `group(T)`, while
  // `__none[N + 1]` does not read as a type and becomes a constant.
  const ItemRow rows[] = {
      // Paths and generic arguments.
      {"u8", "u8"},
      {"::std::vec::Vec<u8>", "::std::vec::Vec<u8>"},
      {"Vec::<u8>", "Vec<u8>"},
      {"a::b::<u8>::C", "a::b<u8>::C"},
      {"HashMap<K, V,>", "HashMap<K,V>"},
      {"Vec<Vec<u8>>", "Vec<Vec<u8>>"},
      {"Foo<'_, &'_ u8>", "Foo<'_,&'_ u8>"},
      {"Box<dyn Fn(&mut Vec<u8>) -> Result<(), E> + Send + Sync + 'static>",
       "Box<dyn[Fn(&mut Vec<u8>)->Result<(),E>,Send,Sync]>"},
      {"Foo<'a, 'static, T, 3, -1, {N + 1}, true, 'c', \"s\", N>",
       "Foo<'a,'static,T,const{3},const{-1},const{{N+1}},const{true},const{'c'},const{\"s\"},N>"},
      {"Iterator<Item = u8>", "Iterator<assoc{Item=u8}:u8>"},
      {"Tr<Item<'a> = &'a u8, B = Vec<u8>>", "Tr<assoc{Item<'a>=&'a u8}:&'a u8,assoc{B=Vec<u8>}:Vec<u8>>"},
      {"Tr<Item: Clone + 'a, N = 3, M = { 4 }>", "Tr<bound{Item:Clone+'a},aconst{N=3},aconst{M={4}}>"},
      {"Tr<Item<T>: Clone>", "Tr<bound{Item<T>:Clone}>"},
      {"Fn(u8, u16) -> u32", "Fn(u8,u16)->u32"},
      {"FnMut()", "FnMut()"},
      {"Self", "Self"},
      {"self::A", "self::A"},
      {"super::super::A", "super::super::A"},
      {"crate::A<Self>", "crate::A<Self>"},
      {"__crate::A", "$crate::A"},
      {"r#type::r#struct", "r#type::r#struct"},
      // Qualified paths.
      {"<T as Tr>::X", "<T>::Tr::X"},
      {"<T>::X", "<T>::X"},
      {"<Vec<T> as IntoIterator<A, B>>::Item<u8>", "<Vec<T>>::IntoIterator<A,B>::Item<u8>"},
      {"<<T as A>::B as C>::D", "<<T>::A::B>::C::D"},
      // References, pointers, slices, arrays, tuples.
      {"&u8", "&u8"},
      {"&'a mut T", "&'a mut T"},
      {"&&T", "&&T"},
      {"&'a &'b mut [u8]", "&'a &'b mut [u8]"},
      {"*const u8", "*const u8"},
      {"*mut *const T", "*mut *const T"},
      {"[u8]", "[u8]"},
      {"[u8; 4]", "[u8;4]"},
      {"[[u8; N]; M * 2]", "[[u8;N];M*2]"},
      {"[u8; <T as Tr<A, B>>::N]", "[u8;<T as Tr<A,B>>::N]"},
      {"[u8; { 3 + 4 }]", "[u8;{3+4}]"},
      {"[u8; size_of::<A, B>() as usize]", "[u8;size_of::<A,B>()as usize]"},
      {"()", "()"},
      {"(u8,)", "(u8,)"},
      {"(u8, u16)", "(u8,u16)"},
      {"(u8, u16,)", "(u8,u16)"},
      {"(u8)", "paren(u8)"},
      {"((u8))", "paren(paren(u8))"},
      // Function pointers.
      {"fn()", "fn()"},
      {"unsafe extern \"C\" fn(u8, ...) -> u8", "fn(u8)->u8"},
      {"extern fn(x: u8, _: u16, args: ...)", "fn(u8,u16)"},
      {"for<'a> fn(&'a u8) -> &'a u8", "fn(&'a u8)->&'a u8"},
      {"fn(#[a] u8) -> !", "fn(u8)->!"},
      {"fn(a::B)", "fn(a::B)"},
      // Trait objects and impl Trait: elems are the trait paths.
      {"dyn A + B + 'a", "dyn[A,B]"},
      {"dyn for<'a> Fn(&'a u8) -> u8 + Send", "dyn[Fn(&'a u8)->u8,Send]"},
      {"dyn (Tr) + ?Sized", "dyn[Tr,Sized]"},
      {"impl Iterator<Item = u8> + Send", "impl[Iterator<assoc{Item=u8}:u8>,Send]"},
      {"impl Tr + use<'a, T>", "impl[Tr]"},
      {"Box<dyn Fn(u8) -> u32 + Send + 'static>", "Box<dyn[Fn(u8)->u32,Send]>"},
      {"Box<Tr + Send>", "Box<dyn[Tr,Send]>"},
      {"Box<for<'a> Fn(&'a u8) + Send>", "Box<dyn[Fn(&'a u8),Send]>"},
      {"&dyn Tr", "&dyn[Tr]"},
      // The rest.
      {"!", "!"},
      {"_", "_"},
      {"Option<fn() -> !>", "Option<fn()->!>"},
      {"m!(a b c)", "mac:m"},
      {"a::m![x]", "mac:a::m"},
      {"m! {}", "mac:m"},
      {"Vec<m!()>", "Vec<mac:m>"},
      // Invisible groups wherever a type stands.
      {"__none[Vec<u8>]", "group(Vec<u8>)"},
      {"__none[__none[u8]]", "group(group(u8))"},
      {"Vec<__none[u8]>", "Vec<group(u8)>"},
      {"&__none[dyn Tr + Send]", "&group(dyn[Tr,Send])"},
      {"Foo<__none[3], __none[N + 1], __none[T]>", "Foo<const{\u00AB" "3\u00BB},const{\u00ABN+1\u00BB},group(T)>"},
      {"[__none[u8]; __none[N + 1]]", "[group(u8);\u00ABN+1\u00BB]"},
      // A group that fails as a type after reading part of one leaves nothing behind.
      {"Foo<__none[a::B + 1], c::D<u8>>", "Foo<const{\u00AB" "a::B+1\u00BB},c::D<u8>>"},
      {"(Foo<__none[(a::B, 1)]>, fn(u32))", "(Foo<const{\u00AB(a::B,1)\u00BB}>,fn(u32))"},
      {"x::Foo<__none[a::B<1 +>], u8>::Y", "x::Foo<const{\u00AB" "a::B<1+>\u00BB},u8>::Y"},
      // A lifetime in one, a `$lt:lifetime` fragment: no type, no const.
      {"&__none['a] str", "&\u00AB'a\u00BB str"},
      {"Cow<__none['a], str>", "Cow<\u00AB'a\u00BB,str>"},
      {"Cow<__none[__none['a]], [u8]>", "Cow<\u00AB\u00AB'a\u00BB\u00BB,[u8]>"},
      {"Foo<__none['a 'b], __none[]>", "Foo<const{\u00AB'a 'b\u00BB},const{\u00AB\u00BB}>"},
  };
  for (const ItemRow& row : rows) {
    // A named field, because in a tuple field a leading invisible group or `crate` may be taken as
    // the visibility. After `a:` nothing but a type can stand, so each row tests type parsing
    // alone.
    std::string src = "struct S { f: " + std::string(row.src) + " }";
    Result<Item> r = parse(src);
    ASSERT_TRUE(r.ok()) << src << ": " << r.error().message;
    ASSERT_FALSE(r->fields.list.empty()) << src;
    const Field& f = r->fields.list[0];
    EXPECT_EQ(ty(*r, f.type), row.expected) << row.src;
    // Checks the extent as well as the tree. This catches a type that stops early or takes in too
    // much, and covers what ty() leaves out, such as macro arguments, lifetime bounds and `unsafe
    // extern`.
    EXPECT_EQ(text(r->type_tokens(f)), text(tokens_of(row.src))) << row.src;
  }
}

TEST(ParseType, KindsOfEachForm) {
  struct Row {
    std::string_view src;
    TypeKind kind;
  };
  const Row rows[] = {
      {"a::B", TypeKind::Path},         {"<T>::X", TypeKind::Path},      {"&T", TypeKind::Reference},
      {"[T]", TypeKind::Slice},         {"[T; 1]", TypeKind::Array},     {"()", TypeKind::Tuple},
      {"(T,)", TypeKind::Tuple},        {"*const T", TypeKind::Ptr},     {"fn()", TypeKind::FnPtr},
      {"dyn Tr", TypeKind::TraitObject}, {"Tr + Send", TypeKind::TraitObject},
      {"impl Tr", TypeKind::ImplTrait}, {"!", TypeKind::Never},          {"_", TypeKind::Infer},
      {"m!()", TypeKind::Macro},        {"(T)", TypeKind::Paren},        {"__none[T]", TypeKind::Group},
  };
  for (const Row& row : rows) {
    // A tuple field this time, so the `__none[T]` row also shows that a group that holds no
    // visibility is left for the type.
    std::string src = "struct S(" + std::string(row.src) + ");";
    Result<Item> r = parse(src);
    ASSERT_TRUE(r.ok()) << src << ": " << r.error().message;
    ASSERT_FALSE(r->fields.list.empty()) << src;
    EXPECT_EQ(r->type(r->fields.list[0].type).kind, row.kind) << row.src;
  }
}

TEST(ParseType, ReferenceAndPointerDetails) {
  Result<Item> r = parse("struct S<'a>(&'a mut u8, &u8, *mut u8, *const u8);");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto& fl = r->fields.list;
  const Type& a = r->type(fl[0].type);
  // One flag serves references and raw pointers. For a pointer false means `*const`, as the last
  // check shows; for a reference it means shared.
  EXPECT_TRUE(a.mut_);
  EXPECT_EQ(text(*r, a.lifetime), "'a");
  const Type& b = r->type(fl[1].type);
  EXPECT_FALSE(b.mut_);
  EXPECT_TRUE(b.lifetime.empty());
  EXPECT_TRUE(r->type(fl[2].type).mut_);
  EXPECT_FALSE(r->type(fl[3].type).mut_);
}

TEST(ParseType, GenericArgumentKinds) {
  Result<Item> r = parse("struct S(Tr<'a, T, 3, Item = u8, N = 4, Item: Clone>);");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Type& t = r->type(r->fields.list[0].type);
  ASSERT_EQ(t.segments.count, 1u);
  const PathSegment& segment = r->segments_of(t)[0];
  std::span<const GenericArg> args = r->args_of(segment);
  std::vector<GenericArgKind> kinds;
  for (const GenericArg& a : args) kinds.push_back(a.kind);
  // The order is that of the source. `Item = u8` and `N = 4` look alike up to the value, and it is
  // the value that decides between an associated type and an associated constant.
  EXPECT_EQ(kinds, (std::vector<GenericArgKind>{GenericArgKind::Lifetime, GenericArgKind::Type,
                                                GenericArgKind::Const, GenericArgKind::AssocType,
                                                GenericArgKind::AssocConst, GenericArgKind::Constraint}));
  // The range includes the angle brackets. For the parenthesised form below it includes the return
  // type too, giving `(A,B)->C`.
  EXPECT_EQ(text(*r, segment.args_range), "<'a,T,3,Item=u8,N=4,Item:Clone>");
  EXPECT_EQ(ty(*r, args[3].type), "u8");
  // A constant argument has no type node; code that follows the type index has to look at the kind
  // first.
  EXPECT_EQ(args[2].type, kNoIndex);

  Result<Item> f = parse("struct S(Box<dyn Fn(A, B) -> C>);");
  ASSERT_TRUE(f.ok()) << f.error().message;
  // The way down has three steps: the field's type is the path `Box`, its first argument is the
  // trait object, and that object's first element is itself a path type whose segment carries the
  // parenthesised inputs.
  const PathSegment& boxed = f->segments_of(f->type(f->fields.list[0].type))[0];
  const Type& dyn = f->type(f->args_of(boxed)[0].type);
  const PathSegment& fn = f->segments_of(f->type(f->elems_of(dyn)[0]))[0];
  EXPECT_EQ(fn.args_kind, PathArgs::Paren);
  EXPECT_EQ(text(*f, fn.args_range), "(A,B)->C");
  EXPECT_EQ(fn.inputs.count, 2u);
  EXPECT_EQ(ty(*f, fn.output), "C");
}

// ---------------------------------------------------------------------------
// Discriminants

TEST(ParseItem, Discriminants) {
  struct Row {
    std::string_view body;
    std::vector<std::string> discriminants;  // "" for a variant without one
  };
  // What is tested is which comma ends a discriminant. In `x as Foo<A, B>, B` the first comma is
  // inside a type, so the variant ends at the second; in `a < b, B = c > d` the same signs are
  // comparisons and the first comma ends it. Generic arguments are recognised after `::`, in a
  // type after `as`, in closure types and in a qualified path.
  const Row rows[] = {
      {"A = 1, B, C = -1", {"1", "", "-1"}},
      {"A = foo::<A, B>(), B = 2", {"foo::<A,B>()", "2"}},
      {"A = <A as B<C, D>>::X, B", {"<A as B<C,D>>::X", ""}},
      {"A = <A>::f::<B, C>(x, y), B", {"<A>::f::<B,C>(x,y)", ""}},
      {"A = x as Foo<A, B>, B", {"x as Foo<A,B>", ""}},
      {"A = x as u8 + 1, B", {"x as u8+1", ""}},
      {"A = x as u8 + a < b, B", {"x as u8+a<b", ""}},  // no bounds after a cast type
      // Elsewhere `<` and `>` are operators, so the comma ends the expression.
      {"A = a < b, B = c > d, C", {"a<b", "c>d", ""}},
      {"A = 1 << 2, B = 1 <<= 2", {"1<<2", "1<<=2"}},
      {"A = 1 <= <T>::X, B", {"1<=<T>::X", ""}},
      {"A = Self::B as isize + 1, B", {"Self::B as isize+1", ""}},
      {"A = { let x = (1, 2); x.0 }, B", {"{let x=(1,2);x.0}", ""}},
      {"A = if a < b { 1 } else { 2 }, B", {"if a<b{1}else{2}", ""}},
      {"A = f(1, 2) * [3, 4][0], B", {"f(1,2)*[3,4][0]", ""}},
      {"A = 'a: loop { break 'a 1 }, B", {"'a:loop{break 'a 1}", ""}},
      {"A = || -> Vec<C, D> { x }, B", {"||->Vec<C,D>{x}", ""}},
      {"A = |x: Vec<A, B>| x, B", {"|x:Vec<A,B>|x", ""}},
      {"A = x.await < y, B", {"x.await<y", ""}},
      {"A = S::<{ N }>::V, B", {"S::<{N}>::V", ""}},
      {"A = __none[1 + 2] * 3, B = __none[x]", {"\u00AB" "1+2\u00BB*3", "\u00ABx\u00BB"}},
      {"A(u8) = 1, B { x: u8 } = 2,", {"1", "2"}},
  };
  for (const Row& row : rows) {
    std::string src = "enum E { " + std::string(row.body) + " }";
    Result<Item> r = parse(src);
    ASSERT_TRUE(r.ok()) << src << ": " << r.error().message;
    std::vector<std::string> got;
    // Collecting one string per variant also checks the number of variants: a comma misread as the
    // end of a discriminant would add an entry or fail the parse.
    for (const Variant& v : r->variants) got.push_back(text(*r, v.discriminant));
    EXPECT_EQ(got, row.discriminants) << src;
  }
}

// ---------------------------------------------------------------------------
// Invisible groups in visibility position

TEST(ParseItem, InvisibleGroupsAsVisibility) {
  // A `$vis` fragment reaches the parser inside an invisible group, which is empty when the
  // macro's caller wrote no visibility. The groups, nested or empty, are kept in the visibility's
  // range, so expected strings show «pub» and not `pub`.
  const ItemRow rows[] = {
      {"__none[pub] struct S;", "\u00ABpub\u00BB struct S;"},
      {"__none[] struct S;", "\u00AB\u00BB struct S;"},
      {"__none[__none[pub(crate)]] struct S;", "\u00AB\u00ABpub(crate)\u00BB\u00BB struct S;"},
      {"struct S { __none[pub(crate)] a: u8, __none[] b: u8 }",
       "struct S{\u00ABpub(crate)\u00BB a:u8,\u00AB\u00BB b:u8}"},
      // In a tuple field the group is a visibility only if it holds one; else it is the type.
      {"struct S(__none[pub] __none[u8], __none[] u16, __none[u32], __none[crate] u8, __none[crate::X]);",
       "struct S(\u00ABpub\u00BB group(u8),\u00AB\u00BB u16,group(u32),\u00ABcrate\u00BB u8,"
       "group(crate::X));"},
      {"enum E { __none[pub] A, __none[] B }", "enum E{A,B}"},
      {"struct S<T: __none[Clone] + Send>;", "struct S<T:\u00AB" "Clone\u00BB+Send>;"},
  };
  for (const ItemRow& row : rows) {
    Result<Item> r = parse(row.src);
    ASSERT_TRUE(r.ok()) << row.src << ": " << r.error().message;
    EXPECT_EQ(summary(*r), row.expected) << row.src;
  }
}

// ---------------------------------------------------------------------------
// Item boundaries

TEST(ItemExtent, StopsAtTheEndOfTheFirstItem) {
  // Unlike parse_item(), which reports `struct A; struct B;` as an unexpected token, item_extent()
  // accepts what follows the item. The last row has a lone `struct` behind it, which would be an
  // error if it were read. The `;` after a braced union is not part of the item.
  const ItemRow rows[] = {
      {"struct A; struct B;", "struct A;"},
      {"#[a] pub struct A { x: u8 } fn main() {}", "#[a]pub struct A{x:u8}"},
      {"struct A(u8) where T: X; impl A {}", "struct A(u8)where T:X;"},
      {"enum E { A = 1 } enum F {}", "enum E{A=1}"},
      {"union U { a: u8 };", "union U{a:u8}"},
      {"struct S<T> where T: X { a: T } struct", "struct S<T>where T:X{a:T}"},
  };
  for (const ItemRow& row : rows) {
    TokenStream ts = tokens_of(row.src);
    Result<std::size_t> n = item_extent(ts);
    ASSERT_TRUE(n.ok()) << row.src << ": " << n.error().message;
    // The result counts tokens from the start of the stream, so it serves directly as the end of
    // the range.
    EXPECT_EQ(text(ts.view().sub(0, *n)), row.expected) << row.src;
  }
  // The item has to start the stream: the valid `struct S;` further on is not searched for.
  Result<std::size_t> bad = item_extent(tokens_of("fn main() {} struct S;"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "expected one of: `struct`, `enum`, `union`");
}

// ---------------------------------------------------------------------------
// Errors

struct ErrorRow {
  std::string_view src;
  std::string_view message;
  /// "line:col" of the offending token, or "call site". Running out inside a
  /// group points at the group's closing token, which the lexer gives the
  /// group's own position.
  std::string_view at;
};

TEST(ParseItem, Errors) {
  // Each row pins the message and the place. `union` is a weak keyword, so `union;` is not taken
  // as the start of a union, while a bare `struct` already asks for a name. Input that ends
  // outside any group has no token to blame and gives the call site; `struct S { a: }` ends inside
  // the braces and gives 1:10, the column of `{`.
  const ErrorRow rows[] = {
      {"fn foo() {}", "expected one of: `struct`, `enum`, `union`", "1:1"},
      {"impl X {}", "expected one of: `struct`, `enum`, `union`", "1:1"},
      {"#[a] pub(crate) fn f() {}", "expected one of: `struct`, `enum`, `union`", "1:17"},
      {"union;", "expected one of: `struct`, `enum`, `union`", "1:1"},
      {"#[a]", "expected one of: `struct`, `enum`, `union`", "call site"},
      {"", "expected one of: `struct`, `enum`, `union`", "call site"},
      {"struct", "unexpected end of input, expected identifier", "call site"},
      {"struct struct;", "expected identifier, found keyword `struct`", "1:8"},
      {"enum _ {}", "expected identifier, found keyword `_`", "1:6"},
      {"struct 1;", "expected identifier", "1:8"},
      {"struct S { a u8 }", "expected `:`", "1:14"},
      {"struct S { a::b: u8 }", "expected `:`", "1:13"},
      {"struct S { a: ; }", "expected type, found `;`", "1:15"},
      {"struct S { a: }", "unexpected end of input, expected type", "1:10"},
      {"struct S { a: u8 b: u8 }", "expected `,`", "1:18"},
      {"struct S { a: u8 = 3 }", "expected `,`", "1:18"},
      {"struct S(u8, struct);", "expected type, found keyword `struct`", "1:14"},
      {"struct S(u8, 'a);", "expected type, found `'a`", "1:14"},
      {"struct S(u8)", "unexpected end of input, expected `where` or `;`", "call site"},
      {"struct S(u8) where T: X", "unexpected end of input, expected `;`", "call site"},
      {"struct S(u8) where T;", "expected `:`", "1:21"},
      {"struct S where T: X u8 {}", "expected `{` or `;`", "1:21"},
      {"struct S = 1;", "expected `where`, `{`, `(` or `;`", "1:10"},
      {"struct S { a: u8 } x", "unexpected token", "1:20"},
      {"struct A; struct B;", "unexpected token", "1:11"},
      {"enum E;", "expected `where` or `{`", "1:7"},
      {"union U;", "expected `where` or `{`", "1:8"},
      {"union U(u8);", "expected `where` or `{`", "1:8"},
      {"enum E where T: X;", "expected `{`", "1:18"},
      {"enum E { A = }", "unexpected end of input, expected expression", "1:8"},
      {"enum E { A = , B }", "expected expression, found `,`", "1:14"},
      {"enum E { A B }", "expected `,`", "1:12"},
      {"enum E { 1 }", "expected identifier", "1:10"},
      {"enum E { A = x as , B }", "expected type, found `,`", "1:19"},
      {"struct S<T;", "expected `,` or `>`", "1:11"},
      {"struct S<T: Clone U>;", "expected `,` or `>`", "1:19"},
      {"struct S<const N>;", "expected `:`", "1:17"},
      {"struct S<const N: usize = x + 1>;", "expected `,` or `>`", "1:29"},
      {"struct S<'a: 'b = 'c>;", "expected `,` or `>`", "1:17"},
      {"struct S(*u8);", "expected `const` or `mut`", "1:11"},
      {"struct S([u8; ]);", "unexpected end of input, expected expression", "1:10"},
      {"struct S([u8 4]);", "expected `;`", "1:14"},
      {"struct S([u8; 4, 5]);", "unexpected token", "1:16"},
      {"struct S(Vec<u8);", "unexpected end of input, expected `,` or `>`", "1:9"},
      {"struct S(Vec<u8;>);", "expected `,` or `>`", "1:16"},
      {"struct S(<T>);", "unexpected end of input, expected `::`", "1:9"},
      {"struct S(<T as Tr);", "unexpected end of input, expected `>`", "1:9"},
      {"struct S(m!);", "unexpected end of input, expected `(`, `[` or `{`", "1:9"},
      {"struct S(fn);", "unexpected end of input, expected `(`", "1:9"},
      {"struct S(unsafe u8);", "expected `fn`", "1:17"},
      {"struct S(dyn);", "unexpected end of input, expected trait bound", "1:9"},
      {"struct S(dyn 3);", "expected trait bound, found `3`", "1:14"},
      {"struct S(&'a);", "unexpected end of input, expected type", "1:9"},
      {"struct S(&dyn A + B);", "expected `,`", "1:17"},
      {"struct S(Foo<-x>);", "expected literal, found `x`", "1:15"},
      {"struct S(a::);", "unexpected end of input, expected identifier", "1:9"},
      {"struct S(a::fn);", "expected identifier, found keyword `fn`", "1:13"},
      {"struct S(for<'a>);", "unexpected end of input, expected identifier", "1:9"},
      {"struct S(Tr<a::B = u8>);", "expected `,` or `>`", "1:18"},
      {"struct S(for<T> fn());", "expected lifetime, found `T`", "1:14"},
      {"struct S(__none[u8 u16]);", "unexpected token", "1:20"},
      // `$crate` names no lifetime.
      {"struct S<'__crate>;", "expected identifier", "1:10"},
      {"struct S(&'__crate u8);", "expected type, found `'`", "1:11"},
      {"struct S<__none['__crate]>;", "expected identifier", "1:16"},
      // An empty invisible group in a tuple field is an empty `$vis`; in a named field's type it is a type.
      {"struct S(__none[]);", "unexpected end of input, expected type", "1:9"},
      {"struct S { a: __none[] }", "unexpected end of input, expected type", "1:21"},
      {"#[a b] struct S;", "expected `=`, `(`, `[` or `{`", "1:5"},
      {"#[a = ] struct S;", "unexpected end of input, expected expression", "1:2"},
      {"#[a(b) c] struct S;", "unexpected token", "1:8"},
      {"#[] struct S;", "unexpected end of input, expected identifier", "1:2"},
      {"#[1] struct S;", "expected identifier", "1:3"},
      {"#![a] struct S;", "an inner attribute is not permitted in this context", "1:1"},
      {"# struct S;", "expected `[`", "1:3"},
      {"struct S { #[a] }", "unexpected end of input, expected identifier", "1:10"},
      {"struct S { pub(crate) }", "unexpected end of input, expected identifier", "1:10"},
      {"struct S { pub() a: u8 }", "expected identifier", "1:15"},
  };
  for (const ErrorRow& row : rows) {
    // Goes through lexed() and not parse(), because where() needs the map.
    Source s = lexed(row.src);
    Result<Item> r = parse_item(s.tokens);
    ASSERT_FALSE(r.ok()) << row.src;
    EXPECT_EQ(r.error().message, row.message) << row.src;
    EXPECT_EQ(where(s, r.error()), row.at) << row.src;
    // An error marks a single place and not a stretch of tokens, so both ends must agree; the call
    // site is no exception.
    EXPECT_EQ(r.error().start, r.error().end) << row.src;
  }
}

// ---------------------------------------------------------------------------
// Identifiers

TEST(ParseIdent, Table) {
  // Handed to parse_ident() as the place to blame when there is no token at all. A value of its
  // own shows that the argument is passed through and not replaced by a fixed one.
  constexpr Pos kSite = 4242;
  struct Row {
    std::string_view src;
    std::string_view ident;    ///< Expected identifier text, or "" for an error.
    std::string_view message;  ///< Expected error.
    std::string_view at;       ///< Where the error points: "line:col" or "call site".
  };
  const Row rows[] = {
      {"foo", "foo", "", ""},
      {"r#struct", "r#struct", "", ""},
      {"r#_x", "r#_x", "", ""},
      {"union", "union", "", ""},
      {"macro_rules", "macro_rules", "", ""},
      {"default", "default", "", ""},
      {"_x", "_x", "", ""},
      {"", "", "unexpected end of input, expected identifier", "call site"},
      {"struct", "", "expected identifier, found keyword `struct`", "1:1"},
      {"_", "", "expected identifier, found keyword `_`", "1:1"},
      {"self", "", "expected identifier, found keyword `self`", "1:1"},
      {"async", "", "expected identifier, found keyword `async`", "1:1"},
      {"1", "", "expected identifier", "1:1"},
      {"\"s\"", "", "expected identifier", "1:1"},
      {"+", "", "expected identifier", "1:1"},
      {"(a)", "", "expected identifier", "1:1"},
      {"__none[a]", "", "expected identifier", "1:7"},
      {"a b", "", "unexpected token", "1:3"},
      {"a::b", "", "unexpected token", "1:2"},
      {"a,", "", "unexpected token", "1:2"},
  };
  for (const Row& row : rows) {
    // Kept in a variable so that the tokens and the map are still there when the result and its
    // error are read below.
    Source s = lexed(row.src);
    Result<Token> r = parse_ident(s.tokens, kSite);
    // A non-empty identifier marks a row that must parse; the empty source is an error row, as an
    // identifier is required.
    if (!row.ident.empty()) {
      ASSERT_TRUE(r.ok()) << row.src << ": " << r.error().message;
      EXPECT_EQ((r->raw ? "r#" : "") + r->text, row.ident);
      continue;
    }
    ASSERT_FALSE(r.ok()) << row.src;
    EXPECT_EQ(r.error().message, row.message) << row.src;
    // The site value is no position in the lexed text, so it is compared before the map is used.
    std::string at = r.error().start == kSite ? "call site" : where(s, r.error());
    EXPECT_EQ(at, row.at) << row.src;
  }
}

TEST(ParseIdentList, Table) {
  struct Row {
    std::string_view src;
    bool ok;
    std::string_view idents;  ///< Comma-joined, when ok.
  };
  // An empty list and one trailing comma are fine, but a comma with no name before it is not: `,`
  // and `a,,b` both fail. Messages are not compared here, just whether the list parses.
  const Row rows[] = {
      {"", true, ""},
      {"a", true, "a"},
      {"a, b, c", true, "a,b,c"},
      {"a, b,", true, "a,b"},
      {"r#type, union", true, "r#type,union"},
      {",", false, ""},
      {"a b", false, ""},
      {"a,,b", false, ""},
      {"a, struct", false, ""},
      {"_", false, ""},
      {"a::b", false, ""},
      {"a, 1", false, ""},
      {"(a)", false, ""},
      {"a, (b)", false, ""},
      {"a = b", false, ""},
  };
  for (const Row& row : rows) {
    const TokenStream src = tokens_of(row.src);  // holds the texts of the tokens in r
    Result<Vec<Token>> r = parse_ident_list(src);
    // ASSERT guards both directions: a row expected to parse must not fail before the list is read
    // below.
    ASSERT_EQ(r.ok(), row.ok) << row.src;
    if (!row.ok) continue;
    std::string got;
    for (std::size_t k = 0; k < r->size(); ++k) {
      // The explicit std::string is needed, as two string literals or pointers to them cannot be
      // added in C++.
      const Token& t = (*r)[k];
      got += std::string(k ? "," : "") + (t.raw ? "r#" : "") + t.text;
    }
    EXPECT_EQ(got, row.idents) << row.src;
  }
}

TEST(IsKeyword, StrictReservedAndWeak) {
  // Covers words reserved for later use, such as `become`, and `_`, which Rust's lexer treats as
  // an identifier-like token but which names nothing.
  for (std::string_view k : {"as", "struct", "self", "Self", "async", "await", "dyn", "abstract", "become", "box",
                             "do", "final", "macro", "override", "priv", "typeof", "unsized", "virtual", "yield",
                             "try", "_", "crate", "super"})
    EXPECT_TRUE(is_keyword(k)) << k;
  // Weak keywords are ordinary names outside their special places. `r#fn` is no keyword either,
  // but a raw token's text comes without the prefix, so a caller has to check the raw flag itself:
  // `fn` alone would match.
  for (std::string_view k : {"union", "macro_rules", "raw", "safe", "default", "auto", "foo", "Struct", "", "r#fn"})
    EXPECT_FALSE(is_keyword(k)) << k;
}

// ---------------------------------------------------------------------------
// Depth

std::string repeat(std::string_view s, std::size_t n) {
  // Reserving first avoids repeated copying, as some results are tens of thousands of characters
  // long.
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ParseDepth, DeepTypesFailCleanlyAtTheTokenTooDeep) {
  // Far above the limit of 256 that the expected columns imply, so that the parser has to stop
  // long before the input ends.
  constexpr std::size_t kN = 10000;
  // The sources are put together at run time, so the row owns its strings; the string views of the
  // other tables would be left dangling by such temporaries.
  struct Row {
    std::string name;
    std::string src;
    std::string at;  ///< Where "nesting is too deep" points.
  };
  // `struct S(` is 9 columns; each level below adds its opener's width.
  const Row rows[] = {
      {"references", "struct S(" + repeat("&", kN) + "u8);", "1:" + std::to_string(10 + 256)},
      {"generic args", "struct S(" + repeat("Vec<", kN) + "u8" + repeat(">", kN) + ");",
       "1:" + std::to_string(10 + 256 * 4)},
      {"tuples", "struct S(" + repeat("(", kN) + "u8" + repeat(")", kN) + ");", "1:" + std::to_string(10 + 256)},
      {"arrays", "struct S(" + repeat("[", kN) + "u8" + repeat("]", kN) + ");", "1:" + std::to_string(10 + 256)},
      {"pointers", "struct S(" + repeat("*const ", kN) + "u8);", "1:" + std::to_string(10 + 256 * 7)},
      {"qualified paths", "struct S(" + repeat("<", kN) + "T" + repeat(">::X", kN) + ");",
       "1:" + std::to_string(10 + 256)},
      {"invisible groups", "struct S(" + repeat("__none[", kN) + "u8" + repeat("]", kN) + ");", ""},
      {"parenthesised bounds", "struct S<T: " + repeat("(", kN) + "Tr" + repeat(")", kN) + ">;",
       "1:" + std::to_string(13 + 256)},
      {"where clause", "struct S where T: " + repeat("Tr<", kN) + "u8" + repeat(">", kN) + ";", ""},
      {"casts in a discriminant", "enum E { A = x as " + repeat("&", kN) + "u8 }", ""},
      {"qualified paths in a discriminant", "enum E { A = " + repeat("<", kN) + "T" + repeat(">::X", kN) + " }", ""},
      {"invisible attribute paths", "#[" + repeat("__none[", kN) + "a" + repeat("]::b", kN) + "] struct S;", ""},
      {"generic args in an attribute", "#[a = f::<" + repeat("Vec<", kN) + "u8" + repeat(">", kN) + ">()] struct S;",
       ""},
      {"fn pointers", "struct S(" + repeat("fn(", kN) + repeat(")", kN) + ");", "1:" + std::to_string(10 + 256 * 3)},
      {"invisible generic args", "struct S(" + repeat("Vec<__none[", kN) + "u8" + repeat("]>", kN) + ");", ""},
  };
  for (const Row& row : rows) {
    Source s = lexed(row.src);
    Result<Item> r = parse_item(s.tokens);
    // Prints the row's name, because the source itself would flood the output.
    ASSERT_FALSE(r.ok()) << row.name;
    EXPECT_EQ(r.error().message, "nesting is too deep") << row.name;
    // An empty place means that the row checks the message alone.
    if (!row.at.empty()) {
      EXPECT_EQ(where(s, r.error()), row.at) << row.name;
    }
  }
}

TEST(ParseDepth, DeepAtomsAndModerateNestingParse) {
  constexpr std::size_t kN = 10000;
  // Groups inside expressions and attribute arguments are never descended into.
  const std::string ok[] = {
      "enum E { A = " + repeat("(", kN) + "1" + repeat(")", kN) + " }",
      "#[a(" + repeat("(", kN) + repeat(")", kN) + ")] struct S;",
      "#[a = " + repeat("[", kN) + repeat("]", kN) + "] struct S;",
      "struct S([u8; " + repeat("{", kN) + "1" + repeat("}", kN) + "]);",
      "struct S(m!(" + repeat("(", kN) + repeat(")", kN) + "));",
      repeat("__none[", kN) + "pub" + repeat("]", kN) + " struct S;",
      "struct S(" + repeat("Vec<", 100) + "u8" + repeat(">", 100) + ");",
      "struct S(" + repeat("&", 200) + "u8);",
  };
  for (const std::string& src : ok) {
    Result<Item> r = parse(src);
    // Cut to 40 characters, enough to tell the rows apart. EXPECT lets the remaining rows run
    // after a failure.
    EXPECT_TRUE(r.ok()) << src.substr(0, 40) << ": " << (r.ok() ? "" : r.error().message);
  }
}

}  // namespace
}  // namespace qv
