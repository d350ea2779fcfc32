// derive(VarULE): the size constant, the emitted implementation and the misuse messages.
#include "varule.h"

#include <gtest/gtest.h>

#include "lib.h"
#include "support.h"
#include "ule.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

// Builds the complete text the derive must emit from the parts that vary. `sizes` brings its own
// leading ` + ` for each term, so a struct without sized fields gives `= 0`. `last_offset` names
// the constant at which the tail starts.
std::string expected(const std::string& name, const std::string& sizes, const std::string& last_offset,
                     const std::string& prefix_checks, const std::string& last_check, const std::string& last) {
  std::string size_const = "__IMPL_VarULE_FOR_" + name + "_ULE_SIZE";
  // The body uses the offset constant before the text that declares it, which Rust permits because
  // items are visible throughout their block. In from_bytes_unchecked the rebuilt pointer starts
  // at the whole input but carries the tail's metadata: with 2 sized bytes and 5 bytes of input, a
  // `[u8]` tail gives length 3.
  return "const " + size_const + ": usize = 0" + sizes + ";" +
         " unsafe impl quorvec::ule::VarULE for " + name +
         " { #[inline] fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
         " debug_assert_eq!(" + last_offset + ", " + size_const + ");"
         " let Some(last_field_bytes) = bytes.get(" + last_offset + "..) else {"
         " return Err(quorvec::ule::UleError::parse::<Self>()); }; " +
         prefix_checks + " " + last_check + " Ok(()) }"
         " #[inline] unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {"
         " let unsized_bytes = bytes.get_unchecked(" + size_const + "..);"
         " let unsized_ref = <" + last + " as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);"
         " let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);"
         " let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);"
         " &*(entire_struct_as_slice as *const Self) } }";
}

// `last_field_bytes` is the variable bound by the text in expected(), so this check only has
// meaning inside that body.
std::string default_check(const std::string& last) {
  return "<" + last + " as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;";
}

// With no sized fields the tail starts at `ZERO` and the size constant is 0, so the whole input
// goes to the tail's validator. The nullopt asks for the default check of the tail.
TEST(VarUleDerive, OnlyTheTail) {
  Item item = item_of("#[repr(transparent)] struct Foo { s: str }");
  EXPECT_EQ(shape(varule::derive_impl(item, std::nullopt)),
            shape_of(expected("Foo", "", "ZERO", "const ZERO: usize = 0;", default_check("str"), "str")));
}

TEST(VarUleDerive, TupleStructWithTwoBytesAndASliceTail) {
  Item item = item_of("#[repr(C, packed)] struct Foo(u8, u8, [u8]);");
  // Each check reads from the previous offset for the length of its own field: bytes 0..1, then
  // 1..2, with the tail from 2 on. A one-byte input already fails when the tail is taken, while
  // two bytes leave an empty tail. The inner `bytes` shadows the parameter only within its own `if
  // let`.
  std::string prefix =
      "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<u8>();"
      " const OFFSET_0: usize = ZERO + SIZE_0;"
      " if let Some(bytes) = bytes.get(ZERO..ZERO + SIZE_0) { <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?; }"
      " else { return Err(quorvec::ule::UleError::parse::<Self>()); } ; ;"
      " const SIZE_1: usize = ::core::mem::size_of::<u8>(); const OFFSET_1: usize = OFFSET_0 + SIZE_1;"
      " if let Some(bytes) = bytes.get(OFFSET_0..OFFSET_0 + SIZE_1) { <u8 as quorvec::ule::ULE>::validate_bytes(bytes)?; }"
      " else { return Err(quorvec::ule::UleError::parse::<Self>()); } ;";
  TokenStream out = varule::derive_impl(item, std::nullopt);
  EXPECT_EQ(shape(out), shape_of(expected("Foo", " + ::core::mem::size_of::<u8>() + ::core::mem::size_of::<u8>()",
                                          "OFFSET_1", prefix, default_check("[u8]"), "[u8]")));
}

// Derives the same item twice and compares the outputs by cutting the default check out of one and
// splicing the custom text in. A change anywhere else, such as in the prefix checks or the size
// constant, would break the equality.
TEST(VarUleDerive, CustomValidatorReplacesOnlyTheLastCheck) {
  const char* src = "#[repr(C, packed)] struct Foo { a: u32, b: [u8] }";
  Item item = item_of(src);
  std::string plain = shape(varule::derive_impl(item, std::nullopt));
  TokenStream custom = quoted("check(last_field_bytes)?;");
  std::string with_custom = shape(varule::derive_impl(item, std::move(custom)));
  // Goes through shape_of because the search runs on normalised text, where spacing differs from
  // the source string.
  std::string last_check = shape_of(default_check("[u8]"));
  std::size_t at = plain.find(last_check);
  // Must stop the test here: the substr calls below need a real position.
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(with_custom, plain.substr(0, at) + shape_of("check(last_field_bytes)?;") +
                             plain.substr(at + last_check.size()));
}

// The rows also fix the order of the checks. A `repr(u8)` enum is told about its repr, and only an
// enum with an accepted repr gets the message about structs. Generics are reported at their `<`,
// the other mistakes at the start of the item with its attributes, hence 1:1.
TEST(VarUleDerive, MisuseMessagesAtTheirPositions) {
  const char* repr = "derive(VarULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const test::MessageRow rows[] = {
      {"#[repr(C)] struct S { a: u8, b: str }", repr, "1:1"},
      {"#[repr(packed)] struct S { b: str }", repr, "1:1"},
      {"#[repr(u8)] enum E { A = 0 }", repr, "1:1"},
      {"#[repr(C, packed)]\nstruct S<'a> { a: &'a u8, b: str }", "derive(VarULE) must be applied to a struct without any generics", "2:9"},
      {"#[repr(C, packed)] struct S<T: ?Sized> { b: T }", "derive(VarULE) must be applied to a struct without any generics", "1:28"},
      {"#[repr(transparent)] enum E { A(u8) }", "derive(VarULE) must be applied to a struct", "1:1"},
      {"#[repr(C, packed)] union U { a: u8 }", "derive(VarULE) must be applied to a struct", "1:1"},
      {"#[repr(C, packed)] struct Foo {}", "derive(VarULE) must be applied to a non-empty struct", "1:1"},
      {"#[repr(C, packed)] struct Foo;", "derive(VarULE) must be applied to a non-empty struct", "1:1"},
  };
  for (const test::MessageRow& row : rows) test::expect_only_error(varule_derive, row);
}

// The companion holds the sized fields as `<T as AsULE>::ULE`, then the unsized member: where
// their types read back unchanged, its impl written from them is what derive(VarULE) makes of the
// declaration read back, down to every position.
TEST(VarUleCompanion, WrittenFromTheFieldsAsDerivedFromTheDeclaration) {
  struct Row {
    const char* src;
    // Whether both read-back checks should accept the types. A sized type that starts with `<`
    // makes it false, while the same path inside a vector or slice, as in `QuorVec<'a, <u8 as
    // A>::B>`, leaves it true.
    bool reads_back;
  };
  const Row rows[] = {
      {"struct S<'a> { a: u32, s: Cow<'a, str> }", true},
      {"pub struct S<'a> { pub a: u16, v: QuorVec<'a, u32>, b: [u8; 2], w: &'a [u16], t: Cow<'a, str> }", true},
      {"struct S(u8, (u16, [u8; 2]), Box<[u8]>);", true},
      {"struct S(u8, <u16 as Tr>::X, Box<[u8]>);", false},
      {"struct S { s: String }", true},
      {"struct S<'a> { a: u8, v: VarQuorVec<'a, <u8 as A>::B>, w: &'a [<u8>::X], x: QuorVec<'a, &'static u8> }", true},
      {"struct S<'a> { v: QuorVec<'a, <u8 as A>::B> }", true},
      {"struct S<'a> { w: &'a [*const u8] }", true},
      {"struct S<'a> { a: <u8 as A>::B, v: QuorVec<'a, u8> }", false},
      {"struct S<'a> { v: QuorVec<'a, Option<u8>> }", false},
      {"struct S { v: Box<[Option<u8>]> }", true},
      {"struct S<'a> { a: Option<u8>, v: QuorVec<'a, u8>, w: &'a str }", false},
  };
  for (const Row& row : rows) {
    SourceMap map;
    Item item = test::input_item_of(row.src, map);
    test::SplitFields split = test::split_fields(item);
    // Each row has at least one unsized field, so there is something to dereference. The reference
    // points into `split`, which must outlive it.
    const UnsizedFields& unsized = *split.unsized;
    const TokenStream unsized_ty = unsized.varule_ty();
    // Both halves are needed, because the companion holds the sized types as well as the unsized
    // one and either can come back changed.
    const bool reads_back = reads_back_unchanged(unsized_ty) && as_ule_types_read_back_unchanged(split.sized);
    EXPECT_EQ(reads_back, row.reads_back) << row.src;
    // The two routes are only promised to agree where the types read back unchanged, so there is
    // nothing to compare for the other rows.
    if (!reads_back) continue;
    Vec<TokenStream> members = make_ule_fields(split.sized);
    // Added after the sized members because Rust allows an unsized field only in last place. The
    // setter is empty for a tuple struct, so one template serves both forms.
    members.push_back(quoted("$vis $setter $ty", {{"vis", unsized.varule_vis()},
                                                  {"setter", unsized.varule_setter()},
                                                  {"ty", unsized_ty}}));
    // A one-token view into the item, so the name keeps its input position on both routes.
    TokenView name = item.view({item.name, item.name + 1});
    TokenStream declaration = quoted("#[repr(C, packed)] struct $Name $Body $Semi",
                                     {{"Name", name},
                                      {"Body", wrap_field_inits(members, item.fields)},
                                      {"Semi", semi_for(item.fields)}});
    Result<Item> companion = parse_item(declaration);
    // Checked before value() is used below, since a declaration that fails to parse has no item to
    // derive from.
    ASSERT_TRUE(companion) << row.src;
    TokenStream from_parts;
    // This route works from the split fields and never sees the declaration. Plain constant names
    // are enough because no row's types use a name such as `SIZE` or `OFFSET_0`.
    varule::companion_impl(from_parts, name, split.sized, unsized_ty, unsized.varule_validator(), ConstNames());
    // Compares with written() and not shape(), as the text alone would not show a token that
    // carries a different position.
    EXPECT_EQ(test::written(from_parts),
              test::written(varule::derive_impl(companion.value(), unsized.varule_validator())))
        << row.src;
  }
}

}  // namespace
}  // namespace qv
