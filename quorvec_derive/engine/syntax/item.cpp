// The item model's special members, compiled once rather than in every unit that moves an item.
#include "syntax/item.h"

namespace qv {

Item::Item() = default;
Item::Item(Item&&) noexcept = default;
Item& Item::operator=(Item&&) noexcept = default;
Item::~Item() = default;

}  // namespace qv
