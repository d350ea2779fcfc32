// #[make_varule] end to end: the companion, the order of the output, and each failure at its position.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib.h"
#include "make_varule.h"
#include "support.h"
#include "syntax/quote.h"
#include "unsized_fields.h"
#include "varule.h"

namespace qv {
namespace {

using test::heads;
using test::heads_of;
using test::shape;
using test::shape_of;

/// `#[make_varule(arg)]` on the item. Positions: line 1 is the argument, the item starts on line 2.
Expansion make_varule_on(const std::string& arg, const std::string& item, SourceMap& map) {
  return test::attribute_call(make_varule, arg, item, map);
}

/// The struct as the neighbouring generators see it: classified fields and the names.
struct Parts {
  // Declared first because the constructor initialises it and then splits its fields. name() also
  // returns a view into its tokens, so a Parts must outlive the views taken from it.
  Item item;
  Vec<FieldInfo> sized;
  std::optional<UnsizedFields> unsized;
  TokenStream companion;

  // No SourceMap is given for either text, so what is generated from a Parts can be compared by
  // shape but not by position.
  Parts(std::string_view src, std::string_view companion_name) : item(test::item_of(src)) {
    test::SplitFields split = test::split_fields(item);
    sized = std::move(split.sized);
    unsized = std::move(split.unsized);
    companion = test::tokens_of(companion_name);
  }

  // The half-open range covers one token, the identifier at index item.name.
  TokenView name() const { return item.view({item.name, item.name + 1}); }
  CompanionNames names() const { return {name(), companion}; }
};

// The trailing space lets a declaration be appended directly. The companion is expected to carry
// both attributes between its repr and its visibility.
std::string doc_of(const std::string& name) {
  return "#[doc = \"[`VarULE`](quorvec::ule::VarULE) type for [`" + name + "`]. See [`" + name +
         "`] for documentation.\"] #[allow(missing_docs)] ";
}

// The expected output is assembled from the individual generators and compared as one string. This
// pins which parts the driver emits and in what order, while the text inside a part cancels out: a
// change within make_eq_impls alters both sides alike.
TEST(MakeVarule, OneUnsizedFieldGetsEveryDefaultItemInOrder) {
  SourceMap map;
  const std::string src = "pub struct Name<'a> { pub a: u32, pub s: Cow<'a, str> }";
  Expansion e = make_varule_on("NameULE", src, map);
  ASSERT_FALSE(e.stop) << *e.stop;

  // Each item as its own generator makes it, in the fixed order.
  Parts p(src, "NameULE");
  // The sized `u32` becomes its unaligned form and `Cow<'a, str>` becomes a bare `str`, which
  // borrows nothing, so the companion has no lifetime parameter.
  const std::string companion = "#[repr(C, packed)] " + doc_of("Name") +
                                "pub struct NameULE { pub a: <u32 as quorvec::ule::AsULE>::ULE, pub s: str }";
  // The generators take the lifetime in two forms: the encode impl wants the whole parameter list
  // with its brackets, the conversions just the `'a` itself.
  TokenStream lifetime_params = test::tokens_of("<'a>");
  TokenStream lifetime = test::tokens_of("'a");
  TokenStream encode;
  // The dereference relies on `src` having an unsized field, which is `s` here.
  make_encode_impl(encode, p.sized, *p.unsized, p.name(), p.companion, lifetime_params, ConstNames());
  TokenStream qf_and_from;
  // The call site is passed as the place for an error, but none arises because `'a` is present,
  // and a shape does not show positions. The final false asks for the From impl as well.
  make_qf_and_from_impl(qf_and_from, p.sized, *p.unsized, p.item.fields, p.name(), p.companion, lifetime.view(),
                        kCallSite, false);
  // These generators append to one stream, so the order of the calls is the order expected in the
  // output. The false passed to ord, quormapkv and toowned means "not skipped"; equality has no
  // switch. Serialize, Deserialize, Debug and Hash are absent because no helper attribute asks for
  // them.
  TokenStream trait_groups;
  make_ord_impls(trait_groups, p.names(), false);
  make_eq_impls(trait_groups, p.names());
  make_quormapkv_impl(trait_groups, p.names(), false);
  make_toowned_impl(trait_groups, p.names(), false);
  // The VarULE impl is derived from the companion's declaration, parsed as an item of its own, and
  // not from the annotated struct, since it is the companion's layout that the impl describes.
  std::vector<std::string> expected = {
      shape_of(src),
      shape_of(companion),
      shape(encode),
      shape(qf_and_from),
      shape(varule::derive_impl(test::item_of(companion), std::nullopt)),
      shape(trait_groups),
  };
  // Parts are joined with one space, as tokens are within a shape. An empty part after the first
  // would leave a stray space and fail the comparison, so a generator that writes nothing must not
  // be listed.
  std::string all;
  for (const std::string& part : expected) all += (all.empty() ? "" : " ") + part;
  EXPECT_EQ(shape(e.tokens), all);
}

// Rust lets just the last field of a struct be unsized, so two such fields cannot both be members.
// They go into one `unsized_fields` member, and the getters, the validation and the conversion all
// address them through it.
TEST(MakeVarule, SeveralUnsizedFieldsShareOneMemberReadThroughGetters) {
  SourceMap map;
  // The format helper replaces the default index type, so Index32 must show up where a struct
  // without the helper gets Index16. The varule helper names BarULE as the unsized form of
  // `Bar<'a>`, and that name then appears in the getter, the validation and the conversion.
  Expansion e = make_varule_on("NameULE",
                               "#[derive(Debug)]\n/// A name.\n#[quorvec::format(quorvec::vecs::Index32)]\n"
                               "pub struct Name<'a> {\n"
                               "    pub a: u32,\n"
                               "    pub s: Cow<'a, str>,\n"
                               "    /// Nested.\n"
                               "    #[quorvec::varule(BarULE)]\n"
                               "    pub bar: Bar<'a>,\n"
                               "}",
                               map);
  ASSERT_FALSE(e.stop) << *e.stop;
  // The 2 counts `s` and `bar`; the sized `a` stays a member of its own.
  const char* multi = "quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index32>";
  // A match at 0 in this text means that the struct comes first in the output, while the other
  // fragments just have to occur somewhere.
  std::string out = shape(e.tokens);
  // The struct keeps its other attributes, the field its documentation.
  EXPECT_EQ(out.find(shape_of("#[derive(Debug)] #[doc = r\" A name.\"] pub struct Name<'a> { pub a: u32,"
                              " pub s: Cow<'a, str>, #[doc = r\" Nested.\"] pub bar: Bar<'a>, }")),
            0u);
  // The helpers must vanish from the struct and from the field alike. The second search is not
  // disturbed by `quorvec::ule::VarULE`, because there the segment after `quorvec` is a different
  // one.
  EXPECT_EQ(out.find(shape_of("quorvec::format")), std::string::npos);
  EXPECT_EQ(out.find(shape_of("quorvec::varule")), std::string::npos);
  // The shared member carries no `pub`, although `s` and `bar` are public in the struct; they are
  // reached through the public getters instead.
  EXPECT_NE(out.find(shape_of("#[repr(C, packed)] " + doc_of("Name") +
                              "pub struct NameULE { pub a: <u32 as quorvec::ule::AsULE>::ULE,"
                              " unsized_fields: " + multi + " }")),
            std::string::npos);
  // The index counts unsized fields alone: `s` is the struct's second field but gets 0, and `bar`
  // gets 1. It has to agree with the index that validation uses for the same type, because the
  // unsafe get_field is told which type to read.
  EXPECT_NE(out.find(shape_of(std::string("impl NameULE {"
                                          " #[doc = \"Access the VarULE type behind the unsized `s` field\"]"
                                          " pub fn s<'a>(&'a self) -> &'a str {"
                                          "  unsafe { self.unsized_fields.get_field::<str>(0usize) } }"
                                          " #[doc = \"Access the VarULE type behind the unsized `bar` field\"]"
                                          " pub fn bar<'a>(&'a self) -> &'a BarULE {"
                                          "  unsafe { self.unsized_fields.get_field::<BarULE>(1usize) } } }"))),
            std::string::npos);
  // The companion's VarULE validates both fields through the multi-field index.
  EXPECT_NE(out.find(shape_of(std::string("let multi = ") + multi +
                              "::parse_bytes(last_field_bytes)?; unsafe {"
                              " multi.validate_field::<str>(0usize)?; multi.validate_field::<BarULE>(1usize)?; }"
                              " Ok(())")),
            std::string::npos);
  // The conversion calls the getter `bar()`, as the companion has no member of that name. A single
  // unsized field is read as a member instead, like `other.s`.
  EXPECT_NE(out.find(shape_of("bar: <Bar<'a> as quorvec::__quorvec_internal_reexport::QuorFrom<'a, BarULE>>"
                              "::quor_from(&other.bar())")),
            std::string::npos);
  // The list is complete and ordered, so an impl that is added, lost or moved fails here. The size
  // constant starts at 0 and adds one term for each sized field, here just `a`; the unsized member
  // contributes nothing.
  EXPECT_EQ(heads(e.tokens),
            heads_of({"pub struct Name<'a>", "pub struct NameULE", "impl NameULE",
                      "unsafe impl<'a> quorvec::ule::EncodeAsVarULE<NameULE> for Name<'a>",
                      "unsafe impl<'a> quorvec::ule::EncodeAsVarULE<NameULE> for &'_ Name<'a>",
                      "impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, NameULE> for Name<'a>",
                      "impl<'a> From<&'a NameULE> for Name<'a>",
                      "const __IMPL_VarULE_FOR_NameULE_ULE_SIZE: usize ="
                      " 0 + ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>()",
                      "unsafe impl quorvec::ule::VarULE for NameULE", "impl core::cmp::PartialOrd for NameULE",
                      "impl core::cmp::Ord for NameULE", "impl core::cmp::PartialEq for NameULE",
                      "impl core::cmp::Eq for NameULE", "impl<'a> quorvec::maps::QuorMapKV<'a> for NameULE",
                      "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for NameULE"}));
}

TEST(MakeVarule, CompanionDeclarations) {
  struct Row {
    const char* item;
    const char* companion;  // the declaration after its doc attributes
  };
  // A single unsized field keeps its own name and type. From two on, the count in MultiFieldsULE
  // is the number of unsized fields, 4 in the last row, with Index16 as the index when no format
  // is given. In the tuple row with three fields the shared member is private although the second
  // field inside it is `pub`.
  const Row rows[] = {
      // Unsized data always comes last, whatever the named struct's order.
      {"struct S<'a> { s: Cow<'a, str>, a: u32, b: u8 }",
       "struct SULE { a: <u32 as quorvec::ule::AsULE>::ULE, b: <u8 as quorvec::ule::AsULE>::ULE, s: str }"},
      {"struct S<'a> { a: u8, s: &'a str, b: u8 }",
       "struct SULE { a: <u8 as quorvec::ule::AsULE>::ULE, b: <u8 as quorvec::ule::AsULE>::ULE, s: str }"},
      // Tuple struct with trailing unsized fields: the member sits at the first one's position.
      {"pub struct S<'a>(pub u32, Cow<'a, str>, pub Cow<'a, [u8]>);",
       "pub struct SULE(pub <u32 as quorvec::ule::AsULE>::ULE,"
       " quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16>);"},
      {"struct S(u8, Vec<u8>);", "struct SULE(<u8 as quorvec::ule::AsULE>::ULE, [u8]);"},
      // The repr follows the annotated struct's field count, not the companion's.
      {"struct S { a: String }", "struct SULE { a: str }"},
      {"struct S { a: String, b: Box<[u8]> }",
       "struct SULE { unsized_fields: quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16> }"},
      {"struct S<'a> { v: QuorVec<'a, u32>, w: VarQuorVec<'a, str>, c: VarQuorCow<'a, [u8]>, r: &'a [u8] }",
       "struct SULE { unsized_fields: quorvec::ule::MultiFieldsULE::<4usize, quorvec::vecs::Index16> }"},
  };
  for (const Row& row : rows) {
    SourceMap map;
    Expansion e = make_varule_on("SULE", row.item, map);
    ASSERT_FALSE(e.stop) << *e.stop;
    // Taken from the annotated struct by parsing the row again. `struct S { a: String, b:
    // Box<[u8]> }` shows why: its companion has one member, yet the two source fields call for
    // `repr(C, packed)` and not `repr(transparent)`.
    const bool one_field = Parts(row.item, "SULE").item.fields.list.size() == 1;
    const std::string expected = std::string(one_field ? "#[repr(transparent)] " : "#[repr(C, packed)] ") +
                                 doc_of("S") + row.companion;
    // A search is enough, since the annotated struct stands before the declaration and the impls
    // after it.
    EXPECT_NE(shape(e.tokens).find(shape_of(expected)), std::string::npos) << row.item << "\n" << shape(e.tokens);
  }
}

// skip_derive switches default groups off and derive switches extra ones on. The test checks that
// switching one group neither moves nor drops another.
TEST(MakeVarule, HelperAttributesChooseTheTraitImplementations) {
  const char* qf = "impl<'a> quorvec::__quorvec_internal_reexport::QuorFrom<'a, SULE> for S<'a>";
  const char* from = "impl<'a> From<&'a SULE> for S<'a>";
  const char* partial_ord = "impl core::cmp::PartialOrd for SULE";
  const char* ord = "impl core::cmp::Ord for SULE";
  const char* partial_eq = "impl core::cmp::PartialEq for SULE";
  const char* eq = "impl core::cmp::Eq for SULE";
  const char* map_kv = "impl<'a> quorvec::maps::QuorMapKV<'a> for SULE";
  const char* to_owned = "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for SULE";
  // Only heads are listed, so the bodies of the impls are not compared here. The arrays behind the
  // braced lists live as long as `rows`, so a Row must not be copied out of the test.
  struct Row {
    const char* helpers;
    std::initializer_list<const char*> after_varule;  // the heads from item 7 on
    std::initializer_list<const char*> conversions;   // item 5
  };
  // The driver fixes the order, not the attribute: ToOwned, a default, falls between Debug and
  // Hash. Deserialize yields two impls, one for the box and one for the reference. Skipping Ord
  // drops PartialOrd with it but leaves equality, and skipping From leaves QuorFrom in place. The
  // third row puts both helpers on one struct.
  const Row rows[] = {
      {"#[quorvec::derive(Serialize, Deserialize, Debug, Hash)]",
       {partial_ord, ord, partial_eq, eq, map_kv,
        "impl quorvec::__quorvec_internal_reexport::serde::Serialize for SULE",
        "impl<'de> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de>"
        " for quorvec::__quorvec_internal_reexport::boxed::Box<SULE>",
        "impl<'a, 'de: 'a> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de> for &'a SULE",
        "impl core::fmt::Debug for SULE", to_owned, "impl core::hash::Hash for SULE"},
       {qf, from}},
      {"#[quorvec::skip_derive(Ord, QuorMapKV, ToOwned, From)]", {partial_eq, eq}, {qf}},
      {"#[quorvec::derive(Deserialize)] #[quorvec::skip_derive(Ord)]",
       {partial_eq, eq, map_kv,
        "impl<'de> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de>"
        " for quorvec::__quorvec_internal_reexport::boxed::Box<SULE>",
        "impl<'a, 'de: 'a> quorvec::__quorvec_internal_reexport::serde::Deserialize<'de> for &'a SULE", to_owned},
       {qf, from}},
  };
  for (const Row& row : rows) {
    SourceMap map;
    Expansion e = make_varule_on("SULE", std::string(row.helpers) + " struct S<'a> { s: &'a str }", map);
    // The encode impls exist for the struct and for a reference to it, and no helper used in the
    // rows affects them.
    std::vector<std::string> expected = heads_of(
        {"struct S<'a>", "struct SULE", "unsafe impl<'a> quorvec::ule::EncodeAsVarULE<SULE> for S<'a>",
         "unsafe impl<'a> quorvec::ule::EncodeAsVarULE<SULE> for &'_ S<'a>"});
    // The conversions stand between the encode impls and the size constant. That constant is a
    // plain 0 because `s`, the struct's one field, is unsized and adds no term.
    for (const std::string& h : heads_of(row.conversions)) expected.push_back(h);
    for (const std::string& h : heads_of({"const __IMPL_VarULE_FOR_SULE_ULE_SIZE: usize = 0",
                                          "unsafe impl quorvec::ule::VarULE for SULE"}))
      expected.push_back(h);
    for (const std::string& h : heads_of(row.after_varule)) expected.push_back(h);
    // Comparing whole vectors catches an impl that should be absent as well as one that is out of
    // place.
    EXPECT_EQ(heads(e.tokens), expected) << row.helpers;
  }
}

// `Cow<'static, str>` borrows, but S has no lifetime to tie the conversion to. The error replaces
// just the QuorFrom and From impls and the expansion carries on, unlike the failures in the last
// test, where the error is all there is.
TEST(MakeVarule, QuorFromErrorTakesItsPlaceAndEverythingElseStays) {
  SourceMap map;
  Expansion e = make_varule_on("SULE",
                               "#[quorvec::derive(Debug)]\n#[derive(Debug)]\n"
                               "struct S { a: u8, s: Cow<'static, str> }",
                               map);
  ASSERT_FALSE(e.stop) << *e.stop;
  const char* message = "Can only generate QuorFrom impls for types with lifetimes";
  // A compile error counts as an item in this list, which fixes its place after the encode impls.
  // QuorMapKV still has `<'a>`, because that impl declares a lifetime of its own.
  EXPECT_EQ(heads(e.tokens),
            heads_of({"struct S", "struct SULE", "unsafe impl quorvec::ule::EncodeAsVarULE<SULE> for S",
                      "unsafe impl quorvec::ule::EncodeAsVarULE<SULE> for &'_ S",
                      "error: Can only generate QuorFrom impls for types with lifetimes",
                      "const __IMPL_VarULE_FOR_SULE_ULE_SIZE: usize ="
                      " 0 + ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>()",
                      "unsafe impl quorvec::ule::VarULE for SULE", "impl core::cmp::PartialOrd for SULE",
                      "impl core::cmp::Ord for SULE", "impl core::cmp::PartialEq for SULE",
                      "impl core::cmp::Eq for SULE", "impl<'a> quorvec::maps::QuorMapKV<'a> for SULE",
                      "impl core::fmt::Debug for SULE",
                      "impl quorvec::__quorvec_internal_reexport::borrow::ToOwned for SULE"}));
  std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, message);
  // The item as printed: its helper attribute is gone.
  EXPECT_EQ(test::where(map, err->start), "3:1");

  // An owning field has no conversion and no error, lifetime or not.
  Expansion owning = make_varule_on("SULE", "#[quorvec::skip_derive(Ord)]\nstruct S { s: String }", map);
  EXPECT_FALSE(test::find_compile_error(owning.tokens));
}

TEST(MakeVarule, InputTokensKeepTheirPositions) {
  SourceMap map;
  Expansion e = make_varule_on("FooULE", "struct Foo<'a>(u16, &'a str);", map);
  // Sets fold repeated occurrences together: a single element shows that each copy of the
  // identifier, however often the expansion uses it, points at the same source place.
  std::set<std::string> foo_ule;
  std::set<std::string> u16_places;
  std::set<std::string> struct_places;
  for (const Token& t : e.tokens.view()) {
    if (t.is_ident("FooULE")) foo_ule.insert(test::where(map, t.pos));
    if (t.is_ident("u16")) u16_places.insert(test::where(map, t.pos));
    if (t.is_ident("struct")) struct_places.insert(test::where(map, t.pos));
  }
  // A compiler message about either name can then point at what the user wrote. Column 16 is the
  // `u16` right after the 15 characters of `struct Foo<'a>(`.
  EXPECT_EQ(foo_ule, std::set<std::string>{"1:1"});
  EXPECT_EQ(u16_places, std::set<std::string>{"2:16"});
  // The annotated struct's keyword, then the companion's own at the call site.
  EXPECT_EQ(struct_places, (std::set<std::string>{"2:1", "call site"}));
}

// A `$lt:lifetime` fragment arrives in an invisible group: it is the struct's lifetime wherever it
// stands, and the expansion is the one of the lifetime written out, the groups kept as they came.
TEST(MakeVarule, ALifetimeFragmentIsALifetime) {
  // `__none[...]` marks an invisible group in the first text; the second is the same item with the
  // lifetimes written plainly.
  struct Row {
    const char* fragments;
    const char* written;
  };
  // B nests one group inside another. C and D are rejected, for two lifetimes and for a bound, and
  // so check that these tests look through the groups too.
  const Row rows[] = {
      {"pub struct A<__none['x]> { pub id: u8, pub s: &__none['x] str, pub t: Cow<__none['x], str> }",
       "pub struct A<'x> { pub id: u8, pub s: &'x str, pub t: Cow<'x, str> }"},
      {"pub struct B<__none[__none['x]]>(pub u16, pub QuorVec<__none['x], u32>, pub VarQuorCow<__none['x], [u8]>);",
       "pub struct B<'x>(pub u16, pub QuorVec<'x, u32>, pub VarQuorCow<'x, [u8]>);"},
      {"struct C<__none['a], __none['b]> { s: &'a str }", "struct C<'a, 'b> { s: &'a str }"},
      {"struct D<__none['a]: 'b> { s: &'a str }", "struct D<'a: 'b> { s: &'a str }"},
  };
  // The item arrives as tokens with its groups in place, so make_varule is called directly. The
  // check is EXPECT because the fatal form returns void, which a lambda with a result cannot do.
  // The move takes the tokens out of the local Expansion; returning the member plainly would copy
  // them.
  auto expand = [](TokenStream item) {
    Expansion e = make_varule(test::tokens_of("SULE"), item);
    EXPECT_FALSE(e.stop) << *e.stop;
    return std::move(e.tokens);
  };
  for (const Row& row : rows) {
    SourceMap map;
    const TokenStream from_fragments = expand(test::fragment_tokens_of(row.fragments, &map));
    // Each token is shaped by itself and followed by a space, which is why the comparison adds a
    // space to the other side. Just the delimiters of invisible groups are dropped, so braces,
    // parentheses and brackets still have to match.
    std::string flattened;
    for (const Token& t : from_fragments.view())
      if (!((t.kind == TokenKind::Open || t.kind == TokenKind::Close) && t.delim == Delim::None))
        flattened += shape(TokenView{&t, 1}) + " ";
    EXPECT_EQ(flattened, shape(expand(test::tokens_of(row.written))) + " ") << row.fragments;
    // An error output contains nothing of the item, so the search for a surviving group applies to
    // rows A and B alone.
    if (!test::find_compile_error(from_fragments)) {
      EXPECT_NE(shape(from_fragments).find(test::open_text(Delim::None)), std::string::npos) << row.fragments;
    }
  }
}

// One rejected item with the message and the line:column of its error. In `struct S<T>`, 2:9 is
// the `<`, the ninth character of the item's first line.
struct FailureRow {
  const char* item;  // from line 2 on
  std::string message;
  const char* where;
};

TEST(MakeVarule, EachFailureIsTheWholeOutputAtItsPosition) {
  // `not_struct` is the beginning of the generics, bounds and empty messages, so messages have to
  // be compared whole; a substring search would let one pass for another.
  const std::string generics =
      "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime";
  const std::string bounds = "#[make_varule] must be applied to a struct without lifetime bounds";
  const std::string not_struct = "#[make_varule] must be applied to a struct";
  const std::string empty = "#[make_varule] must be applied to a struct with at least one field";
  const std::string tuple_order = "#[make_varule] requires its unsized fields to be at the end for tuple structs";
  const std::string identity(PATH_TYPE_IDENTITY_ERROR);
  const std::string unknown = "Found unknown or duplicate attribute for #[make_varule]";
  // An item with several mistakes reports the one checked first. `enum E<T>` with an unknown
  // helper gives the generics error at its `<`, 3:7, while `struct S<'a: 'static>` with an unknown
  // helper gives the attribute error and not the bounds one. In the last row, 2:18 is the `pub` of
  // `&'a str`, the unsized field that has a sized `u8` after it.
  const FailureRow rows[] = {
      // A: generics, before anything else.
      {"struct S<T> { s: String }", generics, "2:9"},
      {"struct S<const N: usize> { s: String }", generics, "2:9"},
      {"struct S<'a, 'b> { s: &'a str }", generics, "2:9"},
      {"struct S<'a, T> { s: &'a str }", generics, "2:9"},
      {"#[quorvec::other]\nenum E<T> { A(T) }", generics, "3:7"},
      // Struct-level helper attributes, before B, C and D.
      {"#[quorvec::other]\nstruct S<'a: 'static> { s: &'a str }", unknown, "2:1"},
      {"#[quorvec::derive(Clone)]\nenum E { A }",
       "Found unknown derive attribute for #[make_varule]: #[quorvec::derive(Clone)]", "2:19"},
      {"#[quorvec::skip_derive(Ord, 3)]\nstruct S;",
       "#[quorvec::skip_derive(..)] takes in a comma separated list of identifiers", "2:1"},
      {"#[quorvec::format(A)]\n#[quorvec::format(B)]\nstruct S { s: String }",
       "Can only specify a single VarQuorVecFormat via #[quorvec::format(..)]", "3:1"},
      // A format that is no type is reported where the companion's type stops parsing.
      {"#[quorvec::format(quorvec::vecs:Index32)]\nstruct S { a: String, b: String }", "expected `,` or `>`", "2:32"},
      {"#[quorvec::format(Index32::)]\nstruct S { a: String, b: String }", "expected identifier", "2:19"},
      // B
      {"struct S<'a: 'static> { s: &'a str }", bounds, "2:9"},
      {"struct S<'a:> { s: &'a str }", bounds, "2:9"},
      // C, D: at the item as printed.
      {"enum E { A }", not_struct, "2:1"},
      {"union U { a: u8 }", not_struct, "2:1"},
      {"#[quorvec::derive(Debug)]\n/// doc\npub enum E { A }", not_struct, "3:1"},
      {"struct S;", empty, "2:1"},
      {"struct S {}", empty, "2:1"},
      {"#[quorvec::skip_derive(Ord)]\npub(crate) struct S();", empty, "3:1"},
      // Field helper attributes: only the first field in error counts.
      {"struct S<'a> {\n    a: u8,\n    #[quorvec::varule(A)] #[quorvec::varule(B)] b: &'a str,\n"
       "    #[quorvec::other] c: String,\n}",
       "Found multiple #[quorvec::varule()] on one field", "4:45"},
      {"struct S {\n    #[quorvec::other]\n    s: String,\n}",
       "Found unusable #[quorvec::] attrs on field, only #[quorvec::varule()] supported", "3:5"},
      // E: the last field's reason, at the last field as printed.
      {"struct S { a: u32, b: u8 }", identity, "2:20"},
      {"struct S { a: String2, b: std::borrow::Cow<'static, str> }",
       "Can only automatically detect corresponding VarULE types for path types with a single path segment", "2:24"},
      {"struct S {\n    a: u8,\n    /// doc\n    pub b: Box<Foo>,\n}",
       "Cannot automatically detect corresponding VarULE type for non-str path type inside a Box", "4:5"},
      {"struct S<'a> { #[quorvec::varule(X)] b: &'a [u8; 4] }",
       "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a reference", "2:38"},
      {"struct S { #[quorvec::varule(X)] b: [u8; 4] }",
       "Can only automatically detect corresponding VarULE types for path and reference types", "2:34"},
      {"struct S<'a> { b: VarQuorVec<'a, str, Index32> }", std::string(PATH_TYPE_GENERICS_ERROR), "2:16"},
      {"struct S(pub u32, Fn(u8));",
       "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics",
       "2:19"},
      // F: tuple structs keep their unsized fields at the end.
      {"struct S<'a>(Cow<'a, str>, u32);", tuple_order, "2:14"},
      {"struct S<'a>(u8, pub &'a str, u8, String);", tuple_order, "2:18"},
  };
  for (const FailureRow& row : rows) {
    SourceMap map;
    Expansion e = make_varule_on("SULE", row.item, map);
    // A rejected item is not a stop: the expansion returns normally and its tokens carry the
    // compile error.
    ASSERT_FALSE(e.stop) << *e.stop;
    std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(err) << row.item;
    EXPECT_EQ(err->message, row.message) << row.item;
    EXPECT_EQ(test::where(map, err->start), row.where) << row.item;
    // An equal start and end means that the error sits at a single position. The ten tokens
    // counted next are the error alone, without even the annotated struct that a successful
    // expansion prints first.
    EXPECT_EQ(err->start, err->end) << row.item;
    EXPECT_EQ(e.tokens.size(), 10u) << "the error is the whole output: " << row.item;
  }
}

}  // namespace
}  // namespace qv
