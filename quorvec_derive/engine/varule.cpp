// derive(VarULE): checks, prefix size constant and the emitted VarULE implementation.
#include "varule.h"

#include <utility>

#include "lib.h"
#include "syntax/quote.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/vec.h"
#include "ule.h"
#include "utils.h"

namespace qv::varule {
namespace {

/// `const ⟨SizeConst⟩: usize = 0 + size_of::<T1>() + ...;`
void prefix_size_constant(TokenStream& out, const TokenStream& size_const, const Vec<FieldInfo>& prefix,
                          bool prefix_as_ule) {
  const Template& size_of = "+ ::core::mem::size_of::<$T>()"_rust;
  TokenStream sum;
  for (const FieldInfo& f : prefix) {
    // The same choice of type goes to generate_ule_validators in varule_impl. Both must agree, as
    // the emitted debug_assert_eq! compares this sum with the offset those validators arrive at.
    if (prefix_as_ule) {
      size_of.expand(sum, {{"T", asule_type_of(f)}});
    } else {
      size_of.expand(sum, {{"T", f.type_tokens()}});
    }
  }
  // The leading 0 lets every term start with `+`: an empty prefix gives `0`, fields of types A and
  // B give `0 + size_of::<A>() + size_of::<B>()`.
  quote(out, "const $SizeConst: usize = 0 $sum;"_rust, {{"SizeConst", size_const}, {"sum", sum}});
}

/// The impl for a struct named `name` (one identifier) whose fields are the prefix ones, read as
/// generate_per_field_offsets reads them, then one of type `$Last`.
void varule_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& prefix, bool prefix_as_ule,
                 const Arg& last_type, std::optional<TokenStream> last_field_validator, const ConstNames& names) {
  TokenStream prefix_checks;
  TokenStream last_offset;
  // Without prefix fields no validator declares an offset, so the zero constant is declared here
  // and the last field starts at it.
  if (prefix.empty()) {
    last_offset = names.zero();
    prefix_checks = quoted("const $ZERO: usize = 0;"_rust, {{"ZERO", last_offset}});
  } else {
    auto validators = generate_ule_validators(prefix, "bytes", prefix_as_ule, names);
    prefix_checks = std::move(validators.first);
    last_offset = std::move(validators.second);
  }

  // Declared beside the impl, since both emitted methods use it while the offset constants exist
  // only inside validate_bytes. The struct's name keeps it distinct per struct: `Foo` gives
  // `__IMPL_VarULE_FOR_Foo_ULE_SIZE`.
  TokenStream size_const = ident_tokens("__IMPL_VarULE_FOR_" + name[0].text + "_ULE_SIZE");
  TokenStream last_check = last_field_validator
                               ? std::move(*last_field_validator)
                               : quoted("<$Last as quorvec::ule::VarULE>::validate_bytes(last_field_bytes)?;"_rust,
                                        {last_type});

  prefix_size_constant(out, size_const, prefix, prefix_as_ule);
  // $LastOffset is used above the $PrefixChecks that declare it, which works because a Rust
  // block's items are visible throughout it. The length test precedes the field checks: with a
  // 6-byte prefix, 5 bytes give the parse error and 6 give an empty tail for $LastCheck. In the
  // cast, the slice's length is the tail's metadata, not a byte count, because a struct with an
  // unsized last field shares that field's metadata.
  quote(out,
        "unsafe impl quorvec::ule::VarULE for $Name {"
        "  #[inline]"
        "  fn validate_bytes(bytes: &[u8]) -> Result<(), quorvec::ule::UleError> {"
        "    debug_assert_eq!($LastOffset, $SizeConst);"
        "    let Some(last_field_bytes) = bytes.get($LastOffset..) else {"
        "      return Err(quorvec::ule::UleError::parse::<Self>());"
        "    };"
        "    $PrefixChecks"
        "    $LastCheck"
        "    Ok(())"
        "  }"
        "  #[inline]"
        "  unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {"
        "    let unsized_bytes = bytes.get_unchecked($SizeConst..);"
        "    let unsized_ref = <$Last as quorvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);"
        "    let (_ptr, metadata): (usize, usize) = ::core::mem::transmute(unsized_ref);"
        // Raw-pointer form: no intermediate reference that covers only part of the struct.
        "    let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);"
        "    &*(entire_struct_as_slice as *const Self)"
        "  }"
        "}"_rust,
        {{"Name", name},
         {"LastOffset", last_offset},
         {"SizeConst", size_const},
         {"PrefixChecks", std::move(prefix_checks)},
         {"LastCheck", last_check},
         last_type});
}

}  // namespace

// Only the item's own field types are scanned for clashing names, so a validator that mentions
// other types needs the overload below.
TokenStream derive_impl(const Item& item, std::optional<TokenStream> last_field_validator) {
  return derive_impl(item, std::move(last_field_validator), const_names_for(item));
}

TokenStream derive_impl(const Item& item, std::optional<TokenStream> last_field_validator, const ConstNames& names) {
  if (std::optional<Error> e = check_derive_input(item, "VarULE")) return compile_error(*e);
  const Vec<Field>& fields = item.fields.list;
  // On an empty list the size() - 1 below would wrap around and back() would have no element.
  if (fields.empty()) internal_stop("Already verified that struct is not empty");
  // A single field leaves the prefix empty, and the whole input is then the tail.
  Vec<FieldInfo> prefix = FieldInfo::make_list(item, fields.data(), fields.size() - 1);
  TokenStream out = TokenStream::for_code();
  varule_impl(out, item.view({item.name, item.name + 1}), prefix, false, Arg("Last", item.type_tokens(fields.back())),
              std::move(last_field_validator), names);
  return out;
}

// Unlike derive_impl this runs no check_derive_input, and last_type is written as given, without
// the AsULE wrapping that the prefix types get.
void companion_impl(TokenStream& out, TokenView name, const Vec<FieldInfo>& prefix, const TokenStream& last_type,
                    std::optional<TokenStream> last_field_validator, const ConstNames& names) {
  varule_impl(out, name, prefix, true, Arg("Last", last_type), std::move(last_field_validator), names);
}

}  // namespace qv::varule
