#include "sketvane/control_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "platform/control_client.hpp"
#include "platform/control_token.hpp"
#include "platform/platform_test_support.hpp"
#include "sketvane/control_bridge.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using base::json::Array;
using base::json::Object;
using base::json::Value;
using namespace std::chrono_literals;

constexpr const char* kToken = "0123456789abcdef";

// A plain loopback client.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool connected() const { return connected_; }
  void send(std::string_view text) {
    while (!text.empty()) {
      ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The next line without its "\n"; none when the server closed the
  // connection (or nothing came within the generous limit).
  std::optional<std::string> line() {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // True when the server closed the connection without sending a byte.
  bool closed_silently() { return !line() && buffer_.empty(); }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// A UI thread that answers every request: "echo" gives its params back,
// "fail" gives an error, anything else the unknown-method error.
class FakeUi {
 public:
  explicit FakeUi(std::shared_ptr<ControlQueue> queue) : queue_(std::move(queue)) {
    thread_ = std::jthread([this](std::stop_token st) {
      std::vector<ui::control::ControlCall> held;
      while (!st.stop_requested()) {
        take_control_requests(*queue_, held);
        for (auto& r : held) {
          if (r.method == "echo") {
            r.reply(r.params);
          } else if (r.method == "fail") {
            r.reply(std::unexpected(std::string("it failed")));
          } else {
            r.reply(std::unexpected("unknown method `" + r.method + "`"));
          }
        }
        held.clear();
        std::this_thread::sleep_for(1ms);
      }
    });
  }

 private:
  std::shared_ptr<ControlQueue> queue_;
  std::jthread thread_;
};

struct Server {
  explicit Server(ControlSettings settings = {.timeout = 20s, .max_line = kMaxControlLine, .token = kToken}) {
    auto s = ControlServer::start("127.0.0.1", 0, queue, slot, std::move(settings));
    EXPECT_TRUE(s) << s.error();
    if (s) server = std::move(*s);
  }
  std::uint16_t port() const { return server ? server->port() : 0; }
  std::shared_ptr<ControlQueue> queue = std::make_shared<ControlQueue>();
  std::shared_ptr<UiContextSlot> slot = std::make_shared<UiContextSlot>();
  std::unique_ptr<ControlServer> server;
};

std::string hello(std::string_view rest = R"("method":"echo","id":0)") {
  return std::string(R"({"token":")") + kToken + "\"," + std::string(rest) + "}\n";
}

TEST(ControlServer, AnswersLineByLine) {
  Server s;
  FakeUi ui(s.queue);
  Client c(s.port());
  ASSERT_TRUE(c.connected());
  c.send(hello());
  EXPECT_EQ(c.line(), R"({"id":0,"ok":true,"result":{}})");
  struct Case {
    std::string send;
    std::string want;
  };
  const Case cases[] = {
      {R"({"id":"a","method":"echo","params":[1,{"b":2,"a":1}]})" "\n",
       R"({"id":"a","ok":true,"result":[1,{"a":1,"b":2}]})"},
      {R"({"id":7,"method":"fail"})" "\r\n", R"({"error":"it failed","id":7,"ok":false})"},
      {R"({"method":"echo"})" "\n", R"({"id":null,"ok":true,"result":{}})"},
      {"   \r\n\n[1,2]\n", R"({"error":"unknown method ``","id":null,"ok":false})"},
      {"42\n", R"({"error":"unknown method ``","id":null,"ok":false})"},
      {R"({"method":7,"id":[1]})" "\n", R"({"error":"unknown method ``","id":[1],"ok":false})"},
  };
  for (const auto& k : cases) {
    c.send(k.send);
    EXPECT_EQ(c.line(), k.want) << k.send;
  }
  // Nesting deeper than every reader allows is bad JSON like any other.
  c.send(std::string(200, '[') + std::string(200, ']') + "\n");
  auto deep = c.line();
  ASSERT_TRUE(deep);
  EXPECT_NE(deep->find("recursion limit exceeded"), std::string::npos) << *deep;
  // Two values on one line: "bad JSON" with the reader's position, and the
  // connection goes on.
  c.send("{} {}\n");
  EXPECT_EQ(c.line(), R"({"error":"bad JSON: trailing characters at line 1 column 4","id":null,"ok":false})");
  c.send(R"({"method":"echo","id":1})" "\n");
  EXPECT_EQ(c.line(), R"({"id":1,"ok":true,"result":{}})");
}

TEST(ControlServer, RefusesConnectionsWithoutTheToken) {
  Server s;
  FakeUi ui(s.queue);
  const std::string first_lines[] = {
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "POST /x HTTP/1.1\r\nContent-Type: text/plain\r\n\r\n{\"method\":\"echo\"}\n",
      R"({"method":"echo","id":1})" "\n",
      R"({"token":"wrong","method":"echo"})" "\n",
      R"({"token":"0123456789abcdeF","method":"echo"})" "\n",
      R"({"token":0,"method":"echo"})" "\n",
      "[\"0123456789abcdef\"]\n",
      "\n" + hello(),
      "\xff\xfe\n",
  };
  for (const auto& first : first_lines) {
    Client c(s.port());
    ASSERT_TRUE(c.connected());
    c.send(first);
    EXPECT_TRUE(c.closed_silently()) << first;
  }
  // A server without a token refuses everybody.
  Server open({.timeout = 20s, .max_line = kMaxControlLine, .token = ""});
  Client c(open.port());
  c.send(R"({"token":"","method":"echo"})" "\n");
  EXPECT_TRUE(c.closed_silently());
}

TEST(ControlServer, ListensOnTheLoopbackInterfaceOnly) {
  auto queue = std::make_shared<ControlQueue>();
  auto slot = std::make_shared<UiContextSlot>();
  for (const char* address : {"0.0.0.0", "::", "192.168.1.20", "localhost"}) {
    EXPECT_FALSE(ControlServer::start(address, 0, queue, slot, {.token = kToken})) << address;
  }
  Server s;
  Client probe(s.port());
  EXPECT_TRUE(probe.connected());
}

// An editor started again on the port right after the last one ended
// listens at once, although a connection the old one closed first still
// waits out its close on that port: an agent attached to the port picks
// the new editor up. Binding used to fail for about a minute ("Address
// already in use").
TEST(ControlServer, AServerStartedAgainOnThePortListensAtOnce) {
  std::uint16_t port = 0;
  {
    Server s;
    FakeUi ui(s.queue);
    port = s.port();
    ASSERT_NE(port, 0);
    // The server closes this connection first, which leaves the port's
    // side of it waiting.
    Client refused(port);
    ASSERT_TRUE(refused.connected());
    refused.send(R"({"token":"wrong","method":"echo"})" "\n");
    EXPECT_TRUE(refused.closed_silently());
  }
  auto queue = std::make_shared<ControlQueue>();
  auto slot = std::make_shared<UiContextSlot>();
  auto again = ControlServer::start("127.0.0.1", port, queue, slot, {.timeout = 20s, .max_line = kMaxControlLine,
                                                                     .token = kToken});
  ASSERT_TRUE(again) << again.error();
  FakeUi ui(queue);
  Client c(port);
  ASSERT_TRUE(c.connected());
  c.send(hello());
  EXPECT_EQ(c.line(), R"({"id":0,"ok":true,"result":{}})");
}

TEST(ControlServer, LimitsLineLength) {
  Server s({.timeout = 20s, .max_line = 60, .token = kToken});
  FakeUi ui(s.queue);
  Client c(s.port());
  c.send(hello());
  ASSERT_TRUE(c.line());
  std::string exact = R"({"method":"echo","params":")";
  exact += std::string(60 - exact.size() - 2, 'x') + "\"}";
  ASSERT_EQ(exact.size(), 60u);
  c.send(exact + "\n");
  EXPECT_EQ(c.line(), R"({"id":null,"ok":true,"result":")" + std::string(60 - 29, 'x') + "\"}");
  c.send(exact + " \n");
  EXPECT_EQ(c.line(), R"({"error":"message too large","id":null,"ok":false})");
  EXPECT_FALSE(c.line());
}

TEST(ControlServer, TheNinthConnectionIsClosed) {
  Server s;
  FakeUi ui(s.queue);
  std::vector<std::unique_ptr<Client>> clients;
  for (std::size_t i = 0; i < kMaxControlConnections; ++i) {
    clients.push_back(std::make_unique<Client>(s.port()));
    clients.back()->send(hello());
    ASSERT_TRUE(clients.back()->line());  // served, so its thread runs
  }
  Client ninth(s.port());
  ASSERT_TRUE(ninth.connected());
  ninth.send(hello());
  EXPECT_TRUE(ninth.closed_silently());

  // Once one of the eight ends, a new connection is served. Its thread may
  // take a moment to finish, so try a bounded number of times.
  clients.front()->close();
  bool served = false;
  for (int attempt = 0; attempt < 200 && !served; ++attempt) {
    Client next(s.port());
    next.send(hello());
    served = next.line().has_value();
    if (!served) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(served);
}

// A connection that does not send its token line is closed after the
// token time-out, long before the idle time-out, and so is one that
// trickles its first line a byte at a time.
TEST(ControlServer, SilentConnectionsGiveTheirSlotsUpSoon) {
  // The idle time-out is far longer than this test may take, so a slot that
  // only it freed would fail the test.
  Server s({.timeout = 10min, .token_timeout = 1s, .max_line = kMaxControlLine, .token = kToken});
  FakeUi ui(s.queue);
  std::vector<std::unique_ptr<Client>> silent;
  for (std::size_t i = 0; i < kMaxControlConnections; ++i) {
    silent.push_back(std::make_unique<Client>(s.port()));
    ASSERT_TRUE(silent.back()->connected());
  }
  // The real client tries again until it is served: at most 1,200 tries a
  // tenth of a second apart (two minutes, far above the one-second token
  // wait and far below the idle time-out).
  bool served = false;
  for (int attempt = 0; attempt < 1200 && !served; ++attempt) {
    Client real(s.port());
    real.send(hello());
    served = real.line() == R"({"id":0,"ok":true,"result":{}})";
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served);
  for (auto& c : silent) EXPECT_TRUE(c->closed_silently());

  // The whole first line must come within the token time-out: one byte each
  // tenth of a second takes five seconds for this line, and the connection
  // is closed before it is complete.
  Client trickle(s.port());
  ASSERT_TRUE(trickle.connected());
  std::jthread sender([&trickle, line = hello()](std::stop_token st) {
    for (char c : line) {
      if (st.stop_requested()) return;
      trickle.send(std::string_view(&c, 1));
      std::this_thread::sleep_for(100ms);
    }
  });
  EXPECT_TRUE(trickle.closed_silently());
  sender.request_stop();
}

// Connections that have not shown the token wait apart from the clients:
// eight of them beside the owner's client, opened again and again, neither
// hold up the owner's client nor keep a new one out. The token wait is far
// longer than this test may take, so only their being kept apart lets the
// owner's new clients in, each on its first try.
TEST(ControlServer, ConnectionsWithoutTheTokenTakeNoClientsPlace) {
  Server s({.timeout = 10min, .token_timeout = 10min, .max_line = kMaxControlLine, .token = kToken});
  FakeUi ui(s.queue);
  Client owner(s.port());
  owner.send(hello());
  ASSERT_EQ(owner.line(), R"({"id":0,"ok":true,"result":{}})");
  std::vector<std::unique_ptr<Client>> strangers;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (std::size_t i = 0; i < kMaxControlConnections; ++i) {
      strangers.push_back(std::make_unique<Client>(s.port()));
      ASSERT_TRUE(strangers.back()->connected());
      // A stranger's first line without the token, or only part of one.
      if (i % 2 == 0) strangers.back()->send(R"({"method":"echo")");
    }
    const std::string id = std::to_string(round + 1);
    owner.send(R"({"method":"echo","id":)" + id + "}\n");
    EXPECT_EQ(owner.line(), R"({"id":)" + id + R"(,"ok":true,"result":{}})");
    Client again(s.port());
    again.send(hello());
    EXPECT_EQ(again.line(), R"({"id":0,"ok":true,"result":{}})");
  }
  // The strangers that gave way were closed without a word; at most four
  // still wait, the newest.
  for (std::size_t i = 0; i + kMaxWaitingControlConnections < strangers.size(); ++i)
    EXPECT_TRUE(strangers[i]->closed_silently()) << i;
}

TEST(ControlServer, TimesOut) {
  Server s({.timeout = 200ms, .max_line = kMaxControlLine, .token = kToken});
  // Nobody sends a byte: the connection is closed.
  Client idle(s.port());
  EXPECT_TRUE(idle.closed_silently());

  // No UI runs: the request gets the time-out error with its own id, and
  // the abandoned request is dropped before a UI would take it.
  Client c(s.port());
  c.send(hello(R"("method":"echo","id":"q")"));
  EXPECT_EQ(c.line(), R"x({"error":"timed out waiting for the UI (is the window visible?)","id":"q","ok":false})x");
  std::vector<ui::control::ControlCall> held;
  take_control_requests(*s.queue, held);
  EXPECT_TRUE(held.empty());
}

TEST(ControlServer, RefusesARequestWhileEightWait) {
  ControlQueue queue;
  UiContextSlot slot;
  int repaints = 0;
  slot.request_repaint = [&] { ++repaints; };
  for (std::size_t i = 0; i < kMaxQueuedControlRequests; ++i) queue.requests.push_back(std::make_unique<ControlRequest>());
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const ControlSettings settings{.timeout = 20s, .max_line = kMaxControlLine, .token = kToken};
  std::thread server([&] { serve_control_connection(fds[0], queue, slot, settings); });
  std::string lines = hello(R"("method":"echo","id":"first")");
  lines += R"({"method":"echo","id":2})" "\n";
  ASSERT_EQ(::send(fds[1], lines.data(), lines.size(), 0), static_cast<ssize_t>(lines.size()));
  ::shutdown(fds[1], SHUT_WR);
  std::string got;
  char chunk[512];
  for (ssize_t n; (n = ::recv(fds[1], chunk, sizeof chunk, 0)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
  server.join();
  ::close(fds[1]);
  EXPECT_EQ(got,
            R"({"error":"control request queue is full","id":"first","ok":false})" "\n"
            R"({"error":"control request queue is full","id":2,"ok":false})" "\n");
  EXPECT_EQ(repaints, 0);
  // Once the waiting requests are given up, the queue takes new ones.
  for (auto& r : queue.requests) r->abandoned->store(true);
  std::vector<ui::control::ControlCall> held;
  take_control_requests(queue, held);
  EXPECT_TRUE(held.empty() && queue.requests.empty());
}

TEST(ControlRequests, TakesAtMostEightLeavingTheRestQueued) {
  ControlQueue queue;
  for (int i = 0; i < 10; ++i) {
    auto r = std::make_unique<ControlRequest>();
    r->id = Value(i);
    if (i == 1) r->abandoned->store(true);
    queue.requests.push_back(std::move(r));
  }
  std::vector<ui::control::ControlCall> held(2);
  held[1].abandoned->store(true);
  take_control_requests(queue, held);
  ASSERT_EQ(held.size(), 8u);
  EXPECT_EQ(held[1].id, Value(0));
  EXPECT_EQ(held[2].id, Value(2));  // the abandoned one was dropped
  EXPECT_EQ(held[7].id, Value(7));
  ASSERT_EQ(queue.requests.size(), 2u);
  EXPECT_EQ(queue.requests.front()->id, Value(8));
}

TEST(ControlClient, ShowsTheTokenFromTheUsersFileOnItsFirstRequest) {
  Server s;
  FakeUi ui(s.queue);
  platform::testing::ScratchDir dir;
  const auto env = platform::testing::env_of({{"XDG_RUNTIME_DIR", dir.path.string()}});
  const std::string address = "127.0.0.1:" + std::to_string(s.port());

  // No token file: no connection is tried.
  auto none = platform::ControlClient::connect(address, env);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().starts_with("no control token: ")) << none.error();

  auto path = platform::control_token_path(s.port(), env);
  ASSERT_TRUE(path);
  ASSERT_TRUE(platform::write_control_token(*path, kToken));
  auto client = platform::ControlClient::connect(address, env);
  ASSERT_TRUE(client) << client.error();
  for (int i = 0; i < 2; ++i) {
    auto reply = client->call(Value(Object{{"id", i}, {"method", "echo"}, {"params", Object{{"n", i}}}}));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(base::json::to_string(*reply), R"({"id":)" + std::to_string(i) + R"(,"ok":true,"result":{"n":)" +
                                                 std::to_string(i) + "}}");
  }
  // The server checks the token; the client says so when it is stale.
  ASSERT_TRUE(platform::write_control_token(*path, "stale"));
  auto stale = platform::ControlClient::connect(address, env);
  ASSERT_TRUE(stale);
  auto refused = stale->call(Value(Object{{"method", "echo"}}));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the app closed the connection")) << refused.error();
  EXPECT_FALSE(stale->call(Value(Array{})));
}

TEST(ControlClient, SplitsAddresses) {
  using Split = std::pair<std::string, std::uint16_t>;
  EXPECT_EQ(platform::split_control_address("127.0.0.1:4100"), Split("127.0.0.1", 4100));
  EXPECT_EQ(platform::split_control_address("localhost:0"), Split("localhost", 0));
  EXPECT_EQ(platform::split_control_address("[::1]:7"), Split("::1", 7));
  for (std::string_view bad : {"4100", ":4100", "host:", "host:65536", "host:-1", "host:12x"}) {
    EXPECT_FALSE(platform::split_control_address(bad)) << bad;
  }
  // A NUL would end the host where the resolver reads it; the refusal
  // quotes the address with its control characters escaped.
  using namespace std::string_literals;
  for (const std::string& bad : {"127.0.0.1\0.evil:4100"s, "127.0.0.1\n:4100"s, "\x1b[2J127.0.0.1:4100"s}) {
    auto split = platform::split_control_address(bad);
    ASSERT_FALSE(split) << bad;
    EXPECT_EQ(split.error().find_first_of("\0\n\x1b"s), std::string::npos) << split.error();
  }
}

}  // namespace
}  // namespace sketvane::app
