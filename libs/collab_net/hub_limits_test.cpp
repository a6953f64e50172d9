// Every connection limit reached for real over loopback, and then shown
// not to hurt the others: they keep receiving every change in order.

#include <gtest/gtest.h>

#include <spdlog/sinks/sink.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/log.hpp"
#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using collab::ClientMessage;
using collab::ServerMessage;

// Captures the hub's information lines while it lives.
class LineSink final : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg& message) override {
    std::lock_guard lock(mutex_);
    text_.append(message.payload.data(), message.payload.size());
    text_ += '\n';
  }
  void flush() override {}
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

struct LogCapture {
  LogCapture() { base::detail::init_logging_with_sink("warn,sketvane_collab_net=info", sink); }
  ~LogCapture() { base::detail::init_logging_with_sink("warn", sink); }
  std::string text() { return sink->text(); }
  bool has(std::string_view line) {
    return eventually([&] { return text().find(line) != std::string::npos; });
  }
  std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();
};

// A guest whose messages a thread reads as they come, so it never falls
// behind; it records the sequence numbers of the changes it sees.
struct Watcher {
  explicit Watcher(const TestHub& hub) : guest(join(hub, "Watcher")) {
    reader = std::thread([this] {
      while (auto m = guest.client.read_message(60s)) {
        if (auto* c = std::get_if<ServerMessage::Changes>(&m->value)) {
          {
            std::lock_guard lock(mutex);
            seqs.push_back(c->accepted.seq);
          }
          arrived.notify_all();
        }
      }
    });
  }
  ~Watcher() {
    ::shutdown(guest.client.fd(), SHUT_RDWR);
    reader.join();
  }
  std::string seen() {
    std::lock_guard lock(mutex);
    std::string out;
    for (auto q : seqs) out += std::to_string(q) + ",";
    return out;
  }
  // The changes seen are 1, 2, ... n in order.
  bool saw_in_order(std::uint64_t n) {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, 20s, [&] { return seqs.size() >= n; })) return false;
    for (std::size_t i = 0; i < seqs.size(); ++i) {
      if (seqs[i] != i + 1) return false;
    }
    return true;
  }
  Joined guest;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::uint64_t> seqs;
  std::thread reader;
};

std::string frames_of(const std::vector<ClientMessage>& messages) {
  std::string all;
  for (const ClientMessage& m : messages) {
    auto framed = collab::frame_client_message(m);
    std::string f;
    f.push_back(static_cast<char>(0x82));
    const std::size_t n = framed->size();
    if (n < 126) {
      f.push_back(static_cast<char>(0x80 | n));
    } else {
      f.push_back(static_cast<char>(0x80 | 126));
      f.push_back(static_cast<char>(n >> 8));
      f.push_back(static_cast<char>(n));
    }
    f.append(4, '\0');  // a zero mask leaves the payload as it is
    f.append(framed->begin(), framed->end());
    all += f;
  }
  return all;
}

TEST(HubLimits, FourHundredMessagesPassAndTheNextIsTooMany) {
  NetLimits limits = small_limits();
  limits.message_rate = 0.001;  // no refill to speak of within the test
  TestHub hub(limits);
  Watcher watcher(hub);
  Joined chatty = join(hub, "Chatty");
  // 400 batches are all confirmed; the 401st message is one too many.
  std::vector<ClientMessage> batches;
  for (std::uint64_t i = 1; i <= 400; ++i) batches.push_back(set_name_batch(i, 1, "n" + std::to_string(i), i - 1));
  batches.push_back(ClientMessage{ClientMessage::Ping{}});
  ASSERT_TRUE(chatty.client.send_raw(frames_of(batches)));
  std::optional<ServerMessage::Refused> refused;
  while (auto m = chatty.client.read_message()) {
    if (auto* r = std::get_if<ServerMessage::Refused>(&m->value)) refused = *r;
  }
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "too many messages");
  EXPECT_TRUE(watcher.saw_in_order(400));
  Joined other = join(hub, "Other");
  for (std::uint64_t i = 1; i <= 3; ++i) ASSERT_TRUE(other.client.send(set_name_batch(i, 1, "n", 400 + i - 1)));
  EXPECT_TRUE(watcher.saw_in_order(403));
}

TEST(HubLimits, SignalsBeyondTheBurstAreDroppedWithoutClosing) {
  TestHub hub;
  Joined sender = join(hub, "Signaller");
  Joined receiver = join(hub, "Listener");
  std::vector<ClientMessage> signals;
  for (int i = 1; i <= 120; ++i) {
    signals.push_back(ClientMessage{ClientMessage::SignalMessage{collab::Signal{"chat", std::to_string(i)}}});
  }
  ASSERT_TRUE(sender.client.send_raw(frames_of(signals)));
  ASSERT_TRUE(sender.client.send(set_name_batch(1, 1, "after the signals")));
  int got = 0;
  for (;;) {
    auto m = receiver.client.read_message();
    ASSERT_TRUE(m.has_value());
    if (auto* s = std::get_if<ServerMessage::SignalFrom>(&m->value)) {
      if (s->signal.kind == "chat") { EXPECT_EQ(s->signal.text, std::to_string(++got)); }
    }
    if (std::holds_alternative<ServerMessage::Changes>(m->value)) break;
  }
  // At least the burst of 40 passes; signals sent at once beyond it are
  // dropped (the allowance refills at 20 a second, so passing all 120 would
  // take the hub four seconds to read them).
  EXPECT_GE(got, 40);
  EXPECT_LT(got, 120);
  // The sender is still in: its own change came back to it.
  EXPECT_TRUE(sender.client.read_until<ServerMessage::Changes>().has_value());
}

// A guest that joins and never reads, with a small receive buffer so that
// its queue fills soon.
WsClient stalled_guest(const TestHub& hub) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(hub.port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  WsClient stalled = WsClient::adopt(fd);
  EXPECT_TRUE(stalled.send_raw(
      "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
  EXPECT_TRUE(stalled.send(hello(hub, "Stalled")));
  return stalled;
}

struct StallCase {
  std::string name;
  std::uint64_t queue_capacity;
  std::uint64_t max_connection_queued_bytes;
  std::size_t change_bytes;
};

TEST(HubLimits, AGuestThatStopsReadingIsDroppedAndTheOthersGoOn) {
  const std::vector<StallCase> cases = {
      {"full writer queue", 4, 160u << 20, 1000},
      {"over its byte budget", 1024, 64u << 10, 30000},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    NetLimits limits = small_limits();
    limits.queue_capacity = c.queue_capacity;
    limits.max_connection_queued_bytes = c.max_connection_queued_bytes;
    limits.message_burst = 1e6;
    TestHub hub(limits);
    Watcher watcher(hub);
    WsClient stalled = stalled_guest(hub);

    // The watcher sends one change at a time, each after it came back, so
    // that only the stalled guest falls behind. Its socket takes about 3 MB
    // before anything waits in its queue (some 2,950 changes of 1,000
    // bytes here), and up to the 4 MiB the system lets it send ahead and
    // what the guest's side buffers: the bound leaves room for all of that.
    const std::string big(c.change_bytes, 'b');
    std::uint64_t sent = 0;
    while (sent < 12000 && log.text().find("can't keep up") == std::string::npos) {
      ++sent;
      ASSERT_TRUE(watcher.guest.client.send(set_name_batch(sent, 1, big + std::to_string(sent), sent - 1)));
      ASSERT_TRUE(watcher.saw_in_order(sent)) << log.text() << " sent " << sent << " seen " << watcher.seen();
    }
    EXPECT_TRUE(log.has("can't keep up; disconnecting it"));
    EXPECT_EQ(log.text().find("connection 1 can't"), std::string::npos) << log.text();  // not the watcher
    ASSERT_TRUE(watcher.guest.client.send(set_name_batch(sent + 1, 1, "after", sent)));
    EXPECT_TRUE(watcher.saw_in_order(sent + 1)) << log.text();
  }
}

// The name the slow reader's changes set: larger than the most a socket
// here buffers (4 MiB), so that the hub's socket takes only a beginning of
// it at once; different for every change.
std::string long_name(std::uint64_t i) { return std::string(6000000, static_cast<char>('a' + i % 26)) + std::to_string(i); }

// Messages the hub sends straight to a socket that takes only part of them
// go on with the rest ahead of anything else: the guest reads every change
// whole and in order, with the answers to its pings between them.
TEST(HubLimits, AGuestWhoseSocketTakesPartOfEachMessageGetsEveryChangeWhole) {
  NetLimits limits = small_limits();
  limits.message_burst = 1e6;
  TestHub hub(limits);
  WsClient slow = stalled_guest(hub);
  std::string head;
  for (std::vector<std::uint8_t> byte; !head.ends_with("\r\n\r\n");) {
    ASSERT_TRUE(slow.read_exact(1, byte, 10s)) << head;
    head.push_back(static_cast<char>(byte[0]));
  }
  ASSERT_TRUE(head.starts_with("HTTP/1.1 101")) << head;
  ASSERT_TRUE(slow.read_until<ServerMessage::Welcome>().has_value());
  Joined sender = join(hub, "Sender");
  constexpr std::uint64_t kChanges = 6;
  std::uint64_t pongs = 0;
  for (std::uint64_t i = 1; i <= kChanges; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sender.client.send(set_name_batch(i, 1, long_name(i), i - 1)));
    ASSERT_TRUE(slow.send(ClientMessage{ClientMessage::Ping{}}));
    std::optional<ServerMessage::Changes> change;
    while (!change) {
      auto m = slow.read_message(20s);
      ASSERT_TRUE(m.has_value()) << "the stream broke before change " << i;
      if (std::holds_alternative<ServerMessage::Pong>(m->value)) ++pongs;
      if (auto* c = std::get_if<ServerMessage::Changes>(&m->value)) change = *c;
    }
    EXPECT_EQ(change->accepted.seq, i);
    ASSERT_EQ(change->accepted.changes.size(), 1u);
    const auto* set = std::get_if<collab::RecordOp::Set>(&change->accepted.changes[0].value);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->value.is_string());
    EXPECT_EQ(set->value.as_string(), long_name(i));
  }
  // The last ping's answer may still be on its way; every earlier one came.
  EXPECT_GE(pongs, kChanges - 1);
  ASSERT_TRUE(sender.client.read_until<ServerMessage::Changes>().has_value());
}

TEST(HubLimits, OverTheHubBudgetTheBiggestHolderIsShed) {
  LogCapture log;
  NetLimits limits = small_limits();
  limits.max_queued_bytes = 256u << 10;
  limits.message_burst = 1e6;
  TestHub hub(limits);
  Watcher watcher(hub);
  WsClient first = stalled_guest(hub);
  WsClient second = stalled_guest(hub);
  const std::string big(30000, 'b');
  // Which of the two stalled guests holds the most when the budget is
  // crossed depends on how much each one's socket took: when it is the one
  // being sent to, it goes with its own line, otherwise the other is shed.
  const auto dropped = [&] {
    const std::string text = log.text();
    return text.find("event=shed conn=") != std::string::npos ||
           text.find(" holds the most queued bytes; disconnecting it") != std::string::npos;
  };
  std::uint64_t sent = 0;
  while (sent < 3000 && !dropped()) {
    ++sent;
    ASSERT_TRUE(watcher.guest.client.send(set_name_batch(sent, 1, big + std::to_string(sent), sent - 1)));
    ASSERT_TRUE(watcher.saw_in_order(sent)) << log.text();
  }
  ASSERT_TRUE(dropped()) << log.text();
  const std::string text = log.text();
  if (text.find("event=shed conn=") != std::string::npos) {
    EXPECT_NE(text.find(" ip=127.0.0.1 reason=queued_bytes"), std::string::npos) << text;
  }
  ASSERT_TRUE(watcher.guest.client.send(set_name_batch(sent + 1, 1, "after", sent)));
  EXPECT_TRUE(watcher.saw_in_order(sent + 1)) << log.text();
}

TEST(HubLimits, ConnectionsPerAddressPendingBytesAndReservedRoom) {
  LogCapture log;
  NetLimits limits = small_limits();
  limits.max_connections_per_address = 2;
  TestHub hub(limits);
  Joined a = join(hub, "A");
  Joined b = join(hub, "B");
  WsClient third = WsClient::open(hub.port());
  ASSERT_TRUE(third.ok());  // the upgrade goes through, then the refusal
  auto refused = third.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "too many connections from your address: close some and try again");
  EXPECT_TRUE(log.has("event=refused ip=127.0.0.1 reason=connections_per_address"));
  ASSERT_TRUE(a.client.send(set_name_batch(1, 1, "still fine")));
  EXPECT_TRUE(b.client.read_until<ServerMessage::Changes>().has_value());

  NetLimits tight = small_limits();
  tight.max_inflight_bytes = 10;
  TestHub busy(tight);
  WsClient guest = WsClient::open(busy.port());
  ASSERT_TRUE(guest.send(hello(busy)));
  auto refused_busy = guest.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused_busy.has_value());
  EXPECT_EQ(refused_busy->reason, "the server is busy: try again in a moment");

  NetLimits reserved = small_limits();
  reserved.max_connections = 4;
  reserved.reserved_connections = 4;
  TestHub full(reserved);
  WsClient library = WsClient::open(full.port());
  ASSERT_TRUE(library.send(ClientMessage{ClientMessage::LibraryHello{2, full.key(), full.token(), "1"}}));
  auto refused_library = library.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused_library.has_value());
  EXPECT_EQ(refused_library->reason, "the server is busy: try again in a moment");
  EXPECT_NE(join(full, "Joins anyway").id, 0u);
}

TEST(HubLimits, OnlyTheTrustedProxyNamesTheClientAddress) {
  struct Case {
    std::optional<std::string> proxy;
    std::string header;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "X-Forwarded-For: 203.0.113.7\r\n", "ip=127.0.0.1 "},
      {"127.0.0.1", "X-Forwarded-For: 203.0.113.7, 10.0.0.1\r\n", "ip=203.0.113.7 "},
      {"127.0.0.1", "X-Forwarded-For:  [2001:db8::5]:443 \r\n", "ip=2001:db8::5 "},
      {"127.0.0.1", "X-Forwarded-For: 198.51.100.2:8080\r\n", "ip=198.51.100.2 "},
      {"127.0.0.1", "X-Forwarded-For: not-an-address\r\n", "ip=127.0.0.1 "},
      {"127.0.0.1", "X-Forwarded-For: 203.0.113.7\xc3\xa9\r\n", "ip=127.0.0.1 "},
      {"127.0.0.1", "", "ip=127.0.0.1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    LogCapture log;
    NetLimits limits = small_limits();
    if (c.proxy) limits.trusted_proxy = boost::asio::ip::make_address(*c.proxy);
    TestHub hub(limits);
    WsClient manager = WsClient::open(hub.port(), "/", c.header);
    ASSERT_TRUE(manager.ok());
    ASSERT_TRUE(manager.send(ClientMessage{ClientMessage::ManageHello{2, "key", "1"}}));
    ASSERT_TRUE(manager.read_until<ServerMessage::Refused>().has_value());
    EXPECT_TRUE(log.has("event=refused " + c.logged + "reason=server_key")) << log.text();
  }
}

TEST(HubLimits, MessageSizesAfterAdmission) {
  NetLimits limits = small_limits();
  TestHub hub(limits);
  // Before admission at most 64 KiB: a hello of 64 KiB + 1 is refused.
  WsClient large = WsClient::open(hub.port());
  std::vector<std::uint8_t> payload(64 * 1024 + 1, 0);
  ASSERT_TRUE(large.send_frame(2, payload));
  auto refused = large.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "message too large: this server takes at most 64 KiB at once here");

  // A keyless plugin-directory connection stays at 64 KiB afterwards.
  WsClient plugins = WsClient::open(hub.port());
  ASSERT_TRUE(plugins.send(ClientMessage{ClientMessage::PluginsHello{2, "", "1"}}));
  ASSERT_TRUE(plugins.read_until<ServerMessage::Plugins>().has_value());
  ASSERT_TRUE(plugins.send_frame(2, payload));
  auto plugins_refused = plugins.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(plugins_refused.has_value());
  EXPECT_EQ(plugins_refused->reason, "message too large: this server takes at most 64 KiB at once here");

  // A guest may send far more once in.
  Joined guest = join(hub, "Big");
  ASSERT_TRUE(guest.client.send(set_name_batch(1, 1, std::string(200000, 'x'))));
  EXPECT_TRUE(guest.client.read_until<ServerMessage::Changes>().has_value());
  // An undecodable message ends the connection with a plain text.
  ASSERT_TRUE(guest.client.send_frame(2, std::vector<std::uint8_t>{1, 99, 99}));
  auto unreadable = guest.client.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_EQ(unreadable->reason, "that message couldn't be read");
}

TEST(HubLimits, TheBiggestReaderIsShedWhenTheHubReadsTooMuch) {
  LogCapture log;
  NetLimits limits = small_limits();
  limits.max_reading_bytes = 100u << 10;
  TestHub hub(limits);
  Watcher watcher(hub);
  Joined big = join(hub, "Big");
  Joined small = join(hub, "Small");
  // Each announces a 200 KiB message and sends part of it.
  const auto header = [](std::uint64_t n) {
    std::string f{static_cast<char>(0x82), static_cast<char>(0x80 | 127)};
    for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>(n >> s));
    f.append(4, '\0');
    return f;
  };
  ASSERT_TRUE(big.client.send_raw(header(200u << 10) + std::string(80u << 10, '\0')));
  ASSERT_TRUE(small.client.send_raw(header(200u << 10) + std::string(30u << 10, '\0')));
  // Whichever read crosses the budget, the biggest reader goes: shed by
  // the other's read, or refused on its own.
  std::optional<ServerMessage::Refused> refused;
  while (auto m = big.client.read_message(20s)) {
    if (auto* r = std::get_if<ServerMessage::Refused>(&m->value)) refused = *r;
  }
  EXPECT_TRUE(log.text().find("event=shed conn=") != std::string::npos ||
              (refused && refused->reason == "the server is busy reading from others: try again in a moment"))
      << log.text();
  // The others go on.
  Joined other = join(hub, "Other");
  ASSERT_TRUE(other.client.send(set_name_batch(1, 1, "after the shedding")));
  EXPECT_TRUE(watcher.saw_in_order(1));
}

}  // namespace
}  // namespace sketvane::collab_net::testing
