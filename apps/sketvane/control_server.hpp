#pragma once

// The editor's control server: an outside program on this machine sends one
// JSON request per line over a loopback TCP connection and gets one JSON
// reply per line. Connection threads never touch the engine: they parse,
// queue the request for the UI thread, wake the UI, wait and write.
//
// Any program of any user on the machine can reach a loopback port, and a
// web page can make a browser send a request to one. So a connection must
// first prove that it may read this user's files: its first line carries
// the token that the server wrote into a file only this user can read.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::app {

// What the UI sends back for one request: the id, and a result or an error.
struct ControlReply {
  base::json::Value id;
  std::expected<base::json::Value, std::string> outcome;
};

// One request on its way to the UI thread.
struct ControlRequest {
  std::promise<ControlReply> reply;
  std::string method;
  base::json::Value id;
  base::json::Value params;
  // Set when the connection stops waiting; the request is then dropped
  // unanswered.
  std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
};
using ControlRequestPtr = std::unique_ptr<ControlRequest>;

// The requests waiting for the UI, oldest first.
struct ControlQueue {
  std::mutex mutex;
  std::deque<ControlRequestPtr> requests;
};

// The handle through which any thread asks the window to repaint; empty
// until the UI has drawn its first frame.
struct UiContextSlot {
  std::mutex mutex;
  std::function<void()> request_repaint;
};

// Clients that showed the token, served at once.
inline constexpr std::size_t kMaxControlConnections = 8;
// Connections still to show the token are kept apart from those eight:
// at most this many wait at once, and a newcomer makes the one that has
// waited longest give way, so connections that never send the token can
// neither take a client's place nor keep a new client out (a client sends
// its token the moment it connects). A client that shows the token while
// eight are in is closed without a reply.
inline constexpr std::size_t kMaxWaitingControlConnections = 4;
inline constexpr std::size_t kMaxQueuedControlRequests = 8;
inline constexpr std::size_t kMaxHeldControlRequests = 8;
inline constexpr std::size_t kMaxControlLine = 32u << 20;
inline constexpr std::size_t kControlReadBuffer = 8192;
inline constexpr std::chrono::seconds kControlTimeout{60};
// A client that means to talk sends its token line the moment it connects
// (the token is read from a local file before connecting), so a few
// seconds are plenty even on a loaded machine. A connection that stays
// silent longer is closed: it would otherwise hold its thread for the
// whole idle time-out.
inline constexpr std::chrono::seconds kControlTokenTimeout{5};

struct ControlSettings {
  // The socket read and write time-out and the wait for the UI.
  std::chrono::nanoseconds timeout = kControlTimeout;
  // The wait for the first (token) line; the smaller of the two applies.
  std::chrono::nanoseconds token_timeout = kControlTokenTimeout;
  // The longest request line, its newline not counted.
  std::size_t max_line = kMaxControlLine;
  // The text a connection's first line must carry in its member "token".
  std::string token;
};

// The listening loopback server with its accept thread and connection
// threads. Stopping (destruction) closes the listener and every connection.
class ControlServer {
 public:
  // Binds `address` (the caller passes "127.0.0.1"; any address that is not
  // a loopback one is refused) and `port` (0 picks a free one). The error
  // is the system's text. Nothing is accepted before `run`.
  [[nodiscard]] static std::expected<std::unique_ptr<ControlServer>, std::string> bind(
      std::string_view address, std::uint16_t port, std::shared_ptr<ControlQueue> queue,
      std::shared_ptr<UiContextSlot> slot, ControlSettings settings);

  // Starts the accept thread "sketvane-control"; the error is why the
  // thread could not be made.
  [[nodiscard]] std::expected<void, std::string> run();

  // `bind`, then `run`.
  [[nodiscard]] static std::expected<std::unique_ptr<ControlServer>, std::string> start(
      std::string_view address, std::uint16_t port, std::shared_ptr<ControlQueue> queue,
      std::shared_ptr<UiContextSlot> slot, ControlSettings settings);

  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  std::uint16_t port() const noexcept;

  // The file that holds this server's token; it is removed when the server
  // stops, so that no client is pointed at a port that another program may
  // take next.
  void own_token_file(std::filesystem::path path);

  struct State;

 private:
  explicit ControlServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// What one received line (its "\n" removed) asks of the connection.
struct ControlLine {
  enum class Action : std::uint8_t {
    Skip,        // a blank line: nothing is written
    Close,       // end the connection without a reply
    Reply,       // write `reply` and go on with the next line
    ReplyClose,  // write `reply`, then end the connection
    Queue,       // hand the request to the UI
  };
  Action action = Action::Skip;
  base::json::Value reply;
  std::string method;
  base::json::Value id;
  base::json::Value params;
};

// Reads one line. `first` is true until a line has carried the token.
ControlLine read_control_line(std::string_view line, bool first, const ControlSettings& settings);

// Serves one accepted connection until it ends (exposed for the fuzz
// target and tests: `fd` is any connected stream socket; it is closed).
// `admit`, when given, is asked once the first line has shown the token;
// false closes the connection without a reply (no client's place is free).
void serve_control_connection(int fd, ControlQueue& queue, UiContextSlot& slot, const ControlSettings& settings,
                              const std::atomic<bool>* stop = nullptr, const std::function<bool()>& admit = {});

}  // namespace sketvane::app
