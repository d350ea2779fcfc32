// Source splicing: positions back to byte offsets, token ends, and the output text put together.
#include "splice.h"

#include <algorithm>

namespace qv::expand {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Lines of `text` (1-based) that start inside a literal that spans lines.
std::vector<bool> lines_inside_literals(std::string_view text) {
  SourceMap map;
  LexResult lexed = lex(text, &map);
  std::vector<bool> inside;
  if (!lexed.ok) return inside;
  for (const Token& t : lexed.tokens.view()) {
    if (t.kind != TokenKind::Literal) continue;
    std::size_t newlines = static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), '\n'));
    if (newlines == 0) continue;
    std::size_t first = map.at(t.pos).line;
    if (inside.size() < first + newlines + 1) inside.resize(first + newlines + 1, false);
    for (std::size_t l = first + 1; l <= first + newlines; ++l) inside[l] = true;
  }
  return inside;
}

}  // namespace

SourceOffsets::SourceOffsets(std::string_view text, const SourceMap& map) : text_(text), map_(map) {
  // The lexer counts lines and columns from past a byte-order mark.
  std::size_t base = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  line_starts_.push_back(base);
  for (std::size_t i = text.find('\n', base); i != std::string_view::npos; i = text.find('\n', i + 1))
    line_starts_.push_back(i + 1);
}

std::size_t SourceOffsets::offset_of(LineCol lc) {
  if (lc.line == 0 || lc.line > line_starts_.size()) return text_.size();
  std::size_t i = line_starts_[lc.line - 1];
  std::uint32_t col = 1;
  if (cursor_.line == lc.line && cursor_.col <= lc.col) {
    i = cursor_offset_;
    col = cursor_.col;
  }
  // Columns count the bytes that start a character, as the lexer does.
  for (; col < lc.col && i < text_.size() && text_[i] != '\n'; ++i)
    if (!continuation_byte(text_[i])) ++col;
  while (i < text_.size() && continuation_byte(text_[i])) ++i;
  cursor_ = lc;
  cursor_offset_ = i;
  return i;
}

std::size_t SourceOffsets::begin_of(const Token& t) { return offset_of(map_.at(t.pos)); }

std::size_t SourceOffsets::comment_end(std::size_t begin) const {
  if (text_[begin + 1] == '/') {
    std::size_t end = std::min(text_.find('\n', begin), text_.size());
    if (end > begin && text_[end - 1] == '\r') --end;
    return end;
  }
  std::size_t depth = 0;
  for (std::size_t i = begin; i + 1 < text_.size(); ++i) {
    if (text_[i] == '/' && text_[i + 1] == '*') {
      ++depth;
      ++i;
    } else if (text_[i] == '*' && text_[i + 1] == '/') {
      ++i;
      if (--depth == 0) return i + 1;
    }
  }
  return text_.size();
}

std::size_t SourceOffsets::end_of(TokenView tokens) {
  std::size_t last = 0;
  while (tokens.next(last) < tokens.size()) last = tokens.next(last);
  if (tokens[last].kind != TokenKind::Open) return end_of_token(tokens[last], begin_of(tokens[last]));
  // A Close token shares its group's position, but the lexer gives every token a map entry in
  // token order, the closing delimiter included: it is the entry as far past the Open's.
  std::size_t close = tokens.size() - 1;
  std::size_t begin = offset_of(map_.at(static_cast<Pos>(tokens[last].pos + (close - last))));
  return end_of_token(tokens[close], begin);
}

std::size_t SourceOffsets::end_of_token(const Token& t, std::size_t begin) {
  if (begin >= text_.size()) return text_.size();
  std::string_view rest = text_.substr(begin);
  // Every token of a doc comment's attribute sits at the comment.
  if (rest.size() > 1 && rest[0] == '/' && (rest[1] == '/' || rest[1] == '*')) return comment_end(begin);
  switch (t.kind) {
    case TokenKind::Ident: {
      std::size_t quote = rest[0] == '\'' ? 1 : 0;  // both halves of a lifetime sit at its quote
      return std::min(text_.size(), begin + quote + (t.raw ? 2 : 0) + t.text.size());
    }
    case TokenKind::Literal: {
      // The token holds the literal with each CRLF read as LF.
      std::size_t i = begin;
      for (char c : t.text) {
        if (c == '\n' && i < text_.size() && text_[i] == '\r') ++i;
        ++i;
      }
      return std::min(i, text_.size());
    }
    default:
      return begin + 1;
  }
}

void Splicer::replace(std::size_t begin, std::size_t end, std::string_view replacement) {
  out_.append(text_.substr(copied_, begin - copied_));
  append_indented(out_, replacement, indent_at(begin));
  copied_ = end;
  flush();
}

std::string Splicer::finish() {
  out_.append(text_.substr(copied_));
  copied_ = text_.size();
  flush();
  return std::move(out_);
}

void Splicer::flush() {
  if (sink_ == nullptr || out_.empty()) return;
  (*sink_)(out_);
  out_.clear();
}

std::string_view Splicer::indent_at(std::size_t offset) {
  if (offset > scanned_) {
    std::size_t newline = text_.substr(scanned_, offset - scanned_).rfind('\n');
    if (newline != std::string_view::npos) line_start_ = scanned_ + newline + 1;
    scanned_ = offset;
  }
  std::size_t end = line_start_;
  while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
  return text_.substr(line_start_, end - line_start_);
}

void append_indented(std::string& out, std::string_view text, std::string_view indent) {
  if (indent.empty() || text.find('\n') == std::string_view::npos) {
    out.append(text);
    return;
  }
  std::vector<bool> inside = lines_inside_literals(text);
  std::size_t line = 1;
  for (std::size_t at = 0; at <= text.size(); ++line) {
    std::size_t eol = std::min(text.find('\n', at), text.size());
    std::string_view content = text.substr(at, eol - at);
    bool literal = line < inside.size() && inside[line];
    if (line > 1 && !content.empty() && !literal) out.append(indent);
    out.append(content);
    if (eol < text.size()) out += '\n';
    at = eol + 1;
  }
}

}  // namespace qv::expand
