// Formatting: rustfmt runs on the expanded items, joined by boundary comments and split again.
#include "format.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "process.h"

namespace qv::expand {
namespace {

/// A line between two items of one rustfmt run; rustfmt keeps a comment line where it is.
constexpr std::string_view kBoundary = "// quorvec-expand: next item";

std::string_view trim_newlines(std::string_view s) {
  while (!s.empty() && (s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A process that gives no result and one that exits nonzero both become nullopt, so callers handle
// a single kind of failure.
std::optional<std::string> run_rustfmt(const std::string& path, std::string_view text) {
  std::optional<ProcessResult> r = run_process({path, "--edition", "2021", "--emit", "stdout"}, text);
  if (!r || r->exit_code != 0) return std::nullopt;
  return std::move(r->out);
}

/// The pieces of a formatted run between boundary lines, if there are `count` of them.
std::optional<std::vector<std::optional<std::string>>> split_run(std::string_view formatted, std::size_t count) {
  std::vector<std::optional<std::string>> pieces;
  std::size_t piece_start = 0;
  // `<=` gives the text after a final newline one more, empty line, which is what pushes the last
  // piece. For "a\n" (size 2), the line at 0 pushes nothing, then `at` is 2, `eol` is 2, and "a"
  // is pushed.
  for (std::size_t at = 0; at <= formatted.size();) {
    std::size_t eol = std::min(formatted.find('\n', at), formatted.size());
    std::string_view line = formatted.substr(at, eol - at);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line == kBoundary || eol == formatted.size()) {
      // A piece stops at the start of the boundary line, before any indentation, so no part of the
      // boundary ends up in an item.
      std::size_t piece_end = line == kBoundary ? at : formatted.size();
      pieces.emplace_back(std::string(trim_newlines(formatted.substr(piece_start, piece_end - piece_start))));
      piece_start = eol + 1;
    }
    at = eol + 1;
  }
  // Pieces are matched to items by index alone. An item that itself contains the boundary line
  // would shift all later ones, so a wrong count discards the whole split.
  if (pieces.size() != count) return std::nullopt;
  return pieces;
}

std::vector<std::optional<std::string>> format_items(const std::string& path, const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string run;
  for (std::size_t n = 0; n < items.size(); ++n) {
    if (n > 0) run.append("\n").append(kBoundary).append("\n");
    run.append(items[n]);
  }
  run += '\n';
  if (std::optional<std::string> formatted = run_rustfmt(path, run)) {
    if (auto pieces = split_run(*formatted, items.size())) return std::move(*pieces);
  }
  // One item that rustfmt rejects fails the joint run; separate runs confine the failure to that
  // item. Its nullopt still takes a slot, which keeps results aligned with `items`.
  std::vector<std::optional<std::string>> one_by_one;
  one_by_one.reserve(items.size());
  for (const std::string& item : items) {
    std::optional<std::string> formatted = run_rustfmt(path, item + "\n");
    one_by_one.push_back(formatted ? std::optional<std::string>(trim_newlines(*formatted)) : std::nullopt);
  }
  return one_by_one;
}

}  // namespace

ItemFormatter rustfmt_formatter(std::string path) {
  // The closure owns its copy of the path, so the formatter can outlive the caller's string.
  return [path = std::move(path)](const std::vector<std::string>& items) { return format_items(path, items); };
}

}  // namespace qv::expand
