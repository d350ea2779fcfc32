// Child processes: finding an executable on $PATH and running it with input and captured output.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace qv::expand {

// Finds executables on the search path and runs a child with its input fed and both outputs
// captured. run_process sets up a socket pair for input and pipes for output, errors and exec
// status, then forks. The child wires up its descriptors and execs, or writes its errno to the
// status pipe. The parent drops its copies of the child's ends, reads the status, pumps data until
// both outputs close, and finally reaps the child.
std::optional<std::string> find_on_path(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = dirs.find(':');
    // With no colon left, substr takes the whole remainder. An empty entry means the current
    // directory: for /a::/b the tries are /a, . and /b.
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
    struct stat st {};
    // Directories can carry execute permission too, hence the regular-file test.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

namespace {

/// File descriptors that close themselves.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  // Close-on-exec keeps these descriptors out of the new program; dup2 copies lack the flag, so 0,
  // 1 and 2 survive the exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

/// A socket pair for the child's standard input: send() with MSG_NOSIGNAL
/// reports a child that stopped reading as EPIPE instead of raising SIGPIPE.
bool make_input_channel(Fd& child_end, Fd& parent_end) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  child_end.reset(fds[0]);
  parent_end.reset(fds[1]);
  ::shutdown(fds[0], SHUT_WR);
  return true;
}

[[noreturn]] void exec_child(char* const* argv, const char* cwd, int in, int out, int err, int status) {
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    int e = errno;
    (void)!::write(status, &e, sizeof e);
    ::_exit(127);
  }
  ::signal(SIGPIPE, SIG_DFL);
  // This runs after the fork, so the parent's own working directory is unaffected.
  if (cwd != nullptr && ::chdir(cwd) != 0) {
    int e = errno;
    (void)!::write(status, &e, sizeof e);
    ::_exit(127);
  }
  ::execv(argv[0], argv);
  // execv returns only on failure. errno is saved at once because the write may change it.
  int e = errno;
  (void)!::write(status, &e, sizeof e);
  ::_exit(127);
}

/// Feeds input and drains both outputs until the child closes them.
void pump(int in, int out, int err, std::string_view input, ProcessResult& r) {
  std::size_t sent = 0;
  bool in_open = true;
  if (input.empty()) {
    ::shutdown(in, SHUT_WR);
    in_open = false;
  }
  bool out_open = true;
  bool err_open = true;
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    nfds_t n = in_open ? 3 : 2;
    // poll skips negative descriptors. Without this, a closed stream would report hangup each time
    // and the loop would spin.
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (in_open && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // The send must not block: a child stuck writing to a full output pipe would stop reading,
      // and both sides would wait forever.
      ssize_t w = ::send(in, input.data() + sent, std::min<std::size_t>(input.size() - sent, 65536),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) sent += static_cast<std::size_t>(w);
      // A child that stops reading early is no error; the rest of the input is dropped and its
      // output is still collected.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
        ::shutdown(in, SHUT_WR);
        in_open = false;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      // Data is taken before end of file is considered, so output still buffered after a hangup is
      // not lost.
      if (got > 0) {
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        (k == 0 ? out_open : err_open) = false;
      }
    }
  }
}

}  // namespace

std::optional<ProcessResult> run_process(const std::vector<std::string>& argv, std::string_view input,
                                         const std::string& cwd) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Fd in_child, in_parent, out_read, out_write, err_read, err_write, status_read, status_write;
  if (!make_input_channel(in_child, in_parent) || !make_pipe(out_read, out_write) ||
      !make_pipe(err_read, err_write) || !make_pipe(status_read, status_write))
    return std::nullopt;
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0)
    exec_child(args.data(), cwd.empty() ? nullptr : cwd.c_str(), in_child.get(), out_write.get(),
               err_write.get(), status_write.get());
  // While the parent holds these write ends open, its reads on the pipes would never see end of
  // file.
  in_child.reset();
  out_write.reset();
  err_write.reset();
  status_write.reset();
  int exec_errno = 0;
  ssize_t got;
  do {
    // A successful exec closes the status pipe, giving 0 bytes; a failed start delivers an errno,
    // so got is positive.
    got = ::read(status_read.get(), &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  ProcessResult r;
  if (got <= 0) pump(in_parent.get(), out_read.get(), err_read.get(), input, r);
  // A child may close its outputs yet still read its input. Closing this end first gives it end of
  // file, so the wait below can finish.
  in_parent.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested only after waitpid, so a child that failed to start is reaped too and leaves no zombie.
  if (got > 0) return std::nullopt;
  // Follows the shell convention: a child killed by SIGKILL, signal 9, yields 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace qv::expand
