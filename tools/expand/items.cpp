// Item scanning: item boundaries in a body of tokens, found by the words that start each item.
#include "items.h"

#include <string_view>

#include "syntax/parser.h"
#include "syntax/result.h"

namespace qv::expand {
namespace {

bool ident_at(TokenView v, std::size_t i, std::string_view name) { return i < v.size() && v[i].is_ident(name); }
bool punct_at(TokenView v, std::size_t i, char c) { return i < v.size() && v[i].is_punct(c); }
bool open_at(TokenView v, std::size_t i, Delim d) { return i < v.size() && v[i].is_open(d); }
bool any_ident_at(TokenView v, std::size_t i) { return i < v.size() && v[i].kind == TokenKind::Ident; }

/// Just past the first top-level `;` from i, or the end.
std::size_t end_at_semicolon(TokenView v, std::size_t i) {
  while (i < v.size()) {
    if (v[i].is_punct(';')) return i + 1;
    i = v.next(i);
  }
  return v.size();
}

/// Just past the first top-level `;` or brace group from i, or the end.
std::size_t end_at_semicolon_or_brace(TokenView v, std::size_t i) {
  while (i < v.size()) {
    if (v[i].is_punct(';') || v[i].is_open(Delim::Brace)) return v.next(i);
    i = v.next(i);
  }
  return v.size();
}

/// Where a signature ends, and the index of the body's `{` when a body ended it (else 0).
struct SignatureEnd {
  std::size_t end = 0;
  std::size_t brace = 0;
};

/// Like end_at_semicolon_or_brace, but a brace group inside `<...>` (a const
/// generic argument such as `Foo<{ N }>`) does not end a signature.
SignatureEnd end_of_signature(TokenView v, std::size_t i) {
  std::size_t angle = 0;
  for (; i < v.size(); i = v.next(i)) {
    const Token& t = v[i];
    if (angle == 0 && t.is_punct(';')) return {i + 1, 0};
    if (angle == 0 && t.is_open(Delim::Brace)) return {v.next(i), i};
    if (t.is_punct('<')) {
      ++angle;
    } else if (t.is_punct('>') && angle > 0 && !(i > 0 && v[i - 1].is_punct('-') && v[i - 1].joint)) {
      --angle;
    }
  }
  return {v.size(), 0};
}

/// A token that can start a macro's path: a name, or `self`, `super`, `crate`, `Self` before `::`.
bool macro_path_start(TokenView v, std::size_t k) {
  if (!any_ident_at(v, k)) return false;
  const Token& t = v[k];
  if (t.raw || !is_keyword(t.text)) return true;
  bool path_keyword = t.text == "self" || t.text == "super" || t.text == "crate" || t.text == "Self";
  return path_keyword && path_sep_at(v, k + 1);
}

/// Index past `pub`, `pub(crate)`, `pub(in path)` at i, or i.
std::size_t skip_visibility(TokenView v, std::size_t i) {
  if (!ident_at(v, i, "pub")) return i;
  ++i;
  if (open_at(v, i, Delim::Paren)) i = v.next(i);
  return i;
}

/// Index past the function and impl qualifiers (`const async unsafe extern "C"` ...) at i.
std::size_t skip_qualifiers(TokenView v, std::size_t i) {
  while (i < v.size()) {
    if (ident_at(v, i, "const") || ident_at(v, i, "async") || ident_at(v, i, "unsafe") ||
        ident_at(v, i, "safe") || ident_at(v, i, "default") || ident_at(v, i, "auto")) {
      ++i;
    } else if (ident_at(v, i, "extern")) {
      ++i;
      if (i < v.size() && v[i].kind == TokenKind::Literal) ++i;
    } else {
      break;
    }
  }
  return i;
}

bool starts_adt(TokenView v, std::size_t j) {
  return ident_at(v, j, "struct") || ident_at(v, j, "enum") ||
         (ident_at(v, j, "union") && any_ident_at(v, j + 1));
}

/// A `const` that begins a constant item (or an inline const block) rather than qualifying a function.
bool const_item_at(TokenView v, std::size_t j) {
  if (!ident_at(v, j, "const")) return false;
  return !(ident_at(v, j + 1, "fn") || ident_at(v, j + 1, "async") || ident_at(v, j + 1, "unsafe") ||
           ident_at(v, j + 1, "extern") || ident_at(v, j + 1, "safe"));
}

/// Bounds a struct, enum or union with the item parser; a parse failure falls back to the
/// first `;` or brace group, so that the macros still see (and report on) the item.
void bound_adt(TokenView v, std::size_t j, ItemSpan& span) {
  span.shape = ItemShape::Adt;
  Result<std::size_t> n = item_extent(v.sub(span.begin, v.size()));
  if (n.ok() && n.value() > 0 && span.begin + n.value() <= v.size()) {
    span.end = span.begin + n.value();
  } else {
    span.end = end_at_semicolon_or_brace(v, j);
  }
}

/// Bounds a function, impl or trait whose keyword is at q.
void bound_with_signature(TokenView v, std::size_t q, ItemShape shape, ItemSpan& span) {
  SignatureEnd sig = end_of_signature(v, q);
  span.shape = shape;
  span.end = sig.end;
  span.body = sig.brace;
}

/// Bounds what starts after the visibility (at k) with a keyword, or else a statement.
void bound_keyword_item(TokenView v, std::size_t k, ItemSpan& span) {
  if (ident_at(v, k, "static") || ident_at(v, k, "use") || ident_at(v, k, "type") || const_item_at(v, k)) {
    span.end = end_at_semicolon(v, k);  // `const X: T = { ... };` ends at its `;`
    return;
  }
  std::size_t q = skip_qualifiers(v, k);
  if (ident_at(v, q, "fn")) {
    bound_with_signature(v, q, ItemShape::Function, span);
  } else if (ident_at(v, q, "impl") || ident_at(v, q, "trait")) {
    bound_with_signature(v, q, ItemShape::ImplOrTrait, span);
  } else if (ident_at(v, q, "crate")) {  // extern crate
    span.end = end_at_semicolon(v, q);
  } else if (q > k && open_at(v, q, Delim::Brace)) {  // extern "C" { ... }, or an unsafe block
    span.end = v.next(q);
  } else if (ident_at(v, q, "mod") && any_ident_at(v, q + 1) && open_at(v, q + 2, Delim::Brace)) {
    span.shape = ItemShape::Module;
    span.body = q + 2;
    span.end = v.next(q + 2);
  } else {
    if (!ident_at(v, q, "mod")) span.shape = ItemShape::Statement;
    span.end = end_at_semicolon_or_brace(v, q);
  }
}

/// Bounds the item whose outer attributes end at j.
void bound_item_body(TokenView v, std::size_t j, ItemSpan& span) {
  if (j >= v.size()) {
    span.end = v.size();
  } else if (starts_adt(v, skip_visibility(v, j))) {
    bound_adt(v, j, span);
  } else if (std::optional<MacroCallSpan> m = macro_call_at(v, j)) {
    span.shape = ItemShape::MacroCall;
    span.end = m->end;
    span.body = m->group;
    span.macro_rules = m->macro_rules;
  } else {
    bound_keyword_item(v, skip_visibility(v, j), span);
  }
}

}  // namespace

bool path_sep_at(TokenView v, std::size_t i) { return punct_at(v, i, ':') && v[i].joint && punct_at(v, i + 1, ':'); }

bool outer_attr_at(TokenView v, std::size_t i) { return punct_at(v, i, '#') && open_at(v, i + 1, Delim::Bracket); }

bool inner_attr_at(TokenView v, std::size_t i) {
  return punct_at(v, i, '#') && punct_at(v, i + 1, '!') && open_at(v, i + 2, Delim::Bracket);
}

std::optional<MacroCallSpan> macro_call_at(TokenView v, std::size_t i) {
  std::size_t k = i;
  if (path_sep_at(v, k)) k += 2;
  if (!macro_path_start(v, k)) return std::nullopt;
  bool single = k == i;
  ++k;
  while (path_sep_at(v, k) && any_ident_at(v, k + 2)) {
    k += 3;
    single = false;
  }
  if (!punct_at(v, k, '!') || v[k].joint) return std::nullopt;
  MacroCallSpan call;
  call.macro_rules = single && v[i].is_ident("macro_rules");
  ++k;
  if (any_ident_at(v, k)) ++k;  // macro_rules! name
  if (k >= v.size() || v[k].kind != TokenKind::Open) return std::nullopt;
  bool braced = v[k].delim == Delim::Brace;
  call.group = k;
  k = v.next(k);
  if (!braced && punct_at(v, k, ';')) ++k;
  call.end = k;
  return call;
}

ItemSpan next_item(TokenView v, std::size_t at) {
  ItemSpan span;
  span.begin = at;
  if (inner_attr_at(v, at)) {
    span.shape = ItemShape::InnerAttribute;
    span.end = v.next(at + 2);
    span.head = span.end;
    return span;
  }
  std::size_t j = at;
  while (outer_attr_at(v, j)) {
    span.attrs.push_back(j);
    j = v.next(j + 1);
  }
  span.head = j;
  if (j > at && j < v.size() && inner_attr_at(v, j)) {
    span.end = j;  // misplaced inner attribute: keep the outer ones apart
    return span;
  }
  bound_item_body(v, j, span);
  if (span.end <= at) span.end = v.next(at);
  return span;
}

}  // namespace qv::expand
