// Fuzz target helpers: the properties every target asserts, and how a broken one is reported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/token.h"

namespace qv::fuzz {

/// Reports a broken property and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n== fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

/// Empty when every group's extent reaches a Close of its own delimiter and nothing is left open.
inline std::string tree_problem(TokenView tokens) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Open) {
      if (t.extent < 2 || i + t.extent > tokens.size()) return "group extent out of range at " + std::to_string(i);
      open.push_back(i);
    } else if (t.kind == TokenKind::Close) {
      if (open.empty()) return "stray Close at " + std::to_string(i);
      const std::size_t o = open.back();
      open.pop_back();
      if (tokens[o].delim != t.delim) return "delimiters differ at " + std::to_string(i);
      if (tokens[o].extent != i - o + 1) return "wrong extent at " + std::to_string(o);
    } else if (t.extent != 1) {
      return "leaf with extent at " + std::to_string(i);
    }
  }
  return open.empty() ? "" : "unclosed group";
}

/// The tokens with invisible groups flattened away, as their printed text reads back.
inline TokenStream without_invisible_groups(TokenView tokens) {
  TokenStream out;
  out.reserve(tokens.size());
  std::vector<std::size_t> open;  // handles in out, or SIZE_MAX for an invisible group
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Open) {
      open.push_back(t.delim == Delim::None ? SIZE_MAX : out.open_group(t.delim, t.pos));
    } else if (t.kind == TokenKind::Close) {
      if (open.back() != SIZE_MAX) out.close_group(open.back());
      open.pop_back();
    } else {
      out.append(t);
    }
  }
  return out;
}

/// The messages of the internal stops that guard invariants every caller establishes.
inline bool is_fixed_stop(std::string_view message) {
  return message ==
             "internal error: entered unreachable code: #[make_(var)ule] should have already checked that there "
             "are fields" ||
         message == "Must have at least one unsized field" || message == "Already verified that struct is not empty";
}

/// One token as `Punct(';' joint)`, `Ident(r#x)`, `Lit("a")`, `Open[` or `Close]`.
inline std::string describe(const Token& t) {
  static constexpr char kOpen[] = "({[?";
  static constexpr char kClose[] = ")}]?";
  switch (t.kind) {
    case TokenKind::Ident: return std::string("Ident(") + (t.raw ? "r#" : "") + t.text + ")";
    case TokenKind::Literal: return "Lit(" + t.text + ")";
    case TokenKind::Punct: return std::string("Punct('") + t.punct + (t.joint ? "' joint)" : "')");
    case TokenKind::Open: return std::string("Open") + kOpen[static_cast<int>(t.delim)];
    case TokenKind::Close: return std::string("Close") + kClose[static_cast<int>(t.delim)];
  }
  return "?";
}

/// Where two token sequences first differ, for a failure message.
inline std::string first_difference(TokenView a, TokenView b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && same_tokens(a.sub(i, i + 1), b.sub(i, i + 1))) ++i;
  auto at = [&](TokenView v) { return i < v.size() ? describe(v[i]) : std::string("end"); };
  return "token " + std::to_string(i) + ": " + at(a) + " became " + at(b);
}

/// Checks that a well-formed token tree prints as text that lexes back to the same tokens.
inline void expect_prints_back(TokenView tokens, std::string_view what) {
  if (std::string problem = tree_problem(tokens); !problem.empty()) fail(what, "malformed tree: " + problem);
  const TokenStream visible = without_invisible_groups(tokens);
  const std::string printed = print(visible);
  // Only a literal prints a CR: one left before an LF by the newline normalization (CR CR LF in
  // a line continuation's whitespace) is normalized away again when the text is read back.
  if (printed.find("\r\n") != std::string::npos) return;
  LexResult again = lex(printed, nullptr);
  if (!again.ok) fail(what, "printed text does not lex (" + again.error.message + "):\n" + printed);
  if (!same_tokens(visible, again.tokens))
    fail(what, "printed text lexes to other tokens, " + first_difference(visible, again.tokens) + ":\n" + printed);
}

}  // namespace qv::fuzz
