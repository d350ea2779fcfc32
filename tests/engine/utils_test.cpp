// Item analysis: repr flags, field records, offsets and companion helpers.
#include "utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib.h"
#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

// One case of the table below: `attrs` is put in front of a fixed struct, and the flags are what
// ReprInfo::compute must then report. The last flag is derived rather than read: it is true when
// `c` and `packed` are both set or when `transparent` is, so `C` alone and `packed` alone both
// leave it false.
struct ReprRow {
  const char* attrs;
  bool c, transparent, u8, packed, cpacked_or_transparent;
};

// Flags add up over separate repr attributes, so `#[repr(C)] #[repr(packed)]` equals `#[repr(C,
// packed)]`. An argument that has its own parentheses, such as `packed(1)` or `align(8)`, voids
// its whole attribute, including a `C` beside it. An unrecognised plain word is passed over
// instead: `r#C` does not count as `C`, yet the `packed` next to it still does.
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
    // The struct body stays the same for each row, so a differing flag can only come from the
    // attributes.
    Item item = item_of(std::string(row.attrs) + " struct S { a: u8 }");
    ReprInfo r = ReprInfo::compute(item, item.attrs);
    EXPECT_EQ(r.c, row.c) << row.attrs;
    EXPECT_EQ(r.transparent, row.transparent) << row.attrs;
    EXPECT_EQ(r.u8, row.u8) << row.attrs;
    EXPECT_EQ(r.packed, row.packed) << row.attrs;
    EXPECT_EQ(r.cpacked_or_transparent(), row.cpacked_or_transparent) << row.attrs;
  }
}

// A positional field is addressed by its number and a named one by its identifier. The getter has
// to be an identifier in both forms, which is why field 1 becomes `field_1`.
TEST(FieldInfo, NamedAndPositionalForms) {
  Item tuple = item_of("struct S(u8, pub u16);");
  Vec<FieldInfo> t = FieldInfo::make_list(tuple, tuple.fields.list);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(shape(t[1].accessor()), "1");
  // The number is made by the engine and not taken from the input, so it carries the call-site
  // position.
  EXPECT_EQ(t[1].accessor()[0].pos, kCallSite);
  EXPECT_EQ(shape(t[1].getter()), "field_1");
  // A positional field has nothing to write before its value. The named form below yields `len :`
  // with the colon included, so a template can put the setter before a value or type without
  // asking which form it has.
  EXPECT_TRUE(t[1].setter().empty());
  EXPECT_EQ(t[1].getter_doc_name(), "tuple struct field #1");
  EXPECT_EQ(t[1].index, 1u);
  EXPECT_EQ(t[1].debug(), "FieldInfo { accessor: 1, field: pub u16, index: 1 }");

  Item named = item_of("struct S { len: u32 }");
  // Builds a single record, with the index given by the caller; make_list above numbers the fields
  // by their place in the list.
  FieldInfo n = FieldInfo::new_for_field(named, named.fields.list[0], 0);
  EXPECT_EQ(shape(n.accessor()), "len");
  EXPECT_EQ(shape(n.getter()), "len");
  EXPECT_EQ(shape(n.setter()), "len :");
  EXPECT_EQ(n.getter_doc_name(), "the unsized `len` field");
}

TEST(SuffixedIdent, JoinsNameAndNumber) {
  EXPECT_EQ(shape(suffixed_ident("SIZE", 0, 7)), "SIZE_0");
  EXPECT_EQ(shape(suffixed_ident("OFFSET", 12, 7)), "OFFSET_12");
  // The third argument is the position stored on the token and does not show in its text.
  EXPECT_EQ(suffixed_ident("field", 3, 7)[0].pos, 7u);
  // 60 letters, an underscore and the 20 digits of the largest 64-bit unsigned number make 81
  // characters, so both the number conversion and the handling of long names are exercised. The
  // position must survive on this path too.
  const std::string long_name(60, 'L');
  EXPECT_EQ(shape(suffixed_ident(long_name, 18446744073709551615u, 7)), long_name + "_18446744073709551615");
  EXPECT_EQ(suffixed_ident(long_name, 1, 7)[0].pos, 7u);
}

// Each identifier shaped like a generated name blocks one prefix count, and the lowest unblocked
// count wins. With `SIZE` and `QUORVEC_QUORVEC_ZERO`, counts 0 and 2 are blocked, so 1 is chosen
// and not 3. With `QUORVEC_SIZE` alone, count 0 is still free. `SIZE` and `ZERO` block bare,
// `SIZE_` and `OFFSET_` only with digits alone after them.
TEST(ConstNames, PlainUnlessTheTypesNameOneAndThenTheFewestPrefixesTheyLeaveFree) {
  struct Row {
    const char* types;  // scanned as one token stream
    // How many times `QUORVEC_` is put before each name.
    std::size_t prefixes;
  };
  const Row rows[] = {
      {"u8 [u8; 4] <u32 as quorvec::ule::AsULE>::ULE [u8; N]", 0},
      // Near misses: not a name ConstNames gives.
      {"[u8; SIZE_] [u8; OFFSET_] [u8; SIZE_a] [u8; SIZE_0a] [u8; ZERO_0] [u8; size] [u8; OFFSET] [u8; SIZES]", 0},
      {"[u8; QUORVEC_SIZE] [u8; QUORVEC_OFFSET_0] [u8; QUORVECSIZE] [u8; QUORVEC_]", 0},
      {"[u8; SIZE]", 1},
      {"[u8; ZERO]", 1},
      {"[u8; SIZE_0]", 1},
      {"[u8; OFFSET_12]", 1},
      {"[u8; r#SIZE]", 1},
      {"Wrap<{ [0u8; (SIZE_3)].len() }>", 1},
      {"[u8; SIZE] [u8; QUORVEC_QUORVEC_ZERO]", 1},
      {"[u8; SIZE] [u8; QUORVEC_OFFSET_7]", 2},
      {"[u8; QUORVEC_SIZE_1] [u8; ZERO] [u8; QUORVEC_QUORVEC_SIZE]", 3},
  };
  for (const Row& row : rows) {
    TokenStream types = test::tokens_of(row.types);
    ConstNameScan scan;
    scan.scan(types);
    // The choice depends on the identifiers seen so far, so it must be taken after the scan.
    const ConstNames names = scan.chosen();
    EXPECT_EQ(names.prefixes(), row.prefixes) << row.types;
    // None of the names it gives is an identifier of the types.
    std::set<std::string> idents;
    // The view is flat and includes the tokens inside brackets and braces, so array lengths are
    // reached without recursion. A raw identifier keeps its `r#` apart from its text, which is why
    // `r#SIZE` is collected as `SIZE`.
    for (const Token& t : types.view()) {
      if (t.kind == TokenKind::Ident) idents.insert(t.text);
    }
    Vec<TokenStream> given{names.size(), names.zero()};
    // Sixteen indices cover the numeric suffixes used in the rows, the highest of which is 12.
    for (std::size_t i = 0; i < 16; ++i) {
      given.push_back(names.field_size(i));
      given.push_back(names.field_offset(i));
    }
    for (const TokenStream& name : given)
      EXPECT_EQ(idents.count(shape(name)), 0u) << shape(name) << " in " << row.types;
  }
}

TEST(ConstNames, EachNameIsOneIdentifierAtTheCallSite) {
  // A default-constructed ConstNames uses no prefix, the same as a scan that finds no clash.
  const ConstNames plain;
  EXPECT_EQ(shape(plain.size()) + " " + shape(plain.zero()) + " " + shape(plain.field_size(3)) + " " +
                shape(plain.field_offset(12)),
            "SIZE ZERO SIZE_3 OFFSET_12");
  const ConstNames twice(2);
  EXPECT_EQ(shape(twice.size()) + " " + shape(twice.zero()) + " " + shape(twice.field_size(3)) + " " +
                shape(twice.field_offset(12)),
            "QUORVEC_QUORVEC_SIZE QUORVEC_QUORVEC_ZERO QUORVEC_QUORVEC_SIZE_3 QUORVEC_QUORVEC_OFFSET_12");
  // Longer than suffixed_ident's own buffer holds.
  const std::string six = "QUORVEC_QUORVEC_QUORVEC_QUORVEC_QUORVEC_QUORVEC_";
  // Six prefixes of 8 characters plus the 9 of `OFFSET_12` give 57 characters, which must still
  // come out as one identifier.
  EXPECT_EQ(shape(ConstNames(6).field_offset(12)), six + "OFFSET_12");
  for (const TokenStream& name : {twice.size(), twice.field_offset(1), ConstNames(6).field_size(1)}) {
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].kind, TokenKind::Ident);
    EXPECT_EQ(name[0].pos, kCallSite);
  }
}

/// The names of the constants the output declares (`const NAME:`), in order.
std::vector<std::string> declared_constants(TokenView out) {
  std::vector<std::string> names;
  // Adding to `i` instead of subtracting from the size keeps the bound right for outputs of fewer
  // than two tokens, where an unsigned `size() - 2` would wrap around.
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    // The identifier and the colon are both required because `const` also occurs in pointer types:
    // `*const [u8]` fails on the bracket and `*const Self)` on the closing parenthesis.
    if (out[i].is_ident("const") && out[i + 1].kind == TokenKind::Ident && out[i + 2].is_punct(':'))
      names.push_back(out[i + 1].text);
  }
  return names;
}

// Runs whole expansions, so a macro that forgets to scan one of the types it writes into a body
// shows up here even when ConstNames itself is right. In the third row `OFFSET_1` blocks the plain
// names and `QUORVEC_ZERO` blocks one prefix, which leaves two.
TEST(ConstNames, EveryMacroNamesItsConstantsApartFromTheFieldTypes) {
  struct Row {
    MacroKind macro;
    const char* attr;  // the companion's name, for the attribute macros
    const char* item;
    const char* prefix;  // before each name the output declares in a body
  };
  const Row rows[] = {
      {MacroKind::UleDerive, "", "#[repr(C, packed)] struct S { a: u8, b: [u8; N] }", ""},
      {MacroKind::UleDerive, "", "#[repr(C, packed)] struct S { a: u8, b: [u8; SIZE] }", "QUORVEC_"},
      {MacroKind::UleDerive, "", "#[repr(C, packed)] struct S { a: [bool; OFFSET_1], b: [u8; QUORVEC_ZERO] }",
       "QUORVEC_QUORVEC_"},
      {MacroKind::VarUleDerive, "", "#[repr(C, packed)] struct S { a: u8, rest: [u8] }", ""},
      {MacroKind::VarUleDerive, "", "#[repr(C, packed)] struct S { a: [bool; ZERO], rest: [u8] }", "QUORVEC_"},
      // The tail is validated in the same body.
      {MacroKind::VarUleDerive, "", "#[repr(C, packed)] struct S { a: u8, rest: [[u8; OFFSET_0]] }", "QUORVEC_"},
      {MacroKind::MakeUle, "SULE", "struct S { a: u8, b: [u8; SIZE] }", "QUORVEC_"},
      // Read back from the companion's declaration: the type starts with a punct.
      {MacroKind::MakeUle, "SULE", "struct S { a: u8, b: <[u8; SIZE_1] as Id>::This }", "QUORVEC_"},
      {MacroKind::MakeVarUle, "SULE", "struct S<'a> { a: u8, b: Cow<'a, str> }", ""},
      {MacroKind::MakeVarUle, "SULE", "struct S<'a> { a: [bool; ZERO], b: Cow<'a, str> }", "QUORVEC_"},
      // Types that only the multi-field validator and the encoder name, not the companion's members.
      {MacroKind::MakeVarUle, "SULE", "struct S<'a> { a: u8, b: QuorVec<'a, [bool; SIZE_0]>, c: &'a str }",
       "QUORVEC_"},
      {MacroKind::MakeVarUle, "SULE",
       "#[quorvec::format(Fmt<SIZE_0>)] struct S<'a> { a: u8, b: &'a [u8], c: &'a str }", "QUORVEC_"},
      {MacroKind::MakeVarUle, "SULE", "struct S<'a> { a: u8, #[quorvec::varule(OFFSET_0)] b: In<'a> }",
       "QUORVEC_"},
  };
  for (const Row& row : rows) {
    const TokenStream item = test::tokens_of(row.item);
    const Expansion e = expand_call(row.macro, test::tokens_of(row.attr), item);
    ASSERT_FALSE(e.stop) << row.item;
    ASSERT_FALSE(test::find_compile_error(e.tokens)) << row.item;
    // Collected from the whole item and not just its field types, so the check also covers names
    // in attributes.
    std::set<std::string> input_idents;
    for (const Token& t : item.view()) {
      if (t.kind == TokenKind::Ident) input_idents.insert(t.text);
    }
    const std::vector<std::string> declared = declared_constants(e.tokens);
    // The checks in the loop would pass on an output that declares no constants at all; requiring
    // `ZERO` rules that out.
    bool zero_declared = false;
    for (const std::string& name : declared) {
      // derive(VarULE)'s prefix size sits outside any body, named after the struct.
      if (name.starts_with("__IMPL_VarULE_FOR_")) continue;
      EXPECT_EQ(input_idents.count(name), 0u) << name << " in " << row.item;
      EXPECT_TRUE(name.starts_with(row.prefix)) << name << " in " << row.item;
      // Together with the line before, this fixes the exact prefix count. For an empty prefix the
      // first check holds for any name, and this one alone rejects a needless `QUORVEC_`.
      EXPECT_FALSE(name.starts_with(std::string(row.prefix) + "QUORVEC_")) << name << " in " << row.item;
      zero_declared = zero_declared || name == std::string(row.prefix) + "ZERO";
    }
    EXPECT_TRUE(zero_declared) << row.item;
  }
}

// `OFFSET_i` is where field i ends, and so where field i + 1 starts. If A takes 1 byte and B takes
// 4, then OFFSET_0 is 1 and OFFSET_1 is 5, and the returned name stands for the total size of the
// fields.
TEST(GeneratePerFieldOffsets, TwoFieldsGiveTheDocumentedCode) {
  Item item = item_of("struct S { a: A, b: B }");
  Vec<FieldInfo> fields = FieldInfo::make_list(item, item.fields.list);
  // Writes its arguments into the output, so the expected text shows what the callback receives:
  // the field's start as `prev` and its own size, not its end.
  auto generate = [](TokenStream& out, const FieldInfo& f, const Arg&, const TokenStream& prev,
                     const TokenStream& size) {
    quote(out, "gen($i, $prev, $size)", {{"i", f.accessor()}, {"prev", prev}, {"size", size}});
  };
  auto [code, last] = generate_per_field_offsets(fields, false, ConstNames(), generate);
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
  // The `true` makes each size that of the field type's ULE form instead of the type as written.
  auto [code, last] = generate_per_field_offsets(fields, true, ConstNames(), none);
  EXPECT_NE(shape(code).find(shape_of("size_of::<<u32 as quorvec::ule::AsULE>::ULE>()")), std::string::npos);

  int calls = 0;
  auto counting = [&](TokenStream&, const FieldInfo&, const Arg&, const TokenStream&, const TokenStream&) { ++calls; };
  // `ZERO` is declared and returned even without fields, so a caller can use the returned name as
  // an offset in every case. The VarULE derive relies on this for a struct that has only a tail.
  auto [empty_code, zero] = generate_per_field_offsets({}, false, ConstNames(), counting);
  EXPECT_EQ(shape(empty_code), shape_of("const ZERO: usize = 0;"));
  EXPECT_EQ(shape(zero), "ZERO");
  EXPECT_EQ(calls, 0);
}

// The repr is `transparent` for exactly one field and `C , packed` otherwise, including for no
// fields. The semicolon follows the tuple and unit forms, since a braced struct takes none.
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
    // A unit struct has no delimiters to wrap anything in, so asking for it is an internal error
    // and not an empty result.
    if (row.wrapped) {
      EXPECT_EQ(shape(wrap_field_inits(parts, item.fields)), row.wrapped) << row.item;
    } else {
      EXPECT_THROW(wrap_field_inits(parts, item.fields), InternalStop) << row.item;
    }
  }
}

}  // namespace
}  // namespace qv
