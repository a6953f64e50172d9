// One hub connection from its accepted socket to its end: the health probe,
// the websocket upgrade, per-address admission, the writer thread, the
// first message and its checks, then the reader that feeds the hub (and runs
// its passes, when no other thread is running one).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "base/log.hpp"
#include "collab/wire_codec.hpp"
#include "collab_net/hub_state_p.hpp"
#include "collab_net/hub_thread_p.hpp"

namespace sketvane::collab_net::hub_detail {

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using boost::asio::ip::address;
using collab::ClientMessage;

using HubWebSocket = websocket::stream<HubStream, false>;

auto hub_log() { return base::logger("sketvane_collab_net::hub"); }

constexpr std::string_view kHealthAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\nCache-Control: no-store\r\n"
    "Connection: close\r\n\r\nok\n";
static_assert(kHealthAnswer.size() == 111);
constexpr std::size_t kPeekBytes = 2048;
constexpr std::size_t kMaxProbeHead = 16383;
constexpr std::size_t kSocketBuffer = 128u << 10;
constexpr std::string_view kBusy = "the server is busy: try again in a moment";

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Peeks at the request line without consuming it; true when the
// connection is a health probe.
bool peek_health_probe(int fd, Clock::time_point deadline) {
  std::array<char, kPeekBytes> buffer{};
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_PEEK);
    if (n <= 0) return false;
    const std::string_view seen(buffer.data(), static_cast<std::size_t>(n));
    constexpr std::string_view kGet = "GET ";
    if (seen.size() < kGet.size() ? !kGet.starts_with(seen) : !seen.starts_with(kGet)) return false;
    if (const std::size_t end = seen.find("\r\n"); end != std::string_view::npos) {
      return is_health_probe_line(seen.substr(0, end));
    }
    if (seen.size() >= kPeekBytes || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Reads the probe's head until it ends, grows too long or stops coming
// within the handshake time in all, then answers.
void answer_health_probe(int fd, Clock::time_point deadline) {
  std::string head;
  std::array<char, 1024> buffer{};
  while (head.find("\r\n\r\n") == std::string::npos && head.size() <= kMaxProbeHead) {
    if (!set_read_timeout(fd, deadline - Clock::now())) break;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head.append(buffer.data(), static_cast<std::size_t>(n));
  }
  send_all(fd, kHealthAnswer);
  shutdown_send(fd);
}

std::optional<address> peer_address(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
  if (storage.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    return address(boost::asio::ip::address_v4(ntohl(in->sin_addr.s_addr)));
  }
  if (storage.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    boost::asio::ip::address_v6::bytes_type bytes;
    std::copy(std::begin(in6->sin6_addr.s6_addr), std::end(in6->sin6_addr.s6_addr), bytes.begin());
    return unmapped(address(boost::asio::ip::address_v6(bytes)));
  }
  return std::nullopt;
}

// The first X-Forwarded-For entry of a request that came through the
// trusted proxy.
std::optional<address> forwarded_client_address(const http::request<http::string_body>& request) {
  auto field = request.find("x-forwarded-for");
  if (field == request.end()) return std::nullopt;
  return forwarded_address(std::string_view(field->value().data(), field->value().size()));
}

std::uint64_t key_limit(const AddressKey& key, const NetLimits& limits) {
  const std::uint64_t l = limits.max_connections_per_address;
  if (key.prefix == 32 || key.prefix == 64) return l;
  const std::uint64_t product = l > kUnlimited / key.weight ? kUnlimited : l * key.weight;
  const std::uint64_t cap = limits.max_connections / (key.prefix == 56 ? 16 : 8);
  return std::max<std::uint64_t>(std::min(product, cap), 1);
}

// Takes one count per key; false (with nothing taken) when a key is full.
bool take_address_counts(AddressCounts& table, const std::vector<AddressKey>& keys, const NetLimits& limits,
                         std::vector<AddressKey>& taken) {
  const std::uint64_t l = limits.max_connections_per_address;
  for (const AddressKey& key : keys) {
    std::lock_guard lock(table.mutex);
    std::uint64_t& count = table.counts[key];
    if (l != 0 && count >= key_limit(key, limits)) {
      if (count == 0) table.counts.erase(key);
      return false;
    }
    ++count;
    taken.push_back(key);
  }
  return true;
}

void give_back_counts(AddressCounts& table, std::vector<AddressKey>& taken) {
  for (const AddressKey& key : taken) {
    std::lock_guard lock(table.mutex);
    auto found = table.counts.find(key);
    if (found == table.counts.end()) continue;
    if (--found->second == 0) table.counts.erase(found);
  }
  taken.clear();
}

AddressTrackers::Entry tracker_entry(AddressTrackers& table, const AddressKey& key) {
  std::lock_guard lock(table.mutex);
  std::erase_if(table.entries,
                [](const auto& e) { return e.second.queued.use_count() == 1 && e.second.reading.use_count() == 1; });
  return table.entries[key];
}

struct ReadResult {
  enum class Kind { Message, Refusal, Closed };
  Kind kind = Kind::Closed;
  ClientMessage message;
  std::uint64_t size = 0;
  std::string refusal;
};

// Why a guest that closed the connection left, when its close frame says
// it could not take what it was sent (only the reasons guests give are
// taken; anything else the peer wrote is not shown to the host).
std::string guest_leave_reason(HubWebSocket& ws) {
  const websocket::close_reason& frame = ws.reason();
  if (frame.code != 1009) return {};
  for (std::string_view known : {collab::kGuestCantTakeDocument, collab::kGuestCantTakeChange})
    if (std::string_view(frame.reason.data(), frame.reason.size()) == known) return std::string(known);
  return std::string(collab::kGuestCantTakeChange);
}

std::string too_large_text(std::uint64_t limit) {
  if (limit < (1u << 20)) {
    return fmt::format("message too large: this server takes at most {} KiB at once here", limit / 1024);
  }
  return fmt::format("message too large: this server takes at most {} MiB at once (a change that big can't be kept "
                     "here)",
                     limit / (1u << 20));
}

ReadResult read_client_message(HubWebSocket& ws, std::uint64_t limit, std::uint64_t decode_budget) {
  beast::flat_buffer buffer;
  boost::system::error_code ec;
  ws.read(buffer, ec);
  if (ec) {
    if (ec == websocket::error::message_too_big) {
      return {ReadResult::Kind::Refusal, {}, 0, too_large_text(limit)};
    }
    if (ec == busy_error()) return {ReadResult::Kind::Refusal, {}, 0, std::string(kBusyText)};
    return {};
  }
  ws.next_layer().message_complete();
  if (!ws.got_binary()) return {ReadResult::Kind::Refusal, {}, 0, "only binary messages are spoken here"};
  const auto data = buffer.cdata();
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
  auto decoded = collab::decode_client_message(bytes, limit, decode_budget);
  if (!decoded) return {ReadResult::Kind::Refusal, {}, 0, "that message couldn't be read"};
  return {ReadResult::Kind::Message, std::move(*decoded), bytes.size(), {}};
}

bool write_message(BlockingTransport& transport, std::uint8_t opcode, std::span<const std::uint8_t> payload) {
  const std::vector<std::uint8_t> header = server_frame_header(opcode, payload.size());
  const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(header),
                                                         boost::asio::buffer(payload.data(), payload.size())};
  std::lock_guard lock(transport.write_mutex);
  if (opcode == 8) transport.mark_closing_locked();
  return !transport.write_all_locked(buffers);
}

// The rest of a message a hub pass began, unless a write since has
// already sent it.
bool write_rest(BlockingTransport& transport) {
  std::lock_guard lock(transport.write_mutex);
  return !transport.write_all_locked({});
}

void run_connection_writer(Receiver<WriterItem> queue, std::shared_ptr<BlockingTransport> transport, Fd socket) {
  std::optional<CloseFrame> close;
  for (;;) {
    auto popped = queue.pop();
    if (popped.status == Receiver<WriterItem>::Status::Item) {
      if (auto* frame = std::get_if<FrameItem>(&*popped.item)) {
        const bool written = frame->rest ? write_rest(*transport) : write_message(*transport, 2, *frame->bytes);
        frame->release();
        if (!written) {
          shutdown_both(socket.get());
          return;
        }
        continue;
      }
      const auto& request = std::get<CloseRequest>(*popped.item);
      if (!request.frame) {
        shutdown_both(socket.get());
        return;
      }
      close = request.frame;
    } else {
      close = CloseFrame{1000, ""};
    }
    break;
  }
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(close->code >> 8), static_cast<std::uint8_t>(close->code)};
  payload.insert(payload.end(), close->reason.begin(), close->reason.end());
  (void)write_message(*transport, 8, payload);
  shutdown_send(socket.get());
  const auto until = Clock::now() + std::chrono::seconds(2);
  for (;;) {
    auto popped = queue.pop(until);
    if (popped.status != Receiver<WriterItem>::Status::Item) break;
  }
  shutdown_both(socket.get());
}

void linger_close(HubStream& stream) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::array<std::uint8_t, 4096> buffer{};
  while (Clock::now() < deadline) {
    if (!set_read_timeout(stream.transport().read_fd(), std::chrono::milliseconds(250))) return;
    boost::system::error_code ec;
    const std::size_t n = stream.read_some(boost::asio::buffer(buffer), ec);
    if (ec == boost::asio::error::timed_out) continue;
    if (ec || n == 0) return;
  }
}

struct FirstKind {
  bool known = false;
  bool request_kind = false;
};

FirstKind first_kind(const ClientMessage& message) {
  switch (message.value.index()) {
    case 0:
    case 5:
      return {true, false};
    case 7:
    case 10:
    case 12:
    case 14:
      return {true, true};
    default:
      return {};
  }
}

// Ends with why the guest left, when it said (empty otherwise).
std::string run_connection_reader(HubWebSocket& ws, std::uint64_t connection_id, ConnectionShared& shared,
                                  const NetLimits& limits, std::uint64_t message_limit,
                                  std::atomic<std::uint64_t>& pending, WriterHandle& writer) {
  double allowance = limits.message_burst;
  double signals = 40.0;
  auto refilled = Clock::now();
  auto signals_refilled = refilled;
  const auto refill = [](double& value, Clock::time_point& at, double rate, double cap) {
    const auto now = Clock::now();
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - at).count());
    value = std::min(cap, value + seconds * rate);
    at = now;
  };
  for (;;) {
    ReadResult read = read_client_message(ws, message_limit, limits.decode_budget_bytes);
    if (read.kind == ReadResult::Kind::Closed) {
      (void)writer.queue.try_push(WriterItem{CloseRequest{CloseFrame{1000, ""}}});
      return guest_leave_reason(ws);
    }
    if (read.kind == ReadResult::Kind::Refusal) {
      refuse_connection(writer, read.refusal);
      return {};
    }
    refill(allowance, refilled, limits.message_rate, limits.message_burst);
    if (allowance < 1) {
      hub_log()->info("live session: connection {} sends too much; disconnecting it", connection_id);
      refuse_connection(writer, "too many messages");
      return {};
    }
    allowance -= 1;
    if (std::holds_alternative<ClientMessage::SignalMessage>(read.message.value)) {
      refill(signals, signals_refilled, 20.0, 40.0);
      if (signals < 1) {
        hub_log()->debug("live session: connection {} sends signals too fast; dropping one", connection_id);
        continue;
      }
      signals -= 1;
    }
    if (add_to(pending, read.size) > limits.max_inflight_bytes) {
      pending.fetch_sub(read.size);
      hub_log()->info("live session: the hub is behind; dropping connection {}", connection_id);
      refuse_connection(writer, std::string(kBusy));
      return {};
    }
    if (push_to_hub(shared, HubCommand{HubCommand::ConnectionMessage{std::move(read.message), connection_id,
                                                                      read.size}}) != PushResult::Ok) {
      pending.fetch_sub(read.size);
      return {};
    }
  }
}

}  // namespace

bool is_health_probe_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view target = line.substr(space + 1);
  target = target.substr(0, target.find(' '));
  if (target.empty()) return false;
  const std::string_view path = target.substr(0, target.find('?'));
  return path.size() >= 8 && path.ends_with("/healthz");
}

namespace {
std::optional<address> parse_forwarded_entry(std::string_view entry) {
  boost::system::error_code ec;
  const std::string text(entry);
  if (auto v4 = boost::asio::ip::make_address_v4(text, ec); !ec) return address(v4);
  if (auto v6 = boost::asio::ip::make_address_v6(text, ec); !ec) return address(v6);
  // A socket address: "a.b.c.d:port" or "[v6]:port".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string port = text.substr(colon + 1);
  if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    if (auto v6 = boost::asio::ip::make_address_v6(host.substr(1, host.size() - 2), ec); !ec) return address(v6);
    return std::nullopt;
  }
  if (auto v4 = boost::asio::ip::make_address_v4(host, ec); !ec) return address(v4);
  return std::nullopt;
}

}  // namespace

std::optional<address> forwarded_address(std::string_view value) {
  for (const char c : value) {
    if (!(c == '\t' || (c >= ' ' && c <= '~'))) return std::nullopt;
  }
  std::string_view first = value.substr(0, value.find(','));
  while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.remove_suffix(1);
  return parse_forwarded_entry(first);
}

std::expected<HubThread, std::string> spawn_connection_writer(Receiver<WriterItem> queue,
                                                              std::shared_ptr<BlockingTransport> transport, Fd socket) {
  return HubThread::start("live-write", [queue = std::move(queue), transport = std::move(transport),
                                         socket = std::move(socket)]() mutable {
    run_connection_writer(std::move(queue), std::move(transport), std::move(socket));
  });
}

namespace {

// Everything a connection holds from its admission to its end, given back
// in the clean-up's order.
struct Held {
  std::vector<AddressKey> counted;
  std::optional<AddressTrackers::Entry> tracker;
  std::optional<WriterHandle> writer;
  HubThread writer_thread;
};

}  // namespace

void serve_hub_connection(Fd socket, std::uint64_t connection_id, const NetLimits& limits,
                          ConnectionShared shared) {
  const int fd = socket.get();
  struct Lower {
    Fd& socket;
    std::atomic<std::uint64_t>& live;
    ~Lower() {
      socket.close();
      live.fetch_sub(1);
    }
  } lower{socket, *shared.live_connections};

  const int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!set_read_timeout(fd, limits.handshake_timeout) || !set_write_timeout(fd, limits.write_timeout)) return;

  if (peek_health_probe(fd, Clock::now() + limits.handshake_timeout)) {
    return answer_health_probe(fd, Clock::now() + limits.handshake_timeout);
  }

  const std::optional<address> peer = peer_address(fd);
  if (!peer) return;
  const bool from_proxy = limits.trusted_proxy && unmapped(*limits.trusted_proxy) == *peer;
  auto transport = wrap_transport(fd);
  if (!transport) return;

  HubWebSocket ws{HubStream(*transport)};
  // The upgrade and the first message have the handshake time between
  // them in all, not for each read.
  ws.next_layer().read_by(Clock::now() + limits.handshake_timeout);
  ws.read_message_max(limits.hello_max_bytes);
  ws.auto_fragment(false);
  ws.write_buffer_bytes(kSocketBuffer);
  std::optional<address> forwarded;
  {
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(std::min<std::uint64_t>(limits.hello_max_bytes, 1u << 20)));
    parser.body_limit(0);
    boost::system::error_code ec;
    http::read(ws.next_layer(), buffer, parser, ec);
    if (!ec) {
      if (from_proxy) forwarded = forwarded_client_address(parser.get());
      const auto rest = buffer.cdata();
      const auto* begin = static_cast<const std::uint8_t*>(rest.data());
      ws.next_layer().set_prefix(std::vector<std::uint8_t>(begin, begin + rest.size()));
      ws.accept(parser.get(), ec);
    }
    if (ec) {
      hub_log()->debug("live session: handshake failed: {}", ec.message());
      shutdown_both(fd);
      return;
    }
  }

  address client = forwarded ? unmapped(*forwarded) : *peer;
  if (from_proxy && !forwarded) {
    hub_log()->debug("live session: connection {} came through the proxy without X-Forwarded-For", connection_id);
  }

  Held held;
  const std::vector<AddressKey> keys = address_keys(client);
  const bool admitted = take_address_counts(*shared.address_counts, keys, limits, held.counted);
  if (!admitted) give_back_counts(*shared.address_counts, held.counted);
  held.tracker = tracker_entry(*shared.address_trackers, keys.back());

  auto control = socket.duplicate();
  if (control) {
    ws.next_layer().attach(ReadAccounting{.address_reading = held.tracker->reading,
                                          .hub_reading = shared.hub_reading,
                                          .registry = shared.readers,
                                          .connection_id = connection_id,
                                          .max_address_reading_bytes = limits.max_address_reading_bytes,
                                          .max_reading_bytes = limits.max_reading_bytes},
                           std::move(*control));
  }

  const std::size_t capacity = limits.queue_capacity < 5 ? 4 : static_cast<std::size_t>(limits.queue_capacity);
  auto [sender, receiver] = make_channel<WriterItem>(capacity);
  held.writer = WriterHandle{std::move(sender),
                             new_counter(),
                             held.tracker->queued,
                             shared.hub_queued,
                             limits.max_connection_queued_bytes,
                             limits.max_address_queued_bytes,
                             limits.max_queued_bytes,
                             *transport};
  auto writer_socket = socket.duplicate();
  std::expected<HubThread, std::string> writer_thread = std::unexpected(std::string());
  if (writer_socket && control) {
    writer_thread = spawn_connection_writer(std::move(receiver), *transport, std::move(*writer_socket));
  }
  if (!writer_thread) {
    shutdown_both(fd);
    give_back_counts(*shared.address_counts, held.counted);
    return;
  }
  held.writer_thread = std::move(*writer_thread);

  [&] {
    if (!admitted) {
      hub_log()->info("event=refused ip={} reason=connections_per_address", client.to_string());
      return refuse_connection(*held.writer, "too many connections from your address: close some and try again");
    }
    ReadResult first = read_client_message(ws, limits.hello_max_bytes, limits.decode_budget_bytes);
    ws.next_layer().read_by(std::nullopt);
    if (first.kind == ReadResult::Kind::Closed) return;
    if (first.kind == ReadResult::Kind::Refusal) return refuse_connection(*held.writer, first.refusal);
    const FirstKind kind = first_kind(first.message);
    if (!kind.known) return refuse_connection(*held.writer, "say hello first");
    std::uint64_t message_limit = limits.max_message_bytes;
    if (const auto* plugins = std::get_if<ClientMessage::PluginsHello>(&first.message.value);
        plugins && plugins->key.empty()) {
      message_limit = limits.small_message_bytes;
    }
    const auto read_timeout = kind.request_kind ? limits.request_read_timeout : limits.read_timeout;
    if (kind.request_kind) {
      const std::uint64_t room =
          limits.max_connections > limits.reserved_connections ? limits.max_connections - limits.reserved_connections : 0;
      if (shared.live_connections->load() > room) return refuse_connection(*held.writer, std::string(kBusy));
    }
    if (add_to(*shared.pending_bytes, first.size) > limits.max_inflight_bytes) {
      shared.pending_bytes->fetch_sub(first.size);
      return refuse_connection(*held.writer, std::string(kBusy));
    }
    ws.read_message_max(message_limit);
    auto hub_socket = socket.duplicate();
    if (!hub_socket) {
      shared.pending_bytes->fetch_sub(first.size);
      return;
    }
    if (push_to_hub(shared, HubCommand{HubCommand::NewConnection{*held.writer, std::move(first.message),
                                                                 std::move(*hub_socket), connection_id, first.size,
                                                                 client}}) != PushResult::Ok) {
      shared.pending_bytes->fetch_sub(first.size);
      return;
    }
    std::string why;
    if (set_read_timeout(fd, read_timeout)) {
      why = run_connection_reader(ws, connection_id, shared, limits, message_limit, *shared.pending_bytes,
                                  *held.writer);
    }
    (void)push_to_hub(shared, HubCommand{HubCommand::ConnectionClosed{connection_id, std::move(why)}});
  }();

  give_back_counts(*shared.address_counts, held.counted);
  held.tracker.reset();
  ws.next_layer().read_by(std::nullopt);
  linger_close(ws.next_layer());
  held.writer.reset();
  held.writer_thread.join();
  shutdown_both(fd);
}

}  // namespace sketvane::collab_net::hub_detail
