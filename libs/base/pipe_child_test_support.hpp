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
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sketvane::base::testing {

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
