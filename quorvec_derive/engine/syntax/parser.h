// Item parser: tokens to a parsed struct, enum or union; identifiers; attribute arguments.
#pragma once

#include <cstddef>

#include "syntax/item.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace qv {

/// Parses the whole stream as one item. Errors carry the offending token's position.
Result<Item> parse_item(TokenStream tokens);

/// Parses a struct, enum or union that starts the view; on success returns
/// the number of tokens the item takes (the caller copies that prefix and
/// parses it again with parse_item to own it).
Result<std::size_t> item_extent(TokenView tokens);

/// Parses the stream as exactly one identifier (a keyword or `_` is not one).
/// `call_site` positions the error for an empty stream.
Result<Token> parse_ident(TokenView tokens, Pos call_site);

/// Parses `ident, ident, ...` with an optional trailing comma; nothing else.
/// The error is only a signal: callers report their own message.
Result<Vec<Token>> parse_ident_list(TokenView tokens);

/// True for strict and reserved keywords (`struct`, `fn`, `self`, `async`, ...) and `_`.
bool is_keyword(StrView text);

}  // namespace qv
