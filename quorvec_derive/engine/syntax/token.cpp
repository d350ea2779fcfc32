// Token model: building and comparing flat token buffers.
#include "syntax/token.h"

#include <string>

#include "syntax/result.h"

namespace qv {

void internal_stop(std::string message) { throw InternalStop{std::move(message)}; }

void TokenStream::ident(std::string_view name, Pos pos, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  t.pos = pos;
  t.text = name;
  tokens_.push_back(std::move(t));
}

void TokenStream::punct(std::string_view chars, Pos pos) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token t;
    t.kind = TokenKind::Punct;
    t.punct = chars[i];
    t.joint = i + 1 < chars.size();
    t.pos = pos;
    tokens_.push_back(std::move(t));
  }
}

void TokenStream::literal(std::string_view source_text, Pos pos) {
  Token t;
  t.kind = TokenKind::Literal;
  t.pos = pos;
  t.text = source_text;
  tokens_.push_back(std::move(t));
}

void TokenStream::string_literal(std::string_view value, Pos pos) { literal(quote_string(value), pos); }

void TokenStream::unsuffixed_int(std::uint64_t value, Pos pos) { literal(std::to_string(value), pos); }

void TokenStream::suffixed_int(std::uint64_t value, std::string_view suffix, Pos pos) {
  literal(std::to_string(value) + std::string(suffix), pos);
}

std::size_t TokenStream::open_group(Delim d, Pos pos) {
  Token t;
  t.kind = TokenKind::Open;
  t.delim = d;
  t.pos = pos;
  tokens_.push_back(std::move(t));
  return tokens_.size() - 1;
}

void TokenStream::close_group(std::size_t handle) {
  Token t;
  t.kind = TokenKind::Close;
  t.delim = tokens_[handle].delim;
  t.pos = tokens_[handle].pos;
  tokens_.push_back(std::move(t));
  tokens_[handle].extent = static_cast<std::uint32_t>(tokens_.size() - handle);
}

void TokenStream::group(Delim d, TokenView inner, Pos pos) {
  std::size_t h = open_group(d, pos);
  append(inner);
  close_group(h);
}

namespace {

/// Unjoins the last token of out: what it was joined to is not what comes next.
void drop_trailing_joint(TokenStream& out) {
  if (!out.empty() && out[out.size() - 1].kind == TokenKind::Punct) out.raw_tokens().back().joint = false;
}

}  // namespace

// The tokens after a cut, and after the end of v (often a window on a larger stream), are
// not the ones a punct before them was joined to.
TokenStream copy_without(TokenView v, const std::vector<std::pair<std::size_t, std::size_t>>& cut) {
  TokenStream out;
  out.reserve(v.size());
  std::vector<std::size_t> open;  // indices in out of groups still open
  std::size_t next_cut = 0;
  for (std::size_t i = 0; i < v.size();) {
    if (next_cut < cut.size() && cut[next_cut].first == i) {
      i = cut[next_cut].second;
      ++next_cut;
      drop_trailing_joint(out);
      continue;
    }
    const Token& t = v[i];
    if (t.kind == TokenKind::Open) {
      open.push_back(out.size());
      out.append(t);
    } else if (t.kind == TokenKind::Close) {
      std::size_t h = open.back();
      open.pop_back();
      out.append(t);
      out.raw_tokens()[h].extent = static_cast<std::uint32_t>(out.size() - h);
    } else {
      out.append(t);
    }
    ++i;
  }
  drop_trailing_joint(out);
  return out;
}

bool same_tokens(TokenView a, TokenView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Token& x = a[i];
    const Token& y = b[i];
    if (x.kind != y.kind || x.text != y.text || x.raw != y.raw || x.punct != y.punct ||
        x.delim != y.delim || x.extent != y.extent)
      return false;
    if (x.kind == TokenKind::Punct && x.joint != y.joint) return false;
  }
  return true;
}

std::string quote_string(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace qv
