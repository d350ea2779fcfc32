// #[make_varule]: the QuorFrom and From conversions and the companion's trait implementations.
#include "make_varule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::shape;
using test::shape_of;

/// An item lexed with positions, classified into sized and unsized fields as the driver does.
struct Fixture {
  SourceMap map;
  Item item;
  Vec<FieldInfo> sized;
  std::optional<UnsizedFields> unsized;
  TokenStream companion;

  explicit Fixture(std::string_view src, std::string_view companion_name = "NameULE") {
    Result<Item> r = parse_item(test::tokens_of(src, &map));
    // The failure is recorded without leaving the constructor, where gtest's fatal assertions
    // cannot be used. The fixture then goes on with a default Item, so the test still runs but is
    // marked as failed.
    if (!r) ADD_FAILURE() << r.error().message;
    item = r ? std::move(r.value()) : Item();
    test::SplitFields split = test::split_fields(item);
    sized = std::move(split.sized);
    unsized = std::move(split.unsized);
    companion = test::tokens_of(companion_name, &map);
  }

  TokenView name() const { return item.view({item.name, item.name + 1}); }
  // Empty for a struct without generics. Otherwise the view spans two tokens, the quote at the
  // parameter's index and the identifier after it. The first parameter is taken for a lifetime
  // without a check, so a fixture must not begin its generics with a type or const parameter.
  std::optional<TokenView> lifetime() const {
    if (item.generics.params.empty()) return std::nullopt;
    std::uint32_t quote = item.generics.params[0].name;
    return item.view({quote, quote + 2});
  }
  // Needs a fixture with at least one unsized field, because the optional is dereferenced
  // unchecked. The item's position is passed as the place to report an error.
  TokenStream qf_and_from(bool skip_from) const {
    TokenStream out;
    make_qf_and_from_impl(out, sized, *unsized, item.fields, name(), companion, lifetime(), item.pos(), skip_from);
    return out;
  }
  std::string where(Pos p) const { return test::where(map, p); }
};

/// Index of the first `>` joined to a second `>` right after the identifier `name`, or npos.
std::size_t joined_closes_after(TokenView t, std::string_view name) {
  // Adding to `i` keeps the bound right for streams shorter than three tokens, where `t.size() -
  // 2` would wrap around. If `NameULE` is token 5 and the two closing brackets are 6 and 7, the
  // result is 6.
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i].is_ident(name) && t[i + 1].is_punct('>') && t[i + 1].joint && t[i + 2].is_punct('>')) return i + 1;
  }
  return std::string::npos;
}

// BODY is a placeholder that with_body fills with the field initialisers, in braces for a named
// struct and in parentheses for a tuple struct.
constexpr const char* kQuorFrom =
    "impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, NameULE> for Name<'a> {"
    " fn quor_from(other: &'a NameULE) -> Self { Self BODY } }";
// From has no logic of its own: it forwards to QuorFrom and so cannot stand without that impl.
constexpr const char* kFrom =
    "impl<'a> From<&'a NameULE> for Name<'a> { fn from(other: &'a NameULE) -> Self {"
    " <Self as quorvec::__quorvec_internal_reexport::QuorFrom<'a, NameULE>>::quor_from(other) } }";
// Left open after `&other.` so that the caller adds the member and the closing parenthesis: `s)`
// for a field, `field_0())` for a getter.
constexpr const char* kCowInit =
    "<Cow<'a, str> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, str>>::quor_from(&other.";

// Works on its own copy of the template. In a template without BODY, find would return npos and
// replace would throw std::out_of_range.
std::string with_body(std::string impl, const std::string& body) { return impl.replace(impl.find("BODY"), 4, body); }

TEST(MakeQfAndFromImpl, BorrowingStructGetsBothImplementations) {
  Fixture f("pub struct Name<'a> { pub a: u32, pub s: Cow<'a, str> }");
  TokenStream out = f.qf_and_from(false);
  // A sized field is read by value from its unaligned form; an unsized one is passed by reference
  // and stays borrowed from the companion.
  const std::string body =
      std::string("{ a: <u32 as quorvec::ule::AsULE>::from_unaligned(other.a), s: ") + kCowInit + "s) }";
  EXPECT_EQ(shape(out), shape_of(with_body(kQuorFrom, body) + kFrom));
  // The QuorFrom impl has a single `>` after the companion, so the match can come just from the
  // cast inside From.
  EXPECT_NE(joined_closes_after(out, "NameULE"), std::string::npos) << "`>>` after the companion in From";
  // Names, lifetimes and field types keep their positions; our tokens carry the call site.
  EXPECT_EQ(out[0].pos, kCallSite);
  // Tokens 0 and 1 are `impl` and `<`.
  EXPECT_EQ(f.where(out[2].pos), "1:17");  // the `'` of `impl<'a>`
  // Eight positions in output order, four for each impl. QuorFrom gives the companion at 1:1, the
  // struct at 1:12, the companion again in the parameter, then `Cow` at 1:42. From gives the
  // companion, the struct, and the companion twice more, in the parameter and in the cast.
  std::string positions;
  for (const Token& t : out.view()) {
    if (t.is_ident("Name") || t.is_ident("NameULE") || t.is_ident("Cow")) positions += f.where(t.pos) + " ";
  }
  EXPECT_EQ(positions, "1:1 1:12 1:1 1:42 1:1 1:12 1:1 1:1 ");
}

TEST(MakeQfAndFromImpl, ShapesAndFlags) {
  struct Row {
    const char* item;
    bool skip_from;
    std::string expected;
  };
  // Tuple fields are read as `other.0` and `other.1` while each is a member of its own; with two
  // unsized fields the getters `field_0()` and `field_1()` take over. One owning field is enough
  // to suppress both impls, even beside a borrowing `Cow`.
  const Row rows[] = {
      {"pub struct Name<'a> { pub a: u32, pub s: Cow<'a, str> }", true,
       with_body(kQuorFrom,
                 std::string("{ a: <u32 as quorvec::ule::AsULE>::from_unaligned(other.a), s: ") + kCowInit + "s) }")},
      {"struct Name<'a>(u32, Cow<'a, str>);", false,
       with_body(kQuorFrom,
                 std::string("( <u32 as quorvec::ule::AsULE>::from_unaligned(other.0), ") + kCowInit + "1) )") +
           kFrom},
      {"struct Name<'a> { s: Cow<'a, str> }", false,
       with_body(kQuorFrom, std::string("{ s: ") + kCowInit + "s) }") + kFrom},
      {"struct Name<'a>(Cow<'a, str>, Cow<'a, str>);", true,
       with_body(kQuorFrom, std::string("( ") + kCowInit + "field_0()), " + kCowInit + "field_1()) )")},
      // An owning field cannot be borrowed back: no conversion, and no error either.
      {"struct Name<'a> { a: Cow<'a, str>, s: String }", false, ""},
      {"struct Name { s: Box<[u8]> }", false, ""},
  };
  for (const Row& row : rows) {
    Fixture f(row.item);
    EXPECT_EQ(shape(f.qf_and_from(row.skip_from)), shape_of(row.expected)) << row.item;
  }
}

TEST(MakeQfAndFromImpl, BorrowingStructWithoutLifetimeIsAnErrorAtTheItem) {
  Fixture f("#[derive(Debug)]\npub struct Name { s: Cow<'static, str> }");
  // Skipping From does not avoid the error, since it is QuorFrom itself that cannot be written.
  for (bool skip_from : {false, true}) {
    TokenStream out = f.qf_and_from(skip_from);
    std::optional<test::FoundError> err = test::find_compile_error(out);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "Can only generate QuorFrom impls for types with lifetimes");
    EXPECT_EQ(f.where(err->start), "1:1");
    EXPECT_EQ(out.size(), 10u) << "nothing but the error";
  }
}

/// A trait-group generator with its flag (or none for the unconditional one).
using Generator = std::function<void(TokenStream&, const CompanionNames&, bool)>;

/// What a generator writes into a stream of its own.
TokenStream written(const Generator& generate, const CompanionNames& n, bool flag) {
  // Generators append to what they are given, so a fresh stream shows one group's output alone.
  TokenStream out;
  generate(out, n, flag);
  return out;
}

// The flag has two meanings, which emitting_flag evens out for the tests: ord, quormapkv and
// toowned take a flag that skips them and write at false, whereas serialize, deserialize, debug
// and hash write at true.
struct GroupRow {
  const char* group;
  Generator generate;
  bool emitting_flag;  // the flag value under which the group is emitted
  const char* expected;
};

// Ordering converts both sides back to Foo and compares there, whereas equality and hash work on
// the bytes, so equal values feed equal bytes to the hasher. Serialize and the boxed Deserialize
// go through Foo for readable formats and through bytes otherwise; `&FooULE` must borrow its bytes
// from the input and so rejects readable formats. The lambda fits make_eq_impls, which has no
// flag, to the Generator signature.
const GroupRow kGroups[] = {
    {"ord", make_ord_impls, false,
     "impl core::cmp::PartialOrd for FooULE { fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {"
     " Some(self.cmp(other)) } }"
     " impl core::cmp::Ord for FooULE { fn cmp(&self, other: &Self) -> core::cmp::Ordering {"
     " let this = <Foo as quorvec::__quorvec_internal_reexport::QuorFrom<FooULE>>::quor_from(self);"
     " let other = <Foo as quorvec::__quorvec_internal_reexport::QuorFrom<FooULE>>::quor_from(other);"
     " <Foo as core::cmp::Ord>::cmp(&this, &other) } }"},
    {"eq", [](TokenStream& out, const CompanionNames& n, bool) { make_eq_impls(out, n); }, true,
     "impl core::cmp::PartialEq for FooULE { fn eq(&self, other: &Self) -> bool {"
     " <Self as quorvec::ule::VarULE>::as_bytes(&self) == <Self as quorvec::ule::VarULE>::as_bytes(&other) } }"
     " impl core::cmp::Eq for FooULE {}"},
    {"quormapkv", make_quormapkv_impl, false,
     "impl<'a> quorvec::maps::QuorMapKV<'a> for FooULE { type Container = quorvec::VarQuorVec<'a, FooULE>;"
     " type Slice = quorvec::VarQuorSlice<FooULE>; type GetType = FooULE;"
     " type OwnedType = quorvec::__quorvec_internal_reexport::boxed::Box<FooULE>; }"},
    {"serialize", make_serialize_impl, true,
     "impl quorvec::__quorvec_internal_reexport::serde::Serialize for FooULE {"
     " fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error>"
     " where S: quorvec::__quorvec_internal_reexport::serde::Serializer {"
     " if serializer.is_human_readable() {"
     " let this = <Foo as quorvec::__quorvec_internal_reexport::QuorFrom<FooULE>>::quor_from(self);"
     " <Foo as quorvec::__quorvec_internal_reexport::serde::Serialize>::serialize(&this, serializer)"
     " } else { serializer.serialize_bytes(quorvec::ule::VarULE::as_bytes(self)) } } }"},
    {"deserialize", make_deserialize_impls, true,
     "impl<'de> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de>"
     " for quorvec::__quorvec_internal_reexport::boxed::Box<FooULE> {"
     " fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>"
     " where D: quorvec::__quorvec_internal_reexport::serde::Deserializer<'de> {"
     " if deserializer.is_human_readable() {"
     " let this = <Foo as quorvec::__quorvec_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;"
     " Ok(quorvec::ule::encode_varule_to_box(&this))"
     " } else { let deserialized = <&FooULE>::deserialize(deserializer)?;"
     " Ok(quorvec::ule::VarULE::to_boxed(deserialized)) } } }"
     " impl<'a, 'de: 'a> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de> for &'a FooULE {"
     " fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>"
     " where D: quorvec::__quorvec_internal_reexport::serde::Deserializer<'de> {"
     " if !deserializer.is_human_readable() { let bytes = <&[u8]>::deserialize(deserializer)?;"
     " <FooULE as quorvec::ule::VarULE>::parse_bytes(bytes)"
     ".map_err(quorvec::__quorvec_internal_reexport::serde::de::Error::custom)"
     " } else { Err(quorvec::__quorvec_internal_reexport::serde::de::Error::custom("
     "\"&FooULE can only deserialize in zero-copy ways\")) } } }"},
    {"debug", make_debug_impl, true,
     "impl core::fmt::Debug for FooULE { fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {"
     " let this = <Foo as quorvec::__quorvec_internal_reexport::QuorFrom<FooULE>>::quor_from(self);"
     " <Foo as core::fmt::Debug>::fmt(&this, f) } }"},
    {"toowned", make_toowned_impl, false,
     "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for FooULE {"
     " type Owned = quorvec::__quorvec_internal_reexport::boxed::Box<Self>;"
     " fn to_owned(&self) -> Self::Owned { quorvec::ule::encode_varule_to_box(self) } }"},
    {"hash", make_hash_impl, true,
     "#[allow(clippy::derive_hash_xor_eq)] impl core::hash::Hash for FooULE {"
     " fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {"
     " state.write(<FooULE as quorvec::ule::VarULE>::as_bytes(&self)); } }"},
};

TEST(TraitImpls, EachGroupIsSwitchedByItsFlag) {
  SourceMap map;
  // One text for both names gives them different columns, `Foo` 1 and `FooULE` 5, so the position
  // check can tell them apart. The views in `n` point into `names`, which has to stay alive.
  TokenStream names = test::tokens_of("Foo FooULE", &map);
  CompanionNames n{names.view().sub(0, 1), names.view().sub(1, 2)};
  for (const GroupRow& row : kGroups) {
    TokenStream on = written(row.generate, n, row.emitting_flag);
    EXPECT_EQ(shape(on), shape_of(row.expected)) << row.group;
    // Written after code already there, the group follows it.
    TokenStream after = quoted("struct S;"_rust);
    // A generator that assigned to the stream instead of appending would lose the `struct S;`.
    row.generate(after, n, row.emitting_flag);
    EXPECT_EQ(shape(after), shape_of(std::string("struct S; ") + row.expected)) << row.group;
    TokenStream off = written(row.generate, n, !row.emitting_flag);
    // Compared as a string_view because `group` is a char pointer, and `==` on two pointers would
    // compare addresses.
    if (std::string_view(row.group) == "eq") {
      EXPECT_EQ(shape(off), shape(on)) << "equality is always emitted";
    } else {
      EXPECT_TRUE(off.empty()) << row.group;
    }
    // Only the two names carry input positions.
    for (const Token& t : on.view()) {
      // The call site marks the tokens that the generator supplied itself, such as keywords, paths
      // and punctuation.
      const char* expected = t.is_ident("Foo") ? "1:1" : t.is_ident("FooULE") ? "1:5" : "call site";
      EXPECT_EQ(test::where(map, t.pos), expected) << row.group;
    }
  }
}

TEST(TraitImpls, ConversionFromTheCompanionClosesWithOneJoinedPair) {
  TokenStream names = test::tokens_of("Foo FooULE");
  CompanionNames n{names.view().sub(0, 1), names.view().sub(1, 2)};
  // Of the groups, ord, serialize and debug are the ones that convert the companion back through
  // `QuorFrom<FooULE>>::quor_from`. Each gets the flag value under which it writes its code.
  for (const TokenStream& out : {written(make_ord_impls, n, false), written(make_serialize_impl, n, true),
                                written(make_debug_impl, n, true)}) {
    std::size_t close = joined_closes_after(out, "FooULE");
    // Fatal, because npos + 1 wraps to 0 and the next check would then look at an unrelated token.
    // After a match, `close + 1` is in range, since the search has already seen the second `>`
    // there.
    ASSERT_NE(close, std::string::npos);
    EXPECT_FALSE(out[close + 1].joint) << "the pair is followed by `::`, not fused with it";
  }
}

}  // namespace
}  // namespace qv
