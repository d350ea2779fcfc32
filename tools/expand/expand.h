// quorvec-expand library: item splitting, macro expansion of a whole file, and a child-process runner.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace qv::expand {

/// What kind of item an ItemSpan covers, as far as expansion cares.
enum class ItemShape : unsigned char {
  InnerAttribute,  ///< `#![...]`
  Adt,             ///< struct, enum or union
  Module,          ///< `mod name { ... }` (a `mod name;` is Other)
  Other,
};

/// One item of a module body: [begin, end) are token indices of the body's view.
struct ItemSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  ItemShape shape = ItemShape::Other;
  std::vector<std::size_t> attrs;  ///< Index of the `#` of each outer attribute, in order.
  std::size_t body = 0;            ///< Module: index of the `{` of its body.
  bool extent_parsed = false;      ///< Adt: item_extent accepted it (else the fallback bounded it).
};

/// The item that starts at index `at` of a module body (`at` < v.size()); always non-empty.
ItemSpan next_item(qv::TokenView v, std::size_t at);

/// The result of expanding one source file.
struct ExpandOutcome {
  std::string text;                 ///< Expanded source, one item per line block; empty on a lex error.
  std::vector<std::string> errors;  ///< `FILE:LINE:COL: error: MESSAGE` lines, without newlines.
  int exit_status = 0;              ///< 0 clean, 1 when a macro reported an error or lexing failed.
  std::size_t expansions = 0;       ///< Number of macro calls made.
};

/// Expands every use of the four macros in `text`; `file_label` names the file in error lines.
ExpandOutcome expand_source(std::string_view text, std::string_view file_label);

/// The value of a Rust string literal's source text (`"a\n"`, `r#"x"#`); nullopt if it is not one.
std::optional<std::string> unescape_string_literal(std::string_view literal);

/// What a child process did: its exit code (128 + signal when killed) and its output.
struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

/// Full path of an executable named `name` on $PATH, or nullopt.
std::optional<std::string> find_on_path(std::string_view name);

/// Runs `argv` (argv[0] a path) with `input` on its standard input, collecting both
/// outputs; `cwd`, when non-empty, is its working directory. No shell is involved.
/// Returns nullopt when the process could not be started.
std::optional<ProcessResult> run_process(const std::vector<std::string>& argv, std::string_view input,
                                         const std::string& cwd = {});

}  // namespace qv::expand
