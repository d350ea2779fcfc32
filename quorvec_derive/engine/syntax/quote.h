// Quasi-quoting builder: generated code written as the Rust text it produces.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "syntax/code_writer.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {

/// A named placeholder value for quote(): `$name` in the template is replaced by
/// the tokens of a view or of a stream (whose text is copied as it is, or taken
/// over from a stream passed as an rvalue where the template names it last).
struct Arg {
  StrView name;
  TokenView tokens;
  const TokenStream* stream = nullptr;
  TokenStream* movable = nullptr;

  Arg(StrView n, TokenView v) : name(n), tokens(v) {}
  Arg(StrView n, const TokenStream& s) : name(n), stream(&s) {}
  Arg(StrView n, TokenStream&& s) : name(n), stream(&s), movable(&s) {}
};

/// A template prepared once and expanded many times: lexed, printed into text
/// pieces between its placeholders, with the groups that hold placeholders
/// known. Expanding it writes text; nothing is lexed again.
class Template {
 public:
  /// Placeholders a template may have.
  static constexpr std::size_t kMaxPlaceholders = 32;

  /// Prepares the template; its own tokens will carry `pos`. A template that does not lex is an internal stop.
  explicit Template(StrView text, Pos pos = kCallSite);
  Template(const Template&) = delete;
  ~Template();
  Template& operator=(const Template&) = delete;

  /// Appends the template to out with each `$name` replaced by its argument.
  void expand(TokenStream& out, std::initializer_list<Arg> args) const { expand_at(out, args, pos_); }
  TokenStream expanded(std::initializer_list<Arg> args) const;
  /// Appends the template with its own tokens at pos; an unknown placeholder is an internal stop.
  void expand_at(TokenStream& out, std::initializer_list<Arg> args, Pos pos) const;
  Pos pos() const { return pos_; }

 private:
  /// A template token as printed into its piece; offset is relative to the piece.
  struct TokenInfo {
    std::uint32_t offset = 0;
    std::uint32_t len = 0;
    TokenKind kind = TokenKind::Punct;
    Delim delim = Delim::None;
    bool joint = false;
    bool raw = false;
    bool holds_placeholder = false;  ///< Open or Close of a group with a placeholder inside.
    std::uint32_t first_hole = 0;    ///< Such a group: the placeholders inside it, first to last.
    std::uint32_t last_hole = 0;
  };
  /// The template's own tokens between two placeholders, printed.
  struct Piece {
    std::uint32_t begin = 0;  ///< Text in text_.
    std::uint32_t end = 0;
    std::uint32_t tokens_begin = 0;  ///< Tokens in tokens_.
    std::uint32_t tokens_end = 0;
    std::uint32_t around_begin = 0;  ///< Delimiters around placeholders, in around_.
    std::uint32_t around_end = 0;
    std::uint32_t ends_begin = 0;  ///< Ends of top-level items, in item_ends_.
    std::uint32_t ends_end = 0;
    BakedText baked;  ///< All but the text, which is viewed into text_ when written.
  };

  void write_piece(CodeWriter& w, const Piece& piece, int group_base, Pos pos,
                   const Array<std::uint32_t, kMaxPlaceholders + 1>& marked_before) const;
  static void mark_token(CodeWriter& w, const BakedPlacement& at, const TokenInfo& info, Pos pos);
  const Arg& find_arg(std::initializer_list<Arg> args, StrView name) const;

  Str source_;
  Str text_;
  Vec<Piece> pieces_;  ///< One more than there are placeholders.
  Vec<Str> holes_;
  Vec<bool> last_use_;  ///< Per placeholder, whether no later one has its name.
  /// Per placeholder, where its argument is when they are listed in the order their names first
  /// appear, as most callers list them: looked at before the others are searched.
  Vec<std::uint32_t> arg_hint_;
  Vec<TokenInfo> tokens_;
  Vec<std::uint32_t> around_;  ///< Indices in tokens_ of the delimiters of groups with placeholders.
  Vec<std::uint32_t> item_ends_;  ///< Per piece, offsets past the tokens that end a top-level item.
  Pos pos_;
};

/// The text of a template literal as a template argument, for `_rust`.
template <std::size_t N>
struct TemplateLiteral {
  char chars[N];
  constexpr TemplateLiteral(const char (&s)[N]) {  // NOLINT: from the literal
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr StrView view() const { return {chars, N - 1}; }
};

/// `"impl $Name {}"_rust`: the template of a literal, prepared on first use and
/// immutable after that, like a constant whose value takes a moment to compute.
template <TemplateLiteral S>
const Template& operator""_rust() {
  static const Template prepared(S.view());
  return prepared;
}

/// Appends the template's tokens to out. Template tokens carry `pos` (or the
/// template's own position); `$name` is replaced by the tokens of the argument
/// of that name, which keep theirs. Naming an unknown placeholder is an internal stop.
void quote(TokenStream& out, const Template& tmpl, std::initializer_list<Arg> args = {}, Pos pos = kCallSite);
/// Returns the tokens of the template, as quote() would append them.
TokenStream quoted(const Template& tmpl, std::initializer_list<Arg> args = {}, Pos pos = kCallSite);

/// The same for template text prepared on each call: for text made at run time;
/// a literal should be a `_rust` template, which is prepared once.
void quote(TokenStream& out, StrView tmpl, std::initializer_list<Arg> args = {}, Pos pos = kCallSite);
TokenStream quoted(StrView tmpl, std::initializer_list<Arg> args = {}, Pos pos = kCallSite);

/// Joins parts with `sep` between them (no trailing separator).
TokenStream join(std::initializer_list<TokenView> parts, StrView sep);
template <class Container>
TokenStream join_all(const Container& parts, StrView sep) {
  TokenStream out;
  bool first = true;
  for (const auto& p : parts) {
    if (!first) out.punct(sep);
    first = false;
    out.append(p);
  }
  return out;
}

/// Single-token streams, handy as placeholder values.
TokenStream ident_tokens(StrView name, Pos pos = kCallSite);
TokenStream usize_literal(std::uint64_t value);

}  // namespace qv
