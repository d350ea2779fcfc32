// Module walking: the items of a file that use our macros, in module, impl and trait bodies and blocks.
#pragma once

#include <string>
#include <vector>

#include "items.h"
#include "syntax/token.h"

namespace qv::expand {

/// An item that uses one of our macros: the body it stands in and its span there.
struct MacroItem {
  TokenView body;
  ItemSpan span;
};

/// A use of one of our macros that cannot be expanded here, and why.
struct Unexpanded {
  Pos where = kCallSite;
  std::string message;
};

/// What the walk found, in source order.
struct SourceWalk {
  std::vector<MacroItem> items;
  std::vector<Unexpanded> unexpanded;
};

/// Finds the items to expand at top level, in inline modules, impl and trait bodies and in
/// blocks (function bodies and block expressions), and the uses inside macro bodies and behind
/// `cfg_attr`. A found item is not looked into: its expansion replaces it whole.
SourceWalk walk_source(TokenView file);

}  // namespace qv::expand
