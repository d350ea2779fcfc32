// Generated code as text: tokens and positions survive the trip through the text, spacing
// matches the printer, top-level items, arguments taken over, streams owning their texts and
// keeping them through copies and moves in either form, and results holding one side.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"
#include "syntax/code_writer.h"
#include "syntax/quote.h"

namespace qv {
namespace {

/// Every field of every token, positions and input marks included.
std::string dump(TokenView v) {
  std::string out;
  for (const Token& t : v) {
    out += test::shape(TokenView{&t, 1});
    if (t.kind == TokenKind::Punct && t.joint) out += "~";
    if (t.kind == TokenKind::Open) out += "/" + std::to_string(t.extent);
    out += "@" + std::to_string(t.pos) + (t.from_input ? "i" : "") + " ";
  }
  return out;
}

/// Tokens written as code, then read back from it.
TokenStream through_code(TokenView v) {
  TokenStream code;
  code.write_as_code();
  code.append(v);
  return tokens_of_code(*code.as_code());
}

TEST(Code, InputTokensComeBackFromTheTextWithTheirPositions) {
  const char* rows[] = {
      "#[repr(C, packed)] pub struct S { a: [u8; 4], b: <u32 as Tr>::X }",
      "impl<'a> T<'a> for &'a mut r#type where Self: Copy {}",
      "#[doc = r\" Docs.\"] fn f() -> Vec<Vec<u8>> { x >>= 1; a::b::<C>() }",
      "m!{ \"s\" b'c' 1.5e3f64 0x1F } 'x' ..= ;",
  };
  for (const char* src : rows) {
    SourceMap map;
    TokenStream in = test::tokens_of(src, &map);
    EXPECT_EQ(dump(through_code(in)), dump(in)) << src;
  }
}

TEST(Code, ALifetimeNameSplicedAloneComesBackAtItsOwnText) {
  for (const char* src : {"<'a>", "<'r#a>"}) {
    SourceMap map;
    TokenStream made = test::tokens_of(src, &map);
    // The quote is the generator's, the name the input's: the name's run starts after the quote.
    for (std::size_t i : {0, 1, 3}) {
      made.raw_tokens()[i].from_input = false;
      made.raw_tokens()[i].pos = kCallSite;
    }
    EXPECT_EQ(dump(through_code(made)), dump(made)) << src;
  }
}

TEST(Code, ShapesTextCannotCarryComeBackToo) {
  SourceMap map;
  TokenStream in = test::tokens_of("struct S { a: u8, b: u16 }", &map);
  // What macros hand over besides source: an invisible group and a negative literal.
  TokenStream made;
  made.append(in.view().sub(0, 2));
  std::size_t g = made.open_group(Delim::None, 40);
  made.raw_tokens()[g].from_input = true;
  made.literal("-1", 41);
  made.raw_tokens().back().from_input = true;
  made.close_group(g);
  // A group that lost a field is no longer the input's.
  made.append(copy_without(in.view().sub(2, in.size()), {{4, 8}}));
  EXPECT_EQ(dump(through_code(made)), dump(made));
}

// A stream's first two tokens are spaced again where it is appended: after `a:`, its `: x` becomes
// `a::x`, and the invisible group that opened in the space taken out still opens after the `:`.
TEST(Code, AnInvisibleGroupKeepsItsPlaceWhenTheSpaceBeforeItGoes) {
  SourceMap map;
  TokenStream in = test::fragment_tokens_of("__none[x] y", &map);
  TokenStream part = TokenStream::for_code();
  part.punct(":");
  part.append(in);
  TokenStream whole = TokenStream::for_code();
  whole.ident("a");
  Token colon;
  colon.punct = ':';
  colon.joint = true;
  whole.append(colon);
  whole.append(part);
  EXPECT_EQ(dump(tokens_of_code(*whole.as_code())), std::string("a@0 :~@0 :@0 ") + test::open_text(Delim::None) +
                                                        "/3@2i x@3i " + test::close_text(Delim::None) + "@2i y@5i ");
}

// `$crate` prints as the text that the two tokens `$` and `crate` print as; each comes back as it went in.
TEST(Code, DollarCrateComesBackAsOneIdentifier) {
  SourceMap map;
  TokenStream in = test::fragment_tokens_of("a: __crate::B, b: [__crate::B; 2], c: &__crate, d: $crate", &map);
  EXPECT_EQ(dump(through_code(in)), dump(in));
  // Apart from the input's other tokens, and made at an input position.
  TokenStream spliced = quoted("x: $T", {{"T", in.view().sub(2, 3)}});
  EXPECT_EQ(dump(tokens_of_code(*spliced.as_code())), "x@0 :@0 $crate@3i ");
}

TEST(Code, PositionedCallSiteTokensKeepTheirPositions) {
  SourceMap map;
  TokenStream name = test::tokens_of("Foo", &map);
  TokenStream made;
  made.ident("SIZE_0", 9);
  TokenStream out = quoted("impl $N { const $S: usize = 0; }", {{"N", name}, {"S", made}});
  quote(out, "::core::compile_error! { \"x\" }"_rust, {}, 5);
  const std::string got = dump(out.view());
  EXPECT_NE(got.find("Foo@1i"), std::string::npos) << got;
  EXPECT_NE(got.find("SIZE_0@9 "), std::string::npos) << got;
  EXPECT_NE(got.find(":~@5 :@5 core@5"), std::string::npos) << got;
  EXPECT_NE(got.find("impl@0 "), std::string::npos) << got;
}

TEST(Code, TextIsSpacedAsThePrinterSpacesItsTokens) {
  SourceMap map;
  TokenStream ty = test::tokens_of("<u32 as quorvec::ule::AsULE>::ULE", &map);
  TokenStream name = test::tokens_of("Foo", &map);
  TokenStream lengths = quoted("$T::len(), <str as E<str>>::len(&*self.a,)", {{"T", ty}});
  const TokenStream rows[] = {
      quoted("unsafe impl quorvec::ule::ULE for $N { fn f(b: &[u8]) -> Result<(), E> { Ok(()) } }", {{"N", name}}),
      quoted("const S: usize = ::core::mem::size_of::<$T>(); <$T as X>::f(bytes)?;", {{"T", ty}}),
      quoted("M::<3usize, I> ::compute_encoded_len_for([$L])", {{"L", lengths}}),
      quoted("if *byte < $N || *byte > $N { return Err(e) } debug_assert_eq!($N, S);", {{"N", name}}),
  };
  for (const TokenStream& out : rows) EXPECT_EQ(print(out), print(out.view()));
}

TEST(Code, TopLevelItemsEndAtTheirSemicolonOrBrace) {
  TokenStream body = quoted("fn f() { let x = 1; }");
  TokenStream out = quoted("const A: [u8; 2] = [0; 2]; impl X { $B } struct S;", {{"B", body}});
  out.append(quoted("struct T(u8);"));
  const Code& code = *out.as_code();
  std::vector<std::string> items;
  std::uint32_t at = 0;
  for (std::uint32_t end : code.item_ends) {
    items.push_back(print(tokens_of_code(code, at, end)));
    at = end;
  }
  EXPECT_EQ(items, (std::vector<std::string>{"const A: [u8; 2] = [0; 2];", "impl X { fn f() { let x = 1; } }",
                                             "struct S;", "struct T(u8);"}));
}

TEST(Code, ArgumentsPassedOnTakeTheirTextOverOnlyAtTheirLastUse) {
  TokenStream big;
  for (int i = 0; i < 3000; ++i) quote(big, "let x = y + 1;");
  const std::string expected = print(quoted("fn f() { $B } fn g() { $B }", {{"B", big}}));
  TokenStream moved = big;
  TokenStream out = quoted("fn f() { $B } fn g() { $B }", {{"B", std::move(moved)}});
  EXPECT_EQ(print(out), expected);
  EXPECT_TRUE(same_tokens(out, test::tokens_of(expected)));
}

TEST(TokenStream, StreamsOwnTheTextsOfTheirTokens) {
  // Texts that fit the first chunk of a stream's storage, and texts that take several, one of them
  // longer than a chunk would grow to.
  std::string several_chunks;
  for (int i = 0; i < 60; ++i) several_chunks += "name_" + std::to_string(i) + " ";
  several_chunks += "\"" + std::string(2000, 'x') + "\"";
  for (const std::string& src : {std::string("alpha beta \"gamma\""), several_chunks}) {
    auto lexed = std::make_unique<TokenStream>(test::tokens_of(src));
    TokenStream copy = *lexed;
    TokenStream appended;
    appended.append(lexed->view());
    TokenStream moved = std::move(copy);
    lexed.reset();
    EXPECT_EQ(test::shape(moved), src);
    EXPECT_EQ(test::shape(appended), src);
  }
}

TEST(TokenStream, StringLiteralsEscapeOnlyWhatCannotStandForItself) {
  struct Case {
    std::string_view value;
    std::string_view literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b", R"("a\"b")"},
      {"\\", R"("\\")"},
      {"line\nnext\r\tend", R"("line\nnext\r\tend")"},
      {std::string_view("nul\0mid", 7), R"("nul\0mid")"},
      {"\"\"", R"("\"\"")"},
      {"\ntrailing\n", R"("\ntrailing\n")"},
      {"bell\x07 and del\x7f", "\"bell\x07 and del\x7f\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_string(c.value), c.literal) << c.literal;
}

TEST(TokenStream, IntegerLiteralsSpellEveryDigit) {
  struct Case {
    std::uint64_t value;
    std::string_view suffix;
    std::string_view literal;
  };
  const Case cases[] = {
      {0, "", "0"},           {7, "usize", "7usize"}, {10, "u8", "10u8"},
      {1234567890, "", "1234567890"}, {UINT64_MAX, "u64", "18446744073709551615u64"},
  };
  for (const Case& c : cases) {
    TokenStream out;
    if (c.suffix.empty()) {
      out.unsuffixed_int(c.value);
    } else {
      out.suffixed_int(c.value, c.suffix);
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, TokenKind::Literal);
    EXPECT_EQ(std::string_view(out[0].text), c.literal);
  }
}

/// A stream of the fixture in either form: tokens as lexed, or written as code.
TokenStream stream_in_form(bool as_code, std::string_view src) {
  TokenStream s = test::tokens_of(src);
  if (as_code) s.write_as_code();
  return s;
}

TEST(TokenStream, CopiesAndMovesKeepTokensAcrossBothForms) {
  for (bool from_code : {false, true}) {
    for (bool to_code : {false, true}) {
      SCOPED_TRACE(std::string(from_code ? "code" : "tokens") + " over " + (to_code ? "code" : "tokens"));
      TokenStream source = stream_in_form(from_code, "source . path ( \"text\" , 1 ) [ x ]");
      TokenStream moved_into = stream_in_form(to_code, "old { tokens }");
      TokenStream copied_into = stream_in_form(to_code, "old { tokens }");
      copied_into = source;
      moved_into = std::move(source);
      TokenStream moved_again(std::move(moved_into));
      for (TokenStream* s : {&copied_into, &moved_again}) {
        EXPECT_EQ(s->is_code(), from_code);
        EXPECT_EQ(test::shape(*s), "source . path ( \"text\" , 1 ) [ x ]");
      }
      copied_into.clear();
      EXPECT_TRUE(copied_into.empty());
      EXPECT_FALSE(copied_into.is_code());
    }
  }
}

TEST(Result, HoldsOneSideThroughCopiesAndMovesAndStopsOnTheOther) {
  Result<std::string> value = std::string(64, 'v');  // long enough to live on the heap
  Result<std::string> error = Error::at("broken", 7);
  Result<std::string> copy = value;
  copy = error;
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.error().message, "broken");
  EXPECT_EQ(copy.error().start, 7u);
  copy = std::move(value);
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(*copy, std::string(64, 'v'));
  Result<std::string> moved(std::move(error));
  EXPECT_EQ(moved.take_error().message, "broken");

  EXPECT_THROW((void)copy.error(), InternalStop);
  EXPECT_THROW((void)moved.value(), InternalStop);
}

}  // namespace
}  // namespace qv
