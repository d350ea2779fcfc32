// #[make_ule]: struct and enum companions, the optional impls, and each failure with what surrounds it.
#include "make_ule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "lib.h"
#include "support.h"
#include "ule.h"

namespace qv {
namespace {

using test::shape;
using test::shape_of;

/// `#[make_ule(arg)]` on the item. Positions: line 1 is the argument, the item starts on line 2.
Expansion make_ule_on(const std::string& arg, const std::string& item, SourceMap& map) {
  return test::attribute_call(make_ule, arg, item, map);
}

using test::heads;
using test::heads_of;

// ---- structs -----------------------------------------------------------------------

/// The companion's ULE implementation, as derive(ULE) gives it for the declaration.
std::string companion_ule_impl(const std::string& declaration) {
  // Calling the derive here keeps its output out of these tests: a change to the derive alters
  // both sides of the comparison. The declaration must therefore be the exact companion text that
  // the test expects.
  return shape(ule::derive_impl(test::item_of(declaration)));
}

// Compares the whole output, so the order counts too: the item without its helper attribute, the
// AsULE impl, the companion, its ULE impl, then PartialOrd, Ord and QuorMapKV. The empty
// skip_derive() leaves out none of the optional impls.
TEST(MakeUleStruct, NamedStructGetsTheDocumentedOutput) {
  SourceMap map;
  Expansion e = make_ule_on("FooULE",
                            "#[quorvec::skip_derive()]\n/// A foo.\n#[derive(Copy, Clone)]\n"
                            "pub struct Foo { a: u16, pub b: char }",
                            map);
  // The streamed *e.stop is evaluated only when the assertion fails, which is exactly when stop
  // holds a value.
  ASSERT_FALSE(e.stop) << *e.stop;
  // Used twice below, once as part of the expected output and once as the input of
  // companion_ule_impl, so the two cannot drift apart. Field visibility carries over: a stays
  // private and b stays pub.
  const std::string companion =
      "#[repr(C, packed)] #[derive(Copy, Clone, PartialEq, Eq)]"
      " #[doc = \"[`ULE`](quorvec::ule::ULE) type for [`Foo`]\"] #[allow(missing_docs)]"
      " pub struct FooULE { a: <u16 as quorvec::ule::AsULE>::ULE, pub b: <char as quorvec::ule::AsULE>::ULE }";
  // The pieces are already shapes, in which tokens are separated by single spaces, so they have to
  // be joined with exactly one space. The companion goes inside the first shape_of because it is
  // still source text.
  const std::string expected =
      shape_of(
          "#[doc = r\" A foo.\"] #[derive(Copy, Clone)] pub struct Foo { a: u16, pub b: char }"
          " impl quorvec::ule::AsULE for Foo { type ULE = FooULE;"
          "  fn to_unaligned(self) -> Self::ULE { FooULE {"
          "   a: <u16 as quorvec::ule::AsULE>::to_unaligned(self.a),"
          "   b: <char as quorvec::ule::AsULE>::to_unaligned(self.b) } }"
          "  fn from_unaligned(unaligned: Self::ULE) -> Self { Self {"
          "   a: <u16 as quorvec::ule::AsULE>::from_unaligned(unaligned.a),"
          "   b: <char as quorvec::ule::AsULE>::from_unaligned(unaligned.b) } } }" +
          companion) +
      " " + companion_ule_impl(companion) + " " +
      shape_of(
          "impl core::cmp::PartialOrd for FooULE {"
          "  fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> { Some(self.cmp(other)) } }"
          " impl core::cmp::Ord for FooULE { fn cmp(&self, other: &Self) -> core::cmp::Ordering {"
          "  let this = <Foo as quorvec::ule::AsULE>::from_unaligned(*self);"
          "  let other = <Foo as quorvec::ule::AsULE>::from_unaligned(*other);"
          "  <Foo as core::cmp::Ord>::cmp(&this, &other) } }"
          " impl<'a> quorvec::maps::QuorMapKV<'a> for Foo {"
          "  type Container = quorvec::QuorVec<'a, Foo>; type Slice = quorvec::QuorSlice<Foo>;"
          "  type GetType = FooULE; type OwnedType = Foo; }");
  EXPECT_EQ(shape(e.tokens), expected);
}

// With a single field the companion is repr(transparent) instead of repr(C, packed). Fields are
// reached by index, as in self.0, and the field keeps its pub(crate). Skipping both Ord and
// QuorMapKV makes the ULE impl the last thing in the output.
TEST(MakeUleStruct, OneFieldTupleStructIsTransparent) {
  SourceMap map;
  Expansion e = make_ule_on("WULE", "#[quorvec::skip_derive(Ord, QuorMapKV)]\nstruct W(pub(crate) u32);", map);
  const std::string companion =
      "#[repr(transparent)] #[derive(Copy, Clone, PartialEq, Eq)]"
      " #[doc = \"[`ULE`](quorvec::ule::ULE) type for [`W`]\"] #[allow(missing_docs)]"
      " struct WULE(pub(crate) <u32 as quorvec::ule::AsULE>::ULE);";
  EXPECT_EQ(shape(e.tokens), shape_of("struct W(pub(crate) u32);"
                                      " impl quorvec::ule::AsULE for W { type ULE = WULE;"
                                      "  fn to_unaligned(self) -> Self::ULE {"
                                      "   WULE(<u32 as quorvec::ule::AsULE>::to_unaligned(self.0)) }"
                                      "  fn from_unaligned(unaligned: Self::ULE) -> Self {"
                                      "   Self(<u32 as quorvec::ule::AsULE>::from_unaligned(unaligned.0)) } }" +
                                      companion) +
                                 " " + companion_ule_impl(companion));
}

TEST(MakeUleStruct, InputTokensKeepTheirPositions) {
  SourceMap map;
  Expansion e = make_ule_on("FooULE", "struct Foo(u16, char);", map);
  // Where each occurrence of a word in the output points.
  auto places = [&](std::string_view word) {
    // A set merges repeated positions, so equality with a one-element set says that the word
    // occurs and that each occurrence points at that same place.
    std::set<std::string> out;
    // The view is flat: tokens inside groups are visited too, which is how u16 is found between
    // the parentheses.
    for (const Token& t : e.tokens.view()) {
      if (t.is_ident(word)) out.insert(test::where(map, t.pos));
    }
    return out;
  };
  using Places = std::set<std::string>;
  EXPECT_EQ(places("FooULE"), Places{"1:1"});
  EXPECT_EQ(places("Foo"), Places{"2:8"});
  EXPECT_EQ(places("u16"), Places{"2:12"});
  // Tokens that the macro writes itself have no place in the input and resolve to the call site.
  EXPECT_EQ(places("impl"), Places{"call site"});
  EXPECT_EQ(places("to_unaligned"), Places{"call site"});
}

// heads lists the expected top-level items in output order, each without its attributes and
// without its braced body. The parentheses of a tuple struct stay, as in struct S(u8, u8).
struct HeadsRow {
  const char* item;
  std::initializer_list<const char*> heads;
};

// The order of the optional impls is fixed and does not follow the attribute: derive(Debug, Hash)
// still gives Hash before Debug, and QuorMapKV comes last. An enum row shows no Ord impl even when
// Ord is not skipped, because an enum's companion gets its ordering from a derive attribute, which
// heads leave out.
TEST(MakeUle, HelperAttributesChooseTheOptionalImpls) {
  const char* ord = "impl core::cmp::Ord for SULE";
  const char* partial_ord = "impl core::cmp::PartialOrd for SULE";
  const char* map_kv = "impl<'a> quorvec::maps::QuorMapKV<'a> for S";
  const HeadsRow rows[] = {
      {"struct S { a: u8 }",
       {"struct S", "impl quorvec::ule::AsULE for S", "struct SULE", "unsafe impl quorvec::ule::ULE for SULE",
        partial_ord, ord, map_kv}},
      {"#[quorvec::skip_derive(Ord)] struct S { a: u8 }",
       {"struct S", "impl quorvec::ule::AsULE for S", "struct SULE", "unsafe impl quorvec::ule::ULE for SULE",
        map_kv}},
      {"#[quorvec::skip_derive(QuorMapKV)] struct S { a: u8 }",
       {"struct S", "impl quorvec::ule::AsULE for S", "struct SULE", "unsafe impl quorvec::ule::ULE for SULE",
        partial_ord, ord}},
      {"#[quorvec::derive(Debug, Hash)] struct S { a: u8 }",
       {"struct S", "impl quorvec::ule::AsULE for S", "struct SULE", "unsafe impl quorvec::ule::ULE for SULE",
        partial_ord, ord, "impl core::hash::Hash for SULE", "impl core::fmt::Debug for SULE", map_kv}},
      {"#[quorvec::derive(Hash)] #[quorvec::skip_derive(Ord, QuorMapKV)] struct S(u8, u8);",
       {"struct S(u8, u8)", "impl quorvec::ule::AsULE for S",
        "struct SULE(<u8 as quorvec::ule::AsULE>::ULE, <u8 as quorvec::ule::AsULE>::ULE)",
        "unsafe impl quorvec::ule::ULE for SULE", "impl core::hash::Hash for SULE"}},
      // Enums: Hash adds nothing, Debug comes after the enum's own impls.
      {"#[repr(u8)] #[quorvec::derive(Hash, Debug)] enum S { A = 0 }",
       {"enum S", "struct SULE(u8)", "unsafe impl quorvec::ule::ULE for SULE", "impl quorvec::ule::AsULE for S",
        "impl S", "impl core::fmt::Debug for SULE", map_kv}},
      {"#[repr(u8)] #[quorvec::skip_derive(QuorMapKV, Ord)] enum S { A = 0 }",
       {"enum S", "struct SULE(u8)", "unsafe impl quorvec::ule::ULE for SULE", "impl quorvec::ule::AsULE for S",
        "impl S"}},
  };
  for (const HeadsRow& row : rows) {
    SourceMap map;
    Expansion e = make_ule_on("SULE", row.item, map);
    // Comparing the full lists catches an extra impl as well as a missing or misplaced one.
    EXPECT_EQ(heads(e.tokens), heads_of(row.heads)) << row.item;
  }
}

// Searches for Hash and Debug as one contiguous run, so the two must be adjacent and in this order
// although the attribute names Debug first. Hash feeds the bytes of a one-element slice to the
// hasher, while Debug first converts back to S and formats that.
TEST(MakeUleStruct, HashAndDebugImplementations) {
  SourceMap map;
  Expansion e = make_ule_on("SULE", "#[quorvec::derive(Debug, Hash)]\n#[quorvec::skip_derive(Ord, QuorMapKV)]\n"
                                    "struct S { a: u8 }", map);
  std::string out = shape(e.tokens);
  EXPECT_NE(out.find(shape_of(
                "#[allow(clippy::derive_hash_xor_eq)] impl core::hash::Hash for SULE {"
                "  fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {"
                "   state.write(<SULE as quorvec::ule::ULE>::slice_as_bytes(&[*self])); } }"
                " impl core::fmt::Debug for SULE {"
                "  fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {"
                "   let this = <S as quorvec::ule::AsULE>::from_unaligned(*self);"
                "   <S as core::fmt::Debug>::fmt(&this, f) } }")),
            std::string::npos)
      << out;
}

// ---- enums -------------------------------------------------------------------------

/// Everything make_ule adds after the enum `E`, without the optional impls. With one variant the
/// range checks compare with the same byte twice, which clippy is told to allow.
std::string expected_enum_output(const std::string& vis, const std::string& min, const std::string& max, bool ord) {
  // Compares text, not numbers, so callers must write both bounds the way the macro prints them:
  // 7u8 and 7u8 match, but 0x7 and 7u8 would not. The result adds the clippy allowance in two
  // places, the validator and new_from_u8.
  const bool one_value = min == max;
  // The result is source text rather than a shape. Spare spaces, such as those around an empty
  // vis, do no harm because callers pass it through shape_of.
  return std::string("#[repr(transparent)] #[derive(Copy, Clone, PartialEq, Eq)] ") +
         (ord ? "#[derive(Ord, PartialOrd)] " : "") + "#[doc = \"[`ULE`](quorvec::ule::ULE) type for E\"] " + vis +
         " struct EULE(u8);"
         " unsafe impl quorvec::ule::ULE for EULE { #[inline]" +
         (one_value ? " #[allow(clippy::double_comparisons)]" : "") +
         "  fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
         "   for byte in bytes { if *byte < " + min + " || *byte > " + max + " {"
         "    return Err(quorvec::ule::UleError::parse::<Self>()) } } Ok(()) } }"
         " impl quorvec::ule::AsULE for E { type ULE = EULE;"
         "  fn to_unaligned(self) -> Self::ULE { unsafe { ::core::mem::transmute(self) } }"
         "  fn from_unaligned(other: Self::ULE) -> Self { match Self::new_from_u8(other.0) {"
         " Some(value) => value, None => panic!(\"byte is not a discriminant of the enum\"), } } }"
         " impl E {"
         "  #[doc = r\" Attempt to construct the value from its corresponding integer,\"]"
         "  #[doc = r\" returning `None` if not possible\"]"
         "  #[allow(clippy::manual_range_contains" + (one_value ? ", clippy::double_comparisons" : "") + ")]"
         "  pub(crate) fn new_from_u8(value: u8) -> Option<Self> {"
         "   if value >= " + min + " && value <= " + max + " { unsafe { Some(::core::mem::transmute(value)) } }"
         "   else { None } } }";
}

// min and max are the bounds as the macro prints them, decimal with a u8 suffix, whatever notation
// the item uses. ord says whether the companion is expected to derive Ord and PartialOrd, and is
// false where helpers skips Ord.
struct EnumRow {
  const char* helpers;
  const char* item;  // an enum named E with #[repr(u8)]
  const char* vis;
  const char* min;
  const char* max;
  bool ord;
};

// The bounds come from the values and not from the order of the variants: B = 2, A = 1, C = 3
// gives 1u8 and 3u8. Literals are normalized, so 0x10, 0x11 and 0b1_0010u8 are 16, 17 and 18 and
// print as 16u8 and 18u8. The last row reaches 255, the top of the u8 range, and shows that
// repr(C, u8) is accepted as well.
TEST(MakeUleEnum, CompanionValidatorConversionsAndConstructor) {
  const EnumRow rows[] = {
      {"", "#[repr(u8)] enum E { A = 0, B = 1, C = 2 }", "", "0u8", "2u8", true},
      {"", "#[repr(u8)] pub enum E { B = 2, A = 1, C = 3 }", "pub", "1u8", "3u8", true},
      {"", "#[repr(u8)] pub(crate) enum E { A = 7 }", "pub(crate)", "7u8", "7u8", true},
      {"", "#[repr(u8)] enum E { A = 0x10, B = 0x11, C = 0b1_0010u8 }", "", "16u8", "18u8", true},
      {"#[quorvec::skip_derive(Ord)]", "#[repr(C, u8)] enum E { A = 255, B = 254 }", "", "254u8", "255u8", false},
  };
  for (const EnumRow& row : rows) {
    SourceMap map;
    // Helpers are kept apart from the item because the output repeats the item without them, which
    // lets row.item open the expected text unchanged. QuorMapKV is skipped in each row so that the
    // output ends with impl E.
    const std::string helpers = std::string(row.helpers) + " #[quorvec::skip_derive(QuorMapKV)] ";
    Expansion e = make_ule_on("EULE", helpers + row.item, map);
    ASSERT_FALSE(e.stop) << *e.stop;
    const std::string expected = row.item + expected_enum_output(row.vis, row.min, row.max, row.ord);
    EXPECT_EQ(shape(e.tokens), shape_of(expected)) << row.item;
  }
}

// ---- variants behind cfg -----------------------------------------------------------

const char* const kCfgVariantMessage =
    "#[make_ule] can only be applied to enums whose variants are all enabled: a variant removed by #[cfg] "
    "would leave its discriminant valid";

/// The guard make_ule writes after the enum's own impls for a variant behind cfg, as a shape; "" when none.
std::string cfg_guard(const Expansion& e) {
  // Returns everything from the first guard to the end of the output, so callers that compare the
  // result exactly must skip QuorMapKV, which would otherwise follow. The search text includes
  // not, so a plain cfg(unix) on a variant in the printed enum is not mistaken for a guard. A
  // variant written with cfg(not(...)) would be, and the rows avoid that form.
  const std::string out = shape(e.tokens);
  const std::size_t at = out.find("# [ cfg ( not (");
  return at == std::string::npos ? "" : out.substr(at);
}

// keep is the condition under which the variant survives. The guard negates it, so the error fires
// in exactly the builds that drop the variant.
std::string expected_cfg_guard(const std::string& keep) {
  return shape_of("#[cfg(not(" + keep + "))] ::core::compile_error! { \"" + kCfgVariantMessage + "\" }");
}

// Each attribute that holds a cfg adds one entry to the outer all(...). cfg_attr(test, cfg(unix))
// removes the variant only when test holds and unix does not, so its entry is any(not(test),
// all(unix)). Attributes inside a cfg_attr that are not cfgs, such as derive(Debug), drop out of
// the condition.
TEST(MakeUleEnum, VariantBehindCfgGetsAnErrorWhereRustcRemovesIt) {
  struct Row {
    const char* attrs;  // on variant B, which starts line 3
    const char* keep;   // the condition under which rustc keeps B; nullptr for no guard
    const char* where;
  };
  const Row rows[] = {
      {"#[cfg(any())]", "all(any())", "3:1"},
      {"#[cfg(feature = \"x\",)]", "all(feature = \"x\")", "3:1"},
      {"#[cfg(unix)] #[cfg(test)]", "all(unix, test)", "3:1"},
      {"#[r#cfg(unix)]", "all(unix)", "3:1"},
      {"#[cfg_attr(test, cfg(unix))]", "all(any(not(test), all(unix)))", "3:1"},
      {"#[cfg_attr(test, derive(Debug), cfg(unix), cfg(windows),)]", "all(any(not(test), all(unix, windows)))",
       "3:1"},
      {"#[cfg_attr(a, cfg_attr(b, cfg(c)))]", "all(any(not(a), all(any(not(b), all(c)))))", "3:1"},
      {"#[cfg_attr(a, cfg_attr(b, doc = \"x\"), cfg(c))]", "all(any(not(a), all(c)))", "3:1"},
      {"#[cfg(unix)] #[cfg_attr(test, cfg(windows))]", "all(unix, any(not(test), all(windows)))", "3:1"},
      // Attributes without a cfg are not part of the condition, nor where the error points.
      {"/// doc\n#[cfg_attr(test, doc = \"x\")] #[cfg(unix)]", "all(unix)", "4:30"},
      {"#[doc = \"x\"]", nullptr, ""},
      {"#[cfg_attr(test, doc = \"x\")]", nullptr, ""},
      {"#[cfg_attr(test, cfg_attr(unix, doc = \"x\"))]", nullptr, ""},
      {"#[cfg_attr(test)]", nullptr, ""},
      // Malformed cfgs are rustc's to reject.
      {"#[cfg]", nullptr, ""},
      {"#[cfg = \"x\"]", nullptr, ""},
      {"#[cfg[unix]]", nullptr, ""},
      {"#[cfg()]", nullptr, ""},
      {"#[a::cfg(unix)]", nullptr, ""},
  };
  for (const Row& row : rows) {
    SourceMap map;
    const std::string item =
        std::string("#[quorvec::skip_derive(QuorMapKV)] #[repr(u8)] enum E { A = 0,\n") + row.attrs + " B = 1 }";
    Expansion e = make_ule_on("EULE", item, map);
    ASSERT_FALSE(e.stop) << *e.stop;
    // Without a guard there is no error to locate, so the position checks below are skipped.
    if (row.keep == nullptr) {
      EXPECT_EQ(cfg_guard(e), "") << row.attrs;
      continue;
    }
    EXPECT_EQ(cfg_guard(e), expected_cfg_guard(row.keep)) << row.attrs;
    std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
    ASSERT_TRUE(err) << row.attrs;
    // The guard points at the first attribute that holds a cfg, even when several of them add to
    // the condition.
    EXPECT_EQ(test::where(map, err->start), row.where) << row.attrs;
    // Start and end are equal, so the whole invocation, message included, carries that one
    // position.
    EXPECT_EQ(err->start, err->end) << row.attrs;
  }
}

// A and C are behind a cfg and B is not, so two guards are expected, in variant order. They stand
// after impl E and before the optional QuorMapKV impl, which this test leaves in on purpose.
TEST(MakeUleEnum, EachVariantBehindCfgGetsItsOwnGuardAfterTheEnumsImpls) {
  SourceMap map;
  Expansion e = make_ule_on("EULE", "#[repr(u8)]\nenum E {\n#[cfg(a)] A = 0,\nB = 1,\n#[cfg(c)] C = 2 }", map);
  // heads shows a compile_error invocation as "error: " followed by its message. The two guards
  // carry the same message, so their heads are equal and only the shape check below tells their
  // conditions apart.
  const std::string guard = std::string("error: ") + kCfgVariantMessage;
  EXPECT_EQ(heads(e.tokens), heads_of({"enum E", "struct EULE(u8)", "unsafe impl quorvec::ule::ULE for EULE",
                                       "impl quorvec::ule::AsULE for E", "impl E", guard.c_str(), guard.c_str(),
                                       "impl<'a> quorvec::maps::QuorMapKV<'a> for E"}));
  EXPECT_NE(shape(e.tokens).find(expected_cfg_guard("all(a)") + " " + expected_cfg_guard("all(c)")),
            std::string::npos);
  // The range is left as the attribute macro sees it: every variant counts.
  EXPECT_NE(shape(e.tokens).find(shape_of("*byte < 0u8 || *byte > 2u8")), std::string::npos);
  // A guard fires only in some builds, so it is not among the errors that always do.
  EXPECT_TRUE(e.tokens.code().errors.empty());
}

TEST(MakeUleEnum, CfgInMacroFragmentsIsSeenThroughInvisibleGroups) {
  // `#[$m]` and `#[cfg_attr(test, $m)]` with `$m:meta` holding a cfg.
  auto attribute = [](TokenStream inside) {
    TokenStream attr = test::tokens_of("#");
    attr.group(Delim::Bracket, inside);
    return attr;
  };
  TokenStream meta;
  meta.group(Delim::None, test::tokens_of("cfg(unix)"));
  TokenStream cfg_attr = test::tokens_of("cfg_attr");
  TokenStream cfg_attr_args = test::tokens_of("test,");
  // Only the cfg(unix) argument sits in the invisible group. The test predicate and its comma stay
  // plain, as they would around a substituted fragment.
  cfg_attr_args.append(meta);
  cfg_attr.group(Delim::Paren, cfg_attr_args);
  struct Row {
    TokenStream attr;
    const char* keep;
  };
  const Row rows[] = {{attribute(meta), "all(unix)"}, {attribute(cfg_attr), "all(any(not(test), all(unix)))"}};
  for (const Row& row : rows) {
    // The attribute lands between the two variants and so belongs to B, while A stays
    // unconditional.
    TokenStream body = test::tokens_of("A = 0,");
    body.append(row.attr);
    body.append(test::tokens_of("B = 1"));
    TokenStream item = test::tokens_of("#[quorvec::skip_derive(QuorMapKV)] #[repr(u8)] enum E");
    item.group(Delim::Brace, body);
    // Calls make_ule directly with ready-made tokens. No source map is needed since the test
    // compares conditions and not positions.
    Expansion e = make_ule(test::tokens_of("EULE"), item);
    ASSERT_FALSE(e.stop) << *e.stop;
    EXPECT_EQ(cfg_guard(e), expected_cfg_guard(row.keep)) << row.keep;
  }
}

TEST(MakeUleEnum, CfgAttrNestedPastTheLimitCountsAsRemoving) {
  // Nested 64 deep, every level is followed; one more, and the innermost `cfg_attr` counts as never kept.
  for (int depth : {64, 65}) {
    std::string attr = "cfg(u)";
    // Builds from the inside out, so cfg(u) ends up innermost. One round gives cfg_attr(t,
    // cfg(u)), two give cfg_attr(t, cfg_attr(t, cfg(u))).
    for (int i = 0; i < depth; ++i) attr = "cfg_attr(t, " + attr + ")";
    // An empty any() is false. At depth 65 it stands in for the innermost cfg_attr, which is not
    // read, so u disappears from the condition and the guard fires whenever t holds.
    std::string keep = depth > 64 ? "any()" : "u";
    // Wraps 64 times for both depths, because the level past the limit adds no any(...) of its
    // own.
    for (int i = 0; i < 64; ++i) keep = "any(not(t), all(" + keep + "))";
    SourceMap map;
    Expansion e = make_ule_on("EULE", "#[quorvec::skip_derive(QuorMapKV)] #[repr(u8)] enum E { #[" + attr +
                                          "] A = 0 }", map);
    ASSERT_FALSE(e.stop) << *e.stop;
    EXPECT_EQ(cfg_guard(e), expected_cfg_guard("all(" + keep + ")")) << depth;
  }
}

// ---- failures ----------------------------------------------------------------------

struct FailureRow {
  const char* item;  // from line 2 on
  const char* message;
  const char* where;
  std::initializer_list<const char*> heads;  // around the error; empty when the error is the whole output
};

// Each row fixes a message, the position it points at and what is still printed around it. A
// failure arrives as tokens in the output and leaves e.stop unset.
TEST(MakeUle, FailuresAtTheirPositionsWithWhatSurroundsThem) {
  const char* generics = "#[make_ule] must be applied to a struct without any generics";
  const char* empty_struct = "#[make_ule] must be applied to a non-empty struct";
  const char* repr_u8 = "#[make_ule] can only be applied to #[repr(u8)] enums";
  const char* dataless = "#[make_ule] can only be applied to enums with dataless variants";
  const char* explicit_discr = "#[make_ule] must be applied to enums with explicit discriminants";
  const char* integer = "#[make_ule] must be applied to enums with explicit integer discriminants";
  // Only the start of the message. The missing values are appended as a bracketed list in
  // ascending order.
  const char* gap =
      "#[make_ule] must be applied to enums with discriminants filling the range from a minimum to a maximum; "
      "could not find ";
  // For A = 1, B = 3 the range runs from 1 to 3, and 2 is the one value without a variant.
  const std::string gap_2 = std::string(gap) + "[2]";
  // For 5, 0 and 2 the range is 0 to 5, which leaves 1, 3 and 4 uncovered.
  const std::string gap_134 = std::string(gap) + "[1, 3, 4]";
  const char* map_kv_s = "impl<'a> quorvec::maps::QuorMapKV<'a> for S";
  const char* map_kv_e = "impl<'a> quorvec::maps::QuorMapKV<'a> for E";
  // Some rows hold two faults and fix which is reported: generics win over an unknown helper
  // attribute, a wrong repr over an empty enum, and within a variant the fields are checked before
  // a missing discriminant. A non-integer discriminant is reported at its expression, as at 3:14,
  // but one above 255 at its variant, so B = 256 gives 3:19. Where the item is still printed,
  // Debug and QuorMapKV survive the failure, while Ord and Hash are left out.
  const FailureRow rows[] = {
      // The error is the whole output.
      {"struct S<'a> { a: &'a u8 }", generics, "2:9", {}},
      {"#[quorvec::other]\nstruct S<T> { a: T }", generics, "3:9", {}},
      {"enum S<const N: usize> { A = 0 }", generics, "2:7", {}},
      {"#[quorvec::other]\nstruct S { a: u8 }", "Found unknown or duplicate attribute for #[make_ule]", "2:1", {}},
      {"#[quorvec::derive(Serialize)]\nstruct S { a: u8 }",
       "#[make_ule] does not support #[quorvec::derive(Serialize, Deserialize)]", "2:1", {}},
      {"union S { a: u8 }", "#[make_ule] must be applied to a struct", "2:1", {}},
      {"#[quorvec::derive(Serialize)]\n#[derive(Clone)]\nstruct S { a: u8 }",
       "#[make_ule] does not support #[quorvec::derive(Serialize, Deserialize)]", "2:1", {}},
      // The item, the error, then the optional impls.
      {"struct S;", empty_struct, "2:1", {"struct S", "error: ", map_kv_s}},
      {"#[quorvec::derive(Debug)]\nstruct S {}", empty_struct, "3:1",
       {"struct S", "error: ", "impl core::fmt::Debug for SULE", map_kv_s}},
      {"#[quorvec::skip_derive(QuorMapKV)]\nstruct S();", empty_struct, "3:1", {"struct S()", "error: "}},
      // Whole-item errors point at the item as printed, without its helper attributes.
      {"#[quorvec::derive(Hash)]\npub(crate) struct S;", empty_struct, "3:1",
       {"pub(crate) struct S", "error: ", map_kv_s}},
      {"#[quorvec::derive(Hash)]\n/// doc\nunion S { a: u8 }", "#[make_ule] must be applied to a struct", "3:1", {}},
      {"#[quorvec::skip_derive(Ord)]\nenum E { A = 0 }", repr_u8, "3:1", {"enum E", "error: ", map_kv_e}},
      {"#[repr(C)]\nenum E {}", repr_u8, "2:1", {"enum E", "error: ", map_kv_e}},
      {"enum E { A = 0 }", repr_u8, "2:1", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E {}", "#[make_ule] cannot be applied to empty enums", "2:1",
       {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A(u8) = 1, B }", dataless, "3:10", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A {} = 1 }", dataless, "3:10", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E {\n    /// doc\n    A(),\n}", dataless, "4:5", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 0, B }", explicit_discr, "3:17", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A, B(u8) }", explicit_discr, "3:10", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = -1 }", integer, "3:14", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = FOO }", integer, "3:14", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 0, B = (1) }", integer, "3:21", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 'a' }", integer, "3:14", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 1 + 1 }", integer, "3:14", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 18446744073709551616 }", integer, "3:14", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 255, B = 256 }", "#[make_ule] only supports discriminants from 0 to 255", "3:19",
       {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\nenum E { A = 1, B = 3 }", gap_2.c_str(), "2:1", {"enum E", "error: ", map_kv_e}},
      {"#[repr(u8)]\n#[quorvec::derive(Debug)]\nenum E { C = 5, A = 0, B = 2 }", gap_134.c_str(), "2:1",
       {"enum E", "error: ", "impl core::fmt::Debug for EULE", map_kv_e}},
  };
  for (const FailureRow& row : rows) {
    SourceMap map;
    // Picks the companion name that the expected Debug heads use. The generic enum named S falls
    // to SULE, which has no effect because its error is the whole output.
    const bool is_enum = std::string_view(row.item).find("enum E") != std::string_view::npos;
    Expansion e = make_ule_on(is_enum ? "EULE" : "SULE", row.item, map);
    ASSERT_FALSE(e.stop) << *e.stop;
    std::optional<test::FoundError> err = test::find_compile_error(e.tokens);
    ASSERT_TRUE(err) << row.item;
    EXPECT_EQ(err->message, row.message) << row.item;
    EXPECT_EQ(test::where(map, err->start), row.where) << row.item;
    EXPECT_EQ(err->start, err->end) << row.item;
    // An empty list means that not even the item is printed. The size check proves that, since one
    // invocation is ten tokens long.
    if (row.heads.size() == 0) {
      EXPECT_EQ(e.tokens.size(), 10u) << "the error is the whole output: " << row.item;
      continue;
    }
    // A copy, because the placeholder entries are completed in the loop below.
    std::vector<std::string> expected = heads_of(row.heads);
    for (std::string& h : expected) {
      // Rows write just "error: " and the message is filled in here, so it is stated once per row
      // and still checked in its place among the heads.
      if (h == "error: ") h += row.message;
    }
    EXPECT_EQ(heads(e.tokens), expected) << row.item;
  }
}

// Variants 1 and 3 leave a gap at 2, so the expansion fails after the item was accepted. The
// printed item keeps its repr, has its doc comment as a doc attribute and loses only the quorvec
// helper.
TEST(MakeUle, FailedItemIsPrintedWithoutItsHelperAttributes) {
  SourceMap map;
  Expansion e = make_ule_on("EULE", "#[repr(u8)]\n#[quorvec::derive(Debug)]\n/// doc\nenum E { A = 1, B = 3 }", map);
  TokenStream expected = test::tokens_of("#[repr(u8)] #[doc = r\" doc\"] enum E { A = 1, B = 3 }");
  // Must stop the test on failure: the lines below cut a prefix of this length and index the token
  // right after it.
  ASSERT_GT(e.tokens.size(), expected.size());
  EXPECT_EQ(shape(e.tokens.view().sub(0, expected.size())), shape(expected));
  EXPECT_TRUE(e.tokens[expected.size()].is_punct(':'));  // the error follows
}

// ---- discriminant values -----------------------------------------------------------

TEST(GetExprInt, EveryIntegerLiteralFormAndNothingElse) {
  // An empty value means that the expression is not accepted as an integer, either because of its
  // form or because it does not fit in 64 bits.
  struct Row {
    const char* expr;
    std::optional<std::uint64_t> value;
  };
  // Easily confused pairs are here on purpose. 0x1f32 is four hex digits and not a number with an
  // f32 suffix, while 1f32 is a float and rejected. 007 is decimal 7, since only 0o marks octal.
  // 18446744073709551615 is the largest value that fits; one more is rejected in decimal and in
  // hex rather than wrapping to 0.
  const Row rows[] = {
      {"3", 3},
      {"3u8", 3},
      {"0x0A", 10},
      {"1_0", 10},
      {"1_000_u32", 1000},
      {"0o17", 15},
      {"0b1010", 10},
      {"0b_1", 1},
      {"0xffu8", 255},
      {"0x1f32", 0x1f32},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"0xFFFF_FFFF_FFFF_FFFFu64", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0x1_0000_0000_0000_0000", std::nullopt},
      {"-1", std::nullopt},
      {"FOO", std::nullopt},
      {"(1)", std::nullopt},
      {"1 + 2", std::nullopt},
      {"'a'", std::nullopt},
      {"b'a'", std::nullopt},
      {"\"3\"", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"1f32", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    // Values above 255 are accepted at this stage. The limit for discriminants is a separate check
    // with its own message, as the failure rows above show.
    EXPECT_EQ(get_expr_int(test::tokens_of(row.expr)), row.value) << row.expr;
  }
  // A `$e:expr` fragment holds the literal in invisible groups.
  TokenStream grouped;
  // Two nested groups, so that unwrapping a single level would not be enough to reach 0x2a, which
  // is 42.
  TokenStream inner;
  inner.group(Delim::None, test::tokens_of("0x2a"));
  grouped.group(Delim::None, inner);
  EXPECT_EQ(get_expr_int(grouped), 42u);
  // The group holds a valid literal, but another token follows it. Groups may be looked through
  // only when nothing else stands beside them, otherwise this would wrongly read as 1.
  TokenStream two;
  two.group(Delim::None, test::tokens_of("1"));
  two.append(test::tokens_of("1"));
  EXPECT_EQ(get_expr_int(two), std::nullopt);
}

}  // namespace
}  // namespace qv
