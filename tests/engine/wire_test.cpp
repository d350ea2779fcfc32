// Wire format and C ABI: round trips, text runs, and malformed input at the boundary.
#include "wire.h"

#include <gtest/gtest.h>

#include <random>

#include "ffi.h"
#include "support.h"

namespace qv {
namespace {

/// Encodes tokens the way the bridge does: every token from the input, positions as given.
std::vector<std::uint8_t> bridge_encode(TokenView tokens) {
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  auto bytes = [&](const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::Ident: out.push_back(0); out.push_back(t.raw); u32(t.pos); bytes(t.text); break;
      case TokenKind::Punct: out.push_back(1); out.push_back(static_cast<std::uint8_t>(t.punct)); out.push_back(t.joint); u32(t.pos); break;
      case TokenKind::Literal: out.push_back(2); u32(t.pos); bytes(t.text); break;
      case TokenKind::Open: out.push_back(3); out.push_back(static_cast<std::uint8_t>(t.delim)); u32(t.pos); break;
      case TokenKind::Close: out.push_back(4); break;
    }
  }
  return out;
}

TEST(Wire, DecodesWhatTheBridgeSends) {
  SourceMap map;
  TokenStream src = test::tokens_of("#[repr(C, packed)] struct S(r#u8, [u8; 3]);", &map);
  std::vector<std::uint8_t> bytes = bridge_encode(src);
  std::optional<TokenStream> back = wire::decode_input(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_TRUE(same_tokens(*back, src));
  EXPECT_TRUE((*back)[0].from_input);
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
      {TokenKind::Ident, true, "type", true},
      {TokenKind::Ident, false, "a b", false},
      {TokenKind::Ident, false, "", false},
      {TokenKind::Ident, false, "1a", false},
      {TokenKind::Ident, false, "a-b", false},
      {TokenKind::Ident, false, "r#a", false},
      {TokenKind::Ident, false, "a\xFF", false},
      {TokenKind::Ident, true, "self", false},
      {TokenKind::Ident, true, "_", false},
      {TokenKind::Literal, false, "1u8", true},
      {TokenKind::Literal, false, "-1i32", true},
      {TokenKind::Literal, false, "-2.5", true},
      {TokenKind::Literal, false, "r#\"a\"b\"#", true},
      {TokenKind::Literal, false, "b'x'", true},
      {TokenKind::Literal, false, "\"a\" \"b\"", false},
      {TokenKind::Literal, false, "1 2", false},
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
      t.text = row.text;
    }
    TokenStream one;
    one.append(t);
    std::vector<std::uint8_t> bytes = bridge_encode(one);
    EXPECT_EQ(wire::decode_input(bytes.data(), bytes.size()).has_value(), row.accepted)
        << (row.raw ? "r#" : "") << row.text;
  }
}

TEST(Wire, CallSiteRunsTravelAsTextAndInputTokensAlone) {
  TokenStream out;
  out.ident("impl");
  Token name;
  name.kind = TokenKind::Ident;
  name.text = "Foo";
  name.pos = 5;
  name.from_input = true;
  out.append(name);
  std::size_t g = out.open_group(Delim::Brace);
  out.ident("fn");
  out.ident("SIZE_0", 6);  // generated, at a field's position
  out.close_group(g);
  std::vector<std::uint8_t> w = wire::encode_output(out);
  // Text "impl", Input 5, Open, Text "fn", Ident SIZE_0 at 6, Close.
  ASSERT_GE(w.size(), 9u);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(std::string(w.begin() + 5, w.begin() + 9), "impl");
  EXPECT_EQ(w[9], 1);
  EXPECT_EQ(w[10], 5);
  EXPECT_EQ(w[14], 5);  // Open
  EXPECT_EQ(w.back(), 6);  // Close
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

TEST(Ffi, ExpandsARealItem) {
  SourceMap map;
  std::vector<std::uint8_t> item = bridge_encode(test::tokens_of("#[repr(C, packed)] struct S { a: u8 }", &map));
  QvBuffer out{nullptr, 0};
  ASSERT_EQ(qv_expand(QV_ULE_DERIVE, nullptr, 0, item.data(), item.size(), &out), QV_TOKENS);
  std::string text(reinterpret_cast<char*>(out.data), out.len);
  EXPECT_NE(text.find("unsafe impl quorvec::ule::ULE for"), std::string::npos);
  qv_free(out);
}

}  // namespace
}  // namespace qv
