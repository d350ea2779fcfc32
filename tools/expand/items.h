// Item scanning: where each item or statement of a body starts and ends, and what kind it is.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "syntax/token.h"

namespace qv::expand {

/// What kind of item an ItemSpan covers, as far as expansion and the walk into bodies care.
enum class ItemShape : unsigned char {
  InnerAttribute,  ///< `#![...]`
  Adt,             ///< struct, enum or union
  Module,          ///< `mod name { ... }` (a `mod name;` is Other)
  Function,        ///< `fn`, with a body when `body` is set
  ImplOrTrait,     ///< `impl` or `trait`, with a body when `body` is set
  MacroCall,       ///< `path! (...)`, `path! { ... }`, `macro_rules! name { ... }`
  Statement,       ///< not an item: `let`, an expression, stray tokens
  Other,           ///< any other item: use, const, static, type, extern crate, extern block
};

/// One item of a body: [begin, end) are token indices of the body's view.
struct ItemSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  ItemShape shape = ItemShape::Other;
  std::vector<std::size_t> attrs;  ///< Index of the `#` of each outer attribute, in order.
  std::size_t head = 0;            ///< Index of the first token after the outer attributes.
  std::size_t body = 0;            ///< Index of the `{` of a module, function, impl or trait body, or
                                   ///< of a macro call's group; 0 when there is none.
  bool macro_rules = false;        ///< MacroCall: a `macro_rules!` definition.
};

/// The item that starts at index `at` of a body (`at` < v.size()); always non-empty.
ItemSpan next_item(TokenView v, std::size_t at);

/// `::` as two joint colons starting at i.
bool path_sep_at(TokenView v, std::size_t i);

/// `#[` at i.
bool outer_attr_at(TokenView v, std::size_t i);

/// `#![` at i.
bool inner_attr_at(TokenView v, std::size_t i);

/// A macro invocation `a::b! name? (group) ;?`: its end and the index of its group.
struct MacroCallSpan {
  std::size_t end = 0;
  std::size_t group = 0;
  bool macro_rules = false;  ///< `macro_rules! name { ... }`
};

/// The macro invocation whose path starts at i, if one does.
std::optional<MacroCallSpan> macro_call_at(TokenView v, std::size_t i);

}  // namespace qv::expand
