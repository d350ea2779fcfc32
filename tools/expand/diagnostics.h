// Diagnostics of one run: errors and notes at source positions, printed as `FILE:LINE:COL: KIND: MESSAGE`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/lexer.h"

namespace qv::expand {

/// Collects the diagnostics of one file; lines come out in source order.
class Diagnostics {
 public:
  Diagnostics(const SourceMap& map, std::string_view label) : map_(map), label_(label) {}

  void error(Pos where, std::string message) { add(where, "error", std::move(message)); }
  void note(Pos where, std::string message) { add(where, "note", std::move(message)); }

  std::size_t error_count() const { return errors_; }

  /// The lines, ordered by position (diagnostics at one position keep the order they came in).
  std::vector<std::string> take_lines() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.where.line != b.where.line ? a.where.line < b.where.line : a.where.col < b.where.col;
    });
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (Entry& e : entries_) lines.push_back(std::move(e.line));
    entries_.clear();
    return lines;
  }

 private:
  struct Entry {
    LineCol where;
    std::string line;
  };

  void add(Pos where, std::string_view kind, std::string message) {
    LineCol lc = map_.at(where);
    if (kind == "error") ++errors_;
    entries_.push_back({lc, label_ + ":" + std::to_string(lc.line) + ":" + std::to_string(lc.col) + ": " +
                                std::string(kind) + ": " + message});
  }

  const SourceMap& map_;
  std::string label_;
  std::vector<Entry> entries_;
  std::size_t errors_ = 0;
};

}  // namespace qv::expand
