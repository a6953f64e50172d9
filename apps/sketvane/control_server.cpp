#include "sketvane/control_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/constant_time.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "platform/control_token.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using base::json::Object;
using base::json::Value;
using Clock = std::chrono::steady_clock;

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Value failure(std::string_view error, Value id) {
  return Value(Object{{"error", error}, {"id", std::move(id)}, {"ok", false}});
}

int timeout_ms(std::chrono::nanoseconds d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

// Closes the descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Waits until the socket is ready for `events`, the time-out passes, or the
// server stops. False on time-out, stop and error.
bool wait_ready(int fd, short events, std::chrono::nanoseconds timeout, const std::atomic<bool>* stop) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (stop && stop->load()) return false;
    const auto left = deadline - Clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return false;
    // Wake now and then to notice a stop.
    const int slice = stop ? std::min(timeout_ms(left), 100) : timeout_ms(left);
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, slice);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n > 0) return true;
  }
}

bool write_line(int fd, const Value& reply, const ControlSettings& settings, const std::atomic<bool>* stop) {
  std::string text = base::json::to_string(reply);
  text += '\n';
  std::size_t put = 0;
  while (put < text.size()) {
    if (!wait_ready(fd, POLLOUT, settings.timeout, stop)) return false;
    const ssize_t n = ::send(fd, text.data() + put, text.size() - put, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    put += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads bytes up to and including the next "\n", at most `limit` bytes for
// the line. False when nothing could be read (error, time-out, end).
struct LineReader {
  int fd;
  std::string buffer;  // bytes read past the last line
  bool ended = false;

  // Each read waits at most `timeout`, and none goes past `deadline`.
  bool next(std::string& line, std::size_t limit, std::chrono::nanoseconds timeout, Clock::time_point deadline,
            const std::atomic<bool>* stop) {
    line.clear();
    for (;;) {
      const std::size_t nl = buffer.find('\n');
      if (nl != std::string::npos && nl < limit) {
        line.assign(buffer, 0, nl + 1);
        buffer.erase(0, nl + 1);
        return true;
      }
      if (buffer.size() >= limit) {
        line.assign(buffer, 0, limit);
        buffer.erase(0, limit);
        return true;
      }
      if (ended) {
        line = std::move(buffer);
        buffer.clear();
        return !line.empty();
      }
      const auto wait = std::min<std::chrono::nanoseconds>(timeout, deadline - Clock::now());
      if (!wait_ready(fd, POLLIN, wait, stop)) return false;
      char chunk[kControlReadBuffer];
      const std::size_t want = std::min(sizeof chunk, limit - buffer.size());
      const ssize_t n = ::recv(fd, chunk, want, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n < 0) return false;
      if (n == 0) {
        ended = true;
        continue;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
};

}  // namespace

ControlLine read_control_line(std::string_view line, bool first, const ControlSettings& settings) {
  ControlLine out;
  if (line.size() > settings.max_line) {
    // Before the token nothing is answered.
    out.action = first ? ControlLine::Action::Close : ControlLine::Action::ReplyClose;
    out.reply = failure("message too large", Value());
    return out;
  }
  if (!base::utf8::is_valid(line)) {
    out.action = ControlLine::Action::Close;
    return out;
  }
  if (std::all_of(line.begin(), line.end(), is_json_space)) {
    out.action = first ? ControlLine::Action::Close : ControlLine::Action::Skip;
    return out;
  }
  auto parsed = base::json::parse(line);
  if (!parsed) {
    // A browser's request, or any other stranger, gets nothing; a client
    // that proved itself learns what was wrong and goes on.
    out.action = first ? ControlLine::Action::Close : ControlLine::Action::Reply;
    out.reply = failure("bad JSON: " + parsed.error().to_string(), Value());
    return out;
  }
  if (first) {
    const Value* token = parsed->is_object() ? parsed->find(platform::kControlTokenMember) : nullptr;
    if (settings.token.empty() || !token || !token->is_string() ||
        !base::constant_time_equal(settings.token, token->as_string())) {
      out.action = ControlLine::Action::Close;
      return out;
    }
  }
  out.action = ControlLine::Action::Queue;
  out.params = Value(Object{});
  if (parsed->is_object()) {
    if (const Value* id = parsed->find("id")) out.id = *id;
    if (const Value* m = parsed->find("method"); m && m->is_string()) out.method = std::string(m->as_string());
    if (const Value* p = parsed->find("params")) out.params = *p;
  }
  return out;
}

void serve_control_connection(int fd, ControlQueue& queue, UiContextSlot& slot, const ControlSettings& settings,
                              const std::atomic<bool>* stop, const std::function<bool()>& admit) {
  Fd owner{fd};
  if (settings.timeout <= std::chrono::nanoseconds::zero()) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;

  LineReader reader{fd, {}, false};
  std::string line;
  bool first = true;
  // The whole token line must come within the token time-out, however it
  // is split: trickling bytes does not keep a slot either.
  const auto token_deadline = Clock::now() + std::min(settings.timeout, settings.token_timeout);
  auto line_deadline = [&] { return first ? token_deadline : Clock::time_point::max(); };
  while (reader.next(line, settings.max_line + 1, settings.timeout, line_deadline(), stop)) {
    std::string_view text = line;
    if (text.ends_with('\n')) text.remove_suffix(1);
    ControlLine got = read_control_line(text, first, settings);
    switch (got.action) {
      case ControlLine::Action::Skip: continue;
      case ControlLine::Action::Close: return;
      case ControlLine::Action::Reply:
        if (!write_line(fd, got.reply, settings, stop)) return;
        continue;
      case ControlLine::Action::ReplyClose: (void)write_line(fd, got.reply, settings, stop); return;
      case ControlLine::Action::Queue: break;
    }
    if (first && admit && !admit()) return;
    first = false;

    auto request = std::make_unique<ControlRequest>();
    auto answer = request->reply.get_future();
    auto abandoned = request->abandoned;
    request->method = std::move(got.method);
    request->id = got.id;
    request->params = std::move(got.params);
    bool full = false;
    {
      std::lock_guard lock(queue.mutex);
      std::erase_if(queue.requests, [](const ControlRequestPtr& r) { return r->abandoned->load(); });
      full = queue.requests.size() >= kMaxQueuedControlRequests;
      if (!full) queue.requests.push_back(std::move(request));
    }
    if (full) {
      if (!write_line(fd, failure("control request queue is full", got.id), settings, stop)) return;
      continue;
    }
    {
      std::lock_guard lock(slot.mutex);
      if (slot.request_repaint) slot.request_repaint();
    }
    const auto deadline = Clock::now() + settings.timeout;
    bool ready = false;
    while (!ready && Clock::now() < deadline && !(stop && stop->load())) {
      const auto left = deadline - Clock::now();
      ready = answer.wait_for(stop ? std::min<Clock::duration>(left, std::chrono::milliseconds(100)) : left) ==
              std::future_status::ready;
    }
    Value reply;
    if (ready) {
      try {
        ControlReply r = answer.get();
        if (r.outcome) {
          reply = Value(Object{{"id", r.id}, {"ok", true}, {"result", *r.outcome}});
        } else {
          reply = failure(r.outcome.error(), r.id);
        }
      } catch (const std::future_error&) {
        ready = false;  // the UI dropped it unanswered
      }
    }
    if (!ready) {
      abandoned->store(true);
      reply = failure("timed out waiting for the UI (is the window visible?)", got.id);
    }
    if (!write_line(fd, reply, settings, stop)) return;
  }
}

namespace {

// Where a connection stands: waiting for its token, admitted as one of
// the clients, or told to give way to a newer connection while it waited.
enum class ConnectionPhase : std::uint8_t { Waiting, Admitted, Dismissed };

// What the listener and a connection's thread share about the connection.
struct ConnectionState {
  std::atomic<ConnectionPhase> phase{ConnectionPhase::Waiting};
  // Set to end the connection: when it gives way, and when the server stops.
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};

  // A second descriptor of the connection's socket, through which the
  // listener wakes a connection that gives way at once; the socket ends
  // when the thread has closed its own and this one. Being open until the
  // thread lets it go, it keeps the number from naming another socket.
  std::mutex socket_mutex;
  int socket = -1;

  void end_now() {
    stop.store(true);
    std::lock_guard lock(socket_mutex);
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
  }
  void let_socket_go() {
    std::lock_guard lock(socket_mutex);
    if (socket >= 0) ::close(socket);
    socket = -1;
  }
};

// The body of a "sketvane-control-conn" thread: serves the connection to
// its end; what the serving returns is dropped. `admitted` counts the
// clients in; the connection's place among them is given back before the
// listener may count the thread as finished.
void control_connection_job(int fd, std::shared_ptr<ControlQueue> queue, std::shared_ptr<UiContextSlot> slot,
                            const ControlSettings& settings, std::shared_ptr<ConnectionState> state,
                            std::atomic<std::size_t>& admitted) {
  const auto admit = [&] {
    std::size_t in = admitted.load();
    do {
      if (in >= kMaxControlConnections) return false;
    } while (!admitted.compare_exchange_weak(in, in + 1));
    // A connection told to give way meanwhile stays out.
    ConnectionPhase waiting = ConnectionPhase::Waiting;
    if (state->phase.compare_exchange_strong(waiting, ConnectionPhase::Admitted)) return true;
    admitted.fetch_sub(1);
    return false;
  };
  serve_control_connection(fd, *queue, *slot, settings, &state->stop, admit);
  state->let_socket_go();
  queue.reset();
  slot.reset();
  if (state->phase.load() == ConnectionPhase::Admitted) admitted.fetch_sub(1);
  state->done.store(true);
}

// A listening TCP socket on `address` (a loopback one only) and `port`, or
// the system's error.
std::expected<void, std::string> bind_control_listener(asio::ip::tcp::acceptor& acceptor, std::string_view address,
                                                       std::uint16_t port) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(std::string(address), ec);
  if (ec) return std::unexpected(ec.message());
  // Other machines never reach the commands behind it.
  if (!ip.is_loopback()) return std::unexpected("not a loopback address: `" + std::string(address) + "`");
  const asio::ip::tcp::endpoint endpoint(ip, port);
  acceptor.open(endpoint.protocol(), ec);
  // An editor started again on the port right after one a client was
  // attached to finds the old connection's address still waiting out its
  // close; reuse lets it listen at once, as a client that attaches again
  // expects.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace

// The listener's state, shared by the accept thread and the owner.
struct ControlServer::State {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  std::shared_ptr<ControlQueue> queue;
  std::shared_ptr<UiContextSlot> slot;
  ControlSettings settings;
  std::atomic<bool> stop{false};
  std::uint16_t port = 0;
  std::filesystem::path token_file;  // owner thread only

  // Clients that showed the token and are still served; never more than 8.
  std::atomic<std::size_t> admitted{0};

  struct Connection {
    std::thread thread;
    std::shared_ptr<ConnectionState> state;
  };
  std::vector<Connection> connections;  // touched by the accept thread only, oldest first
  std::jthread accept_thread;

  // Makes room for a new connection among those still to show the token:
  // when 4 wait, the one that has waited longest gives way. Its thread,
  // woken at once, ends before the new one starts, so threads stay
  // bounded however fast connections come.
  void make_room_to_wait() {
    const auto waiting = std::ranges::count_if(
        connections, [](const Connection& c) { return c.state->phase.load() == ConnectionPhase::Waiting; });
    if (static_cast<std::size_t>(waiting) < kMaxWaitingControlConnections) return;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
      ConnectionPhase expected = ConnectionPhase::Waiting;
      // One admitted meanwhile keeps its place; the next waiting one goes.
      if (!it->state->phase.compare_exchange_strong(expected, ConnectionPhase::Dismissed)) continue;
      it->state->end_now();
      it->thread.join();
      connections.erase(it);
      return;
    }
  }

  // Starts a connection thread for `fd`, which waits for the token apart
  // from the clients already in.
  void spawn_control_connection(int fd) {
    // Finished threads are joined at once (they have ended) and dropped.
    std::erase_if(connections, [](Connection& c) {
      if (!c.state->done.load()) return false;
      c.thread.join();
      return true;
    });
    make_room_to_wait();
    auto state = std::make_shared<ConnectionState>();
    // Without a second descriptor the connection still ends on its stop,
    // within a poll slice.
    state->socket = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    try {
      std::thread t([this, fd, state, queue = queue, slot = slot]() mutable {
        base::set_current_thread_name("sketvane-control-conn");
        control_connection_job(fd, std::move(queue), std::move(slot), settings, std::move(state), admitted);
      });
      connections.push_back({std::move(t), std::move(state)});
    } catch (const std::system_error& e) {
      ::close(fd);
      state->let_socket_go();
      base::logger("sketvane::control_server")->error("control connection thread: {}", e.what());
    }
  }

  // The body of "sketvane-control": a failed accept is dropped and the
  // loop accepts again at once. It ends only when the server stops.
  void control_accept_loop() {
    while (!stop.load()) {
      boost::system::error_code ec;
      asio::ip::tcp::socket socket(io);
      acceptor.accept(socket, ec);
      if (ec) {
        if (stop.load()) break;
        continue;
      }
      if (stop.load()) break;
      spawn_control_connection(socket.release());
    }
    for (auto& c : connections) c.state->stop.store(true);
    for (auto& c : connections) c.thread.join();
    connections.clear();
  }
};

std::expected<std::unique_ptr<ControlServer>, std::string> ControlServer::bind(std::string_view address,
                                                                               std::uint16_t port,
                                                                               std::shared_ptr<ControlQueue> queue,
                                                                               std::shared_ptr<UiContextSlot> slot,
                                                                               ControlSettings settings) {
  auto state = std::make_shared<State>();
  state->queue = std::move(queue);
  state->slot = std::move(slot);
  state->settings = std::move(settings);
  if (auto bound = bind_control_listener(state->acceptor, address, port); !bound) return std::unexpected(bound.error());
  boost::system::error_code ec;
  state->port = state->acceptor.local_endpoint(ec).port();
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

std::expected<void, std::string> ControlServer::run() {
  if (state_->accept_thread.joinable()) return {};
  try {
    state_->accept_thread =
        base::start_named_thread("sketvane-control", [s = state_.get()] { s->control_accept_loop(); });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

std::expected<std::unique_ptr<ControlServer>, std::string> ControlServer::start(std::string_view address,
                                                                                std::uint16_t port,
                                                                                std::shared_ptr<ControlQueue> queue,
                                                                                std::shared_ptr<UiContextSlot> slot,
                                                                                ControlSettings settings) {
  auto server = bind(address, port, std::move(queue), std::move(slot), std::move(settings));
  if (!server) return server;
  if (auto r = (*server)->run(); !r) return std::unexpected(r.error());
  return server;
}

std::uint16_t ControlServer::port() const noexcept { return state_->port; }

void ControlServer::own_token_file(fs::path path) { state_->token_file = std::move(path); }

ControlServer::~ControlServer() {
  state_->stop.store(true);
  // Wakes the blocking accept; the loop then joins its connections, which
  // notice the stop within a poll slice.
  ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
  if (state_->accept_thread.joinable()) state_->accept_thread.join();
  boost::system::error_code ec;
  state_->acceptor.close(ec);
  if (!state_->token_file.empty()) {
    std::error_code removed;
    fs::remove(state_->token_file, removed);
  }
}

}  // namespace sketvane::app
