#pragma once

// Ending when the system asks: SIGTERM comes at a logout, a shutdown or
// from `kill`, and nobody is there to answer a question about unsaved
// work. The signal's handler only notes the request and writes a byte to a
// pipe (both async-signal-safe); the "sigterm" thread, waiting on the pipe,
// wakes the window, and the next frame ends the editor without asking,
// keeping the recovery copies for the next start to offer.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sketvane::app {

class TerminationWatch {
 public:
  // Installs the handler, before the window system would install its own
  // (which turns the signal into a close of the window, and its question),
  // and starts the thread, which calls `wake` for each signal. At most one
  // watch exists at a time; the error says why none could be set up.
  [[nodiscard]] static std::expected<std::unique_ptr<TerminationWatch>, std::string> install(
      std::function<void()> wake);

  // Puts the handler that was there back and ends the thread.
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // Whether SIGTERM came since the watch was installed.
  static bool requested();

 private:
  TerminationWatch() = default;

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::jthread waiter_;
};

}  // namespace sketvane::app
