// quorvec-expand library: a Rust file with the four macros' uses replaced by their expansion.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"

namespace qv::expand {

/// Receives the output text piece by piece, in order.
using OutputSink = std::function<void(std::string_view)>;

/// How to expand: both optional.
struct ExpandOptions {
  const ItemFormatter* format = nullptr;  ///< Formats each item's expansion (the plain text stays where it fails).
  const OutputSink* sink = nullptr;       ///< Takes the output as it is made, instead of ExpandOutcome::text.
};

/// The result of expanding one source file.
struct ExpandOutcome {
  std::string text;                      ///< The source with each macro item replaced; empty on a lex error
                                         ///< or when the output went to a sink.
  std::vector<std::string> diagnostics;  ///< `FILE:LINE:COL: error: MESSAGE` and `...: note: ...` lines, in source order.
  std::size_t error_count = 0;           ///< How many of the diagnostics are errors.
  int exit_status = 0;                   ///< 0 clean, 1 when a macro reported an error or lexing failed.
  std::size_t expansions = 0;            ///< Number of macro calls made.
};

/// Expands every use of the four macros in `text`; `file_label` names the file in diagnostics.
/// Everything outside the items that use them is copied byte for byte.
ExpandOutcome expand_source(std::string_view text, std::string_view file_label, const ExpandOptions& options = {});

}  // namespace qv::expand
