// quorvec-expand library: finds item boundaries, expands the four macros, runs child processes.
#include "expand.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace qv::expand {
namespace {

/// Attribute-macro outputs are scanned again at most this many times, as rustc's recursion limit does.
constexpr int kMaxRescanDepth = 16;
/// Module bodies deeper than this are not indented further, so output stays linear in size.
constexpr std::size_t kMaxIndent = 16;

// ---- token predicates ------------------------------------------------------

bool ident_at(TokenView v, std::size_t i, std::string_view name) { return i < v.size() && v[i].is_ident(name); }
bool punct_at(TokenView v, std::size_t i, char c) { return i < v.size() && v[i].is_punct(c); }
bool open_at(TokenView v, std::size_t i, Delim d) { return i < v.size() && v[i].is_open(d); }
bool any_ident_at(TokenView v, std::size_t i) { return i < v.size() && v[i].kind == TokenKind::Ident; }

/// `::` as two joint colons starting at i.
bool path_sep_at(TokenView v, std::size_t i) {
  return punct_at(v, i, ':') && v[i].joint && punct_at(v, i + 1, ':');
}

bool outer_attr_at(TokenView v, std::size_t i) { return punct_at(v, i, '#') && open_at(v, i + 1, Delim::Bracket); }

bool inner_attr_at(TokenView v, std::size_t i) {
  return punct_at(v, i, '#') && punct_at(v, i + 1, '!') && open_at(v, i + 2, Delim::Bracket);
}

bool joint_punct(const Token& t) { return t.kind == TokenKind::Punct && t.joint; }

// ---- item boundaries -------------------------------------------------------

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

/// Like end_at_semicolon_or_brace, but a brace group inside `<...>` (a const
/// generic argument such as `Foo<{ N }>`) does not end a signature.
std::size_t end_of_signature(TokenView v, std::size_t i) {
  std::size_t angle = 0;
  for (; i < v.size(); i = v.next(i)) {
    const Token& t = v[i];
    if (angle == 0 && (t.is_punct(';') || t.is_open(Delim::Brace))) return v.next(i);
    if (t.is_punct('<')) {
      ++angle;
    } else if (t.is_punct('>') && angle > 0 && !(i > 0 && v[i - 1].is_punct('-') && v[i - 1].joint)) {
      --angle;
    }
  }
  return v.size();
}

/// Words that start or qualify an item; a macro path never starts with one.
bool is_item_keyword(const Token& t) {
  static constexpr std::string_view kWords[] = {"fn",    "impl", "struct", "enum",  "trait",
                                                "type",  "use",  "mod",    "const", "static",
                                                "extern", "unsafe", "pub",  "async", "crate"};
  if (t.kind != TokenKind::Ident || t.raw) return false;
  return std::find(std::begin(kWords), std::end(kWords), t.text) != std::end(kWords);
}

/// End of a macro invocation `a::b! name? (group) ;?` starting at i, if there is one.
std::optional<std::size_t> macro_call_end(TokenView v, std::size_t i) {
  std::size_t k = i;
  if (path_sep_at(v, k)) k += 2;
  if (!any_ident_at(v, k) || is_item_keyword(v[k])) return std::nullopt;
  ++k;
  while (path_sep_at(v, k) && any_ident_at(v, k + 2)) k += 3;
  if (!punct_at(v, k, '!')) return std::nullopt;
  ++k;
  if (any_ident_at(v, k)) ++k;  // macro_rules! name
  if (k >= v.size() || v[k].kind != TokenKind::Open) return std::nullopt;
  bool braced = v[k].delim == Delim::Brace;
  k = v.next(k);
  if (!braced && punct_at(v, k, ';')) ++k;
  return k;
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

/// A `const` that begins a constant item rather than qualifying a function.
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
    span.extent_parsed = true;
    span.end = span.begin + n.value();
  } else {
    span.end = end_at_semicolon_or_brace(v, j);
  }
}

/// Bounds an item that starts with a keyword after its visibility (at k): fn, impl, mod, extern...
void bound_keyword_item(TokenView v, std::size_t k, ItemSpan& span) {
  if (ident_at(v, k, "static") || ident_at(v, k, "use") || ident_at(v, k, "type") || const_item_at(v, k)) {
    span.end = end_at_semicolon(v, k);  // `const X: T = { ... };` ends at its `;`
    return;
  }
  std::size_t q = skip_qualifiers(v, k);
  if (ident_at(v, q, "fn") || ident_at(v, q, "impl") || ident_at(v, q, "trait")) {
    span.end = end_of_signature(v, q);
  } else if (ident_at(v, q, "crate")) {  // extern crate
    span.end = end_at_semicolon(v, q);
  } else if (q > k && open_at(v, q, Delim::Brace)) {  // extern "C" { ... }
    span.end = v.next(q);
  } else if (ident_at(v, q, "mod") && any_ident_at(v, q + 1) && open_at(v, q + 2, Delim::Brace)) {
    span.shape = ItemShape::Module;
    span.body = q + 2;
    span.end = v.next(q + 2);
  } else {
    span.end = end_at_semicolon_or_brace(v, q);
  }
}

/// Bounds the item whose outer attributes end at j.
void bound_item_body(TokenView v, std::size_t j, ItemSpan& span) {
  if (j >= v.size()) {
    span.end = v.size();
  } else if (starts_adt(v, skip_visibility(v, j))) {
    bound_adt(v, j, span);
  } else if (std::optional<std::size_t> m = macro_call_end(v, j)) {
    span.end = *m;
  } else {
    bound_keyword_item(v, skip_visibility(v, j), span);
  }
}

}  // namespace

ItemSpan next_item(TokenView v, std::size_t at) {
  ItemSpan span;
  span.begin = at;
  if (inner_attr_at(v, at)) {
    span.shape = ItemShape::InnerAttribute;
    span.end = v.next(at + 2);
    return span;
  }
  std::size_t j = at;
  while (outer_attr_at(v, j)) {
    span.attrs.push_back(j);
    j = v.next(j + 1);
  }
  if (j > at && j < v.size() && inner_attr_at(v, j)) {
    span.end = j;  // misplaced inner attribute: keep the outer ones apart
    return span;
  }
  bound_item_body(v, j, span);
  if (span.end <= at) span.end = v.next(at);
  return span;
}

// ---- string literals -------------------------------------------------------

namespace {

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescape_raw(std::string_view lit) {
  std::size_t hashes = 0;
  std::size_t i = 1;
  while (i < lit.size() && lit[i] == '#') ++hashes, ++i;
  if (i >= lit.size() || lit[i] != '"') return std::nullopt;
  // `"` and the hashes, built in place: GCC 12 reports a false -Wrestrict for
  // `"\"" + std::string(hashes, '#')` once it is inlined.
  std::string closing(hashes + 1, '#');
  closing[0] = '"';
  std::size_t close = lit.rfind(closing);
  if (close == std::string_view::npos || close <= i) return std::nullopt;
  return std::string(lit.substr(i + 1, close - i - 1));
}

/// Decodes the escape at body[i] (just after the backslash); advances i past it.
bool decode_escape(std::string_view body, std::size_t& i, std::string& out) {
  char c = body[i++];
  switch (c) {
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case '0': out += '\0'; return true;
    case '\\': case '\'': case '"': out += c; return true;
    case '\n':  // line continuation: skip the following whitespace
      while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
      return true;
    case 'x': {
      if (i + 2 > body.size()) return false;
      int hi = hex_value(body[i]);
      int lo = hex_value(body[i + 1]);
      if (hi < 0 || lo < 0 || hi > 7) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
      return true;
    }
    case 'u': {
      if (i >= body.size() || body[i] != '{') return false;
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      for (++i; i < body.size() && body[i] != '}'; ++i) {
        if (body[i] == '_') continue;
        int h = hex_value(body[i]);
        if (h < 0 || ++digits > 6) return false;
        cp = cp * 16 + static_cast<std::uint32_t>(h);
      }
      if (i >= body.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      ++i;
      append_utf8(out, cp);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> unescape_string_literal(std::string_view lit) {
  if (!lit.empty() && lit[0] == 'r') return unescape_raw(lit);
  if (lit.size() < 2 || lit[0] != '"') return std::nullopt;
  std::size_t close = lit.rfind('"');
  if (close == 0) return std::nullopt;
  std::string_view body = lit.substr(1, close - 1);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      ++i;  // CRLF inside a literal reads as LF
      continue;
    }
    if (body[i] != '\\') {
      out += body[i++];
      continue;
    }
    ++i;
    if (i >= body.size() || !decode_escape(body, i, out)) return std::nullopt;
  }
  return out;
}

// ---- expansion -------------------------------------------------------------

namespace {

/// Which of the four macros an attribute invokes.
enum class MacroKind : unsigned char { None, MakeUle, MakeVarule, Derive };

/// An outer attribute of an item, as far as expansion reads it.
struct AttrUse {
  MacroKind kind = MacroKind::None;
  std::size_t hash = 0;  ///< Index of `#` in the item view.
  std::size_t end = 0;   ///< Index past `]`.
  std::size_t args = 0;  ///< Index of the argument group's Open token, or 0 if none.
};


/// Last segment of a plain attribute path at the start of `in`, and the index past the path.
std::pair<const Token*, std::size_t> attribute_path(TokenView in) {
  std::size_t k = 0;
  if (path_sep_at(in, k)) k += 2;
  if (!any_ident_at(in, k)) return {nullptr, k};
  const Token* last = &in[k++];
  while (path_sep_at(in, k) && any_ident_at(in, k + 2)) {
    last = &in[k + 2];
    k += 3;
  }
  return {last, k};
}

AttrUse read_attribute(TokenView item, std::size_t hash) {
  AttrUse use;
  use.hash = hash;
  use.end = item.next(hash + 1);
  TokenView in = item.inner(hash + 1);
  auto [last, k] = attribute_path(in);
  if (last == nullptr) return use;
  bool sole_group = k < in.size() && in[k].kind == TokenKind::Open && in.next(k) == in.size();
  // `#[make_ule = ...]` gets no arguments: the macro itself reports what it misses.
  if (sole_group) use.args = hash + 2 + k;
  if (last->is_ident("make_ule")) {
    use.kind = MacroKind::MakeUle;
  } else if (last->is_ident("make_varule")) {
    use.kind = MacroKind::MakeVarule;
  } else if (last->is_ident("derive") && sole_group && in[k].delim == Delim::Paren) {
    use.kind = MacroKind::Derive;
  }
  return use;
}

/// One entry of a derive list: its token range in the item view and whether we expand it.
struct DeriveEntry {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t comma = 0;  ///< Index of the comma after it, or 0 if none.
  bool ours = false;      ///< `ULE` or `VarULE`, possibly path-qualified.
  bool varule = false;
};

std::vector<DeriveEntry> derive_entries(TokenView item, std::size_t group) {
  std::vector<DeriveEntry> entries;
  std::size_t end = item.next(group) - 1;
  std::size_t i = group + 1;
  while (i < end) {
    DeriveEntry e;
    e.begin = i;
    while (i < end && !item[i].is_punct(',')) i = item.next(i);
    e.end = i;
    if (i < end) e.comma = i++;
    auto [last, k] = attribute_path(item.sub(e.begin, e.end));
    if (last != nullptr && e.begin + k == e.end && (last->is_ident("ULE") || last->is_ident("VarULE"))) {
      e.ours = true;
      e.varule = last->is_ident("VarULE");
    }
    if (e.end > e.begin) entries.push_back(e);
  }
  return entries;
}

bool has_ours(const std::vector<DeriveEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DeriveEntry& e) { return e.ours; });
}

/// Cuts that remove our entries from one derive list (or the whole attribute if nothing stays).
/// A run of our entries goes with the commas after it; a run that ends the list takes
/// the comma before it instead, so `derive(A, ULE)` becomes `derive(A)`.
void derive_cuts(const AttrUse& a, const std::vector<DeriveEntry>& entries,
                 std::vector<std::pair<std::size_t, std::size_t>>& cuts) {
  bool any_kept = std::any_of(entries.begin(), entries.end(), [](const DeriveEntry& e) { return !e.ours; });
  if (!any_kept) {
    cuts.emplace_back(a.hash, a.end);
    return;
  }
  for (std::size_t n = 0; n < entries.size();) {
    if (!entries[n].ours) {
      ++n;
      continue;
    }
    std::size_t run = n;
    while (n < entries.size() && entries[n].ours) ++n;
    if (n < entries.size()) {
      cuts.emplace_back(entries[run].begin, entries[n].begin);
    } else {
      const DeriveEntry& last = entries[n - 1];
      cuts.emplace_back(entries[run - 1].comma, last.comma != 0 ? last.comma + 1 : last.end);
    }
  }
}

/// One derive macro to call, and where its errors at the call site go.
struct DeriveCall {
  bool varule = false;
  Pos site = kCallSite;
};

/// Frame of the work stack: tokens being scanned item by item.
struct Frame {
  TokenView tokens;
  std::size_t next = 0;
  int depth = 0;            ///< How many macro outputs deep these tokens are.
  Pos site = kCallSite;     ///< Stands for kCallSite positions inside these tokens.
  std::size_t indent = 0;
  bool closes_module = false;
};

/// Builds the output text: an item per line, a blank line between items of one body.
class TextWriter {
 public:
  void item(TokenView t, std::size_t indent) {
    start_line(indent, !block_start_);
    block_start_ = false;
    print_to(out_, t);
    glued_ = !t.empty() && joint_punct(t[t.size() - 1]);
  }
  void open_module(TokenView header, std::size_t indent) {
    item(header, indent);
    if (!glued_) out_ += ' ';
    out_ += '{';
    glued_ = false;
    block_start_ = true;
  }
  void close_module(std::size_t indent) {
    start_line(indent, false);
    out_ += '}';
    glued_ = false;
    block_start_ = false;
  }
  std::string finish() {
    if (!out_.empty()) out_ += '\n';
    return std::move(out_);
  }

 private:
  void start_line(std::size_t indent, bool blank) {
    if (glued_) return;  // a joint punct must stay next to what follows it
    if (!out_.empty()) out_ += blank ? "\n\n" : "\n";
    out_.append(4 * std::min(indent, kMaxIndent), ' ');
  }

  std::string out_;
  bool glued_ = false;
  bool block_start_ = true;  ///< Nothing written since the file or a module body began.
};

class Expander {
 public:
  Expander(const SourceMap& map, std::string_view label) : map_(map), label_(label) {}

  void run(TokenView top) {
    stack_.push_back(Frame{top, 0, 0, kCallSite, 0, false});
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.next >= f.tokens.size()) {
        bool closes = f.closes_module;
        std::size_t indent = f.indent;
        stack_.pop_back();
        if (closes) writer_.close_module(indent - 1);
        continue;
      }
      ItemSpan span = next_item(f.tokens, f.next);
      f.next = span.end;
      Frame here = f;  // handle() may grow the stack
      handle(here, span);
    }
  }

  ExpandOutcome finish() {
    ExpandOutcome o;
    o.text = writer_.finish();
    o.exit_status = errors_.empty() ? 0 : 1;
    o.errors = std::move(errors_);
    o.expansions = expansions_;
    return o;
  }

 private:
  void handle(const Frame& f, const ItemSpan& span) {
    TokenView item = f.tokens.sub(span.begin, span.end);
    for (std::size_t n = 0; n < span.attrs.size(); ++n) {
      AttrUse a = read_attribute(item, span.attrs[n] - span.begin);
      if (a.kind == MacroKind::MakeUle || a.kind == MacroKind::MakeVarule) {
        if (within_limit(f, item, a)) return expand_attribute(f, item, a);
        return writer_.item(item, f.indent);
      }
      if (a.kind == MacroKind::Derive && has_ours(derive_entries(item, a.args))) {
        if (within_limit(f, item, a)) return expand_derives(f, item, span, n);
        return writer_.item(item, f.indent);
      }
    }
    if (span.shape == ItemShape::Module) {
      std::size_t body = span.body - span.begin;
      writer_.open_module(item.sub(0, body), f.indent);
      stack_.push_back(Frame{item.inner(body), 0, f.depth, f.site, f.indent + 1, true});
      return;
    }
    writer_.item(item, f.indent);
  }

  bool within_limit(const Frame& f, TokenView item, const AttrUse& a) {
    if (f.depth < kMaxRescanDepth) return true;
    report("recursion limit reached while expanding macro output", resolve(item[a.hash].pos, f.site));
    return false;
  }

  void expand_attribute(const Frame& f, TokenView item, const AttrUse& a) {
    TokenStream input = copy_without(item, {{a.hash, a.end}});
    TokenStream args = a.args != 0 ? TokenStream(item.inner(a.args)) : TokenStream();
    Pos site = resolve(item[a.hash].pos, f.site);
    ++expansions_;
    Expansion out = a.kind == MacroKind::MakeUle ? make_ule(args, input) : make_varule(args, input);
    check_output(out, site);
    push_frame(f, std::make_unique<TokenStream>(std::move(out.tokens)), site);
  }

  void expand_derives(const Frame& f, TokenView item, const ItemSpan& span, std::size_t first) {
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::vector<DeriveCall> calls;
    for (std::size_t n = first; n < span.attrs.size(); ++n) {
      AttrUse a = read_attribute(item, span.attrs[n] - span.begin);
      if (a.kind == MacroKind::MakeUle || a.kind == MacroKind::MakeVarule) break;  // expands later, on the rest
      if (a.kind != MacroKind::Derive) continue;
      std::vector<DeriveEntry> entries = derive_entries(item, a.args);
      Pos site = resolve(item[a.hash].pos, f.site);
      for (const DeriveEntry& e : entries)
        if (e.ours) calls.push_back(DeriveCall{e.varule, site});
      if (has_ours(entries)) derive_cuts(a, entries, cuts);
    }
    std::sort(cuts.begin(), cuts.end());
    TokenStream kept = copy_without(item, cuts);
    auto combined = std::make_unique<TokenStream>(kept.view());
    for (const DeriveCall& call : calls) {
      ++expansions_;
      Expansion out = call.varule ? varule_derive(kept) : ule_derive(kept);
      check_output(out, call.site);
      combined->append(out.tokens.view());
    }
    push_frame(f, std::move(combined), f.site);
  }

  void push_frame(const Frame& f, std::unique_ptr<TokenStream> tokens, Pos site) {
    TokenView v = tokens->view();
    arena_.push_back(std::move(tokens));
    stack_.push_back(Frame{v, 0, f.depth + 1, site, f.indent, false});
  }

  /// Reports the compile errors in a macro's output and its internal stop, if any.
  void check_output(const Expansion& out, Pos site) {
    if (out.stop) report("internal stop: " + *out.stop, site);
    TokenView v = out.tokens.view();
    for (std::size_t i = 0; i + 9 < v.size(); ++i) {
      if (!is_compile_error_at(v, i)) continue;
      std::optional<std::string> message = unescape_string_literal(v[i + 8].text);
      report(message ? *message : v[i + 8].text, resolve(v[i].pos, site));
    }
  }

  /// `:: core :: compile_error ! { "..." }` made by the macro (not copied from its input).
  static bool is_compile_error_at(TokenView v, std::size_t i) {
    return path_sep_at(v, i) && !v[i].from_input && ident_at(v, i + 2, "core") && path_sep_at(v, i + 3) &&
           ident_at(v, i + 5, "compile_error") && punct_at(v, i + 6, '!') && v[i + 7].kind == TokenKind::Open && v[i + 7].extent == 3 && v[i + 8].kind == TokenKind::Literal;
  }

  static Pos resolve(Pos p, Pos site) { return p == kCallSite ? site : p; }

  void report(const std::string& message, Pos pos) {
    LineCol lc = map_.at(pos);
    errors_.push_back(label_ + ":" + std::to_string(lc.line) + ":" + std::to_string(lc.col) +
                      ": error: " + message);
  }

  const SourceMap& map_;
  std::string label_;
  std::vector<Frame> stack_;
  std::vector<std::unique_ptr<TokenStream>> arena_;  // macro outputs that frames point into
  TextWriter writer_;
  std::vector<std::string> errors_;
  std::size_t expansions_ = 0;
};

}  // namespace

ExpandOutcome expand_source(std::string_view text, std::string_view file_label) {
  SourceMap map;
  LexResult lexed = lex(text, &map);
  if (!lexed.ok) {
    ExpandOutcome o;
    o.exit_status = 1;
    o.errors.push_back(std::string(file_label) + ":" + std::to_string(lexed.error.where.line) + ":" +
                       std::to_string(lexed.error.where.col) + ": error: " + lexed.error.message);
    return o;
  }
  Expander expander(map, file_label);
  expander.run(lexed.tokens.view());
  return expander.finish();
}

// ---- child processes -------------------------------------------------------

std::optional<std::string> find_on_path(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

namespace {

/// File descriptors that close themselves.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

/// A socket pair for the child's standard input: send() with MSG_NOSIGNAL
/// reports a child that stopped reading as EPIPE instead of raising SIGPIPE.
bool make_input_channel(Fd& child_end, Fd& parent_end) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  child_end.reset(fds[0]);
  parent_end.reset(fds[1]);
  ::shutdown(fds[0], SHUT_WR);
  return true;
}

[[noreturn]] void exec_child(char* const* argv, const char* cwd, int in, int out, int err, int status) {
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    int e = errno;
    (void)!::write(status, &e, sizeof e);
    ::_exit(127);
  }
  ::signal(SIGPIPE, SIG_DFL);
  if (cwd != nullptr && ::chdir(cwd) != 0) {
    int e = errno;
    (void)!::write(status, &e, sizeof e);
    ::_exit(127);
  }
  ::execv(argv[0], argv);
  int e = errno;
  (void)!::write(status, &e, sizeof e);
  ::_exit(127);
}

/// Feeds input and drains both outputs until the child closes them.
void pump(int in, int out, int err, std::string_view input, ProcessResult& r) {
  std::size_t sent = 0;
  bool in_open = true;
  if (input.empty()) {
    ::shutdown(in, SHUT_WR);
    in_open = false;
  }
  bool out_open = true;
  bool err_open = true;
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    nfds_t n = in_open ? 3 : 2;
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (in_open && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::send(in, input.data() + sent, std::min<std::size_t>(input.size() - sent, 65536),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) sent += static_cast<std::size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
        ::shutdown(in, SHUT_WR);
        in_open = false;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        (k == 0 ? out_open : err_open) = false;
      }
    }
  }
}

}  // namespace

std::optional<ProcessResult> run_process(const std::vector<std::string>& argv, std::string_view input,
                                         const std::string& cwd) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Fd in_child, in_parent, out_read, out_write, err_read, err_write, status_read, status_write;
  if (!make_input_channel(in_child, in_parent) || !make_pipe(out_read, out_write) ||
      !make_pipe(err_read, err_write) || !make_pipe(status_read, status_write))
    return std::nullopt;
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0)
    exec_child(args.data(), cwd.empty() ? nullptr : cwd.c_str(), in_child.get(), out_write.get(),
               err_write.get(), status_write.get());
  in_child.reset();
  out_write.reset();
  err_write.reset();
  status_write.reset();
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(status_read.get(), &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  ProcessResult r;
  if (got <= 0) pump(in_parent.get(), out_read.get(), err_read.get(), input, r);
  in_parent.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got > 0) return std::nullopt;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace qv::expand
