// Lexer: Rust source text to a flat token buffer.
#pragma once

#include <cstdint>

#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {

/// Line and column (1-based, columns count Unicode scalar values) of a position.
struct LineCol {
  std::uint32_t line = 1;
  std::uint32_t col = 1;
};

/// Position table the lexer fills: entry p describes Pos p; entry 0 is the call site.
struct SourceMap {
  Vec<LineCol> entries{LineCol{}};
  Pos add(LineCol lc) {
    entries.push_back(lc);
    return static_cast<Pos>(entries.size() - 1);
  }
  LineCol at(Pos p) const { return p < entries.size() ? entries[p] : LineCol{}; }
};

struct LexError {
  Str message;
  LineCol where;
};

struct LexResult {
  TokenStream tokens;
  bool ok = true;
  LexError error;  ///< Set when !ok.
};

/// Lexes source text. With a map, every token gets a fresh position recorded
/// in it and is marked from_input; without one, every token gets `fixed`.
/// Comments vanish; doc comments become `#[doc = r"..."]` (`#![...]` for inner), or an
/// escaped string where the text would need more `#` than a raw string may have.
/// With `offsets`, it receives the byte offset where each token starts.
LexResult lex(StrView source, SourceMap* map, Pos fixed = kCallSite,
              Vec<std::uint32_t>* offsets = nullptr);

/// Whether name is the text of one identifier token (written `r#name` when raw).
bool is_identifier(StrView name, bool raw);

/// Whether text is the source of one literal token as rustc hands it over, newlines already
/// normalized; a `-` may lead a number, as in the literals that macros make from negative values.
bool is_literal(StrView text);

}  // namespace qv
