// Uses of the four macros: which of them an attribute invokes, and the entries of a derive list.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "items.h"
#include "syntax/token.h"

namespace qv::expand {

/// Which of the four macros an attribute invokes (Derive: any derive list, ours or not).
enum class MacroKind : unsigned char { None, MakeUle, MakeVarule, Derive };

/// An outer attribute of an item, as far as expansion reads it.
struct AttrUse {
  MacroKind kind = MacroKind::None;
  std::size_t hash = 0;  ///< Index of `#` in the item view.
  std::size_t end = 0;   ///< Index past `]`.
  std::size_t args = 0;  ///< Index of the argument group's Open token, or 0 if none.
  std::size_t name = 0;  ///< Index of the last segment of the attribute's path, or 0 if it has none.
};

/// Reads the attribute whose `#` is at `hash` of the view.
AttrUse read_attribute(TokenView item, std::size_t hash);

/// One entry of a derive list: its token range in the item view and whether we expand it.
struct DeriveEntry {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t comma = 0;  ///< Index of the comma after it, or 0 if none.
  std::size_t name = 0;   ///< Index of its last path segment.
  bool ours = false;      ///< `ULE` or `VarULE`, possibly path-qualified.
  bool varule = false;
};

/// The entries of the derive list whose `(` is at `group`.
std::vector<DeriveEntry> derive_entries(TokenView item, std::size_t group);

/// Whether any entry is one of our derives.
bool has_ours(const std::vector<DeriveEntry>& entries);

/// The attribute that rustc would expand first among our macros, and which of the item's attributes it is.
struct FirstUse {
  std::size_t attr = 0;  ///< Index into ItemSpan::attrs.
  AttrUse use;
};

/// The first attribute of the item that is `#[make_ule]`, `#[make_varule]` or, on a struct, enum
/// or union, a derive list with one of our derives, if any. `body` is the view the span indexes.
std::optional<FirstUse> first_use(TokenView body, const ItemSpan& span);

/// A use of one of our macros named where it cannot be expanded.
struct Mention {
  std::string_view macro;  ///< `derive(ULE)`, `derive(VarULE)`, `#[make_ule]` or `#[make_varule]`.
  std::size_t at = 0;      ///< Index of the macro's name in the view.
  bool behind_cfg_attr = false;
};

/// Appends our macros that the attribute whose `#` is at `hash` invokes, directly or through
/// any depth of `cfg_attr(predicate, ...)`.
void mentions_in_attribute(TokenView v, std::size_t hash, std::vector<Mention>& out);

}  // namespace qv::expand
