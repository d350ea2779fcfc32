// Item analysis: repr flags, field records, offsets and companion helpers.
#include "utils.h"

#include <gtest/gtest.h>

#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

struct ReprRow {
  const char* attrs;
  bool c, transparent, u8, packed, cpacked_or_transparent;
};

TEST(ReprInfo, ReadsEveryWellFormedReprAndSkipsTheRest) {
  const ReprRow rows[] = {
      {"#[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(packed, C)]", true, false, false, true, true},
      {"#[repr(c, packed)]", true, false, false, true, true},
      {"#[repr(C)] #[repr(packed)]", true, false, false, true, true},
      {"#[repr(transparent)]", false, true, false, false, true},
      {"#[repr(C)]", true, false, false, false, false},
      {"#[repr(packed)]", false, false, false, true, false},
      {"#[repr(C, packed(1))]", false, false, false, false, false},
      {"#[repr(C, align(8), packed)]", false, false, false, false, false},
      {"", false, false, false, false, false},
      {"#[repr(u8)]", false, false, true, false, false},
      {"#[repr(u8, C)]", true, false, true, false, false},
      {"#[repr] #[repr = \"C\"] #[::repr(C, packed)] #[a::repr(C, packed)]", false, false, false, false, false},
      {"#[repr(Rust, i32, u16,)] #[repr(C,)]", true, false, false, false, false},
      {"#[repr(r#C, packed)]", false, false, false, true, false},
  };
  for (const ReprRow& row : rows) {
    Item item = item_of(std::string(row.attrs) + " struct S { a: u8 }");
    ReprInfo r = ReprInfo::compute(item, item.attrs);
    EXPECT_EQ(r.c, row.c) << row.attrs;
    EXPECT_EQ(r.transparent, row.transparent) << row.attrs;
    EXPECT_EQ(r.u8, row.u8) << row.attrs;
    EXPECT_EQ(r.packed, row.packed) << row.attrs;
    EXPECT_EQ(r.cpacked_or_transparent(), row.cpacked_or_transparent) << row.attrs;
  }
}

TEST(FieldInfo, NamedAndPositionalForms) {
  Item tuple = item_of("struct S(u8, pub u16);");
  Vec<FieldInfo> t = FieldInfo::make_list(tuple, tuple.fields.list);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(shape(t[1].accessor()), "1");
  EXPECT_EQ(t[1].accessor()[0].pos, kCallSite);
  EXPECT_EQ(shape(t[1].getter()), "field_1");
  EXPECT_TRUE(t[1].setter().empty());
  EXPECT_EQ(t[1].getter_doc_name(), "tuple struct field #1");
  EXPECT_EQ(t[1].index, 1u);
  EXPECT_EQ(t[1].debug(), "FieldInfo { accessor: 1, field: pub u16, index: 1 }");

  Item named = item_of("struct S { len: u32 }");
  FieldInfo n = FieldInfo::new_for_field(named, named.fields.list[0], 0);
  EXPECT_EQ(shape(n.accessor()), "len");
  EXPECT_EQ(shape(n.getter()), "len");
  EXPECT_EQ(shape(n.setter()), "len :");
  EXPECT_EQ(n.getter_doc_name(), "the unsized `len` field");
}

TEST(SuffixedIdent, JoinsNameAndNumber) {
  EXPECT_EQ(shape(suffixed_ident("SIZE", 0, 7)), "SIZE_0");
  EXPECT_EQ(shape(suffixed_ident("OFFSET", 12, 7)), "OFFSET_12");
  EXPECT_EQ(suffixed_ident("field", 3, 7)[0].pos, 7u);
}

TEST(GeneratePerFieldOffsets, TwoFieldsGiveTheDocumentedCode) {
  Item item = item_of("struct S { a: A, b: B }");
  Vec<FieldInfo> fields = FieldInfo::make_list(item, item.fields.list);
  auto generate = [](TokenStream& out, const FieldInfo& f, const Arg&, const TokenStream& prev,
                     const TokenStream& size) {
    quote(out, "gen($i, $prev, $size)", {{"i", f.accessor()}, {"prev", prev}, {"size", size}});
  };
  auto [code, last] = generate_per_field_offsets(fields, false, generate);
  EXPECT_EQ(shape(code),
            shape_of("const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<A>();"
                     " const OFFSET_0: usize = ZERO + SIZE_0; gen(a, ZERO, SIZE_0) ; ;"
                     " const SIZE_1: usize = ::core::mem::size_of::<B>(); const OFFSET_1: usize = OFFSET_0 + SIZE_1;"
                     " gen(b, OFFSET_0, SIZE_1) ;"));
  EXPECT_EQ(shape(last), "OFFSET_1");
  // The constants are the generator's own: at the call site, so that the code around them stays one text.
  EXPECT_EQ(last[0].pos, kCallSite);
}

TEST(GeneratePerFieldOffsets, AsuleTypesAndEmptyList) {
  Item item = item_of("struct S { a: u32 }");
  Vec<FieldInfo> fields = FieldInfo::make_list(item, item.fields.list);
  auto none = [](TokenStream&, const FieldInfo&, const Arg&, const TokenStream&, const TokenStream&) {};
  auto [code, last] = generate_per_field_offsets(fields, true, none);
  EXPECT_NE(shape(code).find(shape_of("size_of::<<u32 as quorvec::ule::AsULE>::ULE>()")), std::string::npos);

  int calls = 0;
  auto counting = [&](TokenStream&, const FieldInfo&, const Arg&, const TokenStream&, const TokenStream&) { ++calls; };
  auto [empty_code, zero] = generate_per_field_offsets({}, false, counting);
  EXPECT_EQ(shape(empty_code), shape_of("const ZERO: usize = 0;"));
  EXPECT_EQ(shape(zero), "ZERO");
  EXPECT_EQ(calls, 0);
}

TEST(CompanionHelpers, ReprSemiAndFieldWrapping) {
  struct Row {
    const char* item;
    const char* repr;
    const char* semi;
    const char* wrapped;  // of the inputs `x` and, for two or more fields, `y`
  };
  const Row rows[] = {
      {"struct S(u8);", "transparent", ";", "( x )"},
      {"struct S(u8, u16);", "C , packed", ";", "( x , y )"},
      {"struct S { a: u8 }", "transparent", "", "{ x }"},
      {"struct S { a: u8, b: u8 }", "C , packed", "", "{ x , y }"},
      {"struct S;", "C , packed", "", nullptr},
  };
  for (const Row& row : rows) {
    Item item = item_of(row.item);
    EXPECT_EQ(shape(repr_for(item.fields)), row.repr) << row.item;
    EXPECT_EQ(shape(semi_for(item.fields)), row.semi) << row.item;
    Vec<TokenStream> parts{ident_tokens("x")};
    if (item.fields.list.size() > 1) parts.push_back(ident_tokens("y"));
    if (row.wrapped) {
      EXPECT_EQ(shape(wrap_field_inits(parts, item.fields)), row.wrapped) << row.item;
    } else {
      EXPECT_THROW(wrap_field_inits(parts, item.fields), InternalStop) << row.item;
    }
  }
}

}  // namespace
}  // namespace qv
