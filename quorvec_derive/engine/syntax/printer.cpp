// Printer: tokens to source text with rustc-like spacing (see Spacer); items back to tokens.
#include "syntax/printer.h"

#include <algorithm>
#include <vector>

#include "syntax/code_writer.h"
#include "syntax/parser.h"

namespace qv {
namespace {

bool is_invisible(const Token& t) {
  return (t.kind == TokenKind::Open || t.kind == TokenKind::Close) && t.delim == Delim::None;
}

/// Text at the start of a file that the lexer would skip as a shebang line: `#!` not followed
/// by `[` (the printer writes no comments, so only spaces can come between).
bool reads_as_shebang(std::string_view text) {
  if (text.substr(0, 2) != "#!") return false;
  const std::size_t next = text.find_first_not_of(' ', 2);
  return next == std::string_view::npos || text[next] != '[';
}

}  // namespace

void print_to(std::string& out, TokenView tokens) {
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
  if (start == 0 && reads_as_shebang(out)) out.insert(out.begin(), ' ');
}

std::string print(TokenView tokens) {
  std::string out;
  out.reserve(tokens.size() * 4);
  print_to(out, tokens);
  return out;
}

std::string print(const TokenStream& tokens) {
  if (const Code* code = tokens.as_code()) return code->text;
  return print(tokens.view());
}

namespace {

void collect_live(const std::vector<Attribute>& attrs, std::vector<std::uint32_t>& live) {
  for (const Attribute& a : attrs) live.push_back(a.range.begin);
}

void collect_live(const Fields& fields, std::vector<std::uint32_t>& live) {
  for (const Field& f : fields.list) collect_live(f.attrs, live);
}

}  // namespace

TokenStream print_item(const Item& item) {
  std::vector<std::uint32_t> live;
  collect_live(item.attrs, live);
  collect_live(item.fields, live);
  for (const Variant& v : item.variants) {
    collect_live(v.attrs, live);
    collect_live(v.fields, live);
  }
  std::sort(live.begin(), live.end());
  std::vector<std::pair<std::size_t, std::size_t>> cut;
  for (const Range& r : item.all_attrs) {
    if (!std::binary_search(live.begin(), live.end(), r.begin)) cut.emplace_back(r.begin, r.end);
  }
  TokenStream out;
  out.write_as_code();  // what is left of an item is spliced into generated code
  if (cut.empty()) {
    out.append(item.tokens.view());
    return out;
  }
  std::sort(cut.begin(), cut.end());
  out.append(copy_without(item.tokens.view(), cut));
  return out;
}

}  // namespace qv
