#include "mcp.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include "base/quote_input.hpp"
#include "base/thread.hpp"
#include "files.hpp"
#include "mcp/attached.hpp"
#include "mcp/headless.hpp"
#include "mcp/server.hpp"

namespace sketvane::cli {

namespace {

std::unique_ptr<mcp::McpBackend> headless_backend() {
  return std::make_unique<mcp::HeadlessBackend>(files::untitled_engine());
}

// The signals that ask the server to stop.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

extern "C" void wake_reader(int) {}

// A stop asked by a signal (a terminal's Ctrl+C, a supervisor's SIGTERM)
// ends the server as the end of its input does, so that it leaves
// nothing behind (its picture folder). The signals are blocked in every
// thread and taken by one thread of their own, which puts an empty input
// in place of standard input and wakes the thread reading it; the read
// then restarts on the empty input and ends. A second signal ends the
// process at once. Made before any other thread, so that every thread
// inherits the blocked signals.
class StopOnSignal {
 public:
  StopOnSignal() {
    sigset_t set = stop_signals();
    // SIGUSR2 only wakes the signal thread when the server ends first.
    sigaddset(&set, SIGUSR2);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    struct sigaction wake {};
    wake.sa_handler = wake_reader;
    wake.sa_flags = SA_RESTART;
    sigemptyset(&wake.sa_mask);
    if (::sigaction(SIGUSR1, &wake, nullptr) != 0) return;
    empty_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty_ < 0) return;
    const pthread_t reader = pthread_self();
    waiter_ = base::start_named_thread("mcp-stop", [this, reader, set] {
      int signal = 0;
      if (sigwait(&set, &signal) != 0 || signal == SIGUSR2 || done_.load()) return;
      (void)::dup2(empty_, STDIN_FILENO);
      (void)pthread_kill(reader, SIGUSR1);
      // From here a stop signal reaches this thread alone, and ends the
      // process.
      const sigset_t stops = stop_signals();
      (void)pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
      done_.wait(false);
    });
  }
  ~StopOnSignal() {
    if (waiter_.joinable()) {
      done_.store(true);
      done_.notify_all();
      (void)pthread_kill(waiter_.native_handle(), SIGUSR2);
      waiter_.join();
    }
    if (empty_ >= 0) ::close(empty_);
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  int empty_ = -1;
  std::atomic<bool> done_{false};
  std::jthread waiter_;
};

}  // namespace

std::expected<std::string, Usage> attach_address(std::string_view value) {
  if (value.find(':') != std::string_view::npos) return std::string(value);
  std::string_view digits = value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  unsigned long port = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    port = port * 10 + static_cast<unsigned long>(c - '0');
    if (port > 65535) {
      ok = false;
      break;
    }
  }
  if (!ok) return std::unexpected(Usage{"--attach needs a port number, got `" + base::quote_input(value) + "`"});
  return "127.0.0.1:" + std::to_string(port);
}

CliOutcome run_mcp(const std::optional<std::string>& attach, std::FILE* err) {
  const StopOnSignal stop_on_signal;
  std::unique_ptr<mcp::McpBackend> backend;
  if (attach) {
    auto address = attach_address(*attach);
    if (!address) return address.error();
    auto attached = mcp::AttachedBackend::connect(*address);
    if (!attached) {
      return Failed{"can't reach the tallowbay UI app at " + *address + ": " + attached.error() +
                    " (start it with `sketvane --control PORT`)"};
    }
    backend = std::move(*attached);
  } else {
    backend = headless_backend();
  }

  // Protocol lines go to a private copy of standard output; standard output
  // itself then points at standard error, so that nothing else in the
  // process (a library's message, a stray print) can break the stream.
  std::fflush(stdout);
  const int protocol_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol_out < 0) return Failed{"stdio: can't take standard output"};
  (void)::dup2(STDERR_FILENO, STDOUT_FILENO);
  // A client that goes away is an output failure, not a signal.
  std::signal(SIGPIPE, SIG_IGN);

  std::fprintf(err, "sketvane MCP server (%s) on stdio\n", backend->describe().c_str());
  std::fflush(err);
  mcp::McpServer server(std::move(backend));
  auto served = mcp::server::serve_stdio(server, STDIN_FILENO, protocol_out);
  ::close(protocol_out);
  if (!served) return Failed{"stdio: " + served.error()};
  return Done{0};
}

}  // namespace sketvane::cli
