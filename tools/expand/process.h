// Child processes: finding an executable on $PATH and running it with input and captured output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::expand {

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
