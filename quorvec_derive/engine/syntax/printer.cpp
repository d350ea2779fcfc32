// Printer: tokens to source text with rustc-like spacing (see Spacer); items back to tokens.
#include "syntax/printer.h"

#include <utility>

#include "syntax/code_writer.h"
#include "syntax/parser.h"
#include "syntax/vec.h"

namespace qv {
namespace {

bool is_invisible(const Token& t) {
  return (t.kind == TokenKind::Open || t.kind == TokenKind::Close) && t.delim == Delim::None;
}

/// Text at the start of a file that the lexer would skip as a shebang line: `#!` not followed
/// by `[` (the printer writes no comments, so only spaces can come between).
bool reads_as_shebang(StrView text) {
  if (text.substr(0, 2) != "#!") return false;
  const std::size_t next = text.find_first_not_of(' ', 2);
  return next == StrView::npos || text[next] != '[';
}

}  // namespace

void print_to(Str& out, TokenView tokens) {
  const std::size_t start = out.size();
  Spacer spacer;
  TokenClass prev;
  bool first = true;
  for (const Token& t : tokens) {
    // Invisible delimiters print nothing; spacing looks through them.
    if (is_invisible(t)) continue;
    const TokenClass c = TokenClass::of(t);
    if (!first && spacer.space_between(prev, c)) out += ' ';
    append_token_text(out, t);
    spacer.note(c, first ? nullptr : &prev);
    prev = c;
    first = false;
  }
  // `#!x` opening the text would lex as a shebang line and vanish; a space keeps it tokens.
  if (start == 0 && reads_as_shebang(out)) out.insert(0, 1, ' ');
}

Str print(TokenView tokens) {
  Str out;
  out.reserve(tokens.size() * 4);
  print_to(out, tokens);
  return out;
}

Str print(const TokenStream& tokens) {
  if (const Code* code = tokens.as_code()) return code->text;
  return print(tokens.view());
}

namespace {

void collect_live(const Vec<Attribute>& attrs, Vec<bool>& live) {
  for (const Attribute& a : attrs) live[a.range.begin] = true;
}

void collect_live(const Fields& fields, Vec<bool>& live) {
  for (const Field& f : fields.list) collect_live(f.attrs, live);
}

/// Sorts ranges by where they begin. They come in parse order, which is source order,
/// so this is one pass; a shuffled list would still come out sorted.
void sort_ranges(Vec<std::pair<std::size_t, std::size_t>>& ranges) {
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    for (std::size_t j = i; j > 0 && ranges[j] < ranges[j - 1]; --j) std::swap(ranges[j], ranges[j - 1]);
  }
}

}  // namespace

TokenStream print_item(const Item& item) {
  Vec<bool> live(item.tokens.size());  // by the token index where an attribute begins
  collect_live(item.attrs, live);
  collect_live(item.fields, live);
  for (const Variant& v : item.variants) {
    collect_live(v.attrs, live);
    collect_live(v.fields, live);
  }
  Vec<std::pair<std::size_t, std::size_t>> cut;
  for (const Range& r : item.all_attrs) {
    if (!live[r.begin]) cut.emplace_back(r.begin, r.end);
  }
  TokenStream out = TokenStream::for_code();  // what is left of an item is spliced into generated code
  if (cut.empty()) {
    out.append(item.tokens.view());
    return out;
  }
  sort_ranges(cut);
  out.append(copy_without(item.tokens.view(), cut));
  return out;
}

}  // namespace qv
