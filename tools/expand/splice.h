// Source splicing: byte offsets of tokens, and the output made of untouched source and replacements.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/token.h"

namespace qv::expand {

/// Byte offsets in the lexed text of the tokens the lexer made from it.
class SourceOffsets {
 public:
  /// `map` is the one the lexer filled for `text`; both must outlive this object.
  SourceOffsets(std::string_view text, const SourceMap& map);

  /// Offset of the token's first byte.
  std::size_t begin_of(const Token& t);
  /// Offset just past the source text of the tokens (whole token trees, at least one).
  std::size_t end_of(TokenView tokens);

 private:
  std::size_t offset_of(LineCol lc);
  /// Offset just past the token whose first byte is at `begin`.
  std::size_t end_of_token(const Token& t, std::size_t begin);
  std::size_t comment_end(std::size_t begin) const;

  std::string_view text_;
  const SourceMap& map_;
  std::vector<std::size_t> line_starts_;
  // Where the last lookup ended: lookups mostly move forward, so they cost linear time in all.
  LineCol cursor_{0, 0};
  std::size_t cursor_offset_ = 0;
};

/// Builds the output: the source, with ranges of it replaced by other text.
class Splicer {
 public:
  /// With `sink`, the output goes to it in pieces as it is made and finish() returns nothing.
  explicit Splicer(std::string_view text, const std::function<void(std::string_view)>* sink = nullptr)
      : text_(text), sink_(sink) {}

  /// Puts `replacement` in place of [begin, end), which must follow the ranges replaced before.
  /// Its lines after the first get the indentation of the line it starts on.
  void replace(std::size_t begin, std::size_t end, std::string_view replacement);
  /// The output, with the rest of the source copied.
  std::string finish();

 private:
  /// The spaces and tabs that start the line on which `offset` lies; offsets only grow.
  std::string_view indent_at(std::size_t offset);
  /// Hands what is built so far to the sink, if there is one.
  void flush();

  std::string_view text_;
  const std::function<void(std::string_view)>* sink_;
  std::string out_;
  std::size_t copied_ = 0;      ///< The source up to here is in out_.
  std::size_t scanned_ = 0;     ///< The source up to here has been looked through for line starts.
  std::size_t line_start_ = 0;  ///< Start of the last line that begins before scanned_.
};

/// Appends `text`, with `indent` before each of its lines after the first, except empty lines and
/// lines that continue a multi-line literal.
void append_indented(std::string& out, std::string_view text, std::string_view indent);

}  // namespace qv::expand
