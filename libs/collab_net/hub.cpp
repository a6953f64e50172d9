/*
 * Hosts a live editing session inside this process and takes it down again. start_hub settles the
 * address, the key and token and the document copy; launch then binds the listener, joins the host
 * directly in the history, and starts one thread for the hub driver and one for accepting
 * connections. Accepted connections run on detached threads of their own, so a shared atomic count
 * stands in for joining them. Host commands reach the driver through a channel, and events for the
 * host come back through an Inbox. stop_hub undoes this in a fixed order: stop flag, hub thread,
 * accept loop, then a bounded wait for the connections.
 */
#include "collab_net/hub.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "base/quote_input.hpp"
#include "base/version.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_start.hpp"
#include "collab/record.hpp"
#include "collab_net/hub_state_p.hpp"
#include "collab_net/hub_thread_p.hpp"
#include "collab_net/server_address.hpp"
#include "doc/tree/record_ids.hpp"

namespace sketvane::collab_net {

using hub_detail::Clock;
using hub_detail::Fd;
using hub_detail::HubThread;

namespace {

using boost::asio::ip::address;

auto hub_log() { return base::logger("sketvane_collab_net::hub"); }

std::string system_text(int error) { return std::system_category().message(error); }

// Fills the whole span or fails. getrandom may be interrupted or hand back fewer bytes than asked,
// so the loop goes on from the filled part: if 6 of 16 bytes arrive, the next call asks for 10 at
// offset 6. An empty span succeeds without a call.
std::expected<void, std::string> secure_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected("no secure random numbers: " + system_text(errno));
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

struct KeyAndToken {
  std::string key;
  std::string token;
};

// A shared session has the fixed key "local", so its token alone varies. Otherwise the eight
// random bytes become a key of 16 hex digits and random_token supplies the token separately.
std::expected<KeyAndToken, std::string> make_key_and_token(bool share) {
  std::array<std::uint8_t, 8> bytes{};
  if (auto ok = secure_random(bytes); !ok) return std::unexpected(ok.error());
  if (share) {
    std::uint64_t value = 0;
    // The first byte lands in the lowest bits, and the mask below keeps 44 bits, which is exactly
    // 11 hex digits. Bytes 01 02 03 04 05 06 07 08 give 0x0807060504030201 and so
    // "local-60504030201"; smaller values are padded with zeros to the same length.
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return KeyAndToken{"local", fmt::format("local-{:011x}", value & ((std::uint64_t{1} << 44) - 1))};
  }
  std::string key;
  for (const std::uint8_t b : bytes) key += fmt::format("{:02x}", b);
  auto token = random_token();
  if (!token) return std::unexpected(token.error());
  return KeyAndToken{std::move(key), std::move(*token)};
}

// Falls back to "Host" when trimming leaves nothing, so the host's own join isn't sent an empty
// name.
std::string host_join_name(const std::string& name) {
  std::string cut = hub_detail::trimmed_name(name, 64);
  return cut.empty() ? "Host" : cut;
}

bool is_loopback(const address& ip) {
  const address a = hub_detail::unmapped(ip);
  if (a.is_v4()) return a.to_v4().to_bytes()[0] == 127;
  return a.to_v6().is_loopback();
}

// A socket address of the system's form.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Port and address go in as network byte order. The length is that of the IPv4 or IPv6 structure
// actually filled in, not of the larger storage, since bind and connect are given it as the
// address size.
SocketAddress to_socket_address(const address& ip, std::uint16_t port) {
  SocketAddress out;
  if (ip.is_v4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(ip.to_v4().to_uint());
    out.length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const auto bytes = ip.to_v6().to_bytes();
    std::memcpy(in6->sin6_addr.s6_addr, bytes.data(), bytes.size());
    out.length = sizeof(sockaddr_in6);
  }
  return out;
}

// The reverse of to_socket_address, back to host byte order. A family other than IPv4 or IPv6
// gives nullopt, which callers have to handle.
std::optional<std::pair<address, std::uint16_t>> from_socket_address(const sockaddr_storage& storage) {
  if (storage.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    return std::pair{address(boost::asio::ip::address_v4(ntohl(in->sin_addr.s_addr))), ntohs(in->sin_port)};
  }
  if (storage.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    boost::asio::ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), in6->sin6_addr.s6_addr, bytes.size());
    return std::pair{address(boost::asio::ip::address_v6(bytes)), ntohs(in6->sin6_port)};
  }
  return std::nullopt;
}

// Binds and listens on the given port. With fallback set, a port already in use leads to one more
// try on port 0, where the kernel picks a free one, so the caller must ask the socket which port
// it got. Other errors, such as a lack of permission, are reported without a second try.
std::expected<Fd, std::string> bind_listener(const address& ip, std::uint16_t port, bool fallback) {
  // Fails with the raw errno rather than text, because the fallback below has to tell EADDRINUSE
  // from other errors.
  const auto attempt = [&](std::uint16_t p) -> std::expected<Fd, int> {
    Fd fd(::socket(ip.is_v4() ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::unexpected(errno);
    // SO_REUSEADDR lets a new session take a port whose old connections are still in TIME_WAIT.
    // Its result is ignored because bind reports a port that really can't be had.
    const int one = 1;
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const SocketAddress a = to_socket_address(ip, p);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a.storage), a.length) != 0) return std::unexpected(errno);
    if (::listen(fd.get(), 128) != 0) return std::unexpected(errno);
    return fd;
  };
  auto bound = attempt(port);
  if (!bound && bound.error() == EADDRINUSE && fallback) bound = attempt(0);
  if (!bound) return std::unexpected(system_text(bound.error()));
  return std::move(*bound);
}

// Runs until a connection arrives after the stop flag is set. accept4 blocks and the flag is
// looked at when it returns, so setting the flag alone doesn't end the loop; stop_hub connects to
// the listener for that reason. The arguments are held by value, which lets the loop outlive the
// HubHandle.
void hub_accept_loop(Fd listener, NetLimits limits, std::shared_ptr<std::atomic<bool>> stop,
                     hub_detail::ConnectionShared shared) {
  std::uint64_t next_id = 0;
  for (;;) {
    const int accepted = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (stop->load()) {
      // The connection that ended the wait may be the wake-up probe or a late client; either way
      // it is closed unserved.
      if (accepted >= 0) ::close(accepted);
      break;
    }
    if (accepted < 0) {
      if (errno == EINTR) continue;
      hub_log()->warn("live session: accept failed: {}", system_text(errno));
      // The pause keeps a lasting failure, such as running out of file descriptors, from turning
      // this into a busy loop that floods the log.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    Fd socket(accepted);
    // With a limit of 2 and two live connections, a third is refused before it gets an id or a
    // thread.
    if (shared.live_connections->load() >= limits.max_connections) {
      hub_log()->info("live session: too many connections; refusing one");
      continue;
    }
    // Counted before the thread starts, so the next pass already sees this connection in the limit
    // check. If the thread can't start, the count is taken back below.
    shared.live_connections->fetch_add(1);
    const std::uint64_t id = ++next_id;
    // The shared slot lets the new thread take the socket out, while the failure path below can
    // still reach it when no thread came to be.
    auto socket_slot = std::make_shared<Fd>(std::move(socket));
    auto thread = HubThread::start("live-conn", [socket_slot, id, limits, shared] {
      hub_detail::serve_hub_connection(std::move(*socket_slot), id, limits, shared);
    });
    if (!thread) {
      hub_log()->warn("live session: can't start a connection thread: {}", thread.error());
      socket_slot->close();
      shared.live_connections->fetch_sub(1);
      continue;
    }
    thread->detach();
  }
}

}  // namespace

struct HubHandle::Impl {
  // The handle's own sending end, used for the host's commands and for Stop. stop_hub drops it.
  hub_detail::HubSender hub;
  boost::asio::ip::address ip;
  std::uint16_t port = 0;
  // Shared with the accept loop rather than owned here, because stop_hub may have to detach that
  // thread, which then reads the flag after this object is gone.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  hub_detail::ConnectionShared shared;
  HubThread hub_thread;
  HubThread accept_thread;
  std::string host_name;
  std::string host_color;
  std::uint32_t host_client_id = 0;
  std::string session_key;
  std::string token;
};

HubHandle::HubHandle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Harmless after an explicit stop_hub, since the stop flag makes the second call return at once.
HubHandle::~HubHandle() { stop_hub(*this); }
boost::asio::ip::address HubHandle::address() const { return impl_->ip; }
std::uint16_t HubHandle::port() const { return impl_->port; }
const std::string& HubHandle::session_key() const { return impl_->session_key; }
const std::string& HubHandle::token() const { return impl_->token; }
std::uint32_t HubHandle::host_client_id() const { return impl_->host_client_id; }
// The host joins without a socket, so it isn't part of this number.
std::uint64_t HubHandle::live_connections() const { return impl_->shared.live_connections->load(); }

// Queues the presence for the hub thread. The result of the push is ignored, so the caller gets no
// sign of whether it was taken.
void HubHandle::send_host_presence(collab::Presence presence) {
  (void)impl_->hub.try_push(hub_detail::HubCommand{hub_detail::HubCommand::HostPresence{std::move(presence)}});
}
void HubHandle::send_host_message(collab::ClientMessage message) {
  (void)impl_->hub.try_push(hub_detail::HubCommand{hub_detail::HubCommand::HostMessage{std::move(message)}});
}

// Blocks while the session shuts down: it joins the hub thread, spends up to a second waking the
// accept loop and up to two seconds waiting for connections to finish.
void stop_hub(HubHandle& handle) {
  HubHandle::Impl& hub = handle.impl();
  // The first caller does the work. A later or concurrent one returns immediately, possibly before
  // the shutdown has finished. The flag must also be set before the probe below, or the accept
  // loop would take the probe for a client and go back to waiting.
  if (hub.stop->exchange(true)) return;
  (void)hub.hub.try_push(hub_detail::HubCommand{hub_detail::HubCommand::Stop{}});
  hub.hub.reset();
  hub.hub_thread.join();

  address wake_ip = hub.ip;
  if (wake_ip.is_unspecified()) wake_ip = wake_ip.is_v4() ? address(boost::asio::ip::address_v4::loopback())
                                                          : address(boost::asio::ip::address_v6::loopback());
  bool woken = false;
  Fd probe(::socket(wake_ip.is_v4() ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (probe) {
    const auto a = to_socket_address(wake_ip, hub.port);
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0) {
      woken = true;
    } else if (errno == EINPROGRESS) {
      // The non-blocking connect is still under way. Becoming writable only says that the attempt
      // ended, so SO_ERROR is read to tell success from refusal. The wait is capped at 1000 ms.
      pollfd p{probe.get(), POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      woken = ::poll(&p, 1, 1000) == 1 &&
              ::getsockopt(probe.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  probe.close();
  // Joining is done only after a successful probe; otherwise accept4 might still be blocked and
  // the join could hang.
  if (woken) {
    hub.accept_thread.join();
  } else {
    hub_log()->warn("live session: couldn't wake the accept loop; it ends with the next connection");
    hub.accept_thread.detach();
  }
  // Connection threads are detached, so the count is polled every 5 ms instead. After two seconds
  // the stop goes on even if some are still running, on their own copies of the shared state.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (hub.shared.live_connections->load() > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  hub_log()->info("live session: stopped listening on {}", hub_detail::socket_address_text(hub.ip, hub.port));
}

collab::HubDocument start_hub_history(doc::Document copy, const HubLimits& limits) {
  collab::HubDocument history;
  // Read before the document is moved away below. Client numbers start above the highest one found
  // in the document, so new clients don't reuse it: 7 gives 8. At 4294967295 the value stays put,
  // because adding one would wrap to 0.
  const std::uint32_t highest = doc::max_client_number(copy);
  history.next_client = highest == std::numeric_limits<std::uint32_t>::max() ? highest : highest + 1;
  history.session = collab::random_session_number();
  history.document = collab::keyed_document(std::move(copy));
  history.max_batch_changes = limits.max_batch_changes;
  history.max_layers = limits.max_layers;
  history.max_clients = limits.max_clients;
  history.max_name_chars = limits.max_name_chars;
  history.history_max_batches = limits.history_max_batches;
  history.history_max_changes = limits.history_max_operations;
  history.history_max_bytes = limits.history_max_size;
  return history;
}

// For a single message. Code that delivers several can call the variant below and wake once at the
// end.
void deliver_to_host(const Inbox& inbox, std::uint32_t host_client, collab::ServerMessage message) {
  if (deliver_to_host_without_waking(inbox, host_client, std::move(message))) inbox.wake();
}

// Returns true when the message was queued without a wake, which leaves the caller to call
// inbox.wake(). False means that no wake is owed: the message took another route into the inbox or
// was dropped.
bool deliver_to_host_without_waking(const Inbox& inbox, std::uint32_t host_client, collab::ServerMessage message) {
  using collab::ServerMessage;
  using engine::NetEvent;
  // Handled before the visit, whose catch-all would silently discard them. Other kinds without a
  // case there, Welcome among them, are discarded.
  if (std::holds_alternative<ServerMessage::Changes>(message.value) ||
      std::holds_alternative<ServerMessage::Reject>(message.value)) {
    inbox.push_without_waking(NetEvent{NetEvent::Message{std::move(message)}});
    return true;
  }
  std::visit(base::Overloaded{
                 [&](const ServerMessage::PresenceOf& p) { inbox.put_presence(p.client_id, p.presence); },
                 [&](const ServerMessage::PeerJoined& p) {
                   // The host isn't told of its own joining.
                   if (p.peer.client_id != host_client) inbox.push(NetEvent{NetEvent::PeerJoined{p.peer}});
                 },
                 [&](const ServerMessage::PeerLeft& p) { inbox.push(NetEvent{NetEvent::PeerLeft{p.client_id}}); },
                 [&](const ServerMessage::SignalFrom& s) {
                   inbox.push(NetEvent{NetEvent::Signal{s.client_id, s.signal}});
                 },
                 [](const auto&) {},
             },
             message.value);
  return false;
}

// Finds the address that outgoing traffic would use. Connecting a UDP socket sends no packet; it
// makes the kernel choose a route and with it a local address, which getsockname then reads. Gives
// nullopt when no probe leads to a usable address.
std::optional<address> local_network_address() {
  Fd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!udp) return std::nullopt;
  const auto any = to_socket_address(address(boost::asio::ip::address_v4::any()), 0);
  if (::bind(udp.get(), reinterpret_cast<const sockaddr*>(&any.storage), any.length) != 0) return std::nullopt;
  // Neither target has to exist or answer. The second is tried when the first has no route or
  // yields no usable address, as may happen on a private network without a default route.
  for (const char* probe : {"192.0.2.1", "10.255.255.255"}) {
    const auto target = to_socket_address(boost::asio::ip::make_address(probe), 9);
    if (::connect(udp.get(), reinterpret_cast<const sockaddr*>(&target.storage), target.length) != 0) continue;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(udp.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    auto found = from_socket_address(local);
    if (!found) continue;
    const address ip = found->first;
    const bool usable = ip.is_v4() ? (!ip.is_unspecified() && ip.to_v4().to_bytes()[0] != 127)
                                   : (!ip.is_unspecified() && !ip.is_loopback());
    if (usable) return ip;
  }
  return std::nullopt;
}

// 16 random bytes become 24 base64 characters ending in "==", so 22 remain once the padding is
// gone. Swapping "+" for "-" and "/" for "_" leaves characters that need no escaping in a link.
std::expected<std::string, std::string> random_token() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto ok = secure_random(bytes); !ok) return std::unexpected(ok.error());
  std::string token = base::base64_encode(bytes);
  while (!token.empty() && token.back() == '=') token.pop_back();
  for (char& c : token) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return token;
}

namespace {

struct Launched {
  std::unique_ptr<HubHandle::Impl> impl;
};

// Binding comes first, so a port that can't be had fails before a history or thread exists.
// Threads start last, the hub before the accept loop, so that commands from connections have a
// running driver to go to.
std::expected<Launched, std::string> launch(doc::Document copy, const KeyAndToken& ids, const std::string& host_name,
                                            const HubServices& services, const address& ip, std::uint16_t port,
                                            bool fallback, const Inbox& inbox) {
  auto listener = bind_listener(ip, port, fallback);
  if (!listener) return std::unexpected(listener.error());

  collab::HubDocument history = start_hub_history(std::move(copy), services.hub_limits);
  collab::ClientMessage::Hello hello;
  hello.protocol = collab::kHubProtocol;
  hello.file = ids.key;
  hello.name = host_join_name(host_name);
  hello.color = "#0D99FF";
  hello.client = fmt::format("{} signals hosting", base::version());
  // Called straight on the history, which no other thread can see yet, so this join doesn't go
  // through the command channel.
  auto joined = collab::hub_join(history, hello, false, 0);
  if (!joined) return std::unexpected(joined.error());
  const std::uint32_t host = joined->client;
  for (const collab::HubEvent& event : joined->events) {
    if (event.target != collab::HubTarget::ToClient || event.client != host) continue;
    // Welcome is pushed directly because deliver_to_host would drop it. Events aimed at other
    // targets were skipped above.
    if (std::holds_alternative<collab::ServerMessage::Welcome>(event.message.value)) {
      inbox.push(engine::NetEvent{engine::NetEvent::Message{event.message}});
    } else if (std::holds_alternative<collab::ServerMessage::SignalFrom>(event.message.value)) {
      deliver_to_host(inbox, host, event.message);
    }
  }
  auto peer = history.peers.find(host);
  if (peer == history.peers.end()) return std::unexpected(std::string("the host didn't join its own session"));

  // With port 0 the kernel chose the port, so the real one is read back from the socket. This must
  // happen before the listener is moved into the accept thread.
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return std::unexpected(system_text(errno));
  }
  const auto bound = from_socket_address(local);
  if (!bound) return std::unexpected(std::string("the listening socket has no address"));

  auto impl = std::make_unique<HubHandle::Impl>();
  impl->ip = bound->first;
  impl->port = bound->second;
  // Taken from the joined peer rather than the request, so the handle shows what the session
  // holds. It has to be copied before the history is moved into the session, as peer points into
  // that history.
  impl->host_name = peer->second.name;
  impl->host_color = peer->second.color;
  impl->host_client_id = host;
  impl->session_key = ids.key;
  impl->token = ids.token;

  auto state = std::make_shared<hub_detail::HubState>();
  state->session_id = ids.key;
  state->token = ids.token;
  state->host_session_key = ids.key;
  hub_detail::HubSession session;
  session.key = ids.key;
  session.history = std::move(history);
  session.host_client_id = host;
  session.host_inbox = inbox;
  state->sessions.emplace(ids.key, std::move(session));

  auto [sender, receiver] = hub_detail::make_channel<hub_detail::HubCommand>();
  impl->hub = sender;
  impl->shared.live_connections = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Fetched before state is moved into the driver two lines on, which leaves the local pointer
  // null.
  impl->shared.pending_bytes = state->pending_bytes;
  auto driver = std::make_shared<hub_detail::HubDriver>(std::move(state), std::move(receiver));
  impl->shared.driver = driver;
  auto hub_thread = HubThread::start("live-hub", [driver] { driver->run(); });
  if (!hub_thread) return std::unexpected(hub_thread.error());
  impl->hub_thread = std::move(*hub_thread);

  // Set before the lambda below copies impl->shared, since that copy is how the accept loop gets
  // its sending end.
  impl->shared.hub = sender;
  auto accept_thread = HubThread::start(
      "live-accept", [listener = std::make_shared<Fd>(std::move(*listener)), limits = services.limits,
                      stop = impl->stop, shared = impl->shared]() mutable {
        hub_accept_loop(std::move(*listener), limits, stop, shared);
      });
  // No HubHandle exists yet to stop the session, so the running hub thread is stopped and joined
  // here before impl is destroyed.
  if (!accept_thread) {
    (void)impl->hub.try_push(hub_detail::HubCommand{hub_detail::HubCommand::Stop{}});
    impl->hub_thread.join();
    return std::unexpected(accept_thread.error());
  }
  impl->accept_thread = std::move(*accept_thread);
  // The connection threads take their own sending ends from the accept
  // loop; the handle keeps one for the host's commands and the stop.
  impl->shared.hub.reset();
  hub_log()->info("live session: listening on {}", hub_detail::socket_address_text(impl->ip, impl->port));
  return Launched{std::move(impl)};
}

}  // namespace

// Failures come back as text for the user. The remote flag in the record is false when the
// listener is on loopback, whether chosen as Local or typed as an address such as 127.0.0.1.
std::expected<HostedHub, std::string> start_hub(const HostRequest& request, const HubServices& services) {
  address ip;
  bool remote = true;
  if (std::holds_alternative<BindChoice::Local>(request.bind.value)) {
    ip = boost::asio::ip::address_v4::loopback();
    remote = false;
  } else if (std::holds_alternative<BindChoice::Lan>(request.bind.value)) {
    // The lookup is supplied by the caller. An empty function counts as finding no address.
    auto found = services.local_network_address ? services.local_network_address() : std::nullopt;
    if (!found) {
      return std::unexpected(std::string(
          "this machine has no local network address (connect to a network, or share on this machine only)"));
    }
    ip = *found;
  } else {
    const std::string& text = std::get<BindChoice::Address>(request.bind.value).ip;
    boost::system::error_code ec;
    ip = boost::asio::ip::make_address(text, ec);
    if (ec) return std::unexpected("can't listen on " + base::quote_input(text) + ": it isn't an IP address");
    remote = !is_loopback(ip);
  }
  auto ids = make_key_and_token(request.share);
  if (!ids) return std::unexpected(ids.error());

  Inbox inbox(services.wake);
  // Without a document the session starts from an empty one. The host's own document is copied, so
  // the hub's history works on separate data.
  doc::Document copy = request.document ? *request.document : doc::Document();
  std::vector<std::pair<std::string, doc::NodeId>> pages;
  // Page names and the document name are gathered now because copy is moved into launch below. A
  // page whose node is missing keeps its id and gets an empty name.
  for (const doc::NodeId page : copy.pages) {
    const doc::Node* node = copy.node(page);
    pages.emplace_back(node != nullptr ? node->name : std::string(), page);
  }
  const std::string document_name = copy.name;
  const std::uint16_t port = request.port.value_or(kDefaultHubPort);

  // Falling back to another port is allowed only when the request named none. A caller who asked
  // for port 9000 gets an error if it is taken, not a different port.
  auto launched = launch(std::move(copy), *ids, request.host_name, services, ip, port, !request.port, inbox);
  if (!launched) return std::unexpected(fmt::format("can't listen on {}: {}", ip.to_string(), launched.error()));
  auto& impl = *launched->impl;

  Invite invite;
  // Built from the bound address, so after a fallback the invite carries the port really in use
  // and not the default.
  invite.server.address = hub_detail::socket_address_text(impl.ip, impl.port);
  invite.file = impl.session_key;
  invite.token = impl.token;
  engine::SessionRecord record;
  record.name = impl.host_name;
  record.color = impl.host_color;
  record.document_name = document_name;
  record.pages = std::move(pages);
  record.invite_link = format_invite_link(invite);
  record.ws_link = format_ws_invite_link(invite);
  record.server_text = invite.server.address;
  record.client_id = impl.host_client_id;
  record.guest = false;
  record.remote = remote;
  record.access = collab::Access::Edit;
  return HostedHub{std::move(record), std::make_unique<HubHandle>(std::move(launched->impl)), std::move(inbox)};
}

}  // namespace sketvane::collab_net
