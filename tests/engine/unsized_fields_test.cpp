// Unsized fields: classification of field types, the companion's storage of them and the encoder.
#include "unsized_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support.h"
#include "syntax/quote.h"

namespace qv {
namespace {

using test::item_of;
using test::shape;
using test::shape_of;

/// The identifier `name` as `#[quorvec::varule(name)]` holds it; its text is the literal itself.
std::optional<Token> custom_of(const char* name) {
  // A null name stands for a field without the attribute. The nullopt returned here makes
  // `UnsizedField::make` classify by the type alone, while a token asks for the custom kind.
  if (!name) return std::nullopt;
  Token t;
  t.kind = TokenKind::Ident;
  t.text = name;
  return t;
}

// A row does not say whether classification succeeds: `expected` is compared with the kind's debug
// text on success and with the error message on failure. The members are plain pointers, so a
// string given to a row must outlive the table.
struct ClassifyRow {
  const char* type;
  const char* custom;    // `#[quorvec::varule(..)]` argument, or null
  const char* expected;  // the kind's debug text, or the message
};

TEST(UnsizedFieldKind, ClassifiesEveryFieldTypeShape) {
  // The error constant is copied into a `std::string` because the rows need a null-terminated
  // pointer that stays valid until the loop has run.
  const std::string generics(PATH_TYPE_GENERICS_ERROR);
  const std::string identity(PATH_TYPE_IDENTITY_ERROR);
  const std::string path_or_ref =
      "Can only automatically detect corresponding VarULE types for path and reference types";
  const std::string one_segment =
      "Can only automatically detect corresponding VarULE types for path types with a single path segment";
  const std::string paren =
      "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics";
  // This prefix and the next differ in what sits inside the container. A path other than `str`
  // gets the non-str text, as in `Box<Foo>`, while an array or tuple gets the non-slice text, as
  // in `Box<(u8, u8)>`. The container's name is appended below.
  const std::string non_str = "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
  const std::string non_slice =
      "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";
  // The joined messages need names of their own. Writing `(non_str + "Box").c_str()` inside a row
  // would leave a pointer to a temporary that is gone before the loop reads it.
  const std::string box_non_str = non_str + "Box";
  const std::string box_non_slice = non_slice + "Box";
  const std::string ref_non_str = non_str + "reference";
  const std::string ref_non_slice = non_slice + "reference";
  const std::string cow_non_str = non_str + "Cow";
  const std::string vqcow_non_slice = non_slice + "VarQuorCow";
  // The rows also pin which check wins. `Cow<'a>` has a known name but no type argument, so it
  // reports the generics message. `Vec<'a, u8>` has acceptable arguments but a name that does not
  // go with a lifetime, so it reports the identity message. The qualified `std::borrow::Cow<'a,
  // str>` fails on its segments without the attribute and is Custom with it. `[u8; 4]` is refused
  // even with the attribute.
  const ClassifyRow rows[] = {
      // References: lifetime and mutability are not looked at; the attribute is ignored.
      {"&'a str", nullptr, "Ref(Str)"},
      {"&'a [u8]", nullptr, "Ref(Slice(u8))"},
      {"&'a mut str", nullptr, "Ref(Str)"},
      {"&str", nullptr, "Ref(Str)"},
      {"&'a Foo", "FooULE", ref_non_str.c_str()},
      {"&'a [u8; 4]", nullptr, ref_non_slice.c_str()},
      {"&'a ::str", nullptr, ref_non_str.c_str()},
      // Owning kinds.
      {"String", nullptr, "Growable(Str)"},
      {"Vec<u8>", nullptr, "Growable(Slice(u8))"},
      {"Vec<str>", nullptr, "Growable(Slice(str))"},
      {"Box<str>", nullptr, "Boxed(Str)"},
      {"Box<[u32]>", nullptr, "Boxed(Slice(u32))"},
      {"Box<Foo>", nullptr, box_non_str.c_str()},
      {"Box<(u8, u8)>", nullptr, box_non_slice.c_str()},
      // Borrowing kinds: any one lifetime, in either order with the type.
      {"Cow<'a, str>", nullptr, "Cow(Str)"},
      {"Cow<'static, [u8]>", nullptr, "Cow(Slice(u8))"},
      {"Cow<[u8], 'a>", nullptr, "Cow(Slice(u8))"},
      {"::Cow<'a, str>", nullptr, "Cow(Str)"},
      {"Cow<'a, Foo>", nullptr, cow_non_str.c_str()},
      {"VarQuorCow<'a, str>", nullptr, "VarQuorCow(Str)"},
      {"VarQuorCow<'a, [u8]>", nullptr, "VarQuorCow(Slice(u8))"},
      {"VarQuorCow<'a, [u8; 2]>", nullptr, vqcow_non_slice.c_str()},
      {"QuorVec<'a, u16>", nullptr, "QuorVec(u16)"},
      {"VarQuorVec<'a, str>", nullptr, "VarQuorVec(str)"},
      // A custom VarULE type: any path, nothing else examined.
      {"Bar<'a>", "BarULE", "Custom(Bar<'a>, BarULE)"},
      {"std::borrow::Cow<'a, str>", "X", "Custom(std::borrow::Cow<'a, str>, X)"},
      {"<T as Tr>::X", "XULE", "Custom(< T as Tr >::X, XULE)"},
      {"String", "X", "Custom(String, X)"},
      {"[u8; 4]", "X", path_or_ref.c_str()},
      // Generic arguments beyond one lifetime and one type, or no type.
      {"VarQuorVec<'a, str, F>", nullptr, generics.c_str()},
      {"Cow<'a, 'b, str>", nullptr, generics.c_str()},
      {"Cow<'a>", nullptr, generics.c_str()},
      {"Vec<N = u8>", nullptr, generics.c_str()},
      {"Vec<u8, N = u8>", nullptr, generics.c_str()},
      {"QuorVec<'a, 3>", nullptr, generics.c_str()},
      {"Vec<T: Copy>", nullptr, generics.c_str()},
      {"Vec<>", nullptr, generics.c_str()},
      // Names that take no part: the lifetime decides which names apply.
      {"Cow<str>", nullptr, identity.c_str()},
      {"QuorVec<u8>", nullptr, identity.c_str()},
      {"Vec<'a, u8>", nullptr, identity.c_str()},
      {"Box<'a, str>", nullptr, identity.c_str()},
      {"Foo<'a, u8>", nullptr, identity.c_str()},
      {"u32", nullptr, identity.c_str()},
      {"r#String", nullptr, identity.c_str()},
      {"std::borrow::Cow<'a, str>", nullptr, one_segment.c_str()},
      {"<T as Tr>::X", nullptr, one_segment.c_str()},
      {"Fn(u8)", nullptr, paren.c_str()},
      {"Fn(u8) -> u8", nullptr, paren.c_str()},
      // Neither a path nor a reference.
      {"[u8; 4]", nullptr, path_or_ref.c_str()},
      {"[u8]", nullptr, path_or_ref.c_str()},
      {"(u8, u16)", nullptr, path_or_ref.c_str()},
      {"(String)", nullptr, path_or_ref.c_str()},
      {"*const u8", nullptr, path_or_ref.c_str()},
      {"fn(u8)", nullptr, path_or_ref.c_str()},
      {"dyn Tr", nullptr, path_or_ref.c_str()},
      {"m!()", nullptr, path_or_ref.c_str()},
  };
  for (const ClassifyRow& row : rows) {
    // The type becomes the sole field of a struct, hence `list[0]` and index 0 below. The lifetime
    // `'a` is not declared on S; these tests parse the item and do not resolve names.
    Item item = item_of(std::string("struct S { f: ") + row.type + " }");
    Result<UnsizedField> f = UnsizedField::make(item, item.fields.list[0], 0, custom_of(row.custom));
    // One comparison serves both outcomes, so a row that unexpectedly succeeds shows its debug
    // text against the expected message, and the other way round.
    EXPECT_EQ(f ? f->kind.debug() : f.error().message, row.expected) << row.type;
  }
}

// The message contains a newline followed by twelve spaces, which count as part of the text.
// Reflowing the constant would change what users see.
TEST(UnsizedFieldKind, GenericsMessageKeepsItsLineBreak) {
  const std::string_view m = PATH_TYPE_GENERICS_ERROR;
  // The size splits as 102 characters up to `lifetime and `, 47 up to `VarQuorVecFormat`, one
  // newline, twelve spaces and 33 for the rest, 195 in all. A lost space shows here even if the
  // two long texts look alike in the failure output.
  EXPECT_EQ(m.size(), 195u);
  EXPECT_EQ(m,
            "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and "
            "at most one generic parameter. VarQuorVecFormat\n            types are not currently supported");
}

// The two types answer different questions: `varule_ty` is what the companion stores,
// `encodeable_ty` is the type whose encoding is called. They differ in the `Bar<'a>` row, where a
// custom field encodes itself into `BarULE`; the other rows have the same type in both.
struct FragmentRow {
  const char* type;
  const char* custom;
  const char* varule_ty;
  const char* encodeable_ty;
  const char* encodeable_value;  // of `self.f`
  bool has_qf;
};

// The value column shows the other split between kinds: the built-in ones are dereferenced, so
// that `&*self.f` on a `Cow<'a, str>` gives a `&str`, while the custom one is borrowed whole as
// `&self.f`. `has_qf` is false for the owning kinds String, Vec and Box.
TEST(UnsizedFieldKind, TokenFragmentsPerKind) {
  const FragmentRow rows[] = {
      {"Cow<'a, str>", nullptr, "str", "str", "&*self.f", true},
      {"VarQuorCow<'a, [u8]>", nullptr, "[u8]", "[u8]", "&*self.f", true},
      {"QuorVec<'a, u16>", nullptr, "quorvec::QuorSlice<u16>", "quorvec::QuorSlice<u16>", "&*self.f", true},
      {"VarQuorVec<'a, str>", nullptr, "quorvec::VarQuorSlice<str>", "quorvec::VarQuorSlice<str>", "&*self.f", true},
      {"Bar<'a>", "BarULE", "BarULE", "Bar<'a>", "&self.f", true},
      {"String", nullptr, "str", "str", "&*self.f", false},
      {"Vec<Vec<u8>>", nullptr, "[Vec<u8>]", "[Vec<u8>]", "&*self.f", false},
      {"Box<str>", nullptr, "str", "str", "&*self.f", false},
      {"Box<[u32]>", nullptr, "[u32]", "[u32]", "&*self.f", false},
      {"&'a str", nullptr, "str", "str", "&*self.f", true},
      {"&'a [u8]", nullptr, "[u8]", "[u8]", "&*self.f", true},
  };
  for (const FragmentRow& row : rows) {
    Item item = item_of(std::string("struct S { f: ") + row.type + " }");
    Result<UnsizedField> f = UnsizedField::make(item, item.fields.list[0], 0, custom_of(row.custom));
    // This has to be an ASSERT because the lines below dereference `f`. It ends the whole test, so
    // rows after a failing one are not run.
    ASSERT_TRUE(f) << row.type;
    EXPECT_EQ(shape(f->kind.varule_ty()), shape_of(row.varule_ty)) << row.type;
    EXPECT_EQ(shape(f->kind.encodeable_ty()), shape_of(row.encodeable_ty)) << row.type;
    // The kind does not know its field's name; the caller supplies the access expression and the
    // kind puts `&*` or `&` in front of it.
    EXPECT_EQ(shape(f->kind.encodeable_value(test::tokens_of("self.f"))), shape_of(row.encodeable_value)) << row.type;
    EXPECT_EQ(f->kind.has_qf(), row.has_qf) << row.type;
    // Here the field builds the access expression itself from its own accessor. The result must
    // equal what the kind gave for a hand-written `self.f`, so the two routes cannot drift apart.
    auto [encodeable_ty, encodeable_value] = f->encodeable_tokens();
    EXPECT_EQ(shape(encodeable_ty), shape_of(row.encodeable_ty)) << row.type;
    EXPECT_EQ(shape(encodeable_value), shape_of(row.encodeable_value)) << row.type;
  }
}

/// An item lexed with positions, so tests can say where a token came from.
struct Located {
  // Token positions mean nothing without the map that the lexer filled, so the two are kept
  // together. The map is passed to the lexer by address and must be a live member before the
  // constructor body runs.
  SourceMap map;
  Item item;
  explicit Located(std::string_view src) {
    Result<Item> r = parse_item(test::tokens_of(src, &map));
    // The failure is recorded without leaving the constructor. The item is then a default one with
    // no parsed fields, so a test that indexes its field list depends on the fixture being valid.
    if (!r) ADD_FAILURE() << r.error().message;
    item = r ? std::move(r.value()) : Item();
  }
  std::string where(Pos p) const { return test::where(map, p); }
};

// On success the field gives back the item's own tokens with their positions; on failure the error
// points at the start of the field and not at its type. Both matter because rustc underlines
// whatever position the tokens carry.
TEST(UnsizedField, RefersIntoTheItemAndReportsAtTheField) {
  Located s("struct S<'a> {\n  a: u32,\n  pub(crate) name: Vec<u16>,\n  c: &'a Foo,\n}");
  Result<UnsizedField> name = UnsizedField::make(s.item, s.item.fields.list[1], 1, std::nullopt);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->debug(),
            "UnsizedField { kind: Growable(Slice(u16)), field: FieldInfo { accessor: name, field: pub(crate) name: "
            "Vec<u16>, index: 1 } }");
  // Element types are the item's own tokens; the brackets are written by us.
  TokenStream ty = name->kind.varule_ty();
  EXPECT_EQ(s.where(ty[1].pos), "3:24");
  EXPECT_EQ(ty[0].pos, kCallSite);

  Result<UnsizedField> c = UnsizedField::make(s.item, s.item.fields.list[2], 2, std::nullopt);
  ASSERT_FALSE(c);
  // Column 3 is the field name `c`; the type begins at column 6 with `&`.
  EXPECT_EQ(s.where(c.error().start), "4:3");
  EXPECT_EQ(c.error().message,
            "Cannot automatically detect corresponding VarULE type for non-str path type inside a reference");
}

/// The driver's split: unsized fields by classification, the rest sized.
struct Split {
  Vec<FieldInfo> sized;
  Vec<UnsizedField> unsized;
};

// `customs` maps a field's index in the item to its custom type name. Both lists keep declaration
// order, and the entries keep the item's index instead of their place in the list, which tuple
// accessors such as `self.3` rely on.
Split split(const Item& item, const std::map<std::size_t, const char*>& customs = {}) {
  Split out;
  const Vec<Field>& fields = item.fields.list;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto custom = customs.find(i);
    const char* custom_name = custom == customs.end() ? nullptr : custom->second;
    Result<UnsizedField> f = UnsizedField::make(item, fields[i], i, custom_of(custom_name));
    // Any error from `make` counts as sized, whatever its message. A fixture whose unsized field
    // is misspelt therefore does not fail here but turns up in the sized list.
    if (f) {
      out.unsized.push_back(std::move(f.value()));
    } else {
      out.sized.push_back(FieldInfo::new_for_field(item, fields[i], i));
    }
  }
  return out;
}

// The sized half of the split is dropped. A fixture needs at least one unsized field, since
// `UnsizedFields::make` stops on an empty set.
UnsizedFields unsized_of(const Item& item, std::optional<TokenStream> format = std::nullopt) {
  return UnsizedFields::make(split(item).unsized, std::move(format));
}

// Builds the expected text of one initializer. `src` is how the value is reached on `other`: the
// plain member `name` when there is one unsized field, or the getter call `a()` when several share
// a member. The first `>` after `vt` closes `QuorFrom<`, the second closes the leading `<ty as`.
std::string qf_init(const std::string& setter, const std::string& ty, const std::string& vt, const std::string& src) {
  return setter + " <" + ty + " as quorvec::__quorvec_internal_reexport::QuorFrom<'a, " + vt +
         ">>::quor_from(&other." + src + ")";
}

// With a single unsized field the companion keeps the field's own name, visibility and type. There
// is no shared member to take apart, so neither getters nor a validator are produced.
TEST(UnsizedFields, OneFieldIsStoredAsItself) {
  Located s("struct S<'a> { a: u8, pub name: &'a str }");
  UnsizedFields u = unsized_of(s.item, test::tokens_of("my::Format"));
  EXPECT_EQ(shape(u.varule_vis()), "pub");
  EXPECT_EQ(shape(u.varule_setter()), "name :");
  EXPECT_EQ(shape(u.varule_ty()), "str");
  EXPECT_EQ(shape(u.varule_accessor()), "name");
  EXPECT_EQ(s.where(u.varule_vis()[0].pos), "1:23");
  EXPECT_EQ(s.where(u.varule_setter()[0].pos), "1:27");
  EXPECT_FALSE(u.maybe_multi_getters());
  EXPECT_FALSE(u.varule_validator());
  EXPECT_TRUE(u.has_qf());

  Vec<TokenStream> inits;
  u.push_qf_setters(test::tokens_of("'a"), inits);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(shape(inits[0]), shape_of(qf_init("name:", "&'a str", "str", "name")));

  // The trailing comma belongs to the expected tokens. The write call below has `out` after that
  // comma; the length call has nothing there, which Rust accepts.
  const char* len = "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )";
  EXPECT_EQ(shape(u.encoder(test::tokens_of("out")).len), shape_of(len));
  EXPECT_EQ(shape(u.encoder(test::tokens_of("out")).write),
            shape_of("<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)"));
  // The format is kept but emitted only by the multi-field layout.
  EXPECT_EQ(shape(u.format()), shape_of("my::Format"));
}

// The expected layout type for two unsized fields when no format is given. The count is part of
// the type, so a fixture with another number of unsized fields needs its own text.
constexpr const char* kMulti = "quorvec::ule::MultiFieldsULE::<2usize, quorvec::vecs::Index16>";

// The sized `n` sits between the two unsized fields on purpose. Positions in the shared member
// count unsized fields alone, so `b` is 1 there although it is field 2 of the struct.
TEST(UnsizedFields, SeveralNamedFieldsShareOneMember) {
  Located s("struct S<'a> { pub a: Cow<'a, str>, n: u8, pub b: QuorVec<'a, u32> }");
  UnsizedFields u = unsized_of(s.item);
  const std::string multi = kMulti;
  EXPECT_EQ(shape(u.varule_ty()), shape_of(multi));
  EXPECT_EQ(shape(u.varule_setter()), "unsized_fields :");
  EXPECT_TRUE(u.varule_vis().empty());
  EXPECT_EQ(shape(u.varule_accessor()), "unsized_fields");

  // The getters come as an optional, so this must stop the test before it is dereferenced. The
  // same holds for the validator below.
  ASSERT_TRUE(u.maybe_multi_getters());
  EXPECT_EQ(shape(*u.maybe_multi_getters()),
            shape_of("#[doc = \"Access the VarULE type behind the unsized `a` field\"]"
                     " pub fn a<'a>(&'a self) -> &'a str { unsafe { self.unsized_fields.get_field::<str>(0usize) } }"
                     " #[doc = \"Access the VarULE type behind the unsized `b` field\"]"
                     " pub fn b<'a>(&'a self) -> &'a quorvec::QuorSlice<u32> {"
                     " unsafe { self.unsized_fields.get_field::<quorvec::QuorSlice<u32>>(1usize) } }"));
  ASSERT_TRUE(u.varule_validator());
  // Parsing the bytes as the multi-field layout comes first, then each field is validated as its
  // own type. The `?` after each call makes the generated code return at the first failure.
  EXPECT_EQ(shape(*u.varule_validator()),
            shape_of("let multi = " + multi + "::parse_bytes(last_field_bytes)?;"
                     " unsafe { multi.validate_field::<str>(0usize)?;"
                     " multi.validate_field::<quorvec::QuorSlice<u32>>(1usize)?; }"));

  // The list starts with one entry to show that setters are appended: one existing plus two new
  // gives three, and the first is left in place.
  Vec<TokenStream> inits{ident_tokens("first")};
  u.push_qf_setters(test::tokens_of("'a"), inits);
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_EQ(shape(inits[1]), shape_of(qf_init("a:", "Cow<'a, str>", "str", "a()")));
  EXPECT_EQ(shape(inits[2]), shape_of(qf_init("b:", "QuorVec<'a, u32>", "quorvec::QuorSlice<u32>", "b()")));

  const std::string len_a = "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.a, )";
  const std::string len_b =
      "<quorvec::QuorSlice<u32> as quorvec::ule::EncodeAsVarULE<quorvec::QuorSlice<u32>>>"
      "::encode_var_ule_len(&*self.b, )";
  EXPECT_EQ(shape(u.encoder(test::tokens_of("out")).len), shape_of(multi + "::compute_encoded_len_for([" + len_a + ", " + len_b + "])"));
  // The lengths are computed before anything is written because the layout is created from them,
  // and the fields are then set at indices 0 and 1. The same two length expressions appear in
  // `len` above, so both methods agree on the size.
  EXPECT_EQ(shape(u.encoder(test::tokens_of("out")).write),
            shape_of("let lengths = [" + len_a + ", " + len_b + "];"
                     " let mut multi = " + multi + "::new_from_lengths_partially_initialized(lengths, out);"
                     " unsafe { multi.set_field_at::<str, str>(0usize, &*self.a);"
                     " multi.set_field_at::<quorvec::QuorSlice<u32>, quorvec::QuorSlice<u32>>(1usize, &*self.b); }"));

  // A getter's name is the field's own token.
  TokenStream getters = *u.maybe_multi_getters();
  // Token 8 is the name: `#`, `[`, `doc`, `=`, the text, `]`, `pub` and `fn` are 0 to 7. In the
  // fixture `pub` starts at column 16 and `a` at column 20.
  EXPECT_EQ(s.where(getters[8].pos), "1:20");
}

TEST(UnsizedFields, FormatReplacesTheDefaultEverywhere) {
  Item item = item_of("struct S<'a> { a: Cow<'a, str>, b: Custom<'a> }");
  // Without the entry for index 1, `Custom<'a>` would be refused and land in the sized list. One
  // unsized field would then remain, and the multi-field layout under test would not be used at
  // all.
  Split parts = split(item, {{1, "CustomULE"}});
  UnsizedFields u = UnsizedFields::make(std::move(parts.unsized), test::tokens_of("my::Format"));
  // The outputs that name the layout type are joined into one string so that a single search can
  // show the default format is absent from all four of them.
  std::string outputs = shape(u.varule_ty()) + " | " + shape(*u.varule_validator()) + " | " + shape(u.encoder(test::tokens_of("out")).len) +
                        " | " + shape(u.encoder(test::tokens_of("out")).write);
  EXPECT_EQ(outputs.find("Index16"), std::string::npos);
  EXPECT_EQ(shape(u.varule_ty()), shape_of("quorvec::ule::MultiFieldsULE::<2usize, my::Format>"));
  // Both the output and the text searched for go through `shape`, so they have the same single
  // spaces between tokens and a substring search works.
  EXPECT_NE(shape(*u.varule_validator()).find(shape_of("MultiFieldsULE::<2usize, my::Format>::parse_bytes")),
            std::string::npos);
  EXPECT_NE(outputs.find(shape_of("MultiFieldsULE::<2usize, my::Format>::compute_encoded_len_for")), std::string::npos);
  EXPECT_NE(outputs.find(shape_of("MultiFieldsULE::<2usize, my::Format>::new_from_lengths_partially_initialized")),
            std::string::npos);
  // The custom field encodes itself and is set through its own type.
  EXPECT_NE(outputs.find(shape_of("multi.set_field_at::<CustomULE, Custom<'a>>(1usize, &self.b);")), std::string::npos);
}

// A tuple companion has no member names, so the shared member takes the index of the first unsized
// field, here 1, and the setter is empty. The getter names use the index in the struct, `field_1`
// and `field_2`, while `get_field` uses 0 and 1. Both getters are `pub`, although field 1 is
// declared without it.
TEST(UnsizedFields, SeveralTupleFieldsSitAtTheFirstOnesPosition) {
  Located s("struct S(u8, String, pub Vec<u16>);");
  UnsizedFields u = unsized_of(s.item);
  EXPECT_EQ(shape(u.varule_accessor()), "1");
  EXPECT_TRUE(u.varule_setter().empty());
  EXPECT_TRUE(u.varule_vis().empty());
  EXPECT_FALSE(u.has_qf());
  EXPECT_EQ(shape(*u.maybe_multi_getters()),
            shape_of("#[doc = \"Access the VarULE type behind tuple struct field #1\"]"
                     " pub fn field_1<'a>(&'a self) -> &'a str { unsafe { self.1.get_field::<str>(0usize) } }"
                     " #[doc = \"Access the VarULE type behind tuple struct field #2\"]"
                     " pub fn field_2<'a>(&'a self) -> &'a [u16] { unsafe { self.1.get_field::<[u16]>(1usize) } }"));
  // A tuple getter's made name carries its field's position.
  EXPECT_EQ(s.where((*u.maybe_multi_getters())[8].pos), "1:14");
}

TEST(UnsizedFields, EmptySetIsAnInternalStop) {
  try {
    (void)UnsizedFields::make({}, std::nullopt);
    // Reached only if `make` returns normally. An exception of another type is not caught here and
    // gtest reports it as a failure of the test.
    FAIL() << "no stop";
  } catch (const InternalStop& stop) {
    EXPECT_EQ(stop.message, "Must have at least one unsized field");
  }
}

// Builds the whole expected output: one implementation for the struct, holding `body`, and one for
// a reference to it that forwards both methods through `*self`. `ltp` goes after `impl` and after
// the name, so `<'a>` and `Foo` give `impl<'a> ... for Foo<'a>`. The companion is fixed as
// `FooULE`, which must match what `encode_of` passes.
std::string expected_encode(const std::string& ltp, const std::string& strukt, const std::string& body) {
  const std::string as_slices =
      "fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {"
      " unreachable!(\"other two methods implemented\") }";
  return "unsafe impl " + ltp + " quorvec::ule::EncodeAsVarULE<FooULE> for " + strukt + " " + ltp + " { " + as_slices +
         body + " } unsafe impl " + ltp + " quorvec::ule::EncodeAsVarULE<FooULE> for &'_ " + strukt + " " + ltp +
         " { " + as_slices +
         " fn encode_var_ule_len(&self) -> usize { <" + strukt + " " + ltp +
         " as quorvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(*self) }"
         " fn encode_var_ule_write(&self, mut dst: &mut [u8]) { <" + strukt + " " + ltp +
         " as quorvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_write(*self, dst) } }";
}

/// The two methods of the struct's own implementation.
std::string encode_methods(const std::string& len, const std::string& offsets, const std::string& last,
                           const std::string& write) {
  // The order of the generated body matters: the length check, then the constants and copies of
  // the sized fields in `offsets`, then `out` set to the tail that starts at `last`, then the
  // unsized write. `last` must name the end of the last sized field, or `ZERO` if there is none.
  return " fn encode_var_ule_len(&self) -> usize { " + len + " }"
         " fn encode_var_ule_write(&self, mut dst: &mut [u8]) {"
         " debug_assert_eq!(<Self as quorvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(self), dst.len()); " +
         offsets +
         " #[allow(clippy::indexing_slicing)] let out = &mut dst[" + last + "..]; " + write + " }";
}

// One sized field is copied into the range from `prev` to `prev + size`. For the second field of
// `Foo(u8, u16, ..)` the arguments are `OFFSET_0`, `SIZE_1`, `1` and `u16`, which gives
// `dst[OFFSET_0..OFFSET_0 + SIZE_1]`. Each copy declares its own `out`, shadowing the one before.
std::string copy_field(const std::string& prev, const std::string& size, const std::string& acc,
                       const std::string& ty) {
  return "#[allow(clippy::indexing_slicing)] let out = &mut dst[" + prev + ".." + prev + " + " + size + "];"
         " let unaligned = quorvec::ule::AsULE::to_unaligned(self." + acc + ");"
         " let unaligned_slice = &[unaligned];"
         " let src = <<" + ty + " as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::slice_as_bytes(unaligned_slice);"
         " out.copy_from_slice(src);";
}

TokenStream encode_of(const Item& item, const std::string& ltp,
                      const std::map<std::size_t, const char*>& customs = {}) {
  Split parts = split(item, customs);
  // Only the unsized half is moved from, so `parts.sized` is still intact for the call below.
  UnsizedFields u = UnsizedFields::make(std::move(parts.unsized), std::nullopt);
  TokenStream out;
  // The struct's name is passed as a one-token view of the item, with the end index exclusive, and
  // not as new text. That is what lets the output keep the name's position.
  make_encode_impl(out, parts.sized, u, item.view({item.name, item.name + 1}), test::tokens_of("FooULE"),
                   test::tokens_of(ltp), ConstNames());
  return out;
}

TEST(MakeEncodeImpl, SizedPrefixThenOneUnsizedField) {
  Located s("struct Foo<'a> { a: u32, name: Cow<'a, str> }");
  TokenStream out = encode_of(s.item, "<'a>");
  // `OFFSET_0` is the end of field 0, not its start, and so is also where the unsized field
  // begins. The lone semicolons are tokens of the generated code and have to be matched, since
  // `shape` drops spacing but no tokens.
  const std::string offsets =
      "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>();"
      " const OFFSET_0: usize = ZERO + SIZE_0; " + copy_field("ZERO", "SIZE_0", "a", "u32") + " ;";
  EXPECT_EQ(shape(out),
            shape_of(expected_encode(
                "<'a>", "Foo",
                encode_methods("::core::mem::size_of::<<u32 as quorvec::ule::AsULE>::ULE>() +"
                               " <str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )",
                               offsets, "OFFSET_0",
                               "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)"))));
  // The struct's name keeps its position; the impl keyword is ours.
  EXPECT_EQ(out[0].pos, kCallSite);
  // Index 17 counts `'` and `a` as two tokens and each `::` as two. `shape` takes a view, so the
  // single token is wrapped in a view of length 1.
  EXPECT_EQ(shape(TokenView{&out[17], 1}), "Foo");
  EXPECT_EQ(s.where(out[17].pos), "1:8");
}

TEST(MakeEncodeImpl, ShapesOfStructs) {
  struct Row {
    const char* item;
    const char* ltp;
    const char* custom;  // for the last field
    const char* len;
    const char* offsets;
    const char* last;
    const char* write;
  };
  // With no sized field there is nothing to copy, and `last` is `ZERO`, so the unsized field is
  // written to the whole of `dst`.
  const std::string only_offsets = "const ZERO: usize = 0;";
  const std::string tuple_offsets =
      "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();"
      " const OFFSET_0: usize = ZERO + SIZE_0; " + copy_field("ZERO", "SIZE_0", "0", "u8") + " ;";
  const Row rows[] = {
      {"struct Foo { s: String }", "", nullptr,
       "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.s, )", only_offsets.c_str(), "ZERO",
       "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.s, out)"},
      {"struct Foo(u8, Vec<u16>);", "", nullptr,
       "::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>() +"
       " <[u16] as quorvec::ule::EncodeAsVarULE<[u16]>>::encode_var_ule_len(&*self.1, )",
       tuple_offsets.c_str(), "OFFSET_0",
       "<[u16] as quorvec::ule::EncodeAsVarULE<[u16]>>::encode_var_ule_write(&*self.1, out)"},
      {"struct Foo<'a> { bar: Bar<'a> }", "<'a>", "BarULE",
       "<Bar<'a> as quorvec::ule::EncodeAsVarULE<BarULE>>::encode_var_ule_len(&self.bar, )", only_offsets.c_str(),
       "ZERO", "<Bar<'a> as quorvec::ule::EncodeAsVarULE<BarULE>>::encode_var_ule_write(&self.bar, out)"},
  };
  for (const Row& row : rows) {
    Item item = item_of(row.item);
    std::map<std::size_t, const char*> customs;
    // The custom name is attached to the last field by its index, so in a row that sets one the
    // unsized field must come last.
    if (row.custom) customs[item.fields.list.size() - 1] = row.custom;
    EXPECT_EQ(shape(encode_of(item, row.ltp, customs)),
              shape_of(expected_encode(row.ltp, "Foo", encode_methods(row.len, row.offsets, row.last, row.write))))
        << row.item;
  }
}

// Two sized fields show how the offsets chain, and two unsized ones show that struct indices 2 and
// 3 become 0 and 1 in the shared layout.
TEST(MakeEncodeImpl, SeveralUnsizedFieldsGoThroughTheMultiFieldLayout) {
  Item item = item_of("struct Foo<'a>(u8, u16, Cow<'a, str>, Cow<'a, [u8]>);");
  std::string out = shape(encode_of(item, "<'a>"));
  const std::string len_0 = "<str as quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.2, )";
  const std::string len_1 = "<[u8] as quorvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.3, )";
  const std::string multi = kMulti;
  // Each offset adds its size to the previous one. If the two stored sizes were 1 and 2 bytes,
  // `OFFSET_0` would be 1 and `OFFSET_1` 3: the u8 fills `dst[0..1]`, the u16 `dst[1..3]`, and the
  // shared layout starts at `dst[3]`.
  const std::string offsets =
      "const ZERO: usize = 0; ; const SIZE_0: usize = ::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>();"
      " const OFFSET_0: usize = ZERO + SIZE_0; " + copy_field("ZERO", "SIZE_0", "0", "u8") +
      " ; ; const SIZE_1: usize = ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>();"
      " const OFFSET_1: usize = OFFSET_0 + SIZE_1; " + copy_field("OFFSET_0", "SIZE_1", "1", "u16") + " ;";
  const std::string write = "let lengths = [" + len_0 + ", " + len_1 + "]; let mut multi = " + multi +
                            "::new_from_lengths_partially_initialized(lengths, out);"
                            " unsafe { multi.set_field_at::<str, str>(0usize, &*self.2);"
                            " multi.set_field_at::<[u8], [u8]>(1usize, &*self.3); }";
  // The total length is the sum of the sized fields' sizes and one length for the whole shared
  // layout, not one term per unsized field.
  EXPECT_EQ(out, shape_of(expected_encode(
                     "<'a>", "Foo",
                     encode_methods("::core::mem::size_of::<<u8 as quorvec::ule::AsULE>::ULE>() +"
                                    " ::core::mem::size_of::<<u16 as quorvec::ule::AsULE>::ULE>() + " +
                                        multi + "::compute_encoded_len_for([" + len_0 + ", " + len_1 + "])",
                                    offsets, "OFFSET_1", write))));
}

}  // namespace
}  // namespace qv
