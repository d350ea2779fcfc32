// Printer: tokens back to Rust source text, and a parsed item back to tokens.
#pragma once

#include "syntax/item.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace qv {

/// Source text that lexes back to the same tokens, spaced as rustc prints
/// token streams (`quorvec::vecs::Index16`, `a, b`, `Vec<u8>`).
Str print(TokenView tokens);
/// The text of generated code as written, or the tokens printed.
Str print(const TokenStream& tokens);

/// Appends the printed text of tokens to out.
void print_to(Str& out, TokenView tokens);

/// The item's tokens as currently described by its tree: attributes removed
/// from any attribute list since parsing are left out.
TokenStream print_item(const Item& item);

}  // namespace qv
