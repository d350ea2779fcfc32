// Unsized fields of a #[make_varule] struct: classification, their storage in the companion, the encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "syntax/item.h"
#include "syntax/result.h"
#include "syntax/str.h"
#include "syntax/token.h"
#include "syntax/vec.h"
#include "utils.h"

namespace qv {

inline constexpr StrView PATH_TYPE_IDENTITY_ERROR =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, QuorVec, "
    "VarQuorVec, Box, String, or Vec";
inline constexpr StrView PATH_TYPE_GENERICS_ERROR =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at "
    "most one generic parameter. VarQuorVecFormat\n"
    "            types are not currently supported";

/// The data form of a string-like or slice-like field: `[T]` or `str`.
struct OwnULETy {
  enum class Form : std::uint8_t { Slice, Str };

  Form form = Form::Str;
  const Item* item = nullptr;
  std::uint32_t elem = kNoIndex;  ///< Slice: the element type, an index into item->types.

  /// `str` or `[T]` found inside a `Cow`, `VarQuorCow`, `Box` or reference (named by `context`).
  static Result<OwnULETy> make(const Item& item, std::uint32_t type, StrView context);
  /// `str`, or `[T]` as one bracket group.
  TokenStream varule_ty() const;
  Str debug() const;
};

/// What kind of unsized field a field is, with the types it refers to in the parsed item.
struct UnsizedFieldKind {
  enum class Tag : std::uint8_t { Cow, VarQuorCow, QuorVec, VarQuorVec, Custom, Growable, Boxed, Ref };

  Tag tag = Tag::Ref;
  const Item* item = nullptr;
  OwnULETy own;                   ///< Cow, VarQuorCow, Growable, Boxed, Ref.
  std::uint32_t type = kNoIndex;  ///< QuorVec, VarQuorVec: the element type; Custom: the field's path type.
  Token custom;                   ///< Custom: the VarULE type named by `#[quorvec::varule(..)]`.

  /// Classifies a field type; the error says why it is not unsized and is positioned at the type.
  static Result<UnsizedFieldKind> make(const Item& item, std::uint32_t type, const std::optional<Token>& custom);
  /// The type that stores the field inside the companion.
  TokenStream varule_ty() const;
  /// The type whose `EncodeAsVarULE` writes the field.
  TokenStream encodeable_ty() const;
  /// The borrow of `value` that the encoder takes.
  TokenStream encodeable_value(const TokenStream& value) const;
  /// True when the field can be rebuilt by borrowing from the companion.
  bool has_qf() const;
  Str debug() const;
};

/// One unsized field of the struct.
struct UnsizedField {
  UnsizedFieldKind kind;
  FieldInfo field;
  /// kind.varule_ty(), made once: the companion, its getters, validator, encoder and conversion all name it.
  TokenStream varule_ty;
  /// The encodeable value, `&self.⟨accessor⟩` or `&*self.⟨accessor⟩`, made once for the encoder's two bodies.
  TokenStream encodeable_value;

  /// The field as unsized, or the classifier's message positioned at the whole field.
  static Result<UnsizedField> make(const Item& item, const Field& field, std::size_t index,
                                   const std::optional<Token>& custom);
  /// `self.⟨accessor⟩` as (encodeable type, encodeable value).
  std::pair<TokenStream, TokenStream> encodeable_tokens() const;
  /// The encodeable type as the placeholder `$E`.
  Arg encodeable_ty() const;
  /// `<E as quorvec::ule::EncodeAsVarULE<VT>>::⟨method⟩(V, ⟨extra⟩)`.
  TokenStream encode_func(StrView method, const TokenStream& extra) const;
  Str debug() const;
};

/// The unsized fields of a struct and the layout that stores them: the field
/// itself for one, a `quorvec::ule::MultiFieldsULE` for several.
class UnsizedFields {
 public:
  /// Stops on an empty list; `format` defaults to `quorvec::vecs::Index16`.
  static UnsizedFields make(Vec<UnsizedField> fields, std::optional<TokenStream> format);

  const Vec<UnsizedField>& fields() const { return fields_; }
  const TokenStream& format() const { return format_; }
  /// True when the format came from `#[quorvec::format(..)]`, tokens that no parse has checked.
  bool format_is_given() const { return format_is_given_; }

  /// The type of the companion member that holds the unsized data.
  TokenStream varule_ty() const;
  /// The name or position of that member.
  TokenStream varule_accessor() const;
  /// `⟨name⟩ :` or nothing, to declare that member.
  TokenStream varule_setter() const;
  /// The member's visibility.
  TokenStream varule_vis() const;
  /// True when every unsized field can be rebuilt by borrowing.
  bool has_qf() const;
  /// Appends the `QuorFrom` initialiser of each unsized field to inits.
  void push_qf_setters(TokenView lifetime, Vec<TokenStream>& inits) const;
  /// One accessor method per unsized field, for the multi-field layout only.
  std::optional<TokenStream> maybe_multi_getters() const;
  /// The last-field validator of the multi-field layout only.
  std::optional<TokenStream> varule_validator() const;
  /// The encoder's two bodies, which share the per-field lengths.
  struct Encoder {
    TokenStream len;    ///< The encoded length of all unsized data.
    TokenStream write;  ///< Statements writing all unsized data into the byte slice `out`.
  };
  Encoder encoder(const TokenStream& out) const;

 private:
  UnsizedFields(Vec<UnsizedField> fields, TokenStream format, bool format_is_given);

  bool multi() const { return fields_.size() > 1; }
  /// `quorvec::ule::MultiFieldsULE::<⟨N⟩usize, ⟨FORMAT⟩>`, made once (empty for one field).
  const TokenStream& multi_ty() const { return multi_ty_; }
  /// The encoded length of each unsized field, comma separated.
  TokenStream field_lengths() const;

  Vec<UnsizedField> fields_;
  TokenStream format_;
  bool format_is_given_ = false;
  TokenStream multi_ty_;
};

/// The two `EncodeAsVarULE<⟨companion⟩>` implementations, for the struct and for
/// a reference to it, written after what out holds; `lifetime_params` is `<'a>` or empty.
/// The writer's offset constants are named by `names`.
void make_encode_impl(TokenStream& out, const Vec<FieldInfo>& sized, const UnsizedFields& unsized,
                      TokenView strukt, TokenView companion, const TokenStream& lifetime_params,
                      const ConstNames& names);

}  // namespace qv
