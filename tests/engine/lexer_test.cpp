// Lexer tests: token shapes, spacing, doc comments, positions and errors on tricky Rust source.
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
namespace {

using namespace std::string_view_literals;

/// Tokens as `Ident(r#fn) Punct(':' joint) Lit("a") ( ... )`, groups shown by their delimiters.
std::string render(TokenView tokens) {
  // Both tables are indexed by the numeric value of Delim, so their order has to follow the enum:
  // parenthesis, brace, bracket, then the delimiter-less group. A reordered enum would print the
  // wrong brackets without any compile error.
  static constexpr const char* kOpen[] = {"(", "{", "[", "<invisible>"};
  static constexpr const char* kClose[] = {")", "}", "]", "</invisible>"};
  std::string out;
  for (const Token& t : tokens) {
    // The separator goes before each token except the first, so an empty token list renders as an
    // empty string. Rows made only of comments or a shebang rely on that.
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      // A raw identifier keeps its name without the prefix in text and the prefix in the raw flag,
      // so the r# has to be put back here; Ident(r#fn) means text is fn and raw is set.
      case TokenKind::Ident: out += "Ident(" + std::string(t.raw ? "r#" : "") + t.text + ")"; break;
      // The joint flag is part of the rendering, so a row fails when only the spacing between two
      // operator characters is wrong. A lifetime's quote comes out as three quotes in a row.
      case TokenKind::Punct: out += "Punct('" + std::string(1, t.punct) + (t.joint ? "' joint)" : "')"); break;
      // A literal's text already holds its prefix, quotes, hashes and suffix, so it is printed
      // unchanged and compared with the source spelling.
      case TokenKind::Literal: out += "Lit(" + t.text + ")"; break;
      case TokenKind::Open: out += kOpen[static_cast<int>(t.delim)]; break;
      case TokenKind::Close: out += kClose[static_cast<int>(t.delim)]; break;
    }
  }
  return out;
}

/// Empty when every Open's extent reaches a Close of the same delimiter that shares its pos.
std::string tree_problem(TokenView tokens) {
  // Indices of the groups still open, the innermost at the back. An explicit stack lets this check
  // handle the ten thousand levels of the nesting test without recursing.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Open) open.push_back(i);
    if (t.kind != TokenKind::Close) continue;
    // A Close with nothing open has to return here, because back() on an empty vector is
    // undefined.
    if (open.empty()) return "stray Close at " + std::to_string(i);
    const std::size_t o = open.back();
    open.pop_back();
    if (tokens[o].delim != t.delim) return "delimiters differ at " + std::to_string(i);
    // The extent counts both delimiters: an Open at index 4 whose Close is at index 6 must have
    // extent 3. Adding the extent to the Open's index therefore gives the first token after the
    // group.
    if (tokens[o].extent != i - o + 1) return "wrong extent at " + std::to_string(o);
    // A Close carries its Open's handle, not one for its own place in the source. When lexing ran
    // without a map all handles are equal, so this comparison then tells nothing.
    if (tokens[o].pos != t.pos) return "Close pos differs from Open pos at " + std::to_string(i);
  }
  // Groups left on the stack never met their Close; the loop alone cannot notice them.
  return open.empty() ? "" : "unclosed group";
}

std::string where(LineCol lc) { return std::to_string(lc.line) + ":" + std::to_string(lc.col); }

// One source and its expected rendering. Both are views, so whatever they point to must live until
// expect_tokens returns; the string literals used in the tables do.
struct Row {
  std::string_view src;
  std::string_view tokens;
};

/// Lexes each source with a map and compares the rendered tokens.
void expect_tokens(std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    SourceMap map;
    LexResult r = lex(row.src, &map);
    if (!r.ok) {
      // The failure is recorded and the loop goes on, so one bad source does not hide the results
      // of the rows after it. The tokens of a failed lex are not compared.
      ADD_FAILURE() << "`" << row.src << "` failed: " << r.error.message << " at " << where(r.error.where);
      continue;
    }
    EXPECT_EQ(render(r.tokens), row.tokens) << "source: `" << row.src << "`";
    // The rendering shows neither extents nor positions, so the group structure of each row needs
    // this separate check.
    EXPECT_EQ(tree_problem(r.tokens), "") << "source: `" << row.src << "`";
  }
}

// The prefix letters b, c, br, cr and rb are plain identifiers when no quote or hash follows, and
// r#x is one token only when written without a gap. In the whitespace row the C++ literal is split
// after \x85 and \xA8, because a hex escape would otherwise swallow the following d or e as
// another digit.
TEST(LexIdentifiers, PlainRawAndNonAscii) {
  expect_tokens({
      {"foo _ _x x1 r#fn r#type", "Ident(foo) Ident(_) Ident(_x) Ident(x1) Ident(r#fn) Ident(r#type)"},
      {"self Self crate super r#async r#dyn",
       "Ident(self) Ident(Self) Ident(crate) Ident(super) Ident(r#async) Ident(r#dyn)"},
      {"é ünïcödé 日本語 r#é x·y", "Ident(é) Ident(ünïcödé) Ident(日本語) Ident(r#é) Ident(x·y)"},
      {"r #x", "Ident(r) Punct('#') Ident(x)"},
      {"r#a#b", "Ident(r#a) Punct('#') Ident(b)"},
      {"b c br cr rb _0", "Ident(b) Ident(c) Ident(br) Ident(cr) Ident(rb) Ident(_0)"},
      // Vertical tab, form feed, NEL and LINE SEPARATOR are whitespace in Rust.
      {"a\vb\fc\xC2\x85" "d\xE2\x80\xA8" "e", "Ident(a) Ident(b) Ident(c) Ident(d) Ident(e)"},
  });
}

// A quote starts a char literal only if another quote closes it right after one character or
// escape. So 'a' is a literal, while in <'a, 'b> the second quote comes too late and both are
// lifetimes. The quote of a lifetime is joint although an identifier follows it, unlike operator
// characters, which are joint only before another one.
TEST(LexLifetimes, AreAJointQuoteAndAnIdentUnlessTheyAreChars) {
  expect_tokens({
      {"'a 'static '_", "Punct(''' joint) Ident(a) Punct(''' joint) Ident(static) Punct(''' joint) Ident(_)"},
      {"'r#a", "Punct(''' joint) Ident(r#a)"},
      {"'a: loop { break 'a; }",
       "Punct(''' joint) Ident(a) Punct(':') Ident(loop) { Ident(break) Punct(''' joint) Ident(a) Punct(';') }"},
      {"<'a, 'b>", "Punct('<') Punct(''' joint) Ident(a) Punct(',') Punct(''' joint) Ident(b) Punct('>')"},
      {"&'a T", "Punct('&') Punct(''' joint) Ident(a) Ident(T)"},
      {"'ß", "Punct(''' joint) Ident(ß)"},
      {"'a' 'ß' '😀' ' ' '\"'", "Lit('a') Lit('ß') Lit('😀') Lit(' ') Lit('\"')"},
      {R"('\n' '\'' '\\' '\u{1F600}' '\x7f' '\u{0}')",
       R"(Lit('\n') Lit('\'') Lit('\\') Lit('\u{1F600}') Lit('\x7f') Lit('\u{0}'))"},
      {"f('a', 'b')", "Ident(f) ( Lit('a') Punct(',') Lit('b') )"},
      {"'a'suffix 'a'_x", "Lit('a'suffix) Lit('a'_x)"},
      {R"(b'a' b'\'' b'\xff' b'\\' b'"')", R"(Lit(b'a') Lit(b'\'') Lit(b'\xff') Lit(b'\\') Lit(b'"'))"},
  });
}

TEST(LexNumbers, IntegersFloatsAndSuffixes) {
  expect_tokens({
      {"0 7 123 1_000 09 0x1F 0xff_ff 0o17 0b1010 0b_1",
       "Lit(0) Lit(7) Lit(123) Lit(1_000) Lit(09) Lit(0x1F) Lit(0xff_ff) Lit(0o17) Lit(0b1010) Lit(0b_1)"},
      {"1u8 1_u8 0x1F_u8 0xffu32 7i128 0usize 1f32",
       "Lit(1u8) Lit(1_u8) Lit(0x1F_u8) Lit(0xffu32) Lit(7i128) Lit(0usize) Lit(1f32)"},
      {"1.0 1e10 1E10 1.5E-3 1e+3 0e0 1_000.000_1 1.0f32 1e3f64 2.5e-3_f64",
       "Lit(1.0) Lit(1e10) Lit(1E10) Lit(1.5E-3) Lit(1e+3) Lit(0e0) Lit(1_000.000_1) Lit(1.0f32) Lit(1e3f64) "
       "Lit(2.5e-3_f64)"},
      // A hex digit `e` is not an exponent.
      {"1e3 0x1e3 0x1E3", "Lit(1e3) Lit(0x1e3) Lit(0x1E3)"},
      // `1.` is a float only when nothing that continues an expression follows the dot.
      {"1.", "Lit(1.)"},
      {"(1.) 1. + 2.;", "( Lit(1.) ) Lit(1.) Punct('+') Lit(2.) Punct(';')"},
      {"1..2", "Lit(1) Punct('.' joint) Punct('.') Lit(2)"},
      {"1..=2", "Lit(1) Punct('.' joint) Punct('.' joint) Punct('=') Lit(2)"},
      {"1.foo()", "Lit(1) Punct('.') Ident(foo) ( )"},
      {"1._x 1.é", "Lit(1) Punct('.') Ident(_x) Lit(1) Punct('.') Ident(é)"},
      {"1.0.foo", "Lit(1.0) Punct('.') Ident(foo)"},
      {"2.e3", "Lit(2) Punct('.') Ident(e3)"},
      // Tuple field access lexes `0.1` as one float, as rustc does; the parser splits it.
      {"x.0.1", "Ident(x) Punct('.') Lit(0.1)"},
      {"1#[2]", "Lit(1) Punct('#') [ Lit(2) ]"},
  });
}

// Escapes are checked but not decoded, so \x7f stays four characters in the text. The one change
// is that CR LF inside a literal becomes LF, in raw strings too. A raw string ends at a quote
// followed by as many hashes as opened it, so r#"a"## leaves one hash over as a separate punct.
TEST(LexStrings, EveryQuotedFormKeepsItsSourceText) {
  expect_tokens({
      {R"("" "a" "a\"b" "\\" "\n\t\r\0\'\"" "\x7f" "\u{1F600}" "\u{10_FFFF}" "é😀" "'")",
       R"(Lit("") Lit("a") Lit("a\"b") Lit("\\") Lit("\n\t\r\0\'\"") Lit("\x7f") Lit("\u{1F600}") )"
       R"(Lit("\u{10_FFFF}") Lit("é😀") Lit("'"))"},
      {"\"a\\\n   b\"", "Lit(\"a\\\n   b\")"},
      {"\"a\\\r\n   b\"", "Lit(\"a\\\n   b\")"},
      {"\"a\r\nb\"", "Lit(\"a\nb\")"},
      {R"("/* no comment */ // here")", R"(Lit("/* no comment */ // here"))"},
      {R"("a"suffix "a"_x)", R"(Lit("a"suffix) Lit("a"_x))"},
      {R"(r"a\b" r"" r#""# r#"a"b"# r##"a"#b"## r"x"sfx)",
       R"(Lit(r"a\b") Lit(r"") Lit(r#""#) Lit(r#"a"b"#) Lit(r##"a"#b"##) Lit(r"x"sfx))"},
      {R"(r#"a"##)", R"(Lit(r#"a"#) Punct('#'))"},
      {R"(r###"x"##"###)", R"(Lit(r###"x"##"###))"},
      {"r\"a\r\nb\"", "Lit(r\"a\nb\")"},
      {R"(b"" b"ab\xff\0" br"x\y" br#"a"b"# b"a"x)",
       R"(Lit(b"") Lit(b"ab\xff\0") Lit(br"x\y") Lit(br#"a"b"#) Lit(b"a"x))"},
      {R"(c"hi" c"\u{e9}\xff" c"é" cr"x" cr#"a"b"#)",
       R"(Lit(c"hi") Lit(c"\u{e9}\xff") Lit(c"é") Lit(cr"x") Lit(cr#"a"b"#))"},
  });
}

TEST(LexDocComments, BecomeDocAttributesWithMinimalRawStrings) {
  expect_tokens({
      {"/// text", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" text") ])"},
      {"///text\nx", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r"text") ] Ident(x))"},
      {"///", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r"") ])"},
      {"/// x\r\ny", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" x") ] Ident(y))"},
      {"//! inner", R"(Punct('#' joint) Punct('!') [ Ident(doc) Punct('=') Lit(r" inner") ])"},
      {"//!!", R"(Punct('#' joint) Punct('!') [ Ident(doc) Punct('=') Lit(r"!") ])"},
      {R"(/// a "b" c)", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r#" a "b" c"#) ])"},
      {R"(/// "#x)", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r##" "#x"##) ])"},
      {R"(/// #")", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r#" #""#) ])"},
      {R"(/// "##" "#)", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r###" "##" "#"###) ])"},
      {R"(/// a\b)", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" a\b") ])"},
      {"/** block */", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" block ") ])"},
      {"/*! inner */", R"(Punct('#' joint) Punct('!') [ Ident(doc) Punct('=') Lit(r" inner ") ])"},
      {"/*!*/", R"(Punct('#' joint) Punct('!') [ Ident(doc) Punct('=') Lit(r"") ])"},
      {"/** a /* nested */ b */", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" a /* nested */ b ") ])"},
      {"/**\n * line\n */", "Punct('#') [ Ident(doc) Punct('=') Lit(r\"\n * line\n \") ]"},
      {"/** a\r\nb */", "Punct('#') [ Ident(doc) Punct('=') Lit(r\" a\nb \") ]"},
      {"/// x\nstruct S;", R"(Punct('#') [ Ident(doc) Punct('=') Lit(r" x") ] Ident(struct) Ident(S) Punct(';'))"},
      {"=/// x", R"(Punct('=') Punct('#') [ Ident(doc) Punct('=') Lit(r" x") ])"},
      // Not doc comments.
      {"//// four /***/ /**/ /*** x */ // plain /* plain */", ""},
  });
}

// The doc literal must lex back as itself, and with one `#` fewer on each side it must not.
TEST(LexDocComments, RawStringUsesTheFewestHashesThatStillLexBack) {
  // The bodies vary the longest run of hashes after a quote: no quote needs no hash, a bare quote
  // needs one, and "#"##"# needs three because its longest run is two. None begins with a slash,
  // which would turn the source into a plain four-slash comment.
  const char* bodies[] = {"plain", "\"", "a\"#b", "\"##\"#", "#\"", "\"#\"##\"#", "\"x\"", "r#\"nested\"#"};
  for (const char* body : bodies) {
    LexResult doc = lex(std::string("///") + body, nullptr);
    ASSERT_TRUE(doc.ok) << body;
    // The six tokens are hash, open bracket, doc, equals sign, literal and close bracket, which
    // puts the literal at index 4. The fatal assertion also guards that index.
    ASSERT_EQ(doc.tokens.size(), 6u) << body;
    const std::string& text = doc.tokens[4].text;

    LexResult back = lex(text, nullptr);
    ASSERT_TRUE(back.ok) << text;
    EXPECT_EQ(render(back.tokens), "Lit(" + text + ")") << body;

    // The first quote stands after the r and the hashes, so its index less one is the hash count:
    // in r##"a"## it is at 3, giving 2.
    const std::size_t hashes = text.find('"') - 1;
    if (hashes == 0) continue;
    // Drops the leading r and one hash, and the last hash at the end, then puts the r back. For
    // r#"""#, six characters long, substr(2, 3) leaves three quotes and the result is r""".
    const std::string fewer = "r" + text.substr(2, text.size() - 3);
    LexResult shorter = lex(fewer, nullptr);
    // A lexing error is not the only acceptable outcome. With too few hashes the string ends
    // early, and the rest may still lex: the body "x" gives r""x"", which is two literals. So the
    // rendering is compared as well.
    EXPECT_FALSE(shorter.ok && render(shorter.tokens) == "Lit(" + fewer + ")") << fewer;
  }
}

// A raw string takes at most 255 `#`; text that would need more becomes an escaped string.
TEST(LexDocComments, TextNeedingTooManyHashesBecomesAnEscapedString) {
  // A quote followed by 254 hashes needs 255 around the string, exactly the limit. One more in the
  // text would need 256, which forces the escaped form.
  const std::string most(254, '#');
  const std::string too_many(255, '#');
  // In the escaped form the quote, the backslash, the newline and the tab of the comment text all
  // have to be written as escapes, since it is an ordinary string. The block comment and tab rows
  // cover the ones a raw string would have kept as they are.
  const struct {
    std::string src;
    std::string literal;
  } rows[] = {
      {"/// \"" + most, "r" + most + "#\" \"" + most + "\"#" + most},
      {"/// \"" + too_many, "\" \\\"" + too_many + "\""},
      {"/** a\\b \"" + too_many + "\n */", "\" a\\\\b \\\"" + too_many + "\\n \""},
      {"//! \"" + too_many + "\tx", "\" \\\"" + too_many + "\\tx\""},
  };
  for (const auto& row : rows) {
    LexResult doc = lex(row.src, nullptr);
    ASSERT_TRUE(doc.ok) << row.src;
    // Counting from the end finds the literal in front of the closing bracket for both outer and
    // inner comments, whose token counts differ by one.
    const Token& literal = doc.tokens[doc.tokens.size() - 2];
    EXPECT_EQ(literal.text, row.literal) << row.src;
    LexResult back = lex(literal.text, nullptr);
    ASSERT_TRUE(back.ok) << literal.text;
    EXPECT_EQ(render(back.tokens), "Lit(" + literal.text + ")");
  }
}

TEST(LexComments, VanishAndNest) {
  expect_tokens({
      {"a /* b /* c */ d */ e", "Ident(a) Ident(e)"},
      {"a // c\nb", "Ident(a) Ident(b)"},
      {"a //", "Ident(a)"},
      {"a/**/b a/*/ */b", "Ident(a) Ident(b) Ident(a) Ident(b)"},
      {"a /* ** / */ b", "Ident(a) Ident(b)"},
      {"/* \" ' ( */ x // ) \" [\ny", "Ident(x) Ident(y)"},
  });
}

// Joint describes only the very next character, and it must be an operator character itself.
// Semicolons count, so the question mark in ?; is joint, whereas a bracket, a digit, a letter,
// whitespace or the quote of a lifetime leaves the punct alone.
TEST(LexPunct, JointWhenAnOperatorCharFollowsDirectly) {
  expect_tokens({
      {"a::b", "Ident(a) Punct(':' joint) Punct(':') Ident(b)"},
      {"-> >>= ..= != <= ||", "Punct('-' joint) Punct('>') Punct('>' joint) Punct('>' joint) Punct('=') "
                              "Punct('.' joint) Punct('.' joint) Punct('=') Punct('!' joint) Punct('=') "
                              "Punct('<' joint) Punct('=') Punct('|' joint) Punct('|')"},
      {"x += 1; a = b", "Ident(x) Punct('+' joint) Punct('=') Lit(1) Punct(';') Ident(a) Punct('=') Ident(b)"},
      {"= =\n=", "Punct('=') Punct('=') Punct('=')"},
      // A comment between two puncts separates them like whitespace.
      {"=/**/= =//c\n=", "Punct('=') Punct('=') Punct('=') Punct('=')"},
      {"a */ b", "Ident(a) Punct('*' joint) Punct('/') Ident(b)"},
      // Lifetimes and char literals are not operator puncts.
      {"='a' <'a", "Punct('=') Lit('a') Punct('<') Punct(''' joint) Ident(a)"},
      {"x?; -1 a.b", "Ident(x) Punct('?' joint) Punct(';') Punct('-') Lit(1) Ident(a) Punct('.') Ident(b)"},
      {"$x $crate @ ~ % ^",
       "Punct('$') Ident(x) Punct('$') Ident(crate) Punct('@') Punct('~') Punct('%') Punct('^')"},
      {"#[x] #!", "Punct('#') [ Ident(x) ] Punct('#' joint) Punct('!')"},
      {"-()", "Punct('-') ( )"},
  });
}

TEST(LexGroups, DelimitersBecomeOpenAndCloseWithExtents) {
  expect_tokens({
      {"() [] {}", "( ) [ ] { }"},
      {"(a [b {c}] d)", "( Ident(a) [ Ident(b) { Ident(c) } ] Ident(d) )"},
  });
  // The tokens are f, (, a, comma, (, b, ), ), x at indices 0 to 8. The outer group runs from 1 to
  // 7, so its extent is 7 and next(1) lands on x at 8; the inner one runs from 4 to 6. A token
  // that opens no group has extent 1.
  LexResult r = lex("f(a, (b)) x", nullptr);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.tokens.size(), 9u);
  EXPECT_EQ(r.tokens[1].extent, 7u);
  EXPECT_EQ(r.tokens[4].extent, 3u);
  EXPECT_EQ(r.tokens[0].extent, 1u);
  EXPECT_EQ(r.tokens.view().next(1), 8u);
  // Source never produces invisible groups.
  for (const Token& t : r.tokens.view())
    EXPECT_NE(t.delim == Delim::None, t.kind == TokenKind::Open || t.kind == TokenKind::Close);
}

// A leading hash and exclamation mark drop the whole first line unless a bracket follows, and the
// search for that bracket may cross line ends and comments. A byte order mark still counts as the
// start of the file, but a single space before the hash does not.
TEST(LexStart, ShebangAndByteOrderMark) {
  expect_tokens({
      {"#!/usr/bin/env run\nfn", "Ident(fn)"},
      {"#!", ""},
      {"#!//! doc\nx", "Ident(x)"},
      {"\xEF\xBB\xBF#!shebang\nx", "Ident(x)"},
      {"\xEF\xBB\xBF" "fn", "Ident(fn)"},
      // `[` after `#!` (past whitespace and comments) makes it an inner attribute.
      {"#![allow(x)]", "Punct('#' joint) Punct('!') [ Ident(allow) ( Ident(x) ) ]"},
      {"#! /* c */ [a]", "Punct('#' joint) Punct('!') [ Ident(a) ]"},
      {"#!\n// c\n[a]", "Punct('#' joint) Punct('!') [ Ident(a) ]"},
      // Only the very start can hold a shebang.
      {" #!x", "Punct('#' joint) Punct('!') Ident(x)"},
      {"x\n#!y", "Ident(x) Punct('#' joint) Punct('!') Ident(y)"},
  });
}

/// The line:col of every token, in order.
std::string token_positions(const LexResult& r, const SourceMap& map) {
  std::string out;
  for (const Token& t : r.tokens.view()) {
    if (!out.empty()) out += ' ';
    // The handle in pos means nothing without the map that lexing filled, so each position is
    // looked up there. Closing delimiters consequently show where their group opens.
    out += where(map.at(t.pos));
  }
  return out;
}

// In the emoji row the literal takes three columns, not six bytes, so after the space x is at
// column 5. The byte order mark takes no column, which leaves ab at 1:1 and cd at 1:4. CR LF ends
// one line, not two.
TEST(LexPositions, LineAndColumnOfEachToken) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      // Closing delimiters share the Open's position; columns count code points, a tab is one.
      // Both halves of a lifetime are at its quote, as rustc places them.
      {"fn f() {\n\té + 'a\n}", "1:1 1:4 1:5 1:5 1:8 2:2 2:4 2:6 2:6 1:8"},
      {"'😀' x 日本 y", "1:1 1:5 1:7 1:10"},
      {"a\r\nb", "1:1 2:1"},
      {"\xEF\xBB\xBF" "ab cd", "1:1 1:4"},
      {"  r#x 'r#y", "1:3 1:7 1:7"},
      // Every token of a doc attribute takes the comment's position.
      {"x\n  /// d\ny", "1:1 2:3 2:3 2:3 2:3 2:3 2:3 3:1"},
      {"/* a\nb */ c \"x\ny\" d", "2:6 2:8 3:4"},
  };
  for (const auto& [src, expected] : rows) {
    SourceMap map;
    LexResult r = lex(src, &map);
    ASSERT_TRUE(r.ok) << src << ": " << r.error.message;
    EXPECT_EQ(token_positions(r, map), expected) << src;
    // With a map, the generated tokens of a doc attribute count as coming from the input too.
    for (const Token& t : r.tokens.view()) EXPECT_TRUE(t.from_input) << src;
  }
}

TEST(LexPositions, MapHoldsOneEntryPerTokenInSourceOrderClosingDelimitersIncluded) {
  SourceMap map;
  LexResult r = lex("fn f() {\n\té + 'a\n}", &map);
  ASSERT_TRUE(r.ok);
  std::string entries;
  // Entry 0 belongs to no token, so the loop starts at 1, and the expected size below is one more
  // than the token count.
  for (std::size_t i = 1; i < map.entries.size(); ++i) entries += where(map.entries[i]) + " ";
  // The entries hold the closers' own places, 1:6 for the parenthesis and 3:1 for the brace,
  // although those tokens' pos leads to 1:5 and 1:8. The map therefore knows more than the tokens
  // alone can reach.
  EXPECT_EQ(entries, "1:1 1:4 1:5 1:6 1:8 2:2 2:4 2:6 2:6 3:1 ");
  EXPECT_EQ(map.entries.size(), 1 + r.tokens.size());

  // A second lex into the same map appends fresh handles.
  const std::size_t before = map.entries.size();
  LexResult again = lex("x", &map);
  ASSERT_TRUE(again.ok);
  // A handle is an index into the entries, so the first new one equals the size before the call
  // and older handles stay valid.
  EXPECT_EQ(again.tokens[0].pos, before);
  EXPECT_EQ(where(map.at(again.tokens[0].pos)), "1:1");
}

TEST(LexPositions, WithoutAMapEveryTokenGetsTheFixedPos) {
  // The third argument is the handle given to each token when there is no map. The twelve tokens
  // are four for a (b), two for the lifetime and six for the doc attribute.
  LexResult r = lex("a (b) 'c /// d", nullptr, 7);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.tokens.size(), 12u);
  for (const Token& t : r.tokens.view()) {
    EXPECT_EQ(t.pos, 7u);
    EXPECT_FALSE(t.from_input);
  }
}

// The expected failure of one source. Line and column start at 1, and columns count code points as
// they do for tokens.
struct ErrorRow {
  std::string_view src;
  std::string_view message;
  std::uint32_t line;
  std::uint32_t col;
};

TEST(LexErrors, MessageAndPosition) {
  // One hash more than a raw string may have, so the error comes from the limit and not from a
  // missing end: the closing run has the same length.
  const std::string many_hashes(256, '#');
  const std::string too_many = "r" + many_hashes + "\"x\"" + many_hashes;
  // An unterminated literal wins over a bad escape inside it, and over a group left open around
  // it. Quoted forms with a b or c prefix are reported at the quote, column 2 for b"a, but raw
  // strings at the prefix. Of several open groups the innermost is named. Rows with a NUL
  // character need the sv suffix, since a view made from a plain pointer would stop there.
  const ErrorRow rows[] = {
      // Delimiters.
      {"(", "unclosed delimiter `(`", 1, 1},
      {"a\n  (b [c]", "unclosed delimiter `(`", 2, 3},
      {"{ ( [", "unclosed delimiter `[`", 1, 5},
      {"}", "unexpected closing delimiter `}`", 1, 1},
      {"(a))", "unexpected closing delimiter `)`", 1, 4},
      {"(]", "mismatched closing delimiter `]`", 1, 2},
      {"{ (a }", "mismatched closing delimiter `}`", 1, 6},
      // Unterminated literals and comments, reported at their start.
      {"x = \"abc", "unterminated double quote string", 1, 5},
      {R"("a\")", "unterminated double quote string", 1, 1},
      {"x \"\\q", "unterminated double quote string", 1, 3},
      {"(a\n  \"open", "unterminated double quote string", 2, 3},
      {"b\"a", "unterminated double quote byte string", 1, 2},
      {"c\"a", "unterminated C string", 1, 2},
      {"r#\"a\"", "unterminated raw string", 1, 1},
      {"r##\"a\"#", "unterminated raw string", 1, 1},
      {"r#", "unterminated raw string", 1, 1},
      {"'", "unterminated character literal", 1, 1},
      {"' a", "unterminated character literal", 1, 1},
      {R"('\')", "unterminated character literal", 1, 1},
      {"b'a", "unterminated byte constant", 1, 2},
      {"x /* a /* b */", "unterminated block comment", 1, 3},
      {"/** a", "unterminated block doc-comment", 1, 1},
      // Raw string delimiters.
      {"r##x", "found invalid character; only `#` is allowed in raw string delimitation: x", 1, 4},
      {"br#x", "found invalid character; only `#` is allowed in raw string delimitation: x", 1, 4},
      {too_many,
       "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256", 1, 1},
      // Char and byte literal contents.
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"b'ab'", "character literal may only contain one codepoint", 1, 1},
      {"'r#a'", "character literal may only contain one codepoint", 1, 1},
      {"''", "empty character literal", 1, 1},
      {"'''", "character constant must be escaped: `'`", 1, 2},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"b'é'", "non-ASCII character in byte literal", 1, 3},
      {"b\"aé\"", "non-ASCII character in byte string literal", 1, 4},
      {"br\"é\"", "non-ASCII character in raw byte string literal", 1, 4},
      // Escapes, reported at the backslash or at the character that is wrong.
      {R"("\q")", "unknown character escape: `q`", 1, 3},
      {R"(b"\q")", "unknown byte escape: `q`", 1, 4},
      {R"("\x80")", "out of range hex escape", 1, 2},
      {R"('\x80')", "out of range hex escape", 1, 2},
      {R"("\x4")", "numeric character escape is too short", 1, 2},
      {R"("\xg0")", "invalid character in numeric character escape: `g`", 1, 4},
      {R"("\u{}")", "empty unicode escape", 1, 2},
      {R"("\u{_1}")", "invalid start of unicode escape: `_`", 1, 5},
      {R"("\u41")", "incorrect unicode escape sequence", 1, 2},
      {R"("a\u{1234567}")", "overlong unicode escape", 1, 3},
      {R"("\u{D800}")", "invalid unicode character escape: must not be a surrogate", 1, 2},
      {R"('\u{110000}')", "invalid unicode character escape: must be at most 10FFFF", 1, 2},
      {R"("\u{41")", "unterminated unicode escape", 1, 2},
      {R"("\u{4g}")", "invalid character in unicode escape: `g`", 1, 6},
      {R"(b"\u{41}")", "unicode escape in byte string", 1, 3},
      {R"(c"\0")", "null characters in C string literals are not supported", 1, 3},
      {R"(c"\x00")", "null characters in C string literals are not supported", 1, 3},
      {R"(c"\u{0}")", "null characters in C string literals are not supported", 1, 3},
      {"cr\"\0\""sv, "null characters in C string literals are not supported", 1, 4},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 1, 3},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4},
      {"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
      {"/** a\rb */", "bare CR not allowed in block doc-comment", 1, 6},
      // Characters that start no token.
      {"a \\ b", "unknown start of token: \\", 1, 3},
      {"a\0b"sv, "unknown start of token: \\u{0}", 1, 2},
      {"\x01", "unknown start of token: \\u{1}", 1, 1},
      {"\x7f", "unknown start of token: \\u{7f}", 1, 1},
      {"`", "unknown start of token: `", 1, 1},
      {"a\xC2\xA0" "b", "unknown start of token: \\u{a0}", 1, 2},
      {"a\xE2\x80\x8B" "b", "unknown start of token: \\u{200b}", 1, 2},
      {"x\n\xE2\x80\xAE", "unknown start of token: \\u{202e}", 2, 1},
      // Bytes that are not UTF-8 (a stray byte, an overlong form, a surrogate, a cut sequence).
      {"ab\xff", "invalid UTF-8 in source", 1, 3},
      {"\xC0\x80", "invalid UTF-8 in source", 1, 1},
      {"x\n\xED\xA0\x80", "invalid UTF-8 in source", 2, 1},
      {"é\xE2\x82", "invalid UTF-8 in source", 1, 2},
      // The same after runs of ASCII that the check skips by the word, at and across word ends.
      {"abcdefgh\xff", "invalid UTF-8 in source", 1, 9},
      {"abcdefg\xC3\xA9 x\xff", "invalid UTF-8 in source", 1, 11},
      {"abcdefghijklmno\xE2\x82", "invalid UTF-8 in source", 1, 16},
      {"abcdefghijklmnop\xC0\x80" "abcdefgh", "invalid UTF-8 in source", 1, 17},
      // Numbers.
      {"0x", "no valid digits found for number", 1, 1},
      {"0b_", "no valid digits found for number", 1, 1},
      {"0xg", "no valid digits found for number", 1, 1},
      {"0b102", "invalid digit for a base 2 literal", 1, 5},
      {"0o78", "invalid digit for a base 8 literal", 1, 4},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"x 1e+", "expected at least one digit in exponent", 1, 3},
      {"1.5e_", "expected at least one digit in exponent", 1, 1},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"0b1e3", "binary float literal is not supported", 1, 1},
      {"0o7.0", "octal float literal is not supported", 1, 1},
      // Raw names rustc refuses, and reserved prefixes.
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"r#crate", "`crate` cannot be a raw identifier", 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 1, 1},
      {"r#super", "`super` cannot be a raw identifier", 1, 1},
      {"r#Self", "`Self` cannot be a raw identifier", 1, 1},
      {"x 'r#_", "`_` cannot be a raw lifetime", 1, 3},
      {"'r#self", "`self` cannot be a raw lifetime", 1, 1},
      {"'1a", "lifetimes cannot start with a number", 1, 1},
      {"'0", "lifetimes cannot start with a number", 1, 1},
      {"foo\"x\"", "prefix `foo` is unknown", 1, 1},
      {"k#x", "prefix `k` is unknown", 1, 1},
      {"rb\"x\"", "prefix `rb` is unknown", 1, 1},
      {"c'x'", "prefix `c` is unknown", 1, 1},
      {"x'a", "prefix `x` is unknown", 1, 1},
      {"'a#", "prefix `'a` is unknown", 1, 1},
      // Suffixes.
      {"\"a\"_", "underscore literal suffix is not allowed", 1, 4},
      {"x 'a'_", "underscore literal suffix is not allowed", 1, 6},
  };
  for (const ErrorRow& row : rows) {
    // No map is passed, so the error has to carry its own line and column and cannot depend on
    // recorded token positions.
    LexResult r = lex(row.src, nullptr);
    if (r.ok) {
      // Rendering what was accepted shows how the lexer read a source it should have refused.
      ADD_FAILURE() << "`" << row.src << "` lexed to " << render(r.tokens);
      continue;
    }
    EXPECT_EQ(r.error.message, row.message) << "source: `" << row.src << "`";
    EXPECT_EQ(where(r.error.where), where({row.line, row.col})) << "source: `" << row.src << "`";
  }
}

TEST(LexErrors, FailureLeavesNoTokensAndNoPositions) {
  SourceMap map;
  // Together with entry 0 this makes two entries before lexing starts. The size check at the end
  // shows that a failed lex removes what it added for a, b and the rest but keeps what the caller
  // had.
  map.add({9, 9});
  LexResult r = lex("a b (c d", &map);
  // The error is found only at the end of the input, after several tokens have been read, so there
  // is really something to discard.
  ASSERT_FALSE(r.ok);
  EXPECT_TRUE(r.tokens.empty());
  EXPECT_EQ(map.entries.size(), 2u);
}

TEST(LexNesting, TenThousandLevelsWithoutRecursion) {
  const std::size_t depth = 10000;
  SourceMap map;
  // The depth is far beyond what ordinary source has, so a lexer that called itself for each group
  // would risk running out of stack.
  LexResult r = lex(std::string(depth, '(') + "x" + std::string(depth, ')'), &map);
  ASSERT_TRUE(r.ok) << r.error.message;
  ASSERT_EQ(r.tokens.size(), 2 * depth + 1);
  EXPECT_EQ(r.tokens[0].extent, 2 * depth + 1);
  // The innermost Open is at index depth - 1 and holds only x, hence three tokens with its
  // delimiters. The outermost one covers the whole list.
  EXPECT_EQ(r.tokens[depth - 1].extent, 3u);
  EXPECT_EQ(tree_problem(r.tokens), "");

  // With one closer too few, the brackets pair up from the inside and only the very first stays
  // open, which is why the error is at column 1.
  LexResult unclosed = lex(std::string(depth, '[') + std::string(depth - 1, ']'), nullptr);
  ASSERT_FALSE(unclosed.ok);
  EXPECT_EQ(unclosed.error.message, "unclosed delimiter `[`");
  EXPECT_EQ(where(unclosed.error.where), "1:1");

  std::string comments;
  // Openers in a row also contain a star followed by a slash, across the border of two of them.
  // Both characters of an opener must be consumed together, or the comment would seem to close at
  // once.
  for (std::size_t i = 0; i < depth; ++i) comments += "/*";
  for (std::size_t i = 0; i < depth; ++i) comments += "*/";
  LexResult nested = lex(comments + "x", nullptr);
  ASSERT_TRUE(nested.ok) << nested.error.message;
  EXPECT_EQ(render(nested.tokens), "Ident(x)");
}

// Cutting valid source anywhere must give tokens or a clean error inside the input,
// never a read past the end; run under the sanitizers this is the bounds test.
TEST(LexRobustness, EveryPrefixAndSuffixOfTrickySourceLexesOrFailsCleanly) {
  // The text packs in the forms whose end needs lookahead: shebang, nested comments, raw strings
  // with hashes, escapes, exponents, ranges, lifetimes beside char literals, a line continuation
  // and multi-byte characters. A form added to the lexer is covered by the cuts below only if it
  // also appears here.
  const std::string src =
      "#!/bin/x\n/// doc \"#\n//! in\n/** b /* n */ */ fn f<'a, 'r#b>(x: &'a [u8]) -> r#type {\n"
      "  let c = ['x', '\\n', '\\u{1F600}', b'\\xff', 'ß']; x.0.1 + 1.5e-3f64 + 0x1F_u8 + 1..=2;\n"
      "  \"s\\\"\\\n  t\"sfx; r##\"r\"#\"##; br#\"b\"#; c\"c\\u{e9}\"; 日本::é $x ::a->b>>=c /* ' */ 2.e3\r\n"
      "}\n";
  // The uncut source has to lex, or the loop below could pass on errors alone. The second call
  // runs only when the assertion fails, to fetch the message.
  ASSERT_TRUE(lex(src, nullptr).ok) << lex(src, nullptr).error.message;
  // One more than the number of newlines is the last line an error can be on. No part holds more
  // newlines than the whole, so the same bound serves every cut.
  const auto lines = static_cast<std::uint32_t>(std::count(src.begin(), src.end(), '\n') + 1);
  // The bound is inclusive so that the empty and the complete source are tried on both sides. Cuts
  // fall between bytes, not characters, so some split a sequence such as ß and must end as an
  // error.
  for (std::size_t cut = 0; cut <= src.size(); ++cut) {
    for (const std::string_view part : {std::string_view(src).substr(0, cut), std::string_view(src).substr(cut)}) {
      SourceMap map;
      LexResult r = lex(part, &map);
      if (!r.ok) {
        // Which error a cut causes depends on where it falls, so only its line is checked, not its
        // message.
        EXPECT_GE(r.error.where.line, 1u);
        EXPECT_LE(r.error.where.line, lines);
        continue;
      }
      // Where a part does lex, it must meet the same rules as whole sources: one map entry for
      // each token besides entry 0, and properly matched groups.
      EXPECT_EQ(map.entries.size(), 1 + r.tokens.size()) << part;
      EXPECT_EQ(tree_problem(r.tokens), "") << part;
    }
  }
}

}  // namespace
}  // namespace qv
