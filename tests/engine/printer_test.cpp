// Printer and quasi-quoter: rustc-like spacing that lexes back to the same tokens.
#include "syntax/printer.h"

#include <gtest/gtest.h>

#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

TEST(Printer, SpacesLikeRustc) {
  const std::pair<const char*, const char*> rows[] = {
      {"quorvec :: vecs :: Index16", "quorvec::vecs::Index16"},
      {"a , b", "a, b"},
      {"Vec < u8 >", "Vec<u8>"},
      {"::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>()",
       "::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>()"},
      {"#[inline] fn f(bytes: &[u8]) -> Result<(), E> { Ok(()) }",
       "#[inline] fn f(bytes: &[u8]) -> Result<(), E> { Ok(()) }"},
      {"debug_assert_eq!(a, SIZE);", "debug_assert_eq!(a, SIZE);"},
      {"if x.len() % SIZE != 0 { return; }", "if x.len() % SIZE != 0 { return; }"},
      {"impl<'a> T<'a> for &'a X {}", "impl<'a> T<'a> for &'a X {}"},
      {"::core::compile_error! { \"m\" }", "::core::compile_error! { \"m\" }"},
      {"pub(crate) a: [u8; 4],", "pub(crate) a: [u8; 4],"},
      {"macro_rules! m { () => {} } m!(x); m![y]; vec! {}", "macro_rules! m { () => {} } m!(x); m![y]; vec! {}"},
      {"fn f() -> [u8; 2] where [u8; 2]: Copy {}", "fn f() -> [u8; 2] where [u8; 2]: Copy {}"},
      {"let p: *const u8 = &*x; if !done { return -1; }", "let p: *const u8 = &*x; if !done { return -1; }"},
  };
  for (const auto& [src, printed] : rows) EXPECT_EQ(print(test::tokens_of(src)), printed) << src;
}

TEST(Printer, OutputLexesBackToTheSameTokens) {
  const char* rows[] = {
      "a >>= b; c -> d; 'a: loop {} x..=y; a & &b; a&&b; x as *const u8;",
      "r#type r#fn b\"x\" br#\"y\"# 'c' b'd' 1u8 1.5e3f64 0x1F \"s\"suffix",
      "a / *b; c /(d); x.0.1; 1 .max(2); f::<A, B>()",
      "#![inner] #[doc = r\" x\"] $crate::m!{}",
  };
  for (const char* src : rows) {
    TokenStream t = test::tokens_of(src);
    std::string printed = print(t);
    EXPECT_TRUE(same_tokens(t, test::tokens_of(printed))) << src << "\nprinted: " << printed;
  }
}

// Cases the fuzz targets found, each printed and lexed again.
TEST(Printer, TrickyOutputLexesBackToTheSameTokens) {
  const std::string hashes(300, '#');
  const std::pair<std::string, std::string> rows[] = {
      // `#!` opening the text is a shebang line unless `[` follows.
      {"/**/#!x", " #!x"},
      {"/**/#!", " #!"},
      {"/**/#!=a", " #!= a"},
      {"/**/#!{}", " #!{}"},
      {"/**/#![a]", "#![a]"},
      {"x #!y", "x #!y"},
      // Doc text needing more `#` than a raw string may have.
      {"/// \"" + hashes + "\nstruct S;", "#[doc = \" \\\"" + hashes + "\"] struct S;"},
  };
  for (const auto& [src, printed] : rows) {
    TokenStream t = test::tokens_of(src);
    EXPECT_EQ(print(t), printed) << src;
    EXPECT_TRUE(same_tokens(t, test::tokens_of(print(t)))) << src << "\nprinted: " << print(t);
  }
}

TEST(Printer, AQuoteBeforeANameIsALifetimeWhateverItsSpacing) {
  // Another macro may hand over the quote of a lifetime as a punct of its own.
  TokenStream t;
  t.punct("<");
  t.punct("'");
  t.ident("a");
  t.punct(">");
  EXPECT_EQ(print(t), "< 'a >");
}

TEST(Printer, InvisibleGroupsPrintTheirContents) {
  TokenStream t;
  t.ident("a");
  std::size_t g = t.open_group(Delim::None);
  t.ident("u8");
  t.close_group(g);
  EXPECT_EQ(print(t), "a u8");
}

TEST(PrintItem, LeavesOutRemovedAttributes) {
  Item item = test::item_of("#[a] #[b] struct S { #[c] #[d] x: u8, y: u16 }");
  item.attrs.erase(item.attrs.begin());
  item.fields.list[0].attrs.pop_back();
  EXPECT_EQ(print(print_item(item)), "#[b] struct S { #[c] x: u8, y: u16 }");
}

// A punct joined to a removed attribute is not joined to what follows it.
TEST(PrintItem, PunctBeforeARemovedAttributeIsNoLongerJoined) {
  Item item = test::item_of("struct S { a: u8,#[c] b: u16,#[d]#[e] c: u32 }");
  item.fields.list[1].attrs.clear();
  item.fields.list[2].attrs.erase(item.fields.list[2].attrs.begin());
  TokenStream kept = print_item(item);
  EXPECT_EQ(print(kept), "struct S { a: u8, b: u16, #[e] c: u32 }");
  EXPECT_TRUE(same_tokens(kept, test::tokens_of(print(kept)))) << print(kept);
}

// An item cut out of a file ends in a punct joined to the next item, which a copy does not hold.
TEST(CopyWithout, PunctEndingTheCopyIsNoLongerJoined) {
  TokenStream file = test::tokens_of("struct A;*x");
  TokenStream out = copy_without(file.view().sub(0, 3), {});
  out.ident("next");
  EXPECT_EQ(print(out), "struct A; next");
  EXPECT_TRUE(same_tokens(out, test::tokens_of(print(out))));
}

TEST(Quote, PlaceholdersKeepTheirTokensAndPositions) {
  TokenStream name;
  name.ident("Foo", 42);
  TokenStream out = quoted("impl X for $Name { fn f() -> $Name {} }", {{"Name", name}}, 7);
  EXPECT_EQ(print(out), "impl X for Foo { fn f() -> Foo {} }");
  EXPECT_EQ(out[0].pos, 7u);
  EXPECT_EQ(out[3].pos, 42u);
  EXPECT_EQ(out[4].kind, TokenKind::Open);
  EXPECT_EQ(out[4].extent, out.size() - 4);  // the group spans what was spliced into it
  EXPECT_THROW(quoted("$missing"), InternalStop);
}

}  // namespace
}  // namespace qv
