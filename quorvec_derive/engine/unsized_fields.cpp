// Unsized fields of a #[make_varule] struct: classification, companion layout and the encoder.
#include "unsized_fields.h"

#include <utility>

#include "syntax/printer.h"
#include "syntax/quote.h"

namespace qv {
namespace {

// The first three messages are complete sentences. The last two, kNonStrPathInsideError and
// kNonSliceInsideError, end in "inside a " and are finished by the caller's context word, so "Cow"
// gives "... non-str path type inside a Cow". Keep their trailing space.
constexpr StrView kPathOrReferenceError =
    "Can only automatically detect corresponding VarULE types for path and reference types";
constexpr StrView kSingleSegmentError =
    "Can only automatically detect corresponding VarULE types for path types with a single path segment";
constexpr StrView kAngleGenericsError =
    "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics";
constexpr StrView kNonStrPathInsideError =
    "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
constexpr StrView kNonSliceInsideError =
    "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";

Error error_at_type(const Item& item, std::uint32_t type, StrView message) {
  return Error::at(Str(message), item.pos_of(item.type(type).range));
}

/// True for the path that is exactly the one identifier `name`.
bool is_bare_ident_path(const Item& item, const Type& t, StrView name) {
  // `str` passes, while `::str`, `core::str`, `str<T>` and a path with a qualified self do not.
  // The size test has to come before the reads of segments[0].
  Span<PathSegment> segments = item.segments_of(t);
  return t.kind == TypeKind::Path && t.qself == kNoIndex && !t.leading_colon && segments.size() == 1 &&
         segments[0].args_kind == PathArgs::None && item.token(segments[0].ident).is_ident(name);
}

TokenStream type_tokens_at(const Item& item, std::uint32_t type) {
  return TokenStream(item.view(item.type(type).range));
}

// Sets the two members that every kind needs. `own`, `type` and `custom` keep their defaults until
// the caller fills the one its tag uses. The kind holds a pointer to the item, so the item must
// outlive it.
UnsizedFieldKind kind_of(UnsizedFieldKind::Tag tag, const Item& item) {
  UnsizedFieldKind k;
  k.tag = tag;
  k.item = &item;
  return k;
}

// For the tags whose stored form is `str` or `[T]`. `type` is the type inside the wrapper, not the
// wrapper itself, and `context` names the wrapper for the error text.
Result<UnsizedFieldKind> kind_with_own(UnsizedFieldKind::Tag tag, const Item& item, std::uint32_t type,
                                       StrView context) {
  Result<OwnULETy> own = OwnULETy::make(item, type, context);
  if (!own) return own.take_error();
  UnsizedFieldKind k = kind_of(tag, item);
  k.own = own.value();
  return k;
}

// The meaning of `type` depends on the tag: for QuorVec and VarQuorVec it is the element type, for
// Custom the whole type of the field.
UnsizedFieldKind kind_with_type(UnsizedFieldKind::Tag tag, const Item& item, std::uint32_t type) {
  UnsizedFieldKind k = kind_of(tag, item);
  k.type = type;
  return k;
}

/// What `Name<'l, T>` holds: at most one lifetime and one type, in either order.
struct AngleArgs {
  bool lifetime = false;
  std::uint32_t type = kNoIndex;  ///< kNoIndex when no type was given.
};

/// The arguments, or nullopt when the list holds anything beyond one lifetime and one type.
std::optional<AngleArgs> scan_angle_args(const Item& item, const PathSegment& s) {
  AngleArgs found;
  for (const GenericArg& a : item.args_of(s)) {
    // A second lifetime fails this test, then the kind test of the next branch, and so ends in the
    // nullopt branch with every other kind of argument. `<'a, str>` gives lifetime true and the
    // index of `str`; `<'a, 'b, T>` gives nullopt.
    if (a.kind == GenericArgKind::Lifetime && !found.lifetime) {
      found.lifetime = true;
    } else if (a.kind == GenericArgKind::Type && found.type == kNoIndex) {
      found.type = a.type;
    } else {
      return std::nullopt;
    }
  }
  return found;
}

Result<UnsizedFieldKind> classify_angle_path(const Item& item, std::uint32_t type, const PathSegment& s) {
  using Tag = UnsizedFieldKind::Tag;
  std::optional<AngleArgs> args = scan_angle_args(item, s);
  // A list with a lifetime but no type, such as `Cow<'a>`, scans without trouble and is turned
  // away here, so below this line `t` is a real index.
  if (!args || args->type == kNoIndex) return error_at_type(item, type, PATH_TYPE_GENERICS_ERROR);
  const Token& name = item.token(s.ident);
  std::uint32_t t = args->type;
  // The lifetime decides which names are looked for. `Cow<str>` without one is compared with Vec
  // and Box alone, and ends in the identity error although Cow is a known name.
  if (args->lifetime) {
    if (name.is_ident("QuorVec")) return kind_with_type(Tag::QuorVec, item, t);
    if (name.is_ident("VarQuorVec")) return kind_with_type(Tag::VarQuorVec, item, t);
    if (name.is_ident("Cow")) return kind_with_own(Tag::Cow, item, t, "Cow");
    if (name.is_ident("VarQuorCow")) return kind_with_own(Tag::VarQuorCow, item, t, "VarQuorCow");
  } else {
    if (name.is_ident("Vec")) {
      UnsizedFieldKind k = kind_of(Tag::Growable, item);
      // The argument of Vec is already the element type, so the slice form is built directly:
      // `Vec<u8>` is stored as `[u8]`. Box differs, since its argument is the unsized type itself,
      // as in `Box<[u8]>` or `Box<str>`, and has to go through OwnULETy::make.
      k.own = {OwnULETy::Form::Slice, &item, t};
      return k;
    }
    if (name.is_ident("Box")) return kind_with_own(Tag::Boxed, item, t, "Box");
  }
  return error_at_type(item, type, PATH_TYPE_IDENTITY_ERROR);
}

Result<UnsizedFieldKind> classify_path(const Item& item, std::uint32_t type, const std::optional<Token>& custom) {
  const Type& t = item.type(type);
  // A named VarULE type settles the matter before the path is looked at, so a custom field may
  // have several segments or any generics. The tests below apply to detected types alone.
  if (custom) {
    UnsizedFieldKind k = kind_with_type(UnsizedFieldKind::Tag::Custom, item, type);
    k.custom = *custom;
    return k;
  }
  Span<PathSegment> segments = item.segments_of(t);
  // Names are matched on a lone segment, so a written-out path such as `std::borrow::Cow<'a, str>`
  // is an error even though it names a known type.
  if (segments.size() != 1) return error_at_type(item, type, kSingleSegmentError);
  const PathSegment& s = segments[0];
  switch (s.args_kind) {
    case PathArgs::None: {
      // String is the one name accepted without generics. Its data form is `str`, which has no
      // element type, hence kNoIndex.
      if (!item.token(s.ident).is_ident("String")) return error_at_type(item, type, PATH_TYPE_IDENTITY_ERROR);
      UnsizedFieldKind k = kind_of(UnsizedFieldKind::Tag::Growable, item);
      k.own = {OwnULETy::Form::Str, &item, kNoIndex};
      return k;
    }
    case PathArgs::Paren: return error_at_type(item, type, kAngleGenericsError);
    case PathArgs::Angle: break;
  }
  return classify_angle_path(item, type, s);
}

// Indexed by the numeric value of UnsizedFieldKind::Tag, from Cow at 0 to Ref at 7. A tag added or
// moved in the enum needs the same change here, or debug() prints the wrong name or reads past the
// end.
constexpr const char* kKindNames[] = {"Cow", "VarQuorCow", "QuorVec", "VarQuorVec",
                                      "Custom", "Growable", "Boxed", "Ref"};

}  // namespace

Result<OwnULETy> OwnULETy::make(const Item& item, std::uint32_t type, StrView context) {
  const Type& t = item.type(type);
  // `str` parses as a path too, so it must be recognised before the next test rejects all paths.
  // Inside a Cow, `str` gives Str, `[u8]` gives Slice with the index of `u8`, `String` gives the
  // non-str path error, and a tuple gives the non-slice one.
  if (is_bare_ident_path(item, t, "str")) return OwnULETy{Form::Str, &item, kNoIndex};
  if (t.kind == TypeKind::Path)
    return error_at_type(item, type, Str(kNonStrPathInsideError) + Str(context));
  if (t.kind == TypeKind::Slice) return OwnULETy{Form::Slice, &item, t.elem};
  return error_at_type(item, type, Str(kNonSliceInsideError) + Str(context));
}

TokenStream OwnULETy::varule_ty() const {
  // Returns before `elem` is read, because a Str form leaves it at kNoIndex.
  if (form == Form::Str) return ident_tokens("str");
  TokenStream out;
  out.group(Delim::Bracket, item->view(item->type(elem).range));
  return out;
}

Str OwnULETy::debug() const {
  if (form == Form::Str) return "Str";
  return "Slice(" + print(item->view(item->type(elem).range)) + ")";
}

Result<UnsizedFieldKind> UnsizedFieldKind::make(const Item& item, std::uint32_t type,
                                                const std::optional<Token>& custom) {
  const Type& t = item.type(type);
  switch (t.kind) {
    // Passes on the type behind the reference, so `&'a [u8]` is classified by its `[u8]`. `custom`
    // plays a part for path types alone.
    case TypeKind::Reference: return kind_with_own(Tag::Ref, item, t.elem, "reference");
    case TypeKind::Path: return classify_path(item, type, custom);
    default: return error_at_type(item, type, kPathOrReferenceError);
  }
}

TokenStream UnsizedFieldKind::varule_ty() const {
  // QuorVec and VarQuorVec wrap their element type, so `QuorVec<'a, u32>` is stored as
  // `quorvec::QuorSlice<u32>`. Custom is stored as the one token it was given. The default branch
  // relies on `own` having been filled, which classification does for each of the five remaining
  // tags.
  switch (tag) {
    case Tag::QuorVec: return quoted("quorvec::QuorSlice<$T>"_rust, {{"T", type_tokens_at(*item, type)}});
    case Tag::VarQuorVec: return quoted("quorvec::VarQuorSlice<$T>"_rust, {{"T", type_tokens_at(*item, type)}});
    case Tag::Custom: {
      TokenStream out;
      out.append(custom);
      return out;
    }
    default: return own.varule_ty();
  }
}

TokenStream UnsizedFieldKind::encodeable_ty() const {
  return tag == Tag::Custom ? type_tokens_at(*item, type) : varule_ty();
}

// Must agree with encodeable_ty(), since encode_func passes this value to a method of that type.
// For a String field `self.name` the result `&*self.name` is a `&str`, matching `str`; for a
// custom field `&self.name` is a reference to the field's own type.
TokenStream UnsizedFieldKind::encodeable_value(const TokenStream& value) const {
  // A custom type encodes itself; every other kind derefs to its VarULE type.
  return tag == Tag::Custom ? quoted("&$v"_rust, {{"v", value}}) : quoted("&*$v"_rust, {{"v", value}});
}

// String, Vec and Box own their data, so a value of these types cannot be made by borrowing from
// the companion. Custom counts as borrowable, so the generated conversion calls QuorFrom on the
// custom type.
bool UnsizedFieldKind::has_qf() const { return tag != Tag::Growable && tag != Tag::Boxed; }

Str UnsizedFieldKind::debug() const {
  Str name = kKindNames[static_cast<std::size_t>(tag)];
  switch (tag) {
    case Tag::QuorVec:
    case Tag::VarQuorVec: return name + "(" + print(type_tokens_at(*item, type)) + ")";
    case Tag::Custom:
      return name + "(" + print(type_tokens_at(*item, type)) + ", " + print(TokenView{&custom, 1}) + ")";
    default: return name + "(" + own.debug() + ")";
  }
}

Result<UnsizedField> UnsizedField::make(const Item& item, const Field& field, std::size_t index,
                                        const std::optional<Token>& custom) {
  Result<UnsizedFieldKind> kind = UnsizedFieldKind::make(item, field.type, custom);
  // Keeps the classifier's message but replaces its position, which pointed at the type, with that
  // of the whole field.
  if (!kind) return Error::at(kind.error().message, item.pos_of(field.range));
  FieldInfo info = FieldInfo::new_for_field(item, field, index);
  // Both streams are made while `kind` still holds its value, because the return statement moves
  // it out.
  TokenStream varule_ty = kind->varule_ty();
  TokenStream value = kind->encodeable_value(quoted("self.$acc"_rust, {{"acc", info.accessor()}}));
  return UnsizedField{std::move(kind.value()), info, std::move(varule_ty), std::move(value)};
}

std::pair<TokenStream, TokenStream> UnsizedField::encodeable_tokens() const {
  return {kind.encodeable_ty(), encodeable_value};
}

// Makes the same choice as UnsizedFieldKind::encodeable_ty. For every kind but Custom the
// encodeable type equals the VarULE type, so the stream made at construction serves again. Change
// the two together.
Arg UnsizedField::encodeable_ty() const {
  if (kind.tag == UnsizedFieldKind::Tag::Custom) return Arg("E", kind.item->view(kind.item->type(kind.type).range));
  return Arg("E", varule_ty);
}

TokenStream UnsizedField::encode_func(StrView method, const TokenStream& extra) const {
  // A String field `name` gives `<str as
  // quorvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name, )`. With an empty `extra`
  // the comma stays behind, which Rust accepts as a trailing comma in a call.
  return quoted("<$E as quorvec::ule::EncodeAsVarULE<$VT>>::$method($V, $extra)"_rust,
                {encodeable_ty(),
                 {"VT", varule_ty},
                 {"method", ident_tokens(method)},
                 {"V", encodeable_value},
                 {"extra", extra}});
}

Str UnsizedField::debug() const {
  return "UnsizedField { kind: " + kind.debug() + ", field: " + field.debug() + " }";
}

UnsizedFields::UnsizedFields(Vec<UnsizedField> fields, TokenStream format, bool format_is_given)
    : fields_(std::move(fields)), format_(std::move(format)), format_is_given_(format_is_given) {
  // Runs after the initialisers and reads the members, since the parameters have been moved from.
  // With one field multi_ty_ stays empty, so callers must test multi() before using it.
  if (multi())
    multi_ty_ = quoted("quorvec::ule::MultiFieldsULE::<$N, $FORMAT>"_rust,
                       {{"N", usize_literal(fields_.size())}, {"FORMAT", format_}});
}

UnsizedFields UnsizedFields::make(Vec<UnsizedField> fields, std::optional<TokenStream> format) {
  // The accessors below read fields_[0] without a test, so an empty list must not get past this
  // point.
  if (fields.empty()) internal_stop("Must have at least one unsized field");
  if (format) return UnsizedFields(std::move(fields), std::move(*format), true);
  return UnsizedFields(std::move(fields), quoted("quorvec::vecs::Index16"_rust), false);
}

TokenStream UnsizedFields::varule_ty() const { return multi() ? multi_ty() : fields_[0].varule_ty; }

TokenStream UnsizedFields::varule_accessor() const {
  const FieldInfo& first = fields_[0].field;
  // Looking at the first field is enough, because the fields of a Rust struct are either all named
  // or all positional. In a tuple struct the shared member takes the place of the first unsized
  // field.
  return multi() && first.field->has_name() ? ident_tokens("unsized_fields") : first.accessor();
}

TokenStream UnsizedFields::varule_setter() const {
  const FieldInfo& first = fields_[0].field;
  if (!multi()) return first.setter();
  return first.field->has_name() ? quoted("unsized_fields :"_rust) : TokenStream();
}

TokenStream UnsizedFields::varule_vis() const {
  const FieldInfo& first = fields_[0].field;
  // A shared member gets no visibility and is therefore private; its contents are reached through
  // the `pub` getters of maybe_multi_getters. A lone field keeps the visibility it was declared
  // with.
  return multi() ? TokenStream() : TokenStream(first.item->view(first.field->vis));
}

bool UnsizedFields::has_qf() const {
  for (const UnsizedField& f : fields_) {
    // One owning field is enough to rule out the borrowing conversion for the whole struct, since
    // every field would have to be rebuilt.
    if (!f.kind.has_qf()) return false;
  }
  return true;
}

void UnsizedFields::push_qf_setters(TokenView lifetime, Vec<TokenStream>& inits) const {
  // The generated expression reads from a variable called `other`, which the code around the
  // initialisers must provide. One unsized field is read as `&other.name`, several as
  // `&other.name()`.
  const Template& init =
      "$setter <$FT as quorvec::__quorvec_internal_reexport::QuorFrom<$LT, $VT>>::quor_from(&other.$source)"_rust;
  const Template& getter_call = "$getter()"_rust;
  for (const UnsizedField& f : fields_) {
    // Several fields share one member: read each through its accessor method.
    TokenStream source = multi() ? getter_call.expanded({{"getter", f.field.getter()}}) : f.field.accessor();
    inits.push_back(init.expanded({{"setter", f.field.setter()},
                                   {"FT", f.field.type_tokens()},
                                   {"LT", lifetime},
                                   {"VT", f.varule_ty},
                                   {"source", source}}));
  }
}

std::optional<TokenStream> UnsizedFields::maybe_multi_getters() const {
  if (!multi()) return std::nullopt;
  const Template& getter =
      "#[doc = $doc]"
      "pub fn $getter<'a>(&'a self) -> &'a $VT {"
      "  unsafe { self.$ACC.get_field::<$VT>($i) }"
      "}"_rust;
  TokenStream accessor = varule_accessor();
  TokenStream out;
  // The loop position is the field's index in MultiFieldsULE. The getters here, the checks in
  // varule_validator and the writes in encoder must all count in the order of fields_, or the
  // unsafe get_field would read one field's bytes as another's type.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const UnsizedField& f = fields_[i];
    TokenStream doc;
    doc.string_literal("Access the VarULE type behind " + f.field.getter_doc_name());
    getter.expand(out, {{"doc", doc},
                        {"getter", f.field.getter()},
                        {"VT", f.varule_ty},
                        {"ACC", accessor},
                        {"i", usize_literal(i)}});
  }
  return out;
}

std::optional<TokenStream> UnsizedFields::varule_validator() const {
  if (!multi()) return std::nullopt;
  const Template& check = "multi.validate_field::<$VT>($i)?;"_rust;
  TokenStream checks;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    check.expand(checks, {{"VT", fields_[i].varule_ty}, {"i", usize_literal(i)}});
  // Belongs in a function that has `last_field_bytes` in scope and returns a Result that `?` can
  // leave with. parse_bytes comes first, as the per-field checks work on the value it returns.
  return quoted(
      "let multi = $Multi::parse_bytes(last_field_bytes)?;"
      "unsafe { $checks }"_rust,
      {{"Multi", multi_ty()}, {"checks", checks}});
}

TokenStream UnsizedFields::field_lengths() const {
  Vec<TokenStream> lengths;
  lengths.reserve(fields_.size());
  // An empty `extra` is passed because the length method takes nothing but the value. One entry
  // per field, in order, makes an array whose size matches the N in multi_ty().
  for (const UnsizedField& f : fields_) lengths.push_back(f.encode_func("encode_var_ule_len", {}));
  return join_all(lengths, ",");
}

UnsizedFields::Encoder UnsizedFields::encoder(const TokenStream& out) const {
  if (!multi()) {
    // With a single field there is no wrapper: its own encoder gives the length and writes
    // straight into `out`.
    const UnsizedField& f = fields_[0];
    return {f.encode_func("encode_var_ule_len", {}), f.encode_func("encode_var_ule_write", out)};
  }
  const Template& set_field = "multi.set_field_at::<$VT, $E>($i, $V);"_rust;
  TokenStream sets;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const UnsizedField& f = fields_[i];
    set_field.expand(sets,
                     {{"VT", f.varule_ty}, f.encodeable_ty(), {"i", usize_literal(i)}, {"V", f.encodeable_value}});
  }
  // Spliced into both bodies: the first computes the total from the lengths, the second lays out
  // the buffer with them. The two generated methods run separately, so each evaluates the lengths
  // for itself.
  const TokenStream lengths = field_lengths();
  const TokenStream& multi = multi_ty();
  // In the write body the order matters: the lengths fix where each field goes,
  // new_from_lengths_partially_initialized prepares `out`, and the set_field_at calls then fill in
  // the contents. Every index from 0 to N - 1 gets one call, so no field is left unwritten.
  return {quoted("$Multi::compute_encoded_len_for([$lengths])"_rust, {{"Multi", multi}, {"lengths", lengths}}),
          quoted("let lengths = [$lengths];"
                 "let mut multi = $Multi::new_from_lengths_partially_initialized(lengths, $out);"
                 "unsafe { $sets }"_rust,
                 {{"lengths", lengths}, {"Multi", multi}, {"out", out}, {"sets", sets}})};
}

namespace {

/// Copies one fixed-size field's unaligned bytes into its range of `dst`.
void write_sized_field(TokenStream& out, const Template& copy, const FieldInfo& f, const TokenStream& prev,
                       const TokenStream& size) {
  copy.expand(out, {{"PREV", prev}, {"SIZE", size}, {"ACC", f.accessor()}, {"FT", f.type_tokens()}});
}

}  // namespace

void make_encode_impl(TokenStream& out, const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                      TokenView strukt, TokenView companion, const TokenStream& lifetime_params,
                      const ConstNames& names) {
  // `$PREV` and `$SIZE` come from generate_per_field_offsets. copy_from_slice panics unless both
  // slices are equally long, so `$SIZE` must be the size of the field's ULE type. With sizes 1 and
  // 4 the ranges are 0..1 and 1..5, and the unsized data starts at 5.
  const Template& copy =
      "#[allow(clippy::indexing_slicing)]"
      "let out = &mut dst[$PREV..$PREV + $SIZE];"
      "let unaligned = quorvec::ule::AsULE::to_unaligned(self.$ACC);"
      "let unaligned_slice = &[unaligned];"
      "let src = <<$FT as quorvec::ule::AsULE>::ULE as quorvec::ule::ULE>::slice_as_bytes(unaligned_slice);"
      "out.copy_from_slice(src);"_rust;
  auto [offsets, last] = generate_per_field_offsets(
      sized, true, names,
      [&](TokenStream& code, const FieldInfo& f, const Arg&, const TokenStream& prev, const TokenStream& size) {
        write_sized_field(code, copy, f, prev, size);
      });

  // Each term ends in `+` so that the length of the unsized data can follow directly: two sized
  // fields give `size_of(A) + size_of(B) + LEN`, and none leaves just `LEN`.
  const Template& size_of = "::core::mem::size_of::<<$FT as quorvec::ule::AsULE>::ULE>() +"_rust;
  TokenStream sized_lengths;
  for (const FieldInfo& f : sized) size_of.expand(sized_lengths, {{"FT", f.type_tokens()}});

  // Must be the name bound by `let out = &mut dst[$LAST..];` just before `$WRITE` in the template
  // below. That binding shadows the `out` of each sized field's copy, so the unsized writer sees
  // only the rest of the buffer.
  const TokenStream out_ident = ident_tokens("out");
  UnsizedFields::Encoder encoder = unsized.encoder(out_ident);
  // The length method and the writer must describe the same layout: the sized fields in order,
  // then the unsized data from `$LAST` on. The generated debug_assert_eq checks the buffer against
  // that length in builds with debug assertions.
  quote(out,
        "unsafe impl $LTP quorvec::ule::EncodeAsVarULE<$Companion> for $Struct $LTP {"
        // Encoding goes through the length and write methods only.
        "  fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {"
        "    unreachable!(\"other two methods implemented\")"
        "  }"
        "  fn encode_var_ule_len(&self) -> usize { $sized_lengths $LEN }"
        "  fn encode_var_ule_write(&self, mut dst: &mut [u8]) {"
        // Calls to the struct's own encoder are qualified: a method-call would
        // find an inherent method of the same name first.
        "    debug_assert_eq!(<Self as quorvec::ule::EncodeAsVarULE<$Companion>>::encode_var_ule_len(self), dst.len());"
        "    $offsets"
        "    #[allow(clippy::indexing_slicing)]"
        "    let out = &mut dst[$LAST..];"
        "    $WRITE"
        "  }"
        "}"_rust,
        {{"LTP", lifetime_params},
         {"Companion", companion},
         {"Struct", strukt},
         {"sized_lengths", sized_lengths},
         {"LEN", std::move(encoder.len)},
         {"offsets", offsets},
         {"LAST", last},
         {"WRITE", std::move(encoder.write)}});
  // Here Self is a reference, so `self` is a reference to a reference and `*self` yields the
  // `&Struct` that the first implementation takes. Naming the struct type in the calls sends them
  // there; through Self they would come back to this implementation and recurse.
  quote(out,
        "unsafe impl $LTP quorvec::ule::EncodeAsVarULE<$Companion> for &'_ $Struct $LTP {"
        "  fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {"
        "    unreachable!(\"other two methods implemented\")"
        "  }"
        "  fn encode_var_ule_len(&self) -> usize {"
        "    <$Struct $LTP as quorvec::ule::EncodeAsVarULE<$Companion>>::encode_var_ule_len(*self)"
        "  }"
        "  fn encode_var_ule_write(&self, mut dst: &mut [u8]) {"
        "    <$Struct $LTP as quorvec::ule::EncodeAsVarULE<$Companion>>::encode_var_ule_write(*self, dst)"
        "  }"
        "}"_rust,
        {{"LTP", lifetime_params}, {"Companion", companion}, {"Struct", strukt}});
}

}  // namespace qv
