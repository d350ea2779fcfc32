// Wire format and C ABI: decoding input, what travels as text and what as tokens, malformed input.
#include "wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ffi.h"
#include "support.h"
#include "syntax/quote.h"
#include "wire_input.h"

namespace qv {
namespace {

TEST(Wire, DecodesWhatTheBridgeSends) {
  SourceMap map;
  TokenStream src = test::tokens_of("#[repr(C, packed)] struct S(r#u8, [u8; 3]);", &map);
  std::vector<std::uint8_t> bytes = test::wire_input(src);
  std::optional<TokenStream> back = wire::decode_input(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_TRUE(same_tokens(*back, src));
  EXPECT_TRUE((*back)[0].from_input);
}

/// The output records, one per line: `text impl`, `input 5 x2`, `ident SIZE_0 @6`, `open { @0`, `close`.
std::string listing(const Vec<std::uint8_t>& out) {
  std::uint32_t count = 0;
  std::memcpy(&count, out.data(), 4);
  std::vector<std::uint32_t> w(count);
  std::memcpy(w.data(), out.data() + 4, 4 * count);
  const std::string text(out.begin() + 4 * (count + 1), out.end());
  auto part = [&](std::uint32_t offset, std::uint32_t len) { return text.substr(offset, len); };
  std::string lines;
  for (std::size_t i = 0; i < w.size();) {
    const std::uint32_t kind = w[i] & 0xff;
    std::string line;
    switch (kind) {
      case 0:
        line = "text " + part(w[i + 1], w[i + 2]) + (w[i] >> 8 ? " =" + std::to_string((w[i] >> 8) - 1) : "");
        i += 3;
        break;
      case 7: line = "again " + std::to_string(w[i + 1]); i += 2; break;
      case 1: line = "input " + std::to_string(w[i + 1]) + " x" + std::to_string(w[i + 2]); i += 3; break;
      case 2:
        line = std::string("ident ") + (w[i] & 0x100 ? "r#" : "") + part(w[i + 2], w[i + 3]) + " @" + std::to_string(w[i + 1]);
        i += 4;
        break;
      case 3:
        line = std::string("punct ") + static_cast<char>(w[i] >> 8 & 0xff) + (w[i] & 0x10000 ? " joint" : "") + " @" +
               std::to_string(w[i + 1]);
        i += 2;
        break;
      case 4: line = "literal " + part(w[i + 2], w[i + 3]) + " @" + std::to_string(w[i + 1]); i += 4; break;
      case 5: line = std::string("open ") + "({[-"[w[i] >> 8 & 3] + " @" + std::to_string(w[i + 1]); i += 2; break;
      case 6: line = "close"; i += 1; break;
      default: return lines + "bad record " + std::to_string(kind);
    }
    // Text runs keep the spaces that separate them from marked tokens; the listing does not show them.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.rfind("text ", 0) == 0) line = "text " + line.substr(line.find_first_not_of(' ', 5));
    lines += line + "\n";
  }
  return lines;
}

/// An item lexed with positions, as if it came from the bridge.
struct Input {
  SourceMap map;
  TokenStream tokens;
  explicit Input(const char* src) : tokens(test::tokens_of(src, &map)) {}
};

TEST(Wire, CallSiteCodeTravelsAsTextAndPositionedTokensApart) {
  Input in("struct Foo { a: [u8; 4], b: u8 }");  // handles: struct 1, Foo 2, { 3, a 4, : 5, [ 6 ... ] 10
  const TokenView t = in.tokens.view();
  const TokenView name = t.sub(1, 2);
  const TokenView array = t.inner(2).sub(2, 7);  // `[u8; 4]`
  const TokenView name_and_body = t.sub(1, t.size());
  TokenStream made;
  made.ident("SIZE_0", 6);
  const struct {
    TokenStream out;
    const char* listing;
  } rows[] = {
      // A group of nothing but call-site tokens stays in the text around it.
      {quoted("impl X { fn f() {} }"), "text impl X { fn f() {} }\n"},
      // Input tokens are sent back as they came; the groups around them are rebuilt.
      {quoted("impl $N { fn f() -> $N {} }", {{"N", name}}),
       "ident impl @0\ninput 2 x1\nopen { @0\ntext fn f() ->\ninput 2 x1\ntext {}\nclose\n"},
      // Unmodified input trees, a group whole, in one record.
      {quoted("x($T)", {{"T", array}}), "ident x @0\nopen ( @0\ninput 6 x5\nclose\n"},
      {quoted("$All", {{"All", name_and_body}}), "input 2 x14\n"},
      // A token made at an input position, and a positioned template.
      {quoted("let $S = 1;", {{"S", made}}), "ident let @0\nident SIZE_0 @6\ntext = 1;\n"},
      {quoted("a::b"_rust, {}, 4), "ident a @4\npunct : joint @4\npunct : @4\nident b @4\n"},
  };
  for (const auto& row : rows) {
    TokenStream out = row.out;
    EXPECT_EQ(listing(wire::encode_output(out.code())), row.listing) << print(out);
  }
}

TEST(Wire, ShortRunsTravelAsTokensAndRepeatedRunsOnce) {
  Input in("T");
  const TokenView t = in.tokens.view();
  const struct {
    TokenStream out;
    const char* listing;
  } rows[] = {
      // Up to three words and puncts, joint where the host's lexer joins them: to a punct
      // right after, not across a space, and not at the end of the run.
      {quoted("$T => a $T", {{"T", t}}), "input 1 x1\npunct = joint @0\npunct > @0\nident a @0\ninput 1 x1\n"},
      {quoted("$T :: a::b", {{"T", t}}), "input 1 x1\ntext ::a::b\n"},
      {quoted("$T =>; $T", {{"T", t}}), "input 1 x1\npunct = joint @0\npunct > joint @0\npunct ; @0\ninput 1 x1\n"},
      {quoted("$T < = $T", {{"T", t}}), "input 1 x1\npunct < @0\npunct = @0\ninput 1 x1\n"},
      // Anything the host lexes as more than words and puncts stays text.
      {quoted("$T 'a $T r#u8 $T b'x' $T 1 $T ()", {{"T", t}}),
       "input 1 x1\ntext 'a\ninput 1 x1\ntext r#u8\ninput 1 x1\ntext b'x'\ninput 1 x1\ntext 1\ninput 1 x1\ntext ()\n"},
      // A run sent before is named by its slot, which its first record is tagged with.
      {quoted("fn f() {} $T fn g() {} $T fn f() {} $T fn f() {}", {{"T", t}}),
       "text fn f() {} =0\ninput 1 x1\ntext fn g() {}\ninput 1 x1\nagain 0\ninput 1 x1\nagain 0\n"},
  };
  for (const auto& row : rows) {
    TokenStream out = row.out;
    EXPECT_EQ(listing(wire::encode_output(out.code())), row.listing) << print(out);
  }
}

// The host lexes text runs and makes records as they are, so records must be what its lexer
// would have made of the run: the same tokens, joint to a punct right after and never at the end.
TEST(Wire, TokenRecordsAreWhatTheLexerMakesOfTheRun) {
  Input in("T");
  for (const char* run : {"=>", "..=", "&&x", "a < b", "- >", "Self ::", "_ =", "x !", "<=", ". .", "a_1 b2"}) {
    TokenStream out = quoted(std::string("$T ") + run + " $T", {{"T", in.tokens.view()}});
    std::string lexed = "input 1 x1\n";
    const TokenStream tokens = lex(run, nullptr).tokens;
    const TokenView v = tokens.view();
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i].kind == TokenKind::Ident) {
        lexed += "ident " + v[i].text + " @0\n";
      } else {
        lexed += std::string("punct ") + v[i].punct + (v[i].joint && i + 1 < v.size() ? " joint" : "") + " @0\n";
      }
    }
    EXPECT_EQ(listing(wire::encode_output(out.code())), lexed + "input 1 x1\n") << run;
  }
}

TEST(Wire, InputGroupsThatLostTokensAreRebuilt) {
  Input in("#[derive(A, ULE)] struct S;");
  // `derive(A, ULE)` without `, ULE`, as quorvec-expand cuts it: the group is no longer the input's.
  TokenStream cut = copy_without(in.tokens.view(), {{5, 7}});
  TokenStream out;
  out.write_as_code();
  out.append(cut);
  EXPECT_EQ(listing(wire::encode_output(out.code())),
            "input 1 x1\nopen [ @2\ninput 3 x1\nopen ( @4\ninput 5 x1\nclose\nclose\ninput 10 x3\n");
}

// Input texts end up in source text for rustc, so each must be exactly one token.
TEST(Wire, RejectsTokenTextsThatAreNotOneToken) {
  struct Row {
    TokenKind kind;
    bool raw;
    std::string text;
    bool accepted;
  };
  const Row rows[] = {
      {TokenKind::Ident, false, "a", true},
      {TokenKind::Ident, false, "_", true},
      {TokenKind::Ident, false, "struct", true},
      {TokenKind::Ident, false, "é1", true},
      {TokenKind::Ident, false, "aé", true},
      {TokenKind::Ident, false, "Z_9", true},
      {TokenKind::Ident, true, "type", true},
      {TokenKind::Ident, false, "a b", false},
      {TokenKind::Ident, false, "", false},
      {TokenKind::Ident, false, "1a", false},
      {TokenKind::Ident, false, "a-b", false},
      {TokenKind::Ident, false, "r#a", false},
      {TokenKind::Ident, false, "a\xFF", false},
      {TokenKind::Ident, true, "self", false},
      {TokenKind::Ident, true, "_", false},
      // What a macro_rules! expansion hands over as one identifier, though its text is not one.
      {TokenKind::Ident, false, "$crate", true},
      {TokenKind::Ident, true, "$crate", false},
      {TokenKind::Ident, false, "$self", false},
      {TokenKind::Ident, false, "$crate1", false},
      {TokenKind::Ident, false, "$", false},
      {TokenKind::Literal, false, "1u8", true},
      {TokenKind::Literal, false, "007", true},
      {TokenKind::Literal, false, "1_000", true},
      {TokenKind::Literal, false, "-1i32", true},
      {TokenKind::Literal, false, "-2.5", true},
      {TokenKind::Literal, false, "r#\"a\"b\"#", true},
      {TokenKind::Literal, false, "b'x'", true},
      // rustc hands over texts it has normalized: a CR left in one is bare, CRLF or not,
      // unless a line continuation skips it (CR CR LF in the file, in the whitespace after `\`).
      {TokenKind::Literal, false, "r\"a\r\nb\"", false},
      {TokenKind::Literal, false, "\"a\rb\"", false},
      {TokenKind::Literal, false, "\"a\r\nb\"", false},
      {TokenKind::Literal, false, "\"a\\\r\nb\"", false},
      {TokenKind::Literal, false, "\"\\\\\n\r\n\"", false},
      {TokenKind::Literal, false, "\"\\\n\r\n\"", true},
      {TokenKind::Literal, false, "b\"a\\\n \r\nb\"", true},
      {TokenKind::Literal, false, "\"a\" \"b\"", false},
      {TokenKind::Literal, false, "1 2", false},
      {TokenKind::Literal, false, "1\n", false},
      {TokenKind::Literal, false, "x", false},
      {TokenKind::Literal, false, "\"open", false},
      {TokenKind::Literal, false, "1 // c", false},
      {TokenKind::Literal, false, "-\"a\"", false},
      {TokenKind::Literal, false, "--1", false},
      {TokenKind::Literal, false, "", false},
      {TokenKind::Punct, false, "'", true},
      {TokenKind::Punct, false, "a", false},
      {TokenKind::Punct, false, "(", false},
      {TokenKind::Punct, false, std::string(1, '\0'), false},
  };
  for (const Row& row : rows) {
    Token t;
    t.kind = row.kind;
    t.raw = row.raw;
    if (row.kind == TokenKind::Punct) {
      t.punct = row.text[0];
    } else {
      t.text = StrView(row.text);  // the stream below keeps its own copy
    }
    TokenStream one;
    one.append(t);
    std::vector<std::uint8_t> bytes = test::wire_input(one);
    EXPECT_EQ(wire::decode_input(bytes.data(), bytes.size()).has_value(), row.accepted)
        << (row.raw ? "r#" : "") << row.text;
  }
}

TEST(Wire, PunctJoinedToWhatWasLeftBehindStandsAlone) {
  Input in("a::=b");
  // `a::` as a window on the input: its second `:` is joined to the `=`, rustc's copy of it too.
  TokenStream out = quoted("$P x", {{"P", in.tokens.view().sub(0, 3)}});
  EXPECT_EQ(listing(wire::encode_output(out.code())), "input 1 x2\npunct : @3\nident x @0\n");
  EXPECT_TRUE(same_tokens(out, test::tokens_of("a:: x")));
  // The same cut by copy_without, which unjoins the `:` itself: what precedes it stays rustc's own
  // only as long as what follows each token is rustc's own too.
  TokenStream cut = quoted("$P x", {{"P", copy_without(in.tokens.view(), {{3, 5}})}});
  EXPECT_EQ(listing(wire::encode_output(cut.code())), "input 1 x1\npunct : joint @2\npunct : @3\nident x @0\n");
}

TEST(Ffi, MalformedAndRandomInputNeverEscapes) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> junk(rng() % 64);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng() % 7 == 0 ? rng() % 5 : rng());
    QvBuffer out{nullptr, 0};
    std::int32_t status = qv_expand(static_cast<std::uint32_t>(rng() % 5), junk.data(), junk.size(), junk.data(), junk.size(), &out);
    EXPECT_TRUE(status == QV_TOKENS || status == QV_BAD_INPUT || status == QV_STOP) << status;
    qv_free(out);
  }
}

// rustc would lex the text `$crate` as two tokens: on every road through the engine, the companion
// read back included, the input's `$crate` goes back only as the token that came in.
TEST(Ffi, DollarCrateGoesBackOnlyAsTheInputsToken) {
  const struct {
    QvMacro macro;
    const char* attr;
    const char* item;
  } rows[] = {
      {QV_ULE_DERIVE, "", "#[repr(C, packed)] struct S { a: __crate::B, b: [__crate::B; 2], c: &__crate::C }"},
      {QV_VARULE_DERIVE, "", "#[repr(C, packed)] struct S { a: <u8 as __crate::T>::X, b: __crate::S }"},
      {QV_MAKE_ULE, "SULE", "#[derive(Copy)] struct S { a: __crate::B, b: [__crate::B; 2] }"},
      // A type the companion is read back for: in an invisible group, or one that starts with a punct.
      {QV_MAKE_ULE, "SULE", "#[derive(Copy)] struct S(__none[__crate::B], <u8 as __crate::T>::X);"},
      {QV_MAKE_VARULE, "SULE", "struct S<'a> { a: __crate::B, b: [__crate::B; 2], c: &'a str }"},
      {QV_MAKE_VARULE, "SULE", "#[quorvec::format(__crate::F)] struct S<'a> { a: __none[__crate::B], b: &'a str, c: &'a [u8] }"},
  };
  for (const auto& row : rows) {
    SourceMap map;
    std::uint32_t next = 1;
    std::vector<std::uint8_t> attr = test::wire_input(test::tokens_of(row.attr, &map), &next);
    const TokenStream item_tokens = test::fragment_tokens_of(row.item, &map);
    std::vector<std::uint32_t> handles;  // of the `$crate` tokens, numbered as the bridge numbers them
    for (std::uint32_t i = 0; i < item_tokens.size(); ++i)
      if (item_tokens[i].is_ident("$crate")) handles.push_back(next + i);
    std::vector<std::uint8_t> item = test::wire_input(item_tokens, &next);
    QvBuffer out{nullptr, 0};
    const std::int32_t status = qv_expand(row.macro, attr.data(), attr.size(), item.data(), item.size(), &out);
    Vec<std::uint8_t> bytes;
    bytes.insert(bytes.end(), out.data, out.data + out.len);
    qv_free(out);
    ASSERT_EQ(status, QV_TOKENS) << row.item << ": " << std::string(bytes.begin(), bytes.end());
    const std::string got = listing(bytes);
    EXPECT_EQ(got.find("$crate"), std::string::npos) << row.item << "\n" << got;
    for (std::uint32_t h : handles)
      EXPECT_NE(got.find("input " + std::to_string(h) + " x1\n"), std::string::npos) << h << " in " << row.item << "\n" << got;
  }
}

TEST(Ffi, ExpandsARealItem) {
  SourceMap map;
  std::vector<std::uint8_t> item = test::wire_input(test::tokens_of("#[repr(C, packed)] struct S { a: u8 }", &map));
  QvBuffer out{nullptr, 0};
  ASSERT_EQ(qv_expand(QV_ULE_DERIVE, nullptr, 0, item.data(), item.size(), &out), QV_TOKENS);
  std::string text(reinterpret_cast<char*>(out.data), out.len);
  EXPECT_NE(text.find("unsafe impl quorvec::ule::ULE for"), std::string::npos);
  qv_free(out);
}

}  // namespace
}  // namespace qv
