// #[make_ule(Name)]: a fixed-size companion of a struct or one-byte enum.
#pragma once

#include "syntax/item.h"
#include "syntax/token.h"

namespace qv {

/// The item, its companion named by `ule_name` and their implementations.
TokenStream make_ule_impl(const Token& ule_name, Item& item);

}  // namespace qv
