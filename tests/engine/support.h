// Test helpers: lexing fixtures, canonical token shapes, finding compile errors.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/result.h"
#include "unsized_fields.h"
#include "utils.h"

namespace qv::test {

/// Lexes a fixture; fails the test if it does not lex.
inline TokenStream tokens_of(std::string_view src, SourceMap* map = nullptr) {
  LexResult r = lex(src, map, kCallSite);
  EXPECT_TRUE(r.ok) << r.error.message << " in: " << src;
  return std::move(r.tokens);
}

/// Tokens as a macro_rules! expansion hands them over, from lexed text in which two markers stand
/// for what source text cannot spell: `__none[...]` becomes an invisible group (as a fragment
/// such as `$t:ty` arrives) and the identifier `__crate` becomes `$crate`. Positions are kept.
inline TokenStream with_fragment_markers(const TokenStream& lexed) {
  TokenView v = lexed.view();
  Vec<std::pair<std::size_t, std::size_t>> cut;
  std::vector<std::size_t> groups;  // indices in the output of the groups to make invisible
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].is_ident("__none") && i + 1 < v.size() && v[i + 1].is_open(Delim::Bracket)) {
      cut.emplace_back(i, i + 1);
      groups.push_back(i + 1 - cut.size());
    }
  }
  TokenStream out = copy_without(v, cut);
  Vec<Token>& raw = out.raw_tokens();
  for (std::size_t g : groups) {
    raw[g].delim = Delim::None;
    raw[g + raw[g].extent - 1].delim = Delim::None;
  }
  for (Token& t : raw)
    if (t.is_ident("__crate")) t.text = "$crate";
  return out;
}

/// Lexes a fixture written with the markers of with_fragment_markers.
inline TokenStream fragment_tokens_of(std::string_view src, SourceMap* map = nullptr) {
  return with_fragment_markers(tokens_of(src, map));
}

/// Lexes and parses a fixture item.
inline Item item_of(std::string_view src) {
  Result<Item> r = parse_item(tokens_of(src));
  if (!r) ADD_FAILURE() << r.error().message << " in: " << src;
  return r ? std::move(r.value()) : Item();
}

inline const char* open_text(Delim d) {
  switch (d) {
    case Delim::Paren: return "(";
    case Delim::Brace: return "{";
    case Delim::Bracket: return "[";
    case Delim::None: break;
  }
  return "Â«";  // invisible groups show as guillemets
}

inline const char* close_text(Delim d) {
  switch (d) {
    case Delim::Paren: return ")";
    case Delim::Brace: return "}";
    case Delim::Bracket: return "]";
    case Delim::None: break;
  }
  return "Â»";
}

/// Tokens as one space-separated line; spacing and positions don't matter, token boundaries do.
inline std::string shape(TokenView tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident: out += (t.raw ? "r#" : "") + t.text; break;
      case TokenKind::Literal: out += t.text; break;
      case TokenKind::Punct: out += t.punct; break;
      case TokenKind::Open: out += open_text(t.delim); break;
      case TokenKind::Close: out += close_text(t.delim); break;
    }
  }
  return out;
}

/// The shape of Rust text, for comparing generated tokens with an expected text.
inline std::string shape_of(std::string_view src) { return shape(tokens_of(src)); }

/// Generated code in full: its text, every mark and the item ends, all that rustc is handed.
inline std::string written(TokenStream s) {
  const Code& code = s.code();
  std::string out = code.text;
  for (const Mark& m : code.marks) {
    out += "\n" + std::to_string(m.offset) + "+" + std::to_string(m.len) + " @" + std::to_string(m.pos) + "x" +
           std::to_string(m.count) + " kind " + std::to_string(static_cast<int>(m.kind)) + " delim " +
           std::to_string(static_cast<int>(m.delim)) + (m.joint ? " joint" : "") + (m.raw ? " raw" : "") +
           (m.from_input ? " input" : "");
  }
  out += "\nends";
  for (std::uint32_t e : code.item_ends) out += " " + std::to_string(e);
  return out;
}

/// A fixture item whose tokens are input tokens, each at its own position.
inline Item input_item_of(std::string_view src, SourceMap& map) {
  Result<Item> r = parse_item(tokens_of(src, &map));
  if (!r) ADD_FAILURE() << r.error().message << " in: " << src;
  return r ? std::move(r.value()) : Item();
}

struct FoundError {
  std::string message;
  Pos start = kCallSite;
  Pos end = kCallSite;
};

/// The first `::core::compile_error! { "..." }` in tokens, with its message unescaped.
inline std::optional<FoundError> find_compile_error(TokenView t) {
  for (std::size_t i = 0; i + 7 < t.size(); ++i) {
    if (t[i].is_punct(':') && t[i + 2].is_ident("core") && t[i + 5].is_ident("compile_error") &&
        t[i + 6].is_punct('!') && t[i + 7].is_open(Delim::Brace) && i + 8 < t.size()) {
      const std::string& lit = t[i + 8].text;
      std::string msg;
      for (std::size_t k = 1; k + 1 < lit.size(); ++k) {
        if (lit[k] == '\\' && k + 2 < lit.size()) {
          char c = lit[++k];
          msg += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
          msg += lit[k];
        }
      }
      return FoundError{msg, t[i].pos, t[i + 8].pos};
    }
  }
  return std::nullopt;
}

/// An attribute macro entry (`make_ule`, `make_varule`) on `item` with the argument `arg`.
/// Positions: line 1 is the argument, the item starts on line 2.
inline Expansion attribute_call(Expansion (*entry)(const TokenStream&, const TokenStream&), const std::string& arg,
                                const std::string& item, SourceMap& map) {
  TokenStream both = tokens_of(arg + "\n" + item, &map);
  TokenStream attr_tokens;
  TokenStream item_tokens;
  for (std::size_t k = 0; k < both.size(); k = both.view().next(k)) {
    (map.at(both[k].pos).line == 1 ? attr_tokens : item_tokens).append(both.view().sub(k, both.view().next(k)));
  }
  return entry(attr_tokens, item_tokens);
}

/// One line per top-level item of the output: its tokens before the body or `;`,
/// attributes left out; a compile error reads `error: ⟨message⟩`.
inline std::vector<std::string> heads(TokenView t) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i].is_punct('#') && i + 1 < t.size() && t[i + 1].is_open(Delim::Bracket)) {
      i = t.next(i + 1);
      continue;
    }
    std::size_t start = i;
    while (i < t.size() && !t[i].is_open(Delim::Brace) && !t[i].is_punct(';')) i = t.next(i);
    std::size_t end = i < t.size() ? t.next(i) : i;
    std::optional<FoundError> error = find_compile_error(t.sub(start, end));
    out.push_back(error ? "error: " + error->message : shape(t.sub(start, i)));
    i = end;
  }
  return out;
}

/// Expected heads written as Rust text, errors as `error: ⟨message⟩`.
inline std::vector<std::string> heads_of(std::initializer_list<const char*> texts) {
  std::vector<std::string> out;
  for (std::string_view text : texts) out.push_back(text.starts_with("error: ") ? std::string(text) : shape_of(text));
  return out;
}

/// "line:col" of a position.
inline std::string where(const SourceMap& map, Pos p) {
  if (p == kCallSite) return "call site";
  LineCol lc = map.at(p);
  return std::to_string(lc.line) + ":" + std::to_string(lc.col);
}

/// A misuse case: the fixture, the message and the line:col where it is reported.
struct MessageRow {
  const char* src;
  const char* message;
  const char* where;
};

/// Checks that a derive entry answers the fixture with exactly one error, the row's, at the row's position.
inline void expect_only_error(Expansion (*entry)(const TokenStream&), const MessageRow& row) {
  SourceMap map;
  Expansion e = entry(tokens_of(row.src, &map));
  ASSERT_FALSE(e.stop) << row.src;
  std::optional<FoundError> err = find_compile_error(e.tokens);
  ASSERT_TRUE(err) << row.src;
  EXPECT_EQ(err->message, row.message) << row.src;
  EXPECT_EQ(where(map, err->start), row.where) << row.src;
  EXPECT_EQ(err->start, err->end) << row.src;
  EXPECT_EQ(e.tokens.size(), 10u) << "the error is the whole output: " << row.src;
}

/// A struct's fields split as the #[make_varule] driver splits them (no helper attributes read).
struct SplitFields {
  Vec<FieldInfo> sized;
  std::optional<UnsizedFields> unsized;
};

inline SplitFields split_fields(const Item& item) {
  SplitFields out;
  Vec<UnsizedField> unsized;
  for (std::size_t i = 0; i < item.fields.list.size(); ++i) {
    Result<UnsizedField> f = UnsizedField::make(item, item.fields.list[i], i, std::nullopt);
    if (f) {
      unsized.push_back(std::move(f.value()));
    } else {
      out.sized.push_back(FieldInfo::new_for_field(item, item.fields.list[i], i));
    }
  }
  out.unsized = UnsizedFields::make(std::move(unsized), std::nullopt);
  return out;
}

}  // namespace qv::test
