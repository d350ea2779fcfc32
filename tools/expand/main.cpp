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
#include "format.h"
#include "process.h"

namespace {

// Command-line front end: it reads one Rust source from a file or standard input, passes it whole
// to expand_source and returns the exit status that call reports. Expanded text goes to standard
// output through a sink while the expansion runs; diagnostics are collected and printed to
// standard error afterwards. Usage and read errors end the run with status 2 before any expansion
// starts, whereas a missing rustfmt only costs the formatting.
constexpr const char* kUsage = "usage: quorvec-expand [--pretty] FILE   (FILE may be - for standard input)\n";

constexpr const char* kHelp =
    "\n"
    "Prints FILE with every use of derive(ULE), derive(VarULE), #[make_ule] and #[make_varule]\n"
    "replaced by what the macro generates; the rest of the file is copied unchanged.\n"
    "\n"
    "  --pretty    format each expanded item with rustfmt (when it is on the PATH)\n"
    "  -h, --help  print this help\n"
    "\n"
    "Errors go to standard error as FILE:LINE:COL: error: MESSAGE, uses that cannot be\n"
    "expanded as FILE:LINE:COL: note: MESSAGE. Exit status: 0, 1 when a macro reported an\n"
    "error, 2 for usage errors, unreadable input and output that cannot be written.\n";

constexpr const char* kNoRustfmt = "quorvec-expand: note: rustfmt is not on the PATH; the output is not formatted";

struct Options {
  bool pretty = false;
  bool help = false;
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
    } else if (!options_done && (a == "--help" || a == "-h")) {
      opts.help = true;
    } else if (!options_done && a == "--") {
      // After -- every argument counts as a file name, so a file called --pretty can be named.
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
  // Help needs no file, but an unknown option or a second file is still a usage error even beside
  // --help.
  if (!have_file && !opts.help) return std::nullopt;
  return opts;
}

/// Reads all of fd; on failure returns the errno.
int read_all(int fd, std::string& out) {
  char buf[65536];
  while (true) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got == 0) return 0;
    if (got < 0) {
      // A signal that interrupts the read before data arrives is no failure, so the read is tried
      // again.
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
  // The result is kept in a local so that the descriptor is closed on success and failure alike.
  int err = read_all(fd, text);
  ::close(fd);
  return err;
}

/// The formatter for --pretty, or nullopt (after saying so) when rustfmt is not on the PATH.
std::optional<qv::expand::ItemFormatter> pretty_formatter() {
  std::optional<std::string> rustfmt = qv::expand::find_on_path("rustfmt");
  if (!rustfmt) {
    std::fprintf(stderr, "%s\n", kNoRustfmt);
    return std::nullopt;
  }
  return qv::expand::rustfmt_formatter(*rustfmt);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> opts = parse_args(argc, argv);
  if (!opts) {
    std::fputs(kUsage, stderr);
    std::fputs("try `quorvec-expand --help` for more\n", stderr);
    return 2;
  }
  if (opts->help) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::string text;
  if (int err = read_input(opts->file, text); err != 0) {
    std::fprintf(stderr, "cannot read %s: %s\n", opts->file.c_str(), std::strerror(err));
    return 2;
  }
  std::optional<qv::expand::ItemFormatter> formatter;
  if (opts->pretty) formatter = pretty_formatter();
  std::string label = opts->file == "-" ? "<stdin>" : opts->file;
  qv::expand::OutputSink to_stdout = [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); };
  qv::expand::ExpandOptions options{formatter ? &*formatter : nullptr, &to_stdout};
  qv::expand::ExpandOutcome outcome = qv::expand::expand_source(text, label, options);
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int write_error = errno;
  for (const std::string& line : outcome.diagnostics) std::fprintf(stderr, "%s\n", line.c_str());
  // Output that did not arrive (a full disk, a closed pipe) must not pass for an expansion.
  if (!written) {
    std::fprintf(stderr, "cannot write the output: %s\n", std::strerror(write_error));
    return 2;
  }
  return outcome.exit_status;
}
