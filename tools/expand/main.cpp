// quorvec-expand: prints a Rust file with the four quorvec macros expanded.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "expand.h"

namespace {

constexpr const char* kUsage = "usage: quorvec-expand [--pretty] FILE   (FILE may be - for standard input)";

struct Options {
  bool pretty = false;
  std::string file;
};

/// Parses the arguments; nullopt means a usage error.
std::optional<Options> parse_args(int argc, char** argv) {
  Options opts;
  bool have_file = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (!options_done && a == "--pretty") {
      opts.pretty = true;
    } else if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      return std::nullopt;
    } else if (have_file) {
      return std::nullopt;
    } else {
      opts.file = a;
      have_file = true;
    }
  }
  if (!have_file) return std::nullopt;
  return opts;
}

/// Reads all of fd; on failure returns the errno.
int read_all(int fd, std::string& out) {
  char buf[65536];
  while (true) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buf, static_cast<std::size_t>(got));
  }
}

/// The input text, or the errno that stopped reading it.
int read_input(const std::string& file, std::string& text) {
  if (file == "-") return read_all(0, text);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = read_all(fd, text);
  ::close(fd);
  return err;
}

/// The text as rustfmt formats it, or nullopt when rustfmt is missing or rejects it.
std::optional<std::string> rustfmt(const std::string& text) {
  std::optional<std::string> path = qv::expand::find_on_path("rustfmt");
  if (!path) return std::nullopt;
  std::optional<qv::expand::ProcessResult> r =
      qv::expand::run_process({*path, "--edition", "2021", "--emit", "stdout"}, text);
  if (!r || r->exit_code != 0) return std::nullopt;
  return std::move(r->out);
}

void write_all(std::FILE* f, const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> opts = parse_args(argc, argv);
  if (!opts) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  std::string text;
  if (int err = read_input(opts->file, text); err != 0) {
    std::fprintf(stderr, "cannot read %s: %s\n", opts->file.c_str(), std::strerror(err));
    return 2;
  }
  std::string label = opts->file == "-" ? "<stdin>" : opts->file;
  qv::expand::ExpandOutcome outcome = qv::expand::expand_source(text, label);
  std::string output = std::move(outcome.text);
  if (opts->pretty && !output.empty()) {
    if (std::optional<std::string> formatted = rustfmt(output)) output = std::move(*formatted);
  }
  write_all(stdout, output);
  std::fflush(stdout);
  for (const std::string& line : outcome.errors) std::fprintf(stderr, "%s\n", line.c_str());
  return outcome.exit_status;
}
