// quorvec-expand library: lex, find the macro items, expand each, put the output together.
#include "expand.h"

#include <optional>
#include <utility>

#include "diagnostics.h"
#include "expansion.h"
#include "splice.h"
#include "syntax/lexer.h"
#include "walk.h"

namespace qv::expand {
namespace {

/// Where a macro item lies in the source.
struct ItemRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The span holds token indexes into `m.body`, so the item is cut out before its tokens are turned
// into source offsets. It must hold at least one token because `item[0]` is read; `next_item`
// ensures that by moving `end` past `begin`.
ItemRange range_of(const MacroItem& m, SourceOffsets& offsets) {
  TokenView item = m.body.sub(m.span.begin, m.span.end);
  return {offsets.begin_of(item[0]), offsets.end_of(item)};
}

ExpandOutcome lex_failure(std::string_view file_label, const LexError& error) {
  ExpandOutcome o;
  o.exit_status = 1;
  o.error_count = 1;
  o.diagnostics.push_back(std::string(file_label) + ":" + std::to_string(error.where.line) + ":" +
                          std::to_string(error.where.col) + ": error: " + error.message);
  return o;
}

}  // namespace

ExpandOutcome expand_source(std::string_view text, std::string_view file_label, const ExpandOptions& options) {
  const ItemFormatter* format = options.format;
  SourceMap map;
  LexResult lexed = lex(text, &map);
  if (!lexed.ok) return lex_failure(file_label, lexed.error);
  SourceWalk walk = walk_source(lexed.tokens.view());
  Diagnostics diagnostics(map, file_label);
  // Notes leave the error count alone, so a file whose only diagnostics are these still exits with
  // 0.
  for (Unexpanded& u : walk.unexpanded) diagnostics.note(u.where, std::move(u.message));

  ExpandOutcome o;
  SourceOffsets offsets(text, map);
  Splicer splicer(text, options.sink);
  std::vector<ItemRange> ranges;
  std::vector<std::string> expanded;  // kept for the formatter only
  for (const MacroItem& m : walk.items) {
    ItemExpansion e = expand_item(m.body, m.span, diagnostics);
    o.expansions += e.calls;
    ItemRange r = range_of(m, offsets);
    // Without a formatter each expansion is spliced in as soon as it is made. With one, ranges and
    // texts wait in two parallel vectors, because the formatter takes all the items in a single
    // call.
    if (format == nullptr) {
      splicer.replace(r.begin, r.end, e.text);
    } else {
      ranges.push_back(r);
      expanded.emplace_back(e.text);
    }
  }
  if (format != nullptr) {
    std::vector<std::optional<std::string>> formatted = (*format)(expanded);
    for (std::size_t n = 0; n < ranges.size(); ++n) {
      // The result list may be shorter than the input or hold nullopt; either way the item keeps
      // its plain expansion, and no diagnostic is added.
      bool ok = n < formatted.size() && formatted[n];
      splicer.replace(ranges[n].begin, ranges[n].end, ok ? *formatted[n] : expanded[n]);
    }
  }
  o.text = splicer.finish();
  o.error_count = diagnostics.error_count();
  o.exit_status = o.error_count == 0 ? 0 : 1;
  o.diagnostics = diagnostics.take_lines();
  return o;
}

}  // namespace qv::expand
