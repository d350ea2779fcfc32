// Token model: a flat buffer of Rust token trees with position handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Handle into a position table that the caller owns; kCallSite is the macro use.
using Pos = std::uint32_t;
inline constexpr Pos kCallSite = 0;

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delim : std::uint8_t { Paren, Brace, Bracket, None };

/// One token of a flat token-tree buffer. A group is an Open token, its
/// contents and a Close token; Open::extent counts all three parts, so a
/// subtree is skipped in O(1) and nothing in the model is recursive.
struct Token {
  TokenKind kind = TokenKind::Punct;
  Delim delim = Delim::None;  ///< Open and Close.
  bool raw = false;           ///< Ident written `r#name`; text holds `name`.
  bool joint = false;         ///< Punct joined to the punct that follows it.
  bool from_input = false;    ///< Unmodified token of the macro input, named by pos.
  char punct = 0;             ///< Punct character.
  std::uint32_t extent = 1;   ///< Open: tokens up to and including the matching Close.
  Pos pos = kCallSite;
  std::string text;           ///< Ident name or literal source text.

  bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char c) const { return kind == TokenKind::Punct && punct == c; }
  bool is_open(Delim d) const { return kind == TokenKind::Open && delim == d; }
};

/// A read-only window on consecutive tokens; it must hold whole subtrees.
struct TokenView {
  const Token* first = nullptr;
  std::size_t count = 0;

  const Token* begin() const { return first; }
  const Token* end() const { return first + count; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const Token& operator[](std::size_t i) const { return first[i]; }
  TokenView sub(std::size_t from, std::size_t to) const { return {first + from, to - from}; }
  /// Index just past the token tree starting at i.
  std::size_t next(std::size_t i) const { return i + first[i].extent; }
  /// Contents of the group whose Open token is at i, without its delimiters.
  TokenView inner(std::size_t i) const { return {first + i + 1, first[i].extent - 2}; }
};

/// An owned token buffer, built by appending tokens, views and groups.
class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(TokenView v) { append(v); }

  TokenView view() const { return {tokens_.data(), tokens_.size()}; }
  operator TokenView() const { return view(); }  // NOLINT: views are cheap
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }
  void reserve(std::size_t n) { tokens_.reserve(n); }
  void clear() { tokens_.clear(); }

  void append(TokenView v) { tokens_.insert(tokens_.end(), v.begin(), v.end()); }
  void append(const Token& t) { tokens_.push_back(t); }
  void append(Token&& t) { tokens_.push_back(std::move(t)); }

  void ident(std::string_view name, Pos pos = kCallSite, bool raw = false);
  /// Appends a run of punctuation such as `::` or `->`: all but the last joint.
  void punct(std::string_view chars, Pos pos = kCallSite);
  void literal(std::string_view source_text, Pos pos = kCallSite);
  void string_literal(std::string_view value, Pos pos = kCallSite);
  void unsuffixed_int(std::uint64_t value, Pos pos = kCallSite);
  void suffixed_int(std::uint64_t value, std::string_view suffix, Pos pos = kCallSite);

  /// Opens a group; returns the handle that close_group takes.
  std::size_t open_group(Delim d, Pos pos = kCallSite);
  void close_group(std::size_t handle);
  /// Appends `d( inner )` as one group.
  void group(Delim d, TokenView inner, Pos pos = kCallSite);

  std::vector<Token>& raw_tokens() { return tokens_; }
  const std::vector<Token>& raw_tokens() const { return tokens_; }

 private:
  std::vector<Token> tokens_;
};

/// Copies v with the token trees at the given (sorted, disjoint, whole-subtree)
/// index ranges left out, fixing the extents of the groups around them; a punct
/// joined to a range left out, or ending the copy, is no longer joined.
TokenStream copy_without(TokenView v, const std::vector<std::pair<std::size_t, std::size_t>>& cut);

/// True when both hold the same tokens (kind, text, spacing, delimiters); positions are ignored.
bool same_tokens(TokenView a, TokenView b);

/// Escapes text as the body of a Rust string literal (quotes included).
std::string quote_string(std::string_view value);

}  // namespace qv
