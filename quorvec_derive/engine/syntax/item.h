// Parsed item: the syntax tree of a struct, enum or union, as ranges into
// the item's own token buffer.
#pragma once

#include <cstdint>
#include <utility>

#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {

/// Half-open range [begin, end) of token indices in Item::tokens; always whole subtrees.
struct Range {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
};

inline constexpr std::uint32_t kNoIndex = UINT32_MAX;

/// Records [begin, begin + count) of one of the Item's flat lists: a wide item's
/// types then cost no heap block each.
struct ListRange {
  std::uint32_t begin = 0;
  std::uint32_t count = 0;
  bool empty() const { return count == 0; }
};

enum class AttrForm : std::uint8_t { Path, List, NameValue };

struct Attribute {
  Range range;                          ///< The whole `#[...]`.
  bool inner = false;                   ///< `#![...]`.
  Range path;                           ///< The path tokens.
  bool leading_colon = false;
  Vec<std::uint32_t> segments;  ///< Token index of each segment's identifier.
  bool path_has_arguments = false;      ///< Some segment carries `<...>` or `::<...>`.
  AttrForm form = AttrForm::Path;
  Delim delim = Delim::None;            ///< List form: the delimiter of the arguments.
  Range args;                           ///< List: inside the delimiters; NameValue: after `=`.

  /// The path is one plain word (`repr`, `cfg`), the form the built-in attributes take.
  bool has_one_word_path() const { return !leading_colon && segments.size() == 1 && !path_has_arguments; }
};

enum class TypeKind : std::uint8_t {
  Path,         ///< `a::b<C>`, `<T as Tr>::X`
  Reference,    ///< `&'a mut T`
  Slice,        ///< `[T]`
  Array,        ///< `[T; N]`
  Tuple,        ///< `()`, `(A, B)`
  Ptr,          ///< `*const T`
  FnPtr,        ///< `fn(A) -> B`
  TraitObject,  ///< `dyn Tr + 'a`, bare `Tr + Send`
  ImplTrait,    ///< `impl Tr`
  Never,        ///< `!`
  Infer,        ///< `_`
  Macro,        ///< `m!(...)`
  Paren,        ///< `(T)`
  Group,        ///< invisible group, as a macro_rules `$t:ty` arrives
};

enum class GenericArgKind : std::uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };

struct GenericArg {
  GenericArgKind kind = GenericArgKind::Type;
  Range range;
  std::uint32_t type = kNoIndex;  ///< Type and AssocType: index into Item::types.
};

enum class PathArgs : std::uint8_t { None, Angle, Paren };

struct PathSegment {
  std::uint32_t ident = kNoIndex;  ///< Token index of the identifier.
  PathArgs args_kind = PathArgs::None;
  Range args_range;                ///< `<...>` including the brackets, or the `(...)` group and `-> R`.
  ListRange args;                  ///< Angle arguments in order, in Item::generic_args.
  ListRange inputs;                ///< Paren form: input types, in Item::type_lists.
  std::uint32_t output = kNoIndex;    ///< Paren form: the `-> R` type, if any.
};

struct Type {
  TypeKind kind = TypeKind::Path;
  Range range;
  std::uint32_t elem = kNoIndex;  ///< Reference, Slice, Array, Ptr, Paren, Group: the inner type; FnPtr: the output.
  bool mut_ = false;              ///< Reference and Ptr.
  Range lifetime;                 ///< Reference: `'a` if written.
  // Path and Macro:
  std::uint32_t qself = kNoIndex;  ///< `<T as Tr>::X`: T (the segments are then `Tr`, `X`).
  bool leading_colon = false;
  ListRange segments;  ///< In Item::segments.
  /// Tuple: element types; FnPtr: input types; TraitObject, ImplTrait: each trait bound as a
  /// Path type. In Item::type_lists.
  ListRange elems;
};

enum class GenericParamKind : std::uint8_t { Lifetime, Type, Const };

struct GenericParam {
  GenericParamKind kind = GenericParamKind::Type;
  Range range;                    ///< The whole parameter, with its attributes.
  /// Token index of the identifier (Lifetime: of the `'`, or of the invisible group holding it).
  std::uint32_t name = kNoIndex;
  bool has_colon = false;
  Range bounds;                   ///< After the colon, up to `=` or the end.
  Range default_value;            ///< After `=`.
};

struct Generics {
  bool present = false;
  Range range;  ///< `<...>` including the angle brackets.
  Vec<GenericParam> params;
  Range where_clause;  ///< From `where` to the end of its predicates; empty if none.
};

enum class FieldsStyle : std::uint8_t { Named, Tuple, Unit };

struct Field {
  Vec<Attribute> attrs;
  Range vis;
  std::uint32_t name = kNoIndex;  ///< Token index of the name, or kNoIndex for a tuple field.
  std::uint32_t type = kNoIndex;  ///< Index into Item::types.
  Range range;                    ///< The whole field, attributes included.
  bool has_name() const { return name != kNoIndex; }
};

struct Fields {
  FieldsStyle style = FieldsStyle::Unit;
  std::uint32_t group = kNoIndex;  ///< Token index of the Open token of `{...}` or `(...)`.
  Vec<Field> list;
};

struct Variant {
  Vec<Attribute> attrs;
  std::uint32_t name = kNoIndex;
  Fields fields;
  Range discriminant;  ///< The expression after `=`; empty if none.
  Range range;         ///< The whole variant, attributes included.
};

enum class ItemKind : std::uint8_t { Struct, Enum, Union };

/// A struct, enum or union. Owns its tokens; every Range points into them.
struct Item {
  TokenStream tokens;
  Vec<Attribute> attrs;  ///< Outer attributes in source order.
  Range vis;
  std::uint32_t keyword = kNoIndex;  ///< `struct`, `enum` or `union`.
  std::uint32_t name = kNoIndex;
  Generics generics;
  ItemKind kind = ItemKind::Struct;
  Fields fields;                  ///< Struct and union.
  std::uint32_t body = kNoIndex;  ///< Enum: Open token of the variant list.
  Vec<Variant> variants;  ///< Enum.
  Vec<Type> types;        ///< Arena of every type in the item.
  Vec<PathSegment> segments;        ///< The path segments of every type, a run per path.
  Vec<GenericArg> generic_args;     ///< The angle arguments of every segment, a run per segment.
  Vec<std::uint32_t> type_lists;    ///< Type indices of tuples, bounds and parameter lists.
  Vec<Range> all_attrs;   ///< Every attribute range as parsed, for printing after removals.

  // Made once (item.cpp) rather than inline in every unit that moves an item: with a dozen
  // arenas they are large.
  Item();
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  Item(Item&&) noexcept;
  Item& operator=(Item&&) noexcept;
  ~Item();

  TokenView view(Range r) const { return tokens.view().sub(r.begin, r.end); }
  const Token& token(std::uint32_t i) const { return tokens[i]; }
  const Type& type(std::uint32_t i) const { return types[i]; }
  /// The lifetime whose first token is i: `'a`, or the invisible group of a `$lt:lifetime` fragment.
  TokenView lifetime_at(std::uint32_t i) const {
    return view({i, tokens[i].kind == TokenKind::Open ? i + tokens[i].extent : i + 2});
  }
  TokenView type_tokens(const Field& f) const { return view(types[f.type].range); }
  Span<PathSegment> segments_of(const Type& t) const { return run(segments, t.segments); }
  Span<GenericArg> args_of(const PathSegment& s) const { return run(generic_args, s.args); }
  Span<std::uint32_t> inputs_of(const PathSegment& s) const { return run(type_lists, s.inputs); }
  Span<std::uint32_t> elems_of(const Type& t) const { return run(type_lists, t.elems); }
  /// Position of the whole item: its first token.
  Pos pos() const { return tokens.empty() ? kCallSite : tokens[0].pos; }
  Pos pos_of(Range r) const { return r.empty() ? pos() : tokens[r.begin].pos; }

 private:
  template <class T>
  static Span<T> run(const Vec<T>& list, ListRange r) {
    return Span<T>(list).subspan(r.begin, r.count);
  }
};

}  // namespace qv
