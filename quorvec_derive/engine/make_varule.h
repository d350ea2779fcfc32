// #[make_varule(Name)]: a variable-size companion of a struct.
#pragma once

#include "syntax/item.h"
#include "syntax/token.h"

namespace qv {

/// The struct, its companion named by `companion` and their implementations.
TokenStream make_varule_impl(const Token& companion, Item& item);

}  // namespace qv
