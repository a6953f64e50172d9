#include "platform/clipboard_pictures.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace sketvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long one poll waits before the owner's events are pumped again.
constexpr int kStepMs = 10;

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Starts the program with the arguments, `in` as its standard input and
// `out` as its standard output (-1: nowhere); its error output goes
// nowhere. The child's id, or -1.
pid_t start(const ClipboardProgram& p, const std::vector<std::string>& args, int in, int out) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(p.program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int err = ::posix_spawnp(&pid, p.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// Waits for the child until the deadline, pumping between polls; true when
// it ended with status 0. A child still running then is killed.
bool ended_well(pid_t pid, Clock::time_point deadline, const ClipboardProgram& p) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) break;
    if (p.pump) p.pump();
    ::poll(nullptr, 0, kStepMs);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return false;
}

const std::vector<std::string> kTarget = {"-selection", "clipboard", "-t", "image/png"};

}  // namespace

bool offer_clipboard_png(std::span<const std::uint8_t> png, const ClipboardProgram& p) {
  if (png.empty()) return false;
  // The bytes go in as a file, not a pipe: nothing is written to a program
  // that may have gone, and the program reads them at its own pace.
  Fd bytes(::memfd_create("sketvane-clipboard", MFD_CLOEXEC));
  if (bytes.get() < 0) return false;
  for (std::size_t done = 0; done < png.size();) {
    const ssize_t n = ::write(bytes.get(), png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  if (::lseek(bytes.get(), 0, SEEK_SET) != 0) return false;
  std::vector<std::string> args = kTarget;
  args.push_back("-i");
  const Clock::time_point deadline = Clock::now() + p.limit;
  const pid_t pid = start(p, args, bytes.get(), -1);
  if (pid < 0) return false;
  // The program reads the bytes, then leaves a copy of itself behind that
  // owns the clipboard, and ends.
  return ended_well(pid, deadline, p);
}

std::optional<std::vector<std::uint8_t>> clipboard_png(std::size_t max_bytes, const ClipboardProgram& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  Fd read_end(fds[0]);
  Fd write_end(fds[1]);
  Fd none(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (none.get() < 0) return std::nullopt;
  std::vector<std::string> args = kTarget;
  args.push_back("-o");
  const Clock::time_point deadline = Clock::now() + p.limit;
  const pid_t pid = start(p, args, none.get(), write_end.get());
  write_end.reset();
  if (pid < 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  bool failed = false;
  std::uint8_t chunk[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      failed = true;
      break;
    }
    pollfd ready{.fd = read_end.get(), .events = POLLIN, .revents = 0};
    const int r = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, kStepMs)));
    if (r < 0 && errno != EINTR) {
      failed = true;
      break;
    }
    if (r <= 0) {
      if (p.pump) p.pump();
      continue;
    }
    const ssize_t n = ::read(read_end.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      failed = true;
      break;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  read_end.reset();
  // A program stopped early is killed by the wait, whose deadline has
  // then passed or is made to pass now.
  const bool well = ended_well(pid, failed ? Clock::now() : deadline, p);
  if (failed || !well || out.empty()) return std::nullopt;
  return out;
}

}  // namespace sketvane::platform
