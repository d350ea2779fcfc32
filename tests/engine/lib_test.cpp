// Entry functions: parse steps, their messages and the compile-error invocation.
#include "lib.h"

#include <gtest/gtest.h>

#include "support.h"
#include "wire.h"
#include "wire_input.h"

namespace qv {
namespace {

using test::shape;

// Error{message, 3, 9} carries a start and an end position. The seven tokens of the path and the
// bang take the start, while the brace group and the literal inside it take the end.
TEST(CompileError, StartAndEndPositions) {
  TokenStream out = compile_error(Error{"bad \"thing\"", 3, 9});
  EXPECT_EQ(shape(out), ": : core : : compile_error ! { \"bad \\\"thing\\\"\" }");
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(out[i].pos, 3u) << i;
  EXPECT_EQ(out[7].pos, 9u);  // the brace group
  EXPECT_EQ(out[8].pos, 9u);  // the message literal
  // The first colon is joined to the second so that the pair reads as one path separator. The
  // second is followed by an identifier and so stands alone.
  EXPECT_TRUE(out[0].joint);
  EXPECT_FALSE(out[1].joint);
}

struct AttrRow {
  const char* attr;
  const char* item;
  const char* message;
  const char* where;  // "call site", or line:col in the combined fixture "attr\nitem"
};

// Each row runs through both make_ule and make_varule, so a message or position that changes in
// one entry function alone fails here.
TEST(AttributeEntry, ParseMessagesAtTheirPositions) {
  const AttrRow rows[] = {
      {"FooULE", "fn foo() {}", "expected one of: `struct`, `enum`, `union`", "2:1"},
      {"FooULE", "pub(crate) impl X {}", "expected one of: `struct`, `enum`, `union`", "2:12"},
      {"", "struct S { a: u8 }", "unexpected end of input, expected identifier", "call site"},
      {"struct", "struct S { a: u8 }", "expected identifier, found keyword `struct`", "1:1"},
      {"_", "struct S { a: u8 }", "expected identifier, found keyword `_`", "1:1"},
      {"\"FooULE\"", "struct S { a: u8 }", "expected identifier", "1:1"},
      {"::FooULE", "struct S { a: u8 }", "expected identifier", "1:1"},
      {"(FooULE)", "struct S { a: u8 }", "expected identifier", "1:1"},
      {"FooULE, Other", "struct S { a: u8 }", "unexpected token", "1:7"},
      {"a::B", "struct S { a: u8 }", "unexpected token", "1:2"},
      // The item is parsed first: a malformed argument is then not looked at.
      {"struct", "fn f() {}", "expected one of: `struct`, `enum`, `union`", "2:1"},
  };
  for (auto entry : {make_ule, make_varule}) {
    for (const AttrRow& row : rows) {
      SourceMap map;
      TokenStream both = test::tokens_of(std::string(row.attr) + "\n" + row.item, &map);
      // Split the fixture back into its two lines' tokens, keeping their positions.
      TokenStream attr, item;
      // next(i) steps over a whole group, so a group moves to its side in one piece, chosen by the
      // line of its first token. An empty argument leaves attr empty, and the error then has no
      // token to point at.
      for (std::size_t i = 0; i < both.size(); i = both.view().next(i)) {
        (map.at(both[i].pos).line == 1 ? attr : item).append(both.view().sub(i, both.view().next(i)));
      }
      Expansion e = entry(attr, item);
      std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
      ASSERT_TRUE(err) << row.attr << " / " << row.item;
      EXPECT_EQ(err->message, row.message) << row.attr << " / " << row.item;
      EXPECT_EQ(test::where(map, err->start), row.where) << row.attr << " / " << row.item;
      // Ten is the size of one compile_error invocation, so an item printed beside it would raise
      // the count.
      EXPECT_EQ(e.tokens.size(), 10u) << "only the diagnostic remains";
    }
  }
}

// Another macro may hand over a `'` before no name, and the parser leaves it inside what it does
// not read, such as an invisible group taken as an expression. A companion's declaration holds
// the field types as source text, where such a quote would start a character literal: the error
// is the user's, at the quote, where it stopped the engine.
TEST(AttributeEntry, AFieldTypeQuoteBeforeNoNameIsAnErrorAtIt) {
  const struct {
    Expansion (*entry)(const TokenStream&, const TokenStream&);
    const char* item;   // line 2 of the fixture; the identifier `Q` is made a `'`
    const char* where;  // of the error, if there is one
  } rows[] = {
      {make_ule, "struct S { a: u8, b: r#QuorVec<__none[Q]> }", "2:39"},
      {make_varule, "struct S<'a> { b: Foo<__none[Q]>, s: &'a str }", "2:30"},
      {make_varule, "struct S<'a> { s: &'a str, b: Foo<__none[u8 Q]> }", "2:45"},
      // Before a name the quote is a lifetime, however it came spaced.
      {make_varule, "struct S<'a> { b: Foo<__none[Q a]>, s: &'a str }", nullptr},
  };
  for (const auto& row : rows) {
    SourceMap map;
    const TokenStream both = test::fragment_tokens_of(std::string("SULE\n") + row.item, &map);
    std::vector<Token> item;
    for (const Token& t : both.view().sub(1, both.size())) item.push_back(t);
    for (Token& t : item) {
      if (!t.is_ident("Q")) continue;
      t.kind = TokenKind::Punct;
      t.punct = '\'';
      t.joint = true;
    }
    const std::vector<std::uint8_t> wire = test::wire_input(TokenView{item.data(), item.size()});
    std::optional<TokenStream> input = wire::decode_input(wire.data(), wire.size());
    ASSERT_TRUE(input) << row.item;
    Expansion e = row.entry(TokenStream(both.view().sub(0, 1)), std::move(*input));
    ASSERT_FALSE(e.stop) << row.item << ": " << *e.stop;
    std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
    if (row.where == nullptr) {
      EXPECT_FALSE(err) << row.item << ": " << err->message;
      continue;
    }
    ASSERT_TRUE(err) << row.item;
    EXPECT_EQ(err->message, "expected a lifetime name after `'`") << row.item;
    EXPECT_EQ(test::where(map, err->start), row.where) << row.item;
    EXPECT_EQ(e.tokens.size(), 10u) << "only the diagnostic remains: " << row.item;
  }
}

// rustdoc resolves no link written with `r#`: a raw item name is linked by its plain name.
TEST(AttributeEntry, TheCompanionDocLinksARawItemByItsPlainName) {
  const struct {
    Expansion (*entry)(const TokenStream&, const TokenStream&);
    const char* item;
    const char* doc;
  } rows[] = {
      {make_ule, "#[derive(Copy, Clone)] struct r#Type { a: u8 }",
       "\"[`ULE`](quorvec::ule::ULE) type for [`Type`]\""},
      {make_varule, "struct r#match<'a> { a: u8, s: &'a str }",
       "\"[`VarULE`](quorvec::ule::VarULE) type for [`match`]. See [`match`] for documentation.\""},
  };
  for (const auto& row : rows) {
    Expansion e = row.entry(test::tokens_of("CompanionULE"), test::tokens_of(row.item));
    ASSERT_FALSE(e.stop) << row.item << ": " << *e.stop;
    ASSERT_FALSE(test::find_compile_error(e.tokens)) << row.item;
    const std::string out(print(e.tokens));
    EXPECT_NE(out.find(row.doc), std::string::npos) << out;
  }
}

TEST(DeriveEntry, ParseErrorsAreTheWholeOutput) {
  SourceMap map;
  Expansion e = ule_derive(test::tokens_of("trait T {}", &map));
  std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "expected one of: `struct`, `enum`, `union`");
  // The error points at trait, the token found where one of the three keywords was expected.
  EXPECT_EQ(test::where(map, err->start), "1:1");
  EXPECT_EQ(e.tokens.size(), 10u);
}

TEST(Entries, KeepNoStateBetweenCalls) {
  TokenStream good = test::tokens_of("#[repr(C, packed)] struct S { a: u8 }");
  TokenStream bad = test::tokens_of("struct S { a: u8 }");
  // Taken before the failing calls, so that the comparison at the end shows whether their errors
  // leaked into a later expansion of the same input.
  std::string first = shape(ule_derive(good).tokens);
  (void)ule_derive(bad);
  (void)varule_derive(bad);
  EXPECT_EQ(shape(ule_derive(good).tokens), first);
}

}  // namespace
}  // namespace qv
