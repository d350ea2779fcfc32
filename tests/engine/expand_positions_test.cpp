// quorvec-expand against rustc: every error the tool reports on the compile-fail fixtures, where rustc reported it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "expand.h"
#include "expand_support.h"

namespace {

namespace fs = std::filesystem;

/// One reported error: message and line:col.
struct Reported {
  std::string message;
  std::string where;

  bool operator<(const Reported& o) const { return std::tie(where, message) < std::tie(o.where, o.message); }
  bool operator==(const Reported& o) const { return message == o.message && where == o.where; }
};

std::ostream& operator<<(std::ostream& os, const Reported& r) { return os << r.where << ": " << r.message; }

/// The errors of a rustc `.stderr` snapshot that point into `fixture`: `error: M`, the
/// message's further lines if it has several, then ` --> tests/ui/F.rs:L:C`.
std::vector<Reported> rustc_errors(const std::string& stderr_text, const std::string& fixture) {
  std::vector<Reported> out;
  std::vector<std::string> lines = qv::test::split_lines(stderr_text);
  const std::string arrow = "--> tests/ui/" + fixture + ":";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("error: ", 0) != 0) continue;
    std::string message = lines[i].substr(7);
    std::size_t j = i + 1;
    for (; j < lines.size() && lines[j].find("--> ") == std::string::npos && !lines[j].empty(); ++j)
      message += "\n" + lines[j].substr(std::min<std::size_t>(7, lines[j].size()));  // rustc indents by `error: `
    if (j == lines.size()) break;
    std::size_t at = lines[j].find(arrow);
    if (at != std::string::npos) out.push_back({message, lines[j].substr(at + arrow.size())});
  }
  return out;
}

/// The errors of the tool's diagnostics (`LABEL:L:C: error: M`).
std::vector<Reported> tool_errors(const std::vector<std::string>& diagnostics, const std::string& label) {
  std::vector<Reported> out;
  for (const std::string& d : diagnostics) {
    std::size_t kind = d.find(": error: ");
    if (kind == std::string::npos || d.rfind(label + ":", 0) != 0) continue;
    out.push_back({d.substr(kind + 9), d.substr(label.size() + 1, kind - label.size() - 1)});
  }
  return out;
}

TEST(ExpandAgainstRustc, ReportsErrorsWhereRustcDoes) {
  const fs::path dir = fs::path(QV_SOURCE_DIR) / "tests" / "rust" / "tests" / "ui";
  std::vector<fs::path> fixtures;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".rs") fixtures.push_back(e.path());
  std::sort(fixtures.begin(), fixtures.end());
  ASSERT_FALSE(fixtures.empty()) << "no fixtures in " << dir;
  std::size_t compared = 0;  // some fixtures hold only type errors, which the tool cannot see
  for (const fs::path& fixture : fixtures) {
    const std::string name = fixture.filename().string();
    SCOPED_TRACE(name);
    fs::path snapshot = fs::path(fixture).replace_extension(".stderr");
    ASSERT_TRUE(fs::exists(snapshot)) << snapshot;
    std::vector<Reported> rustc = rustc_errors(qv::test::read_file(snapshot), name);
    qv::expand::ExpandOutcome o = qv::expand::expand_source(qv::test::read_file(fixture), name);
    std::vector<Reported> ours = tool_errors(o.diagnostics, name);
    compared += ours.size();
    // rustc reports more than our macros do (type errors in the expansion); compare what the
    // tool says, and every rustc error with one of the messages the tool produced.
    std::vector<Reported> comparable;
    for (const Reported& r : rustc) {
      bool ours_too = std::any_of(ours.begin(), ours.end(), [&](const Reported& t) { return t.message == r.message; });
      if (ours_too) comparable.push_back(r);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(comparable.begin(), comparable.end());
    EXPECT_EQ(ours, comparable);
  }
  EXPECT_GT(compared, 20u) << "the fixtures should make our macros report errors";
}

}  // namespace
