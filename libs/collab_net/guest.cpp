#include "collab_net/guest.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/server_channel_p.hpp"
#include "collab_net/spin_wait_p.hpp"
#include "collab_net/team_server_channels.hpp"
#include "collab_net/throttle.hpp"
#include "collab_net/websocket_channel_p.hpp"

namespace sketvane::collab_net {

namespace asio = boost::asio;
namespace ws = boost::beast::websocket;
using boost::system::error_code;
using collab::ClientMessage;
using collab::ServerMessage;
using engine::NetEvent;
using Clock = std::chrono::steady_clock;

namespace {

auto join_log() { return base::logger("sketvane_collab_net::join"); }

NetEvent status(engine::SessionState state) { return NetEvent{NetEvent::Status{state}}; }
NetEvent failure(std::string text) { return NetEvent{NetEvent::Status{std::move(text)}}; }

// How long the closing handshake of a user who leaves may take.
constexpr std::chrono::milliseconds kLeaveGrace{1000};

// The close code of a message too big to take in.
constexpr std::uint16_t kCloseTooBig = 1009;
constexpr std::string_view kTooLargeToJoin = "this document is larger than this program takes in a live session";
constexpr std::string_view kTooLargeMessage =
    "Lost the connection to the host: it sent a change larger than this program takes in a live session";

}  // namespace

// The notice is called under the lock, so that once it is cleared no thread
// is still inside it: it only posts to the session's io_context.
void GuestQueue::push(GuestCommand command) {
  const bool stop = std::holds_alternative<GuestCommand::Stop>(command.value);
  std::lock_guard lock(mutex_);
  commands_.push_back(std::move(command));
  if (stop) stop_->request();
  if (notify_) notify_();
}

void GuestQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  stop_->request();
  if (notify_) notify_();
}

std::pair<std::vector<GuestCommand>, bool> GuestQueue::take() {
  std::lock_guard lock(mutex_);
  std::vector<GuestCommand> out(std::make_move_iterator(commands_.begin()), std::make_move_iterator(commands_.end()));
  commands_.clear();
  return {std::move(out), closed_};
}

void GuestQueue::set_notify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

ConnectionEnd end_from_close(std::uint16_t code, std::string_view reason) {
  const std::string text(reason);
  switch (code) {
    case 1001:
      return {ConnectionEnd::Ended{text.empty() ? "The host ended the session" : text}};
    case 1008:
      return {ConnectionEnd::Refused{text}};
    case 1012:
      return {ConnectionEnd::Lost{text.empty() ? "The server is restarting" : text}};
    default:
      return {ConnectionEnd::Lost{"the host closed the connection"}};
  }
}

ClientMessage build_hello(const GuestConfig& config, const std::optional<collab::ResumeRecord>& resume) {
  ClientMessage::Hello hello;
  hello.protocol = kProtocolNumber;
  hello.file = config.file;
  hello.token = config.token;
  hello.name = config.display_name;
  hello.client = std::string(kClientText);
  hello.resume = resume;
  return ClientMessage{std::move(hello)};
}

std::chrono::milliseconds backoff_delay(const ReconnectPolicy& policy, std::uint32_t attempt) {
  const std::uint32_t doublings = std::min<std::uint32_t>(attempt == 0 ? 0 : attempt - 1, 16);
  const auto first = static_cast<std::uint64_t>(std::max<std::int64_t>(0, policy.first_backoff.count()));
  const std::uint64_t factor = std::uint64_t{1} << doublings;
  const std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t product = first > most / factor ? most : first * factor;
  return std::min(std::chrono::milliseconds(static_cast<std::int64_t>(product)), policy.backoff_cap);
}

JoinOutcome join_outcome(const ConnectionEnd& end, const GuestConfig& config, bool welcomed_before,
                         std::uint32_t& attempts, const Inbox& inbox) {
  return std::visit(
      base::Overloaded{
          [&](const ConnectionEnd::Lost& lost) -> JoinOutcome {
            if (!welcomed_before)
              return {JoinOutcome::Final{failure("Couldn't join the live session: " + lost.text)}};
            attempts += 1;
            if (attempts > config.reconnect.max_attempts)
              return {JoinOutcome::Final{failure("Lost the connection to the host (" + lost.text + ")")}};
            join_log()->info("live session: connection lost ({}); reconnecting, attempt {}", lost.text, attempts);
            inbox.push(status({engine::SessionState::Reconnecting{attempts}}));
            return {JoinOutcome::Retry{backoff_delay(config.reconnect, attempts)}};
          },
          [&](const ConnectionEnd::Refused& refused) -> JoinOutcome {
            return {JoinOutcome::Final{failure("The host refused: " + refused.text)}};
          },
          [&](const ConnectionEnd::Ended& ended) -> JoinOutcome {
            return {JoinOutcome::Final{NetEvent{NetEvent::Ended{ended.text}}}};
          },
          [&](const ConnectionEnd::Failed& failed) -> JoinOutcome {
            return {JoinOutcome::Final{failure(failed.text)}};
          },
          [&](const ConnectionEnd::Stopped&) -> JoinOutcome { return {JoinOutcome::Silent{}}; },
      },
      end.value);
}

namespace {

// One guest session. Everything runs on the session thread: the handlers
// of the connection's operations and timers, and the draining of the
// command queue, which its notices post to the same io_context.
class GuestRun {
 public:
  GuestRun(GuestConfig config, Inbox inbox, std::shared_ptr<GuestQueue> commands)
      : config_(std::move(config)),
        inbox_(std::move(inbox)),
        commands_(std::move(commands)),
        resume_(config_.resume) {}

  void run() {
    // Notices come from other threads; the io_context outlives them, as the
    // notice is cleared before it ends.
    commands_->set_notify([this] { asio::post(io_, [this] { drain(); }); });
    // What was queued before the notice was set, a stop among it.
    asio::post(io_, [this] { drain(); });
    inbox_.push(status({engine::SessionState::Connecting{}}));
    for (;;) {
      const ConnectionEnd end = connect_once();
      const JoinOutcome outcome = join_outcome(end, config_, welcomed_ever_, attempts_, inbox_);
      if (const auto* final_event = std::get_if<JoinOutcome::Final>(&outcome.value)) {
        inbox_.push(final_event->event);
        break;
      }
      if (std::holds_alternative<JoinOutcome::Silent>(outcome.value)) break;
      if (!wait(std::get<JoinOutcome::Retry>(outcome.value).delay)) break;
    }
    commands_->set_notify({});
    // Notices posted before the clearing are dropped with the io_context.
  }

 private:
  // What one connection holds; it lives for one attempt.
  struct Connection {
    explicit Connection(asio::io_context& io)
        : channel(io.get_executor()), timer(io), read_timer(io), tick(io), leave_timer(io) {}
    WebSocketChannel channel;
    asio::steady_timer timer;
    asio::steady_timer read_timer;
    asio::steady_timer tick;
    asio::steady_timer leave_timer;
    std::deque<std::vector<std::uint8_t>> out;
    bool writing = false;
    bool welcomed = false;
    bool leaving = false;
    // How a connection that this guest closes ended, when not by a stop.
    std::optional<ConnectionEnd> leave_end;
    Clock::time_point last_write = Clock::now();
    Throttle<collab::Presence> throttle{kPresenceInterval};
    std::optional<ConnectionEnd> end;
    std::vector<collab::Peer> peers;
    std::optional<engine::SessionRecord> record;
    // A batch sent and nothing read since: the thread may poll for the
    // answer for a while (once) before it sleeps.
    std::optional<Clock::time_point> awaiting;
    bool polled = false;
    net_detail::SpinBudget spin;
    // An answer handed to the engine's side and no command taken since:
    // the thread may poll for the next command for a while (once), as an
    // engine that answers each confirmation at once sends it within
    // microseconds, and waking this thread from its sleep cost more.
    std::optional<Clock::time_point> answered;
    bool answer_polled = false;
    net_detail::SpinBudget next_command;
  };

  // ---- the command queue ---------------------------------------------------

  void drain() {
    drains_ += 1;
    if (conn_ && conn_->answered) {
      conn_->next_command.waited(Clock::now() - *std::exchange(conn_->answered, std::nullopt));
    }
    auto [taken, closed] = commands_->take();
    for (GuestCommand& command : taken) {
      if (stop_requested_) break;
      std::visit(base::Overloaded{
                     [&](GuestCommand::Send& send) { send_message(send.message); },
                     [&](GuestCommand::Presence& p) { offer_presence(std::move(p.presence)); },
                     [&](GuestCommand::Stop&) { request_stop(); },
                 },
                 command.value);
    }
    if (closed) request_stop();
  }

  void send_message(const ClientMessage& message) {
    // Before the welcome (and between connections) a message is dropped.
    if (!conn_ || !conn_->welcomed || conn_->end) return;
    write(message);
    if (std::holds_alternative<ClientMessage::Batch>(message.value) && !conn_->awaiting) {
      conn_->awaiting = Clock::now();
      conn_->polled = false;
    }
  }

  void offer_presence(collab::Presence presence) {
    if (!conn_ || !conn_->welcomed || conn_->end) {
      held_ = std::move(presence);
      return;
    }
    if (auto now_due = conn_->throttle.offer(std::move(presence), Clock::now()))
      write(ClientMessage{ClientMessage::PresenceUpdate{std::move(*now_due)}});
    schedule_tick();
  }

  void request_stop() {
    if (stop_requested_) return;
    stop_requested_ = true;
    wait_timer_.cancel();
    if (!conn_ || conn_->end) return;
    // Still connecting: closing the transport ends the step that waits.
    if (!connected_) return conn_->channel.transport().close();
    // A close frame with 1000, briefly; then the connection ends.
    conn_->leaving = true;
    conn_->channel.async_close([this](error_code) { finish(ConnectionEnd{ConnectionEnd::Stopped{}}); }, 1000);
    conn_->leave_timer.expires_after(kLeaveGrace);
    conn_->leave_timer.async_wait([this](error_code ec) {
      if (!ec) finish(ConnectionEnd{ConnectionEnd::Stopped{}});
    });
  }

  // ---- one connection --------------------------------------------------------

  ConnectionEnd connect_once() {
    generation_ += 1;
    Connection conn(io_);
    conn_ = &conn;
    connected_ = false;
    ConnectionEnd end = attempt(conn);
    conn_ = nullptr;
    return end;
  }

  // A stop taken from the queue, or one pushed and not yet taken.
  bool stopping() const { return stop_requested_ || commands_->stop_request()->requested(); }

  ConnectionEnd attempt(Connection& conn) {
    if (stopping()) return {ConnectionEnd::Stopped{}};
    if (config_.limits.read_timeout.count() <= 0) return {ConnectionEnd::Lost{"cannot set a 0 duration timeout"}};
    if (auto failure = connect_channel(
            io_, conn.timer, conn.channel, config_.server, config_.limits, config_.reconnect.connect_timeout,
            std::min(config_.limits.guest_max_message_bytes, config_.limits.max_message_bytes),
            address_text(config_.server) + " doesn't answer as a tallowbay UI session: ",
            [this] { return stopping(); })) {
      conn.channel.transport().close();
      // A stop while connecting is the user leaving, not a lost link.
      if (stopping()) return {ConnectionEnd::Stopped{}};
      return {ConnectionEnd::Lost{std::move(*failure)}};
    }
    // Commands that came while connecting were taken as they came.
    if (stopping()) {
      conn.channel.transport().close();
      return {ConnectionEnd::Stopped{}};
    }
    connected_ = true;
    io_.restart();
    write(build_hello(config_, resume_));
    start_read();
    schedule_tick();
    run_connection(conn);
    return conn.end.value_or(ConnectionEnd{ConnectionEnd::Lost{"the connection dropped"}});
  }

  // Runs the connection's operations until it ends. While a batch waits
  // for its answer, the thread first runs what is ready without sleeping,
  // within the connection's budget, until the answer was read: the write's
  // own completion and the commands' notices run meanwhile, and a stop
  // among them ends the poll at once. Once the answer went to the engine's
  // side, it polls likewise for the next command, within the budget of
  // how soon commands followed answers of late.
  void run_connection(Connection& conn) {
    for (;;) {
      if (conn.awaiting && !conn.polled && !conn.end) {
        conn.polled = true;
        (void)net_detail::spin_until(conn.spin.next(), [&] {
          (void)io_.poll();
          return !conn.awaiting || conn.end || stop_requested_ || io_.stopped();
        });
      } else if (conn.answered && !conn.answer_polled && !conn.end) {
        conn.answer_polled = true;
        const std::uint64_t drains = drains_;
        (void)net_detail::spin_until(conn.next_command.next(), [&] {
          (void)io_.poll();
          return drains_ != drains || conn.end || stop_requested_ || io_.stopped();
        });
      }
      if (io_.run_one() == 0) return;
    }
  }

  // Ends the connection once: every operation and timer stops, so the
  // io_context runs out of work and the attempt returns.
  // This program's own budget refused the message: the host and the
  // version are not to blame, and the text says how large the document is.
  static bool over_budget(const collab::CollabError& error) {
    const auto* decode = std::get_if<collab::CollabError::Decode>(&error.value);
    return decode && decode->detail == collab::kWireOverBudget;
  }
  // What the close frame tells the host: a snapshot is the document itself.
  static std::string_view over_budget_reason(std::span<const std::uint8_t> bytes) {
    return collab::welcome_snapshot_layers(bytes) ? collab::kGuestCantTakeDocument : collab::kGuestCantTakeChange;
  }
  static ConnectionEnd over_budget_end(std::span<const std::uint8_t> bytes) {
    if (const std::optional<std::uint64_t> layers = collab::welcome_snapshot_layers(bytes))
      return {ConnectionEnd::Failed{fmt::format("Couldn't join the live session: {}: {} layers", kTooLargeToJoin, *layers)}};
    return {ConnectionEnd::Failed{std::string(kTooLargeMessage)}};
  }

  // Ends the connection with a close frame, so that the host sees this
  // guest leave at once; `end` is how the connection ended for the user.
  void leave_with(ConnectionEnd end, std::string_view why) {
    Connection& conn = *conn_;
    if (conn.end || conn.leaving) return;
    conn.leaving = true;
    conn.leave_end = std::move(end);
    conn.channel.async_close([this](error_code) { finish(take_leave_end()); }, kCloseTooBig, why);
    conn.leave_timer.expires_after(kLeaveGrace);
    conn.leave_timer.async_wait([this](error_code ec) {
      if (!ec) finish(take_leave_end());
    });
  }
  ConnectionEnd take_leave_end() {
    std::optional<ConnectionEnd> end = std::exchange(conn_->leave_end, std::nullopt);
    return end ? std::move(*end) : ConnectionEnd{ConnectionEnd::Stopped{}};
  }

  void finish(ConnectionEnd end) {
    Connection& conn = *conn_;
    if (conn.end) return;
    conn.end = std::move(end);
    conn.channel.transport().close();
    conn.read_timer.cancel();
    conn.tick.cancel();
    conn.leave_timer.cancel();
    conn.timer.cancel();
  }

  void write(const ClientMessage& message) {
    Connection& conn = *conn_;
    auto frame = collab::frame_client_message(message);
    if (!frame) return finish({ConnectionEnd::Lost{"the connection dropped"}});
    conn.out.push_back(std::move(*frame));
    conn.last_write = Clock::now();
    if (!conn.writing) start_write();
  }

  void start_write() {
    Connection& conn = *conn_;
    if (conn.out.empty() || conn.end) return;
    conn.writing = true;
    conn.channel.async_write(conn.out.front(), [this](error_code ec, std::size_t) {
      Connection& c = *conn_;
      c.writing = false;
      if (c.end) return;
      if (ec) return finish({ConnectionEnd::Lost{"the connection dropped"}});
      c.out.pop_front();
      start_write();
    });
    schedule_tick();
  }

  void start_read() {
    Connection& conn = *conn_;
    conn.read_timer.expires_after(config_.limits.read_timeout);
    conn.read_timer.async_wait([this](error_code ec) {
      if (ec || conn_->end) return;
      finish({ConnectionEnd::Lost{"timed out"}});
    });
    conn.channel.async_read([this](error_code ec, std::size_t) { on_read(ec); });
  }

  void on_read(error_code ec) {
    Connection& conn = *conn_;
    conn.read_timer.cancel();
    if (conn.end) return;
    if (conn.awaiting) {
      const auto now = Clock::now();
      conn.spin.waited(now - *std::exchange(conn.awaiting, std::nullopt));
      conn.answered = now;
      conn.answer_polled = false;
    }
    if (conn.leaving) {
      if (ec) finish(take_leave_end());
      else start_read();
      return;
    }
    if (ec == ws::error::closed) return finish(end_from_close(conn.channel.close_code(), conn.channel.close_reason()));
    if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow)
      return finish({ConnectionEnd::Refused{"the host sent a message over the size limit"}});
    if (ec) return finish({ConnectionEnd::Lost{describe_error(ec)}});
    if (!conn.channel.got_binary()) return finish({ConnectionEnd::Refused{"the host sent a text message"}});
    const auto bytes = conn.channel.message();
    auto message = collab::decode_server_message(bytes, config_.limits.guest_max_message_bytes,
                                                 config_.limits.decode_budget_bytes);
    if (!message) {
      if (over_budget(message.error())) {
        leave_with(over_budget_end(bytes), over_budget_reason(bytes));
        return start_read();
      }
      return finish({ConnectionEnd::Refused{"the host sent a message this version can't read (" +
                                            message.error().to_string() + ")"}});
    }
    if (auto end = handle(std::move(*message))) return finish(std::move(*end));
    start_read();
  }

  // Pings when nothing was written for the ping interval, and sends the
  // held presence when it is due.
  void schedule_tick() {
    Connection& conn = *conn_;
    if (conn.end || !connected_) return;
    Clock::time_point due = conn.last_write + config_.limits.ping_interval;
    if (const auto presence_due = conn.throttle.due_at()) due = std::min(due, *presence_due);
    conn.tick.expires_at(due);
    conn.tick.async_wait([this](error_code ec) {
      if (ec || conn_->end) return;
      Connection& c = *conn_;
      const Clock::time_point now = Clock::now();
      if (auto presence = c.throttle.take_due(now)) {
        write(ClientMessage{ClientMessage::PresenceUpdate{std::move(*presence)}});
      } else if (now - c.last_write >= config_.limits.ping_interval) {
        write(ClientMessage{ClientMessage::Ping{}});
      }
      schedule_tick();
    });
  }

  engine::SessionRecord own_record(const ServerMessage::Welcome& welcome) const {
    const Invite invite{.server = config_.server, .file = config_.file, .token = config_.token, .code = std::nullopt};
    engine::SessionRecord record;
    record.name = config_.display_name;
    record.invite_link = format_invite_link(invite);
    record.ws_link = format_ws_invite_link(invite);
    record.server_text = address_text(config_.server);
    record.client_id = welcome.client_id;
    record.guest = true;
    record.remote = !is_loopback_address(config_.server.address);
    record.access = welcome.access;
    return record;
  }

  void on_welcome(const ServerMessage::Welcome& welcome) {
    Connection& conn = *conn_;
    resume_ = collab::ResumeRecord{.session = welcome.session, .client_id = welcome.client_id, .seq = welcome.seq};
    conn.peers = welcome.peers;
    conn.record = own_record(welcome);
    attempts_ = 0;
    welcomed_ever_ = true;
    conn.welcomed = true;
    inbox_.push(NetEvent{NetEvent::Joined{*conn.record, conn.peers}});
  }

  std::optional<ConnectionEnd> handle(ServerMessage message) {
    Connection& conn = *conn_;
    std::optional<ConnectionEnd> end;
    std::visit(
        base::Overloaded{
            [&](ServerMessage::Welcome& welcome) {
              on_welcome(welcome);
              inbox_.push(NetEvent{NetEvent::Message{ServerMessage{std::move(welcome)}}});
              if (held_) offer_presence(*std::exchange(held_, std::nullopt));
            },
            [&](ServerMessage::Changes& changes) {
              if (resume_) resume_->seq = changes.accepted.seq;
              inbox_.push(NetEvent{NetEvent::Message{ServerMessage{std::move(changes)}}});
            },
            [&](ServerMessage::Reject& reject) {
              inbox_.push(NetEvent{NetEvent::Message{ServerMessage{std::move(reject)}}});
            },
            [&](ServerMessage::PresenceOf& p) {
              if (!conn.record || p.client_id == conn.record->client_id) return;
              inbox_.put_presence(p.client_id, std::move(p.presence));
            },
            [&](ServerMessage::PeerJoined& joined) {
              if (conn.record && joined.peer.client_id == conn.record->client_id) {
                conn.record->name = joined.peer.name;
                conn.record->color = joined.peer.color;
                inbox_.push(NetEvent{NetEvent::Joined{*conn.record, conn.peers}});
                return;
              }
              std::erase_if(conn.peers, [&](const collab::Peer& p) { return p.client_id == joined.peer.client_id; });
              conn.peers.push_back(joined.peer);
              inbox_.push(NetEvent{NetEvent::PeerJoined{std::move(joined.peer)}});
            },
            [&](ServerMessage::PeerLeft& left) {
              std::erase_if(conn.peers, [&](const collab::Peer& p) { return p.client_id == left.client_id; });
              inbox_.push(NetEvent{NetEvent::PeerLeft{left.client_id}});
            },
            [&](ServerMessage::Refused& refused) { end = ConnectionEnd{ConnectionEnd::Refused{refused.reason}}; },
            [&](ServerMessage::SignalFrom& s) {
              inbox_.push(NetEvent{NetEvent::Signal{s.client_id, std::move(s.signal)}});
            },
            [&](ServerMessage::Hosting& h) { inbox_.push(NetEvent{NetEvent::Hosting{std::move(h.info)}}); },
            [&](ServerMessage::Reported& r) { inbox_.push(NetEvent{NetEvent::Reported{std::move(r.error)}}); },
            [&](auto&) {},
        },
        message.value);
    return end;
  }

  // ---- between connections ---------------------------------------------------

  // Waits `delay` before the next attempt; false when the user left
  // meanwhile.
  bool wait(std::chrono::milliseconds delay) {
    if (stop_requested_) return false;
    io_.restart();
    wait_timer_.expires_after(delay);
    wait_timer_.async_wait([](error_code) {});
    io_.run();
    return !stop_requested_;
  }

  GuestConfig config_;
  Inbox inbox_;
  std::shared_ptr<GuestQueue> commands_;
  asio::io_context io_;
  asio::steady_timer wait_timer_{io_};
  std::optional<collab::ResumeRecord> resume_;
  std::optional<collab::Presence> held_;
  Connection* conn_ = nullptr;
  // The command queue's drains so far, which a poll for the next command
  // watches.
  std::uint64_t drains_ = 0;
  bool connected_ = false;
  bool welcomed_ever_ = false;
  bool stop_requested_ = false;
  std::uint32_t attempts_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace

void run_guest(GuestConfig config, Inbox inbox, std::shared_ptr<GuestQueue> commands) {
  GuestRun run(std::move(config), std::move(inbox), std::move(commands));
  run.run();
}

bool is_file_answer(std::string_view file, std::string_view token) {
  const auto symbols = [](std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return false;
    return std::ranges::all_of(text, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
  };
  return symbols(file, 1, 64) && symbols(token, 16, 128);
}

void run_live_guest(GuestConfig config, Inbox inbox, std::shared_ptr<GuestQueue> commands) {
  if (!config.join_code) return run_guest(std::move(config), std::move(inbox), std::move(commands));
  inbox.push(status({engine::SessionState::Connecting{}}));
  auto resolved = resolve_join_code(config.server, *config.join_code, config.limits, config.reconnect.connect_timeout,
                                    commands->stop_request());
  // The user left while the code was being resolved.
  if (commands->stop_request()->requested()) return;
  std::optional<std::string> failed;
  if (!resolved) {
    constexpr std::string_view kRefused = "the server refused: ";
    const std::string& text = resolved.error();
    if (!text.starts_with(kRefused)) {
      failed = "Couldn't reach the server (" + text + ")";
    } else if (text.find("couldn't be read", kRefused.size()) != std::string::npos) {
      failed = address_text(config.server) +
               " doesn't know join codes yet (it runs an older version): ask for the invite link instead";
    } else {
      failed = text.substr(kRefused.size());
    }
  } else if (!is_file_answer(resolved->file, resolved->token)) {
    failed = "the server answered the join code with something that isn't a file";
  }
  if (failed) {
    std::uint32_t attempts = 0;
    const JoinOutcome outcome = join_outcome({ConnectionEnd::Failed{*failed}}, config, false, attempts, inbox);
    if (const auto* final_event = std::get_if<JoinOutcome::Final>(&outcome.value)) inbox.push(final_event->event);
    return;
  }
  config.join_code.reset();
  config.file = std::move(resolved->file);
  config.token = std::move(resolved->token);
  run_guest(std::move(config), std::move(inbox), std::move(commands));
}

std::expected<PublishedFile, std::string> publish_file(LivePublish& request) {
  if (!request.document) return std::unexpected(std::string("there is no document to keep on the server"));
  auto published = publish_document(request.config.server, request.key, request.name, *request.document,
                                    request.config.limits, request.config.reconnect.connect_timeout, request.stop);
  if (!published) return published;
  request.config.server = published->invite.server;
  request.config.file = published->invite.file;
  request.config.token = published->invite.token;
  return published;
}

void run_live_publish(LivePublish request, Inbox inbox, std::shared_ptr<GuestQueue> commands) {
  inbox.push(status({engine::SessionState::Connecting{}}));
  // Leaving does not cut the publication short: a file the server keeps
  // carries an owner token that only its report brings, so the exchanges
  // run to their answers (or time-outs). Only the request's own stop, for
  // the end of the program, ends them where they wait.
  const auto cut_short = [&] { return request.stop && request.stop->requested(); };
  auto published = publish_file(request);
  if (!published) {
    if (cut_short()) return;
    return inbox.push(failure("Couldn't publish to the server: " + published.error()));
  }
  std::optional<std::expected<engine::ShareLinks, std::string>> links;
  if (request.make_links && !cut_short()) {
    auto made = make_links(request.config.server, request.key, published->reply.file,
                           published->reply.owner_token.value_or(std::string()), {}, true, request.config.limits,
                           request.config.reconnect.connect_timeout, request.stop);
    if (!made) links = std::unexpected(std::move(made.error()));
    else if (!*made) links = std::unexpected(std::string(kNoLinks));
    else links = std::move(**made);
  }
  // A file kept is reported even when the user left meanwhile: its owner
  // token, which only this report carries, must still be recorded.
  if (published->host) inbox.push(NetEvent{NetEvent::Hosting{std::move(*published->host)}});
  inbox.push(NetEvent{NetEvent::Published{std::move(published->reply)}});
  if (links && !cut_short()) inbox.push(NetEvent{NetEvent::Links{std::move(*links)}});
  // A stop queued while publishing ends the thread after the reports,
  // without connecting; whatever else waits is taken by the session.
  if (commands->stop_request()->requested()) return;
  run_guest(std::move(request.config), std::move(inbox), std::move(commands));
}

}  // namespace sketvane::collab_net
