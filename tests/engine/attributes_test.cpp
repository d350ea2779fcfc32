// Helper attributes: flags, every message at its position, and their removal from the item.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "utils.h"
#include "wire.h"
#include "wire_input.h"

namespace qv {
namespace {

using test::shape;
using test::shape_of;

/// The set flags and the format value, as words in declaration order.
std::string flags_of(const QuorVecAttrs& a) {
  std::string out;
  auto add = [&](bool on, const std::string& word) {
    if (on) out += (out.empty() ? "" : " ") + word;
  };
  add(a.skip_quormapkv, "skip_quormapkv");
  add(a.skip_ord, "skip_ord");
  add(a.skip_toowned, "skip_toowned");
  add(a.skip_from, "skip_from");
  add(a.derive_serialize, "serialize");
  add(a.derive_deserialize, "deserialize");
  add(a.derive_debug, "debug");
  add(a.derive_hash, "hash");
  add(a.format.has_value(), "format=" + (a.format ? print(*a.format) : ""));
  return out;
}

struct ItemRow {
  const char* attrs;  // line 1 of the fixture; the item follows on line 2
  bool is_var;
  const char* flags;    // on success
  const char* message;  // on failure
  const char* where;
};

constexpr bool kUle = false;
constexpr bool kVar = true;

TEST(ExtractAttributesCommon, FlagsMessagesAndPositions) {
  const char* list_derive = "#[quorvec::derive(..)] takes in a comma separated list of identifiers";
  const char* list_skip = "#[quorvec::skip_derive(..)] takes in a comma separated list of identifiers";
  const char* list_format = "#[quorvec::format(..)] takes in a comma separated list of identifiers";
  const char* single_format = "Can only specify a single VarQuorVecFormat via #[quorvec::format(..)]";
  const char* no_serde = "#[make_ule] does not support #[quorvec::derive(Serialize, Deserialize)]";
  const ItemRow rows[] = {
      {"", kUle, "", nullptr, nullptr},
      {"#[quorvec::derive(Debug)] #[quorvec::derive(Hash)]", kUle, "debug hash", nullptr, nullptr},
      {"#[quorvec::derive(Debug, Debug,)]", kUle, "debug", nullptr, nullptr},
      {"#[::quorvec::derive(Hash)]", kUle, "hash", nullptr, nullptr},
      {"#[quorvec::derive()] #[quorvec::skip_derive()]", kUle, "", nullptr, nullptr},
      {"#[quorvec::derive(Serialize, Deserialize, Debug, Hash)]", kVar, "serialize deserialize debug hash", nullptr,
       nullptr},
      {"#[quorvec::skip_derive(QuorMapKV)] #[quorvec::skip_derive(Ord)]", kUle, "skip_quormapkv skip_ord", nullptr,
       nullptr},
      {"#[quorvec::skip_derive(ToOwned, From, Ord)]", kVar, "skip_ord skip_toowned skip_from", nullptr, nullptr},
      {"#[quorvec::format(quorvec::vecs::Index16)]", kVar, "format=quorvec::vecs::Index16", nullptr, nullptr},
      // Unknown words, at the word.
      {"#[quorvec::derive(Debug, Clone)]", kVar, nullptr,
       "Found unknown derive attribute for #[make_varule]: #[quorvec::derive(Clone)]", "1:26"},
      {"#[quorvec::derive(r#Debug)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::derive(r#Debug)]", "1:19"},
      {"#[quorvec::skip_derive(From)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::skip_derive(From)]", "1:24"},
      {"#[quorvec::skip_derive(Ord, ToOwned)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::skip_derive(ToOwned)]", "1:29"},
      {"#[quorvec::skip_derive(Hash)]", kVar, nullptr,
       "Found unknown derive attribute for #[make_varule]: #[quorvec::skip_derive(Hash)]", "1:24"},
      // Serialize is refused only after every word was accepted, at the item.
      {"#[quorvec::derive(Serialize)]", kUle, nullptr, no_serde, "1:1"},
      {"#[quorvec::derive(Deserialize, Debug)]", kUle, nullptr, no_serde, "1:1"},
      {"#[quorvec::derive(Serialize, Clone)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::derive(Clone)]", "1:30"},
      // Malformed lists, at the attribute; the last malformed one of a kind is reported.
      {"#[quorvec::skip_derive(Ord, 3)]", kUle, nullptr, list_skip, "1:1"},
      {"#[quorvec::derive = \"Debug\"]", kVar, nullptr, list_derive, "1:1"},
      {"#[quorvec::derive]", kUle, nullptr, list_derive, "1:1"},
      {"#[quorvec::derive(a::Debug)]", kUle, nullptr, list_derive, "1:1"},
      {"#[quorvec::derive(Debug)] #[quorvec::derive(1)] #[quorvec::derive(2)]", kUle, nullptr, list_derive, "1:49"},
      // Kinds are checked in order: derive, skip_derive, format, leftovers, then the words.
      {"#[quorvec::skip_derive(1)] #[quorvec::derive(1)]", kUle, nullptr, list_derive, "1:28"},
      {"#[quorvec::format] #[quorvec::skip_derive(1)]", kVar, nullptr, list_skip, "1:20"},
      {"#[quorvec::other] #[quorvec::format]", kVar, nullptr, list_format, "1:19"},
      {"#[quorvec::derive(Clone)] #[quorvec::other]", kUle, nullptr,
       "Found unknown or duplicate attribute for #[make_ule]", "1:27"},
      {"#[quorvec::other]", kVar, nullptr, "Found unknown or duplicate attribute for #[make_varule]", "1:1"},
      {"#[quorvec::varule(A)]", kUle, nullptr, "Found unknown or duplicate attribute for #[make_ule]", "1:1"},
      {"#[quorvec::r#derive(Debug)]", kUle, nullptr, "Found unknown or duplicate attribute for #[make_ule]", "1:1"},
      {"#[quorvec::skip_derive(Clone)] #[quorvec::format(X)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::skip_derive(Clone)]", "1:24"},
      // format: one value, whatever its tokens; make_ule takes none.
      {"#[quorvec::format(A)] #[quorvec::format(B)] #[quorvec::format(C)]", kVar, nullptr, single_format, "1:45"},
      {"#[quorvec::format] #[quorvec::format(A)]", kVar, nullptr, list_format, "1:1"},
      {"#[quorvec::format(A)] #[quorvec::format]", kVar, nullptr, single_format, "1:23"},
      {"#[quorvec::format(quorvec::vecs::Index16)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::format(quorvec::vecs::Index16)]", "1:19"},
      {"#[quorvec::format()]", kUle, nullptr, "Found unknown derive attribute for #[make_ule]: #[quorvec::format()]",
       "call site"},
      {"#[quorvec::format(Index16)] #[quorvec::derive(Serialize)]", kUle, nullptr,
       "Found unknown derive attribute for #[make_ule]: #[quorvec::format(Index16)]", "1:19"},
  };
  for (const ItemRow& row : rows) {
    SourceMap map;
    Result<Item> parsed =
        parse_item(test::tokens_of(std::string(row.attrs) + "\n#[derive(Clone)] struct S { a: u8 }", &map));
    ASSERT_TRUE(parsed) << row.attrs;
    Item& item = parsed.value();
    Result<QuorVecAttrs> r = extract_attributes_common(item, item.attrs, item.pos(), row.is_var);
    if (row.message) {
      ASSERT_FALSE(r) << row.attrs;
      EXPECT_EQ(r.error().message, row.message) << row.attrs;
      EXPECT_EQ(test::where(map, r.error().start), row.where) << row.attrs;
      EXPECT_EQ(r.error().start, r.error().end) << row.attrs;
    } else {
      ASSERT_TRUE(r) << row.attrs << ": " << r.error().message;
      EXPECT_EQ(flags_of(r.value()), row.flags) << row.attrs;
    }
    // Removed whatever the outcome, also from what is printed.
    EXPECT_EQ(shape(print_item(item)), shape_of("#[derive(Clone)] struct S { a: u8 }")) << row.attrs;
  }
}

// Only another macro can hand over a quote that starts no lifetime; the format's tokens go into
// the companion's source text, where it would start a character literal, so it is the user's error.
TEST(ExtractAttributesCommon, AFormatQuoteBeforeNoNameIsAnErrorAtIt) {
  SourceMap map;
  const TokenStream source = test::tokens_of("#[quorvec::format(quorvec::vecs::Index32)]\nstruct S { a: u8 }", &map);
  const struct {
    std::size_t at;     // the token made a quote: the first `:` after `format(quorvec`, or the second
    bool dollar_crate;  // the name after it made `$crate`, which names no lifetime
    const char* error;  // where, if it is one
  } rows[] = {{8, false, "1:26"}, {9, false, nullptr}, {9, true, "1:27"}};
  for (const auto& row : rows) {
    std::vector<Token> tokens(source.view().begin(), source.view().end());
    tokens[row.at].kind = TokenKind::Punct;
    tokens[row.at].punct = '\'';
    if (row.dollar_crate) tokens[row.at + 1].text = "$crate";
    const std::vector<std::uint8_t> wire = test::wire_input(TokenView{tokens.data(), tokens.size()});
    std::optional<TokenStream> input = wire::decode_input(wire.data(), wire.size());
    ASSERT_TRUE(input);
    Result<Item> parsed = parse_item(std::move(*input));
    ASSERT_TRUE(parsed);
    Item& item = parsed.value();
    Result<QuorVecAttrs> r = extract_attributes_common(item, item.attrs, item.pos(), kVar);
    if (row.error == nullptr) {
      EXPECT_TRUE(r) << row.at;
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "expected a lifetime name after `'`");
    EXPECT_EQ(test::where(map, r.error().start), row.error);
  }
}

TEST(ExtractQuorvecAttributes, TakesTwoSegmentPathsOnlyAndKeepsTheRestInOrder) {
  Item item = test::item_of(
      "#[doc = \"a\"] #[quorvec::derive(Debug)] #[quorvec] #[r#quorvec::derive(Debug)] #[quorvec::a::b]"
      " #[::quorvec::skip_derive(Ord)] #[derive(Clone)] struct S { a: u8 }");
  Vec<Attribute> helpers = extract_quorvec_attributes(item, item.attrs);
  ASSERT_EQ(helpers.size(), 2u);
  EXPECT_EQ(shape(item.view(helpers[0].range)), shape_of("#[quorvec::derive(Debug)]"));
  EXPECT_EQ(shape(item.view(helpers[1].range)), shape_of("#[::quorvec::skip_derive(Ord)]"));
  EXPECT_EQ(shape(print_item(item)),
            shape_of("#[doc = \"a\"] #[quorvec] #[r#quorvec::derive(Debug)] #[quorvec::a::b] #[derive(Clone)]"
                     " struct S { a: u8 }"));
  // What is not a helper attribute is no business of make_ule's checks either.
  Result<QuorVecAttrs> none = extract_attributes_common(item, item.attrs, item.pos(), false);
  ASSERT_TRUE(none);
  EXPECT_EQ(flags_of(none.value()), "");
  EXPECT_EQ(item.attrs.size(), 5u);
}

struct FieldRow {
  const char* attrs;    // before the field `a` on line 1
  const char* ident;    // on success: the varule identifier, or "" for none
  const char* message;  // on failure
  const char* where;
};

TEST(ExtractFieldAttributes, VaruleIdentifierMessagesAndRemoval) {
  const char* multiple = "Found multiple #[quorvec::varule()] on one field";
  const char* unusable = "Found unusable #[quorvec::] attrs on field, only #[quorvec::varule()] supported";
  const FieldRow rows[] = {
      {"", "", nullptr, nullptr},
      {"#[quorvec::varule(BarULE)]", "BarULE", nullptr, nullptr},
      {"#[quorvec::varule()]", "", nullptr, nullptr},
      {"#[quorvec::varule(A)] #[quorvec::varule(B)]", nullptr, multiple, "1:41"},
      {"#[quorvec::varule(A, B)]", nullptr, multiple, "1:22"},
      {"#[quorvec::other] #[quorvec::varule(A, B)]", nullptr, multiple, "1:40"},
      {"#[quorvec::other]", nullptr, unusable, "1:1"},
      {"#[quorvec::varule(A)] #[quorvec::derive(Debug)]", nullptr, unusable, "1:23"},
      {"#[quorvec::varule(A::B)]", nullptr, "#[quorvec::varule(..)] takes in a comma separated list of identifiers",
       "1:1"},
      {"#[quorvec::varule = A]", nullptr, "#[quorvec::varule(..)] takes in a comma separated list of identifiers",
       "1:1"},
  };
  for (const FieldRow& row : rows) {
    SourceMap map;
    // Only the field list is lexed with positions, so that line 1 holds the row's attributes.
    TokenStream fields =
        test::tokens_of(std::string(row.attrs) + " #[doc = \"kept\"] a: u8,\n#[quorvec::other] b: u16", &map);
    TokenStream tokens = test::tokens_of("struct S");
    tokens.group(Delim::Brace, fields);
    Result<Item> item_result = parse_item(std::move(tokens));
    ASSERT_TRUE(item_result) << row.attrs;
    Item& item = item_result.value();
    Result<std::optional<Token>> r = extract_field_attributes(item, item.fields.list[0].attrs);
    if (row.message) {
      ASSERT_FALSE(r) << row.attrs;
      EXPECT_EQ(r.error().message, row.message) << row.attrs;
      EXPECT_EQ(test::where(map, r.error().start), row.where) << row.attrs;
    } else {
      ASSERT_TRUE(r) << row.attrs << ": " << r.error().message;
      EXPECT_EQ(r.value() ? r.value()->text : "", row.ident) << row.attrs;
    }
    // Only the first field's helpers are gone; the second field was not asked.
    EXPECT_EQ(shape(print_item(item)), shape_of("struct S { #[doc = \"kept\"] a: u8, #[quorvec::other] b: u16 }"))
        << row.attrs;
  }
}

}  // namespace
}  // namespace qv
