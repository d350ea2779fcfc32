// Writing generated code as text: spacing, marks for positioned tokens, whole input trees as runs.
#pragma once

#include <cstdint>

#include "syntax/str.h"
#include "syntax/token.h"

namespace qv {

/// How text that was printed once and is written many times, such as a piece of a
/// template, begins and ends: its first two tokens are spaced again against what
/// precedes them. The ends of top-level items it holds (offsets just past the tokens
/// that end them) are kept with it, and count where the text starts at top level.
struct BakedText {
  TokenClass first;
  std::uint32_t first_len = 0;     ///< Bytes of the first token's text.
  bool has_second = false;
  /// The space between the first two tokens depends on what precedes the first (`:`, `!`, `<`, `>`, `*`, `-`).
  bool second_depends_on_prev = false;
  TokenClass second;
  std::uint32_t second_begin = 0;  ///< Where the second token's text starts.
  TokenClass last;
  Spacer end;                      ///< State after the last token.
  int first_angle = 0;             ///< How the first token changed the angle depth, as printed.
  int angle_delta = 0;             ///< How the whole text changes it.
  int group_depth = 0;             ///< Groups the text leaves open (negative: closes).
};

/// Where the bytes of a BakedText landed: offset x of the baked text is now at_(x).
struct BakedPlacement {
  std::uint32_t start = 0;
  /// Offsets below it keep their place: the first token's, and the space after it where the
  /// respacing took that out (an invisible delimiter there, which takes no text, stays after the token).
  std::uint32_t kept = 0;
  std::int64_t shift = 0;  ///< Added to the other offsets.
  std::uint32_t at(std::uint32_t x) const {
    return static_cast<std::uint32_t>(x < kept ? start + x : static_cast<std::int64_t>(start + x) + shift);
  }
};

/// What a fragment of code is spaced as if written after: an opening parenthesis.
inline constexpr TokenClass kFragmentStart{TokenKind::Open, Delim::Paren, 0, TokenClass::kOpen};

/// Appends generated code to a stream, which becomes (or stays) a text stream.
class CodeWriter {
 public:
  explicit CodeWriter(TokenStream& out);

  /// One token: spacing, its text, and a mark when it has a position or comes from the input.
  void token(const Token& t);
  /// Tokens of a view; unmodified input trees become Input runs, other groups get marked delimiters.
  void tokens(TokenView v);
  /// The code of another text stream.
  void code(const TokenStream& other);
  /// The same, with other's text taken over when that saves copying it; other is left unusable.
  void take(TokenStream& other);
  /// Baked text.
  BakedPlacement baked(const BakedText& b, StrView text);
  /// Records the ends of top-level items that baked text written at p holds.
  void items_end(const BakedPlacement& p, Span<std::uint32_t> item_ends);

  /// A token written without a mark; returns the offset of its text.
  std::uint32_t plain(const TokenClass& c, StrView text);
  void mark(const Mark& m) { t_.code.marks.push_back(m); }
  int group_depth() const { return t_.w.depth; }
  /// Makes room for `bytes` more text.
  void reserve(std::size_t bytes) { t_.code.text.reserve(t_.code.text.size() + bytes); }
  /// Makes the last token, if a punct, stand alone: nothing written next joins it.
  void unjoin_last();
  int angle_depth() const { return t_.w.spacer.angle_depth(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(t_.code.text.size()); }

 private:
  /// The space before a token of class c, if one is due; returns where the token starts.
  std::uint32_t space_for(const TokenClass& c);
  void splice(TokenStream& other, bool take_buffers);
  /// Records that a token of class c was written at [at, end).
  void noted(const TokenClass& c, std::uint32_t at, std::uint32_t end);
  /// Keeps the stream's second token (the first is kept by noted); both are spaced again where it is appended.
  void second_starts(const TokenClass& c, std::uint32_t at);
  /// Keeps track of open groups and of where top-level items end, for a token just written.
  void nest(const TokenClass& c);
  void leaf(const Token& t, bool marked);
  /// Whether the subtree at i is unmodified input that rustc can get back as it came.
  static bool pristine(TokenView v, std::size_t i);

  /// Makes out a text stream ready for writing and returns its text.
  static stream_parts::Text& text_of(TokenStream& out);

  stream_parts::Text& t_;  ///< Of the stream written to.
};

/// The text of a token as the printer writes it (`r#` for raw identifiers; nothing for invisible delimiters).
void append_token_text(Str& out, const Token& t);

}  // namespace qv
