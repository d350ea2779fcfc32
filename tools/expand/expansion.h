// Expansion of one item: the macro calls rustc would make for it, and their outputs printed.
#pragma once

#include <cstddef>

#include "diagnostics.h"
#include "items.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace qv::expand {

/// What one item expanded to.
struct ItemExpansion {
  Str text;                ///< The printed output, an item per line block, without a final newline.
  std::size_t calls = 0;   ///< Macro calls made, one per derive entry and attribute use.
};

/// Expands the item `span` of `body` (which uses one of our macros) and the macro uses in
/// what the macros return; errors in their outputs go to `diagnostics`.
ItemExpansion expand_item(TokenView body, const ItemSpan& span, Diagnostics& diagnostics);

}  // namespace qv::expand
