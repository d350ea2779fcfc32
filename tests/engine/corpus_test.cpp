// Corpus tests: lexing, item parsing, printing and pass-through expansion over Rust code we did not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expand.h"
#include "items.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace {

namespace fs = std::filesystem;

// Cap on the lines one check keeps; the count runs on past it, so 25 failures print as "25
// failure(s), first 20:" and then 20 lines.
constexpr std::size_t kShown = 20;

/// Failures of one check, reported together.
struct Findings {
  std::vector<std::string> lines;
  std::size_t count = 0;

  // Counts before testing the cap, because the test asserts on `count` and not on the number of
  // lines kept.
  void add(std::string line) {
    ++count;
    if (lines.size() < kShown) lines.push_back(std::move(line));
  }
  std::string summary() const {
    std::string s = std::to_string(count) + " failure(s)";
    if (count > lines.size()) s += ", first " + std::to_string(lines.size());
    s += ":\n";
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
  }
};

// One report serves the whole run. `files` includes files that stop at a lexing error, while
// `items` counts only structs, enums and unions.
struct CorpusReport {
  std::size_t files = 0;
  std::size_t items = 0;
  std::size_t older_edition_prefixes = 0;  ///< Pre-2021 files using `ident#`, which 2021 reserves.
  Findings lex;
  Findings parse;
  Findings reprint;
  Findings pass_through;
};

// A variable set to the empty string counts as unset. The path is not checked here: a missing
// directory gives an empty file list, and the test then skips.
fs::path corpus_dir() {
  const char* env = std::getenv("QV_CORPUS_DIR");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path("/usr/share/cargo/registry");
}

std::vector<fs::path> rust_files(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  // Errors go into `ec` instead of being thrown; a failed step ends the walk and keeps the files
  // found so far.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".rs" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the first failures shown the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

// Binary mode keeps line endings as they are, which the comparison of the expanded text with this
// text depends on.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The edition of the crate holding `file`, from the nearest Cargo.toml below `root` (2015 if unset).
int crate_edition(const fs::path& file, const fs::path& root) {
  // The nearest manifest decides even if it names no edition; parents are not asked after it.
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    std::ifstream toml(dir / "Cargo.toml");
    if (toml) {
      for (std::string line; std::getline(toml, line);) {
        std::size_t at = line.find("edition");
        std::size_t quote = line.find('"', at);
        // The key must start the line. For `edition = "2018"` the quote is at 10, and atoi reads
        // from 11 up to the closing quote.
        if (at == 0 && quote != std::string::npos) return std::atoi(line.c_str() + quote + 1);
      }
      return 2015;
    }
    // Tested after the lookup, so a manifest in `root` itself still counts. A path that is its own
    // parent ends the climb when `root` is never met.
    if (dir == root || dir == dir.parent_path()) break;
  }
  return 2015;
}

/// True when the text at line:col (columns in code points) is an identifier glued to `#`, `"` or `'`:
/// a prefix that the 2021 edition reserves and older editions lex as two tokens.
bool reserved_prefix_at(const std::string& text, qv::LineCol where) {
  std::size_t i = 0;
  for (std::uint32_t line = 1; line < where.line && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  // UTF-8 continuation bytes (10xxxxxx) do not advance the column. In `éa#`, column 2 is reached
  // at byte 1, still inside `é`; the next loop moves on to `a` at byte 2.
  for (std::uint32_t col = 1; col < where.col && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  std::size_t start = i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
  // At least one identifier character is required, so `foo#` matches and a lone `#` does not.
  return i > start && i < text.size() && (text[i] == '#' || text[i] == '"' || text[i] == '\'');
}

std::string where(const fs::path& file, const qv::SourceMap& map, qv::Pos pos) {
  return file.string() + ":" + std::to_string(map.at(pos).line);
}

/// Checks every struct, enum and union at top level and in module bodies.
void check_items(const fs::path& file, const qv::TokenStream& tokens, const qv::SourceMap& map,
                 CorpusReport& report) {
  // A work list replaces recursion into modules. The views borrow from `tokens`, which must
  // outlive the loop.
  std::vector<qv::TokenView> bodies{tokens.view()};
  while (!bodies.empty()) {
    qv::TokenView body = bodies.back();
    bodies.pop_back();
    for (std::size_t at = 0; at < body.size();) {
      qv::expand::ItemSpan span = qv::expand::next_item(body, at);
      // Advances before any `continue` below, so skipped and unparsable items cannot stall the
      // loop. The span's indices refer to `body`, not to `item`.
      at = span.end;
      qv::TokenView item = body.sub(span.begin, span.end);
      if (span.shape == qv::expand::ItemShape::Module) bodies.push_back(body.inner(span.body));
      if (span.shape != qv::expand::ItemShape::Adt) continue;
      ++report.items;
      // The parser gets its own copy of the tokens, since `item` is still needed as the reference
      // for both comparisons below.
      qv::Result<qv::Item> parsed = qv::parse_item(qv::TokenStream(item));
      if (!parsed) {
        report.parse.add(where(file, map, parsed.error().start) + ": " + parsed.error().message);
        continue;
      }
      // Two separate round trips: the raw tokens through text and the lexer, then the parsed item
      // through print_item. One item can fail both, but an item that does not parse reaches
      // neither.
      qv::LexResult again = qv::lex(qv::print(item), nullptr);
      if (!again.ok || !qv::same_tokens(again.tokens, item))
        report.reprint.add(where(file, map, item[0].pos) + ": printed text lexes differently");
      if (!qv::same_tokens(qv::print_item(parsed.value()), item))
        report.reprint.add(where(file, map, item[0].pos) + ": print_item differs from the tokens");
    }
  }
}

void check_file(const fs::path& file, const fs::path& root, CorpusReport& report) {
  ++report.files;
  std::string text = read_file(file);
  qv::SourceMap map;
  qv::LexResult lexed = qv::lex(text, &map);
  // The manifest is looked up only after lexing has failed, and the failure is excused only if
  // both the edition and the text at the error fit.
  if (!lexed.ok && crate_edition(file, root) < 2021 && reserved_prefix_at(text, lexed.error.where)) {
    ++report.older_edition_prefixes;  // rustc rejects it too under 2021, the edition we lex
    return;
  }
  if (!lexed.ok) {
    report.lex.add(file.string() + ":" + std::to_string(lexed.error.where.line) + ":" +
                   std::to_string(lexed.error.where.col) + ": " + lexed.error.message);
    return;
  }
  check_items(file, lexed.tokens, map, report);
  qv::expand::ExpandOutcome expanded = qv::expand::expand_source(text, file.string());
  if (expanded.expansions > 0) return;  // the file uses our macros: its output differs by design
  // With no macro expanded, the output must equal the input byte for byte and the exit status must
  // be zero.
  if (expanded.exit_status != 0 || expanded.text != text) {
    std::string why = !expanded.diagnostics.empty() ? expanded.diagnostics.front() : "output differs from the file";
    report.pass_through.add(file.string() + ": " + why);
  }
}

TEST(Corpus, LexesParsesPrintsAndPassesThroughRealCode) {
  const fs::path root = corpus_dir();
  std::vector<fs::path> files = rust_files(root);
  // A machine without a corpus skips the test instead of failing it or passing on nothing.
  if (files.empty()) GTEST_SKIP() << "no .rs files under " << root << " (set QV_CORPUS_DIR)";
  CorpusReport report;
  for (const fs::path& f : files) check_file(f, root, report);
  // Recorded in the test results so that a pass also shows how much code it covered.
  RecordProperty("files", static_cast<int>(report.files));
  RecordProperty("items", static_cast<int>(report.items));
  RecordProperty("older_edition_prefixes", static_cast<int>(report.older_edition_prefixes));
  // EXPECT rather than ASSERT, so one run reports all four checks even when the first fails.
  EXPECT_EQ(report.lex.count, 0u) << "files that do not lex: " << report.lex.summary();
  EXPECT_EQ(report.parse.count, 0u) << "items that do not parse: " << report.parse.summary();
  EXPECT_EQ(report.reprint.count, 0u) << "items that do not print back: " << report.reprint.summary();
  EXPECT_EQ(report.pass_through.count, 0u) << "files not passed through: " << report.pass_through.summary();
}

}  // namespace
