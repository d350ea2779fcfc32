// Literal unescaping: the value of a Rust string literal's source text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::expand {

/// The value of a Rust string literal's source text (`"a\n"`, `r#"x"#`); nullopt if it is not one.
std::optional<std::string> unescape_string_literal(std::string_view literal);

}  // namespace qv::expand
