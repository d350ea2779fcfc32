// Generated code back to tokens: its text lexed once, positions restored from its marks.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/result.h"
#include "syntax/token.h"

namespace qv {
namespace {

/// Gives the k-th token of an Input run its handle; a Close shares its group's.
class RunPositions {
 public:
  explicit RunPositions(Pos first) : next_(first) {}
  Pos take(const Token& t) {
    Pos p = next_++;
    if (t.kind == TokenKind::Open) open_.push_back(p);
    if (t.kind != TokenKind::Close || open_.empty()) return p;
    p = open_.back();
    open_.pop_back();
    return p;
  }

 private:
  Pos next_;
  std::vector<Pos> open_;
};

Token delimiter(const Mark& m) {
  Token t;
  t.kind = m.kind == Mark::Kind::Open ? TokenKind::Open : TokenKind::Close;
  t.delim = m.delim;
  t.pos = m.pos;
  t.from_input = m.from_input;
  return t;
}

/// Sets the extent of every Open token from where its Close is.
void fix_extents(std::vector<Token>& tokens) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Open) open.push_back(i);
    if (tokens[i].kind != TokenKind::Close) continue;
    if (open.empty()) internal_stop("generated code closes a group it never opened");
    tokens[open.back()].extent = static_cast<std::uint32_t>(i + 1 - open.back());
    open.pop_back();
  }
  if (!open.empty()) internal_stop("generated code leaves a group open");
}

}  // namespace

TokenStream tokens_of_code(const Code& code) {
  return tokens_of_code(code, 0, static_cast<std::uint32_t>(code.text.size()));
}

TokenStream tokens_of_code(const Code& code, std::uint32_t begin, std::uint32_t end) {
  const std::string_view text = std::string_view(code.text).substr(begin, end - begin);
  std::vector<std::uint32_t> offsets;
  LexResult lexed = lex(text, nullptr, kCallSite, &offsets);
  if (!lexed.ok) internal_stop("generated code does not lex: " + lexed.error.message + "\n" + std::string(text));
  for (std::uint32_t& o : offsets) o += begin;
  TokenStream out = std::move(lexed.tokens);
  std::vector<Token>& tokens = out.raw_tokens();
  // The marks of the part: whole trees, so none of a group whose other delimiter is outside.
  auto first = std::lower_bound(code.marks.begin(), code.marks.end(), begin,
                                [](const Mark& m, std::uint32_t at) { return m.offset < at; });
  auto last = std::lower_bound(first, code.marks.end(), end, [](const Mark& m, std::uint32_t at) { return m.offset < at; });
  // An invisible group's end takes no text: at the part's end, it is the part's.
  while (last != code.marks.end() && last->offset == end && last->len == 0 && last->kind == Mark::Kind::Close) ++last;
  const std::span<const Mark> marks(first, last);
  // Invisible delimiters have no text to lex, and a literal such as `-1` (which macros make
  // from negative numbers) lexes as two tokens: with either, the tokens are put together anew.
  const bool rebuild = std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
    const bool invisible = (m.kind == Mark::Kind::Open || m.kind == Mark::Kind::Close) && m.delim == Delim::None;
    return invisible || (m.kind == Mark::Kind::Literal && code.text[m.offset] == '-');
  });
  std::vector<Token> merged;
  if (rebuild) merged.reserve(tokens.size() + code.marks.size());
  std::size_t j = 0;  // next lexed token
  auto keep_until = [&](std::uint32_t offset) {
    for (; j < tokens.size() && offsets[j] < offset; ++j)
      if (rebuild) merged.push_back(tokens[j]);
  };
  auto place = [&](const Token& t) {
    if (rebuild) merged.push_back(t);
  };
  for (const Mark& m : marks) {
    keep_until(m.offset);
    if ((m.kind == Mark::Kind::Open || m.kind == Mark::Kind::Close) && m.delim == Delim::None) {
      merged.push_back(delimiter(m));
      continue;
    }
    if (j >= tokens.size() || offsets[j] != m.offset) internal_stop("a mark of generated code is not on a token");
    if (m.kind == Mark::Kind::Input) {
      RunPositions positions(m.pos);
      for (; j < tokens.size() && offsets[j] < m.offset + m.len; ++j) {
        tokens[j].pos = positions.take(tokens[j]);
        tokens[j].from_input = true;
        place(tokens[j]);
      }
      continue;
    }
    Token& t = tokens[j++];
    t.pos = m.pos;
    t.from_input = m.from_input;
    if (t.kind == TokenKind::Punct) t.joint = m.joint;
    if (m.kind == Mark::Kind::Literal && j < tokens.size() && offsets[j] < m.offset + m.len) {
      // The `-` lexed apart: the literal is the mark's whole text.
      t.kind = TokenKind::Literal;
      t.text = TokenText(code.text.data() + m.offset, m.len);
      t.text = out.keep_text(t.text);
      while (j < tokens.size() && offsets[j] < m.offset + m.len) ++j;
    }
    place(t);
  }
  keep_until(end);
  if (rebuild) tokens = std::move(merged);  // the texts stay in out's storage
  fix_extents(tokens);
  return out;
}

}  // namespace qv
