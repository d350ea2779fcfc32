// Tests of quorvec-expand's walk and splice: items in bodies, notes, derive inputs, the untouched source kept byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "expand.h"
#include "format.h"
#include "items.h"
#include "splice.h"
#include "syntax/lexer.h"

namespace {

using qv::expand::expand_source;
using qv::expand::ExpandOutcome;

constexpr std::string_view kImplUle = "unsafe impl quorvec::ule::ULE for ";
constexpr std::string_view kNoRepr =
    "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
constexpr std::string_view kNoReprVar =
    "derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";

/// A source made of untouched text and macro items, alternating: text, item, text, item, ..., text.
struct Pieces {
  std::vector<std::string> parts;

  std::string source() const {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
  }
};

/// Checks that every untouched part comes out byte for byte, and each item as its expansion.
void expect_spliced(const Pieces& p, const ExpandOutcome& o, std::string_view expansion_mark) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < p.parts.size(); ++n) {
    const std::string& part = p.parts[n];
    if (n % 2 == 0) {
      ASSERT_EQ(o.text.compare(at, part.size(), part), 0)
          << "untouched part " << n / 2 << " differs at byte " << at << ":\n" << o.text;
      at += part.size();
      continue;
    }
    // The expansion runs up to where the next untouched part starts (the last one ends the text;
    // the others must not occur in the expansion).
    const std::string& next = p.parts[n + 1];
    bool last = n + 2 == p.parts.size();
    std::size_t end = last ? o.text.size() - std::min(next.size(), o.text.size()) : o.text.find(next, at);
    ASSERT_NE(end, std::string::npos) << o.text;
    std::string expansion = o.text.substr(at, end - at);
    EXPECT_NE(expansion.find(expansion_mark), std::string::npos) << "item " << n / 2 << ": " << expansion;
    EXPECT_EQ(expansion.find("derive(ULE"), std::string::npos) << expansion;
    at = end;
  }
  EXPECT_EQ(at, o.text.size());
}

TEST(ExpandWalk, ExpandsItemsInFunctionImplAndTraitBodiesAndBlocks) {
  const std::string item = "#[derive(ULE)] #[repr(C, packed)] struct Local { a: u8 }";
  const std::vector<Pieces> cases = {
      {{"fn main() {\n    let x = 1;\n    ", item, "\n    let _ = x;\n}\n"}},
      {{"impl S {\n    pub fn f(&self) -> u8 {\n        ", item, "\n        0\n    }\n}\n"}},
      {{"trait T {\n    fn f() {\n        ", item, "\n    }\n}\n"}},
      {{"const _: () = {\n    ", item, "\n};\n"}},
      {{"fn g() { run(|| { ", item, " }); }\n"}},
      {{"fn h(x: u8) { match x { 0 => { ", item, " } _ => {} } }\n"}},
      {{"fn u() { unsafe { ", item, " } let v = [{ ", item, " }]; }\n"}},
      {{"mod a { mod b { fn c() { ", item, " } } }\n"}},
      {{"fn outer() { fn inner() { ", item, " } struct Plain; }\n"}},
  };
  for (const Pieces& p : cases) {
    std::string source = p.source();
    SCOPED_TRACE(source);
    ExpandOutcome o = expand_source(source, "t.rs");
    EXPECT_EQ(o.error_count, 0u) << ::testing::PrintToString(o.diagnostics);
    EXPECT_EQ(o.expansions, p.parts.size() / 2);
    expect_spliced(p, o, std::string(kImplUle) + "Local");
  }
}

struct DiagnosticCase {
  std::string source;
  std::vector<std::string> diagnostics;
  std::size_t calls = 0;
};

void expect_diagnostics(const std::vector<DiagnosticCase>& cases) {
  for (const DiagnosticCase& c : cases) {
    SCOPED_TRACE(c.source);
    ExpandOutcome o = expand_source(c.source, "t.rs");
    EXPECT_EQ(o.diagnostics, c.diagnostics);
    EXPECT_EQ(o.expansions, c.calls);
    if (c.calls == 0) {
      EXPECT_EQ(o.text, c.source);
    }
  }
}

TEST(ExpandWalk, ReportsErrorsInBodiesAtTheirPositions) {
  expect_diagnostics({
      {"fn main() {\n    #[derive(ULE)]\n    struct NoRepr { a: u8 }\n}\n",
       {"t.rs:3:5: error: " + std::string(kNoRepr)}, 1},
      {"impl S {\n    #[make_ule(X)]\n    fn f() {}\n}\n",
       {"t.rs:3:5: error: expected one of: `struct`, `enum`, `union`"}, 1},
      {"trait T { fn f() { const _: () = { #[derive(VarULE)] struct V { a: u8 } }; } }\n",
       {"t.rs:1:54: error: " + std::string(kNoReprVar)}, 1},
  });
}

// What rustc hands a derive, as a probe derive printing its input showed: the item without the
// derive attributes expanded so far (its own included), every other attribute kept. Misuse
// errors land on the item's first token, so they show it.
TEST(ExpandWalk, DerivesGetTheItemAsRustcHandsItOver) {
  expect_diagnostics({
      {"#[derive(Copy, Clone, ULE)]\nstruct S { a: u8 }\n", {"t.rs:2:1: error: " + std::string(kNoRepr)}, 1},
      {"/// Doc.\n#[derive(ULE, Copy)]\nstruct S { a: u8 }\n", {"t.rs:1:1: error: " + std::string(kNoRepr)}, 1},
      {"#[derive(Debug)]\n#[derive(ULE)]\n#[allow(unused)]\nstruct S { a: u8 }\n",
       {"t.rs:3:1: error: " + std::string(kNoRepr)}, 1},
      {"#[derive(ULE)]\n#[derive(VarULE)]\nstruct S { a: u8 }\n",
       {"t.rs:2:1: error: " + std::string(kNoRepr), "t.rs:3:1: error: " + std::string(kNoReprVar)}, 2},
      {"#[allow(unused)]\n#[derive(ULE, Clone, VarULE)]\nstruct S { a: u8 }\n",
       {"t.rs:1:1: error: " + std::string(kNoRepr), "t.rs:1:1: error: " + std::string(kNoReprVar)}, 2},
  });
}

TEST(ExpandWalk, NotesUsesItCannotExpand) {
  expect_diagnostics({
      {"macro_rules! m {\n    () => {\n        #[derive(ULE)]\n        struct S;\n    };\n}\n",
       {"t.rs:3:18: note: derive(ULE) in a macro_rules! body is not expanded"}},
      {"macro_rules! m {\n    ($n:ident) => {\n        #[$crate::make_ule($n)]\n        struct S;\n    };\n}\n",
       {"t.rs:3:19: note: #[make_ule] in a macro_rules! body is not expanded"}},
      {"wrap! {\n    #[derive(Clone, quorvec::ule::VarULE)]\n    struct S;\n}\n",
       {"t.rs:2:35: note: derive(VarULE) in the input of a macro call is not expanded"}},
      {"fn f() { let v = wrap!(#[make_varule(V)] struct S;); }\n",
       {"t.rs:1:26: note: #[make_varule] in the input of a macro call is not expanded"}},
      {"#[cfg_attr(feature = \"x\", derive(ULE))]\nstruct S;\n",
       {"t.rs:1:34: note: derive(ULE) behind cfg_attr is not expanded"}},
      {"#[cfg_attr(a, cfg_attr(b, make_ule(X)), derive(Debug, VarULE))]\nstruct S;\n",
       {"t.rs:1:27: note: #[make_ule] behind cfg_attr is not expanded",
        "t.rs:1:55: note: derive(VarULE) behind cfg_attr is not expanded"}},
      {"fn f() {\n    #[derive(ULE)]\n    let x = 1;\n}\n",
       {"t.rs:2:14: note: derive(ULE) on a statement is not expanded"}},
      // rustc reports such a derive itself and still expands what the item holds.
      {"#[derive(ULE)]\nimpl S {\n    #[make_ule(X)]\n    fn f() {}\n}\n",
       {"t.rs:1:10: note: derive(ULE) on an item that is not a struct, enum or union is not expanded",
        "t.rs:4:5: error: expected one of: `struct`, `enum`, `union`"}, 1},
      {"#[cfg_attr(test, derive(VarULE))]\n#[derive(ULE)]\n#[repr(C, packed)]\nstruct S { a: u8 }\n",
       {"t.rs:1:25: note: derive(VarULE) behind cfg_attr is not expanded"}, 1},
      {"macro_rules! m { () => { #[derive(Debug)] #[cfg(x)] struct S; } }\n#[cfg_attr(x, derive(Debug))] struct T;\n",
       {}},
  });
}

TEST(ExpandSplice, KeepsEverythingOutsideTheItemsByteForByte) {
  const std::string derive = "#[derive(ULE)]\n#[repr(C, packed)]\nstruct A { a: u8 }";
  const std::vector<Pieces> cases = {
      // Comments of every kind, blank lines, odd spacing, tabs, a comment after the item on its line.
      {{"\xEF\xBB\xBF//! Crate doc.\n\n/* block /* nested */ comment */\nfn   odd ( )->u8{ 1 }\n\n\n\t// tab\n",
        derive, " // after the item\n/// Doc of the next item.\nconst   C :u8=2;\n"}},
      // CRLF line endings, non-ASCII text before the item on its line, no newline at the end.
      {{"// é ü 漢字\r\nconst S: &str = \"a\r\nb\";\r\n/* 🎉 */ ", derive, "\r\nfn z() {}"}},
      // The item is the whole file; two items back to back; an item that starts with its doc comment.
      {{"", derive, ""}},
      {{"", derive, "\n// between\n", "/// Doc.\n#[derive(ULE)] #[repr(C, packed)] struct B(u8);", "\n"}},
      // An item glued to the one before it, and a nested one.
      {{"struct Glued;", derive, "\nmod m {\n    // inside\n    ", "#[derive(ULE)] #[repr(C, packed)] struct C(u8);",
        "   /* trailing */\n}\n"}},
  };
  for (const Pieces& p : cases) {
    std::string source = p.source();
    SCOPED_TRACE(source);
    ExpandOutcome o = expand_source(source, "t.rs");
    EXPECT_EQ(o.error_count, 0u) << ::testing::PrintToString(o.diagnostics);
    expect_spliced(p, o, kImplUle);
  }
}

TEST(ExpandSplice, FindsWhereTheLastTokenOfAnItemEnds) {
  // The first item of each source, which ends with the kind of token named.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"#[make_ule(X)] struct S { a: u8 }  // x", "#[make_ule(X)] struct S { a: u8 }"},
      {"#[make_ule(X)] struct S;\n", "#[make_ule(X)] struct S;"},
      {"#[make_ule(X)] 'a", "#[make_ule(X)] 'a"},
      {"#[make_ule(X)] r#foo ", "#[make_ule(X)] r#foo"},
      {"#[make_ule(X)] \"a\r\nb\" ", "#[make_ule(X)] \"a\r\nb\""},
      {"#[make_ule(X)] 1.5e3f64 ", "#[make_ule(X)] 1.5e3f64"},
      {"#[make_ule(X)]\n/// doc\n", "#[make_ule(X)]\n/// doc"},
      {"#[make_ule(X)]\r\n/// doc\r\n", "#[make_ule(X)]\r\n/// doc"},
      {"#[make_ule(X)] /** doc /* nested */ */ ", "#[make_ule(X)] /** doc /* nested */ */"},
      {"/* é */ /** ü */ struct S(u8) ; ", "/** ü */ struct S(u8) ;"},
      {"é; struct T { x: [u8; { 2 }] }\n", "struct T { x: [u8; { 2 }] }"},
  };
  for (const auto& [source, item] : cases) {
    SCOPED_TRACE(source);
    qv::SourceMap map;
    qv::LexResult lexed = qv::lex(source, &map);
    ASSERT_TRUE(lexed.ok) << lexed.error.message;
    qv::TokenView v = lexed.tokens.view();
    qv::expand::ItemSpan span = qv::expand::next_item(v, 0);
    if (v[0].is_ident("é")) span = qv::expand::next_item(v, span.end);
    qv::expand::SourceOffsets offsets(source, map);
    std::size_t begin = offsets.begin_of(v[span.begin]);
    std::size_t end = offsets.end_of(v.sub(span.begin, span.end));
    EXPECT_EQ(source.substr(begin, end - begin), item);
  }
}

TEST(ExpandSplice, FormatsEachItemAndIndentsItLikeItsLine) {
  const std::string source =
      "fn keep( ) {}\n"
      "mod m {\n"
      "    #[derive(ULE)] #[repr(C, packed)] struct X { a: u8 }\n"
      "}\n"
      "#[derive(VarULE)] #[repr(C, packed)] struct Y { a: u8, b: str }\n";
  std::vector<std::string> seen;
  qv::expand::ItemFormatter fake = [&](const std::vector<std::string>& items) {
    seen = items;
    // The first item formats to text with a string literal across lines; the second fails.
    return std::vector<std::optional<std::string>>{"struct X {\n    a: u8,\n}\n\nconst S: &str = \"one\ntwo\";",
                                                   std::nullopt};
  };
  ExpandOutcome o = expand_source(source, "t.rs", {&fake});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].rfind("#[repr(C, packed)] struct X { a: u8 }\n\n", 0), 0u) << seen[0];
  EXPECT_EQ(o.text,
            "fn keep( ) {}\n"
            "mod m {\n"
            "    struct X {\n"
            "        a: u8,\n"
            "    }\n"
            "\n"
            "    const S: &str = \"one\n"
            "two\";\n"
            "}\n" +
                seen[1] + "\n");
}

}  // namespace
