// Generated code back to tokens: its text lexed once, positions restored from its marks.
#include "syntax/lexer.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {
namespace {

/// Gives the tokens [from, to) of an Input run their handles, the k-th token first + k, and marks
/// them as the input's; a Close shares its group's, which its Open hands on through its extent.
void place_input_run(Vec<Token>& tokens, std::size_t from, std::size_t to, Pos first) {
  Pos next = first;
  std::size_t open = 0;  // groups of the run whose Close is still to come
  for (std::size_t j = from; j < to; ++j, ++next) {
    Token& t = tokens[j];
    t.from_input = true;
    if (t.kind == TokenKind::Close && open > 0) {
      --open;  // its pos came from the Open
      continue;
    }
    t.pos = next;
    if (t.kind == TokenKind::Open && j + t.extent - 1 < to) {
      ++open;
      tokens[j + t.extent - 1].pos = next;
    }
  }
}

/// Whether the text of a leaf mark lexes as more than its token: `-1`, or `$crate`, which only
/// marked tokens print.
bool marked_text_lexes_apart(const Mark& m, StrView text) {
  if (m.kind == Mark::Kind::Literal) return text[m.offset] == '-';
  return m.kind == Mark::Kind::Ident && text[m.offset] == '$';
}

Token delimiter(const Mark& m) {
  Token t;
  t.kind = m.kind == Mark::Kind::Open ? TokenKind::Open : TokenKind::Close;
  t.delim = m.delim;
  t.pos = m.pos;
  t.from_input = m.from_input;
  return t;
}

/// Sets the extent of every Open token from where its Close is.
void fix_extents(Vec<Token>& tokens) {
  Vec<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Open) open.push_back(i);
    if (tokens[i].kind != TokenKind::Close) continue;
    if (open.empty()) internal_stop("generated code closes a group it never opened");
    tokens[open.back()].extent = static_cast<std::uint32_t>(i + 1 - open.back());
    open.pop_back();
  }
  if (!open.empty()) internal_stop("generated code leaves a group open");
}

/// Index of the first mark from `from` on whose offset is at least `at` (marks are in offset order).
std::size_t first_mark_at(Span<Mark> marks, std::uint32_t at, std::size_t from) {
  std::size_t lo = from, hi = marks.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (marks[mid].offset < at) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

TokenStream tokens_of_code(const Code& code) {
  return tokens_of_code(code, 0, static_cast<std::uint32_t>(code.text.size()));
}

TokenStream tokens_of_code(const Code& code, std::uint32_t begin, std::uint32_t end) {
  const StrView text = StrView(code.text).substr(begin, end - begin);
  Vec<std::uint32_t> offsets;
  LexResult lexed = lex(text, nullptr, kCallSite, &offsets);
  if (!lexed.ok) internal_stop("generated code does not lex: " + lexed.error.message + "\n" + Str(text));
  for (std::uint32_t& o : offsets) o += begin;
  TokenStream out = std::move(lexed.tokens);
  Vec<Token>& tokens = out.raw_tokens();
  // The marks of the part: whole trees, so none of a group whose other delimiter is outside.
  const Span<Mark> all(code.marks);
  const std::size_t first = first_mark_at(all, begin, 0);
  std::size_t last = first_mark_at(all, end, first);
  // An invisible group's end takes no text: at the part's end, it is the part's.
  while (last != all.size() && all[last].offset == end && all[last].len == 0 && all[last].kind == Mark::Kind::Close) {
    ++last;
  }
  const Span<Mark> marks = all.subspan(first, last - first);
  // Invisible delimiters have no text to lex, and a literal such as `-1` (which macros make
  // from negative numbers) or the identifier `$crate` (which macro_rules! makes) lexes as two
  // tokens: with either, the tokens are put together anew.
  bool rebuild = false;
  for (const Mark& m : marks) {
    const bool invisible = (m.kind == Mark::Kind::Open || m.kind == Mark::Kind::Close) && m.delim == Delim::None;
    rebuild = rebuild || invisible || marked_text_lexes_apart(m, code.text);
  }
  Vec<Token> merged;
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
      const std::size_t from = j;
      while (j < tokens.size() && offsets[j] < m.offset + m.len) ++j;
      place_input_run(tokens, from, j, m.pos);
      for (std::size_t k = from; k < j; ++k) place(tokens[k]);
      continue;
    }
    Token& t = tokens[j++];
    t.pos = m.pos;
    t.from_input = m.from_input;
    if (t.kind == TokenKind::Punct) t.joint = m.joint;
    if (marked_text_lexes_apart(m, code.text)) {
      // The `-` or `$` lexed apart: the token is the mark's whole text.
      t.kind = m.kind == Mark::Kind::Literal ? TokenKind::Literal : TokenKind::Ident;
      t.text = TokenText(code.text.data() + m.offset, m.len);
      t.text = out.keep_text(t.text);
      while (j < tokens.size() && offsets[j] < m.offset + m.len) ++j;
    }
    place(t);
  }
  keep_until(end);
  // Without a rebuild the tokens are the lexer's, whose extents it set as it closed each group.
  if (rebuild) {
    tokens = std::move(merged);  // the texts stay in out's storage
    fix_extents(tokens);
  }
  return out;
}

}  // namespace qv
