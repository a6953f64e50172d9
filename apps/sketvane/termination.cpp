/*
 * Turns SIGTERM into a call of `wake` on an ordinary thread, since a handler may do very little
 * itself. The handler sets a flag and writes a byte to a pipe; the thread blocks reading that pipe
 * and calls `wake` per byte. The globals link the handler to the current watch, whose destructor
 * closes the writing end to stop the thread.
 */
#include "sketvane/termination.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fmt/core.h>

#include "base/thread.hpp"

namespace sketvane::app {

namespace {

// What the handler may touch: a lock-free flag and the pipe's writing end.
std::atomic<bool> g_requested{false};
std::atomic<int> g_write_fd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction g_previous {};

void on_sigterm(int) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  g_requested.store(true);
  const int fd = g_write_fd.load();
  const char byte = 1;
  // A full pipe already holds a wake-up; the write never blocks.
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

std::string system_error(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

}  // namespace

std::expected<std::unique_ptr<TerminationWatch>, std::string> TerminationWatch::install(std::function<void()> wake) {
  if (g_write_fd.load() >= 0) return std::unexpected(std::string("SIGTERM is watched already"));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error("SIGTERM pipe"));
  std::unique_ptr<TerminationWatch> watch(new TerminationWatch);
  watch->read_fd_ = fds[0];
  watch->write_fd_ = fds[1];
  // Only the writing end is non-blocking; the thread's read must still sleep.
  if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) return std::unexpected(system_error("SIGTERM pipe"));
  try {
    watch->waiter_ = base::start_named_thread("sigterm", [fd = fds[0], wake = std::move(wake)] {
      char byte = 0;
      for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n > 0) {
          if (wake) wake();
          continue;
        }
        // The writing end closed: the watch is going.
        if (n == 0 || errno != EINTR) return;
      }
    });
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("failed to spawn thread: {}", e.what()));
  }
  // Published before the handler goes in, so that the first signal already finds the pipe.
  g_write_fd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = on_sigterm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &g_previous) != 0) {
    // With -1 here the destructor skips restoring g_previous, which was never filled, yet still
    // ends the thread.
    g_write_fd.store(-1);
    return std::unexpected(system_error("SIGTERM handler"));
  }
  return watch;
}

TerminationWatch::~TerminationWatch() {
  if (g_write_fd.load() == write_fd_) {
    (void)::sigaction(SIGTERM, &g_previous, nullptr);
    g_write_fd.store(-1);
  }
  // The thread reads the end of the pipe and returns.
  if (write_fd_ >= 0) ::close(write_fd_);
  // Joining before the writing end is closed would hang, and closing the reading end before the
  // join would pull it from under the thread.
  if (waiter_.joinable()) waiter_.join();
  if (read_fd_ >= 0) ::close(read_fd_);
}

bool TerminationWatch::requested() { return g_requested.load(); }

}  // namespace sketvane::app
