// derive(ULE): the emitted implementation and every misuse message at its position.
#include "ule.h"

#include <gtest/gtest.h>

#include "lib.h"
#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

// Per-field part of the loop body for `Pair { a: A, b: B }`. A field's bytes run from the previous
// offset constant to that offset plus the field's size: A takes ZERO..ZERO + SIZE_0 and B takes
// OFFSET_0..OFFSET_0 + SIZE_1, so OFFSET_1 comes to SIZE_0 + SIZE_1. The lone semicolons belong to
// the expected tokens.
constexpr const char* kPairValidators =
    "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<A>();"
    " const OFFSET_0: usize = ZERO + SIZE_0;"
    " if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) { <A as quorvec::ule::ULE>::validate_bytes(bytes)?; }"
    " else { return Err(quorvec::ule::UleError::parse::<Self>()); } ; ;"
    " const SIZE_1: usize = ::core::mem::size_of::<B>(); const OFFSET_1: usize = OFFSET_0 + SIZE_1;"
    " if let Some(bytes) = chunk.get(OFFSET_0..OFFSET_0 + SIZE_1) { <B as quorvec::ule::ULE>::validate_bytes(bytes)?; }"
    " else { return Err(quorvec::ule::UleError::parse::<Self>()); } ;";

// `last` names the offset constant after the final field. The closing debug assertion ties it to
// SIZE, so the field sizes must add up to the struct's size with no padding. The length check
// precedes the loop because `chunks_exact` leaves out a remainder: with SIZE 3 and 7 bytes, the
// seventh byte would go unchecked.
std::string expected_impl(const std::string& name, const std::string& validators, const std::string& last) {
  return "unsafe impl quorvec::ule::ULE for " + name +
         " { #[inline] fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
         " const SIZE: usize = ::core::mem::size_of::<" + name + ">();"
         " #[allow(clippy::modulo_one)] if bytes.len() % SIZE != 0 {"
         " return Err(quorvec::ule::UleError::length::<Self>(bytes.len())); }"
         " #[allow(clippy::indexing_slicing)] for chunk in bytes.chunks_exact(SIZE) { " + validators +
         " debug_assert_eq!(" + last + ", SIZE); } Ok(()) } }";
}

TEST(UleDerive, PairGetsTheDocumentedImplementation) {
  Item item = item_of("#[repr(C, packed)] struct Pair { a: A, b: B }");
  TokenStream out = ule::derive_impl(item);
  EXPECT_EQ(shape(out), shape_of(expected_impl("Pair", kPairValidators, "OFFSET_1")));
  // The name keeps its own position; written tokens carry the call site.
  EXPECT_EQ(out[10].text, "Pair");
  // Index 10 follows from the fixed opening `unsafe impl quorvec::ule::ULE for`, where `::` counts
  // as two tokens: `ULE` is 8, `for` is 9 and the struct's name is 10. Tokens added ahead of the
  // name would shift it.
  EXPECT_EQ(out[10].pos, item.token(item.name).pos);
  EXPECT_EQ(out[0].pos, kCallSite);
}

TEST(UleDerive, OneFieldTransparentTupleStruct) {
  // With one field the range starts at ZERO and ends at OFFSET_0, which is therefore the constant
  // compared with SIZE. Neither `pub` nor `pub(crate)` reaches the output, while `[u8; 2]` is
  // carried over whole.
  Item item = item_of("#[repr(transparent)] pub struct W(pub(crate) [u8; 2]);");
  std::string validators =
      "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<[u8; 2]>();"
      " const OFFSET_0: usize = ZERO + SIZE_0;"
      " if let Some(bytes) = chunk.get(ZERO..ZERO + SIZE_0) { <[u8; 2] as quorvec::ule::ULE>::validate_bytes(bytes)?; }"
      " else { return Err(quorvec::ule::UleError::parse::<Self>()); } ;";
  EXPECT_EQ(shape(ule::derive_impl(item)), shape_of(expected_impl("W", validators, "OFFSET_0")));
}

// A where clause without a parameter list has to pass the generics check. The test looks for the
// absence of a compile error and does not compare the output's shape.
TEST(UleDerive, WhereClauseAloneIsNotAGeneric) {
  Item item = item_of("#[repr(C, packed)] struct S where u8: Copy { a: u8 }");
  EXPECT_FALSE(test::find_compile_error(ule::derive_impl(item)));
}

TEST(UleDerive, MisuseMessagesAtTheirPositions) {
  const char* repr = "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = "derive(ULE) must be applied to a struct without any generics";
  // Generics are reported at the opening `<`: in `#[repr(C, packed)] struct S<T>` the attribute
  // fills columns 1 to 18, `S` is at 27 and `<` at 28. The other errors point at the item's start,
  // attributes and doc comment included. `#[repr(u8)] enum` gets the repr message although it is
  // no struct either, so the repr check has to come before the struct check.
  const test::MessageRow rows[] = {
      {"struct S { a: u8 }", repr, "1:1"},
      {"#[repr(C)]\nstruct S { a: u8 }", repr, "1:1"},
      {"#[repr(packed)] struct S { a: u8 }", repr, "1:1"},
      {"#[repr(C, packed(1))] struct S { a: u8 }", repr, "1:1"},
      {"/// doc\n#[repr(u8)] enum E { A = 0 }", repr, "1:1"},
      {"pub struct S { a: u8 }", repr, "1:1"},
      {"#[repr(C, packed)] struct S<T> { a: T }", generics, "1:28"},
      {"#[repr(C, packed)]\nstruct S<'a> { a: &'a u8 }", generics, "2:9"},
      {"#[repr(C, packed)] struct S<const N: usize> { a: [u8; N] }", generics, "1:28"},
      {"#[repr(transparent)] enum E { A(u8) }", "derive(ULE) must be applied to a struct", "1:1"},
      {"#[repr(C, packed)] union U { a: u8 }", "derive(ULE) must be applied to a struct", "1:1"},
      {"#[repr(C, packed)] struct S;", "derive(ULE) must be applied to a non-empty struct", "1:1"},
      {"#[repr(C, packed)] struct S {}", "derive(ULE) must be applied to a non-empty struct", "1:1"},
      {"#[repr(C, packed)] struct S();", "derive(ULE) must be applied to a non-empty struct", "1:1"},
  };
  for (const test::MessageRow& row : rows) test::expect_only_error(ule_derive, row);
}

TEST(MakeUleFields, CopiesVisibilityAndSetter) {
  Item named = item_of("struct S { pub count: u32, b: char }");
  Vec<TokenStream> f = make_ule_fields(FieldInfo::make_list(named, named.fields.list));
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(shape(f[0]), shape_of("pub count : <u32 as quorvec::ule::AsULE>::ULE"));
  EXPECT_EQ(shape(f[1]), shape_of("b : <char as quorvec::ule::AsULE>::ULE"));
  Item tuple = item_of("struct S(#[attr] pub(crate) char);");
  // A tuple field has no name, so no `name :` part is written. Its `#[attr]` is dropped while the
  // visibility stays.
  EXPECT_EQ(shape(make_ule_fields(FieldInfo::make_list(tuple, tuple.fields.list))[0]),
            shape_of("pub(crate) <char as quorvec::ule::AsULE>::ULE"));
}

// The companion's fields are `<T as AsULE>::ULE` of the struct's: where their types read back
// unchanged, its impl written from them is what derive(ULE) makes of the declaration read back,
// down to every position. A punct joined to what no longer follows it does not read back so.
TEST(UleCompanion, WrittenFromTheFieldsAsDerivedFromTheDeclaration) {
  struct Row {
    const char* src;
    // Expected answer of as_ule_types_read_back_unchanged. A comma separates the two Option rows:
    // in `a: Option<u8>, b: u8` the closing `>` is joined to `,`, but in the companion's type `as`
    // follows it; in `b: Option<u8> }` no punct is joined to it.
    bool reads_back;
  };
  const Row rows[] = {
      {"struct S { a: u32 }", true},
      {"pub struct S { pub a: u16, b: [u8; 4], c: bool }", true},
      {"struct S(pub(crate) (u8, [u16; 2]), fn(u8) -> u8, r#type, Option<Vec<u8>>);", true},
      {"struct S { a: core::num::NonZeroU8, r#b: r#type, e: dyn Tr + 'static, f: [u8; -1], g: Vec<<u8 as A>::B> }",
       true},
      {"struct S { a: u8, b: Option<u8> }", true},
      {"struct S { a: Option<u8>, b: u8 }", false},
      {"struct S { d: !, }", false},
      {"struct S(<u32 as Tr>::X);", false},
      {"struct S(u8, <<u8 as A>::B as C>::D);", false},
      {"struct S { a: *const u8, b: u8 }", false},
      {"struct S { a: &'static str }", false},
      {"struct S { a: ::core::num::NonZeroU8 }", false},
  };
  for (const Row& row : rows) {
    SourceMap map;
    Item item = test::input_item_of(row.src, map);
    Vec<FieldInfo> infos = FieldInfo::make_list(item, item.fields.list);
    const bool reads_back = as_ule_types_read_back_unchanged(infos);
    EXPECT_EQ(reads_back, row.reads_back) << row.src;
    if (!reads_back) continue;
    // The declaration is put together from the same name token and field infos that companion_impl
    // receives, so both routes to the implementation start from the same positions and can be
    // compared on them.
    TokenView name = item.view({item.name, item.name + 1});
    TokenStream declaration = quoted("#[repr(C, packed)] struct $Name $Body $Semi",
                                     {{"Name", name},
                                      {"Body", wrap_field_inits(make_ule_fields(infos), item.fields)},
                                      {"Semi", semi_for(item.fields)}});
    Result<Item> companion = parse_item(declaration);
    ASSERT_TRUE(companion) << row.src;
    TokenStream from_fields;
    ule::companion_impl(from_fields, name, infos);
    EXPECT_EQ(test::written(from_fields), test::written(ule::derive_impl(companion.value()))) << row.src;
  }
}

}  // namespace
}  // namespace qv
