// Formatting: expanded items through rustfmt, all of a file's items in one run where it accepts them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::expand {

/// Formats item texts: one result per text, nullopt where formatting failed. A result has no final newline.
using ItemFormatter = std::function<std::vector<std::optional<std::string>>(const std::vector<std::string>& items)>;

/// Formats through the rustfmt at `path`: every item in one run, or one run per item when rustfmt
/// rejects the whole.
ItemFormatter rustfmt_formatter(std::string path);

}  // namespace qv::expand
