// Test helpers for quorvec-expand: running the binary, scratch files, splitting its output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "syntax/lexer.h"

namespace qv::test {

namespace fs = std::filesystem;

/// What one run of the binary did.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

/// Runs quorvec-expand with the arguments and standard input; `env` entries (`NAME=value`) go first.
inline Outcome run_expand(const std::vector<std::string>& args, std::string_view input = {},
                          const std::string& cwd = {}, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv;
  if (!env.empty()) {
    argv.push_back("/usr/bin/env");
    argv.insert(argv.end(), env.begin(), env.end());
  }
  argv.push_back(QV_EXPAND_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  std::optional<expand::ProcessResult> r = expand::run_process(argv, input, cwd);
  if (!r) {
    ADD_FAILURE() << "cannot start " << QV_EXPAND_BINARY;
    return {};
  }
  return {r->exit_code, std::move(r->out), std::move(r->err)};
}

/// A scratch directory, removed with everything in it when the test ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "qv-expand-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string write(const std::string& name, std::string_view content) const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::stringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// True when both texts lex, to the same tokens.
inline bool relexes_same(std::string_view a, std::string_view b) {
  LexResult x = lex(a, nullptr);
  LexResult y = lex(b, nullptr);
  return x.ok && y.ok && same_tokens(x.tokens, y.tokens);
}

/// The lines of `lines` that contain `part`.
inline std::vector<std::string> lines_with(const std::vector<std::string>& lines, std::string_view part) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

}  // namespace qv::test
