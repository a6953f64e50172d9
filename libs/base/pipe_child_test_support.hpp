#pragma once

// A child process of a test on two pipes: text goes to its standard input
// and lines come back from its standard output, each read bounded by a
// deadline; the child is killed and reaped however the test ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sketvane::base::testing {

// How far a process has come: its processor time and the pages it had to
// read in, which a process starved of memory spends its time on. None once
// it is gone.
inline std::optional<std::uint64_t> progress_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name, in parentheses, may hold spaces: the fields are
  // counted from its end. After it come the state (field 3), the major
  // faults (12) and the user and system times (14, 15).
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 1));
  const std::vector<std::string> f((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
  if (f.size() < 13) return std::nullopt;
  std::uint64_t sum = 0;
  for (const std::size_t field : {12, 14, 15}) sum += std::strtoull(f[field - 3].c_str(), nullptr, 10);
  return sum;
}

// Ends a wait on a process that stopped making progress: `due()` says so
// once the process went `quiet` without any, or `limit` passed in all. A
// starved machine makes a healthy process slow; only one that stands still
// has failed.
class ProgressDeadline {
 public:
  ProgressDeadline(pid_t pid, std::chrono::steady_clock::duration quiet, std::chrono::steady_clock::duration limit)
      : pid_(pid),
        quiet_(quiet),
        limit_(limit),
        start_(std::chrono::steady_clock::now()),
        last_progress_(start_),
        seen_(progress_of(pid)) {}

  bool due() {
    const auto now = std::chrono::steady_clock::now();
    const std::optional<std::uint64_t> progress = progress_of(pid_);
    if (progress != seen_) {
      seen_ = progress;
      last_progress_ = now;
    }
    return now - last_progress_ >= quiet_ || now - start_ >= limit_;
  }

 private:
  pid_t pid_;
  std::chrono::steady_clock::duration quiet_, limit_;
  std::chrono::steady_clock::time_point start_, last_progress_;
  std::optional<std::uint64_t> seen_;
};

// The wait status of child `pid` once it ended, reaped; none when it was
// still running after `limit`.
inline std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
    ::close(fd);
    if (ready <= 0 || ::waitpid(pid, &status, 0) != pid) return std::nullopt;
    return status;
  }
  // Kernels without process descriptors: ask again and again.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class PipeChild {
 public:
  struct Options {
    // The child's whole environment; empty passes this process's on.
    std::vector<std::string> env;
    // Where its standard error goes; empty shares this process's.
    std::string err_file;
    // Its working folder; empty shares this process's.
    std::string dir;
  };

  PipeChild(const std::vector<std::string>& argv, const Options& options) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!options.err_file.empty())
      posix_spawn_file_actions_addopen(&actions, 2, options.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : options.env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    if (posix_spawnp(&pid_, a[0], &actions, nullptr, a.data(), options.env.empty() ? environ : e.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  PipeChild(const PipeChild&) = delete;
  PipeChild& operator=(const PipeChild&) = delete;
  ~PipeChild() {
    close_input();
    kill_now();
    if (from_ >= 0) ::close(from_);
  }

  bool started() const { return pid_ > 0 && to_ >= 0 && from_ >= 0; }
  pid_t pid() const { return pid_; }

  // All of `text`; false when the child's input is closed or gone.
  bool write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The next line of the child's output, without its newline; none when
  // the output ended or the deadline passed first.
  std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{.fd = from_, .events = POLLIN, .revents = 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // Ends the child at once, as a crash would, and reaps it.
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The child's wait status once it ended after its input closed; none
  // when it was still running after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit);

  // Sends the child a signal, its input left open, and waits as `wait`
  // does.
  std::optional<int> signal_and_wait(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0 || ::kill(pid_, signal) != 0) return std::nullopt;
    const std::optional<int> status = wait_for_exit(pid_, limit);
    if (status) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

inline std::optional<int> PipeChild::wait(std::chrono::milliseconds limit) {
  close_input();
  if (pid_ <= 0) return std::nullopt;
  const std::optional<int> status = wait_for_exit(pid_, limit);
  if (status) pid_ = -1;
  return status;
}

}  // namespace sketvane::base::testing
