// derive(VarULE): the size constant, the emitted implementation and the misuse messages.
#include "varule.h"

#include <gtest/gtest.h>

#include "lib.h"
#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

std::string expected(const std::string& name, const std::string& sizes, const std::string& last_offset,
                     const std::string& prefix_checks, const std::string& last_check, const std::string& last) {
  std::string size_const = "__IMPL_VarULE_FOR_" + name + "_ULE_SIZE";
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

std::string default_check(const std::string& last) {
  return "<" + last + " as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;";
}

TEST(VarUleDerive, OnlyTheTail) {
  Item item = item_of("#[repr(transparent)] struct Foo { s: str }");
  EXPECT_EQ(shape(varule::derive_impl(item, std::nullopt)),
            shape_of(expected("Foo", "", "ZERO", "const ZERO: usize = 0;", default_check("str"), "str")));
}

TEST(VarUleDerive, TupleStructWithTwoBytesAndASliceTail) {
  Item item = item_of("#[repr(C, packed)] struct Foo(u8, u8, [u8]);");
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

TEST(VarUleDerive, CustomValidatorReplacesOnlyTheLastCheck) {
  const char* src = "#[repr(C, packed)] struct Foo { a: u32, b: [u8] }";
  Item item = item_of(src);
  std::string plain = shape(varule::derive_impl(item, std::nullopt));
  TokenStream custom = quoted("check(last_field_bytes)?;");
  std::string with_custom = shape(varule::derive_impl(item, std::move(custom)));
  std::string last_check = shape_of(default_check("[u8]"));
  std::size_t at = plain.find(last_check);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(with_custom, plain.substr(0, at) + shape_of("check(last_field_bytes)?;") +
                             plain.substr(at + last_check.size()));
}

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

}  // namespace
}  // namespace qv
