#include "mcp/attached.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "platform/control_token.hpp"
#include "platform/platform_test_support.hpp"

namespace sketvane::mcp {
namespace {

using json::Object;
using json::Value;

// What the fake editor does with one request: the bytes it writes back,
// then whether it hangs up.
struct Action {
  std::string bytes;
  bool close = false;
};

// A control server on a loopback port that serves one connection at a
// time, refuses a connection whose first line lacks the token, and answers
// by a script.
class FakeEditor {
 public:
  using Script = std::function<Action(const Value& request)>;

  FakeEditor(std::string token, Script script, std::uint16_t port = 0)
      : token_(std::move(token)), script_(std::move(script)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listen_fd_, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~FakeEditor() { stop(); }

  void stop() {
    if (!thread_.joinable()) return;
    ::shutdown(listen_fd_, SHUT_RDWR);
    {
      // An editor that quits drops its open connection too.
      std::lock_guard lock(mutex_);
      if (open_fd_ >= 0) ::shutdown(open_fd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listen_fd_);
  }

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<Value> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  void run() {
    for (;;) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      {
        std::lock_guard lock(mutex_);
        ++connections_;
        open_fd_ = fd;
      }
      serve(fd);
      {
        std::lock_guard lock(mutex_);
        open_fd_ = -1;
      }
      ::close(fd);
    }
  }

  void serve(int fd) {
    std::string buffer;
    bool first = true;
    for (;;) {
      const auto nl = buffer.find('\n');
      if (nl == std::string::npos) {
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      auto request = json::parse(std::string_view(buffer).substr(0, nl));
      buffer.erase(0, nl + 1);
      if (!request || !request->is_object()) return;
      if (first) {
        const Value* token = request->find(platform::kControlTokenMember);
        if (!token || !token->is_string() || token->as_string() != token_) return;
        request->mut_object().erase(platform::kControlTokenMember);
        first = false;
      } else if (request->find(platform::kControlTokenMember)) {
        return;  // the token goes with a connection's first request only
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
      }
      const Action action = script_(*request);
      if (!action.bytes.empty()) (void)::send(fd, action.bytes.data(), action.bytes.size(), MSG_NOSIGNAL);
      if (action.close) return;
    }
  }

  std::string token_;
  Script script_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Value> requests_;
  int connections_ = 0;
  int open_fd_ = -1;
};

class McpAttached : public ::testing::Test {
 protected:
  platform::testing::ScratchDir dir;
  platform::Environment env = platform::testing::env_of({{"XDG_RUNTIME_DIR", dir.path.string()}});

  void write_token(std::uint16_t port, std::string_view token) {
    auto path = platform::control_token_path(port, env);
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(platform::write_control_token(*path, token).has_value());
  }

  std::unique_ptr<AttachedBackend> attach(const FakeEditor& editor, AttachedTimeouts timeouts = {}) {
    auto backend = AttachedBackend::connect(editor.address(), env, timeouts);
    EXPECT_TRUE(backend.has_value()) << backend.error();
    return backend ? std::move(*backend) : nullptr;
  }
};

std::string outcome(const CallResult& r) { return r ? json::to_string(*r) : "error: " + r.error(); }

TEST_F(McpAttached, ReplyForms) {
  // The reply to request n is the n-th line of the table.
  const std::vector<std::string> replies = {
      R"({"ok":true})",
      R"({"ok":true,"result":5,"error":"x"})",
      R"({"ok":false})",
      R"({"ok":"true","result":1})",
      R"({"ok":false,"error":{"code":1}})",
      R"({"ok":false,"error":"no window 3"})",
      R"([1])",
      "{\"ok\":true,\"result\":[1]}\r",
      "not json",
      "",
      R"({"id":99,"ok":true,"result":"same connection"})",
  };
  const std::vector<std::string> expected = {
      "null",
      "5",
      "error: unknown error",
      "error: unknown error",
      "error: unknown error",
      "error: no window 3",
      "error: unknown error",
      "[1]",
      "error: bad reply from the app: expected ident at line 1 column 2",
      "error: bad reply from the app: EOF while parsing a value at line 1 column 0",
      "\"same connection\"",
  };
  FakeEditor editor("secret-1", [&](const Value& request) {
    return Action{replies.at(request.find("id")->as_u64() - 1) + "\n"};
  });
  write_token(editor.port(), "secret-1");
  auto backend = attach(editor);
  ASSERT_TRUE(backend);
  EXPECT_EQ(backend->describe(), "attached to the tallowbay UI app at " + editor.address());
  EXPECT_TRUE(backend->has_window());
  for (std::size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(replies[i]);
    EXPECT_EQ(outcome(backend->call("document.inspect", Value(Object{{"depth", Value(1)}}))), expected[i]);
  }
  // Bad replies keep the connection: one connection served them all.
  EXPECT_EQ(editor.connections(), 1);
  const auto requests = editor.requests();
  ASSERT_EQ(requests.size(), replies.size());
  EXPECT_EQ(json::to_string(requests[0]), R"({"id":1,"method":"document.inspect","params":{"depth":1}})");
}

TEST_F(McpAttached, AHangUpBeforeTheReplyFailsTheCallAndTheNextOneReconnects) {
  FakeEditor editor("t", [](const Value& request) {
    if (request.find("id")->as_u64() == 1) return Action{"", true};
    return Action{R"({"ok":true,"result":"again"})" "\n"};
  });
  write_token(editor.port(), "t");
  auto backend = attach(editor);
  ASSERT_TRUE(backend);
  EXPECT_EQ(outcome(backend->call("engine.execute", Value(Object{}))),
            "error: tallowbay UI control call `engine.execute` at " + editor.address() +
                " failed: control channel closed; the operation may have completed. Inspect the document before "
                "retrying.");
  EXPECT_FALSE(backend->connected());
  EXPECT_EQ(outcome(backend->call("ping", Value(Object{}))), "\"again\"");
  EXPECT_EQ(editor.connections(), 2);
  // Ids go on across connections.
  EXPECT_EQ(editor.requests().back().find("id")->as_u64(), 2u);
}

TEST_F(McpAttached, ALineAlreadyWaitingMakesTheNextCallReconnect) {
  FakeEditor editor("t", [](const Value& request) {
    const std::string id = std::to_string(request.find("id")->as_u64());
    // Two lines for the first request: the second must never be taken for
    // the answer to the next one.
    if (id == "1") return Action{R"({"ok":true,"result":"one"})" "\n" R"({"ok":true,"result":"stale"})" "\n"};
    return Action{R"({"ok":true,"result":")" + id + "\"}\n"};
  });
  write_token(editor.port(), "t");
  auto backend = attach(editor);
  ASSERT_TRUE(backend);
  EXPECT_EQ(outcome(backend->call("a", Value(Object{}))), "\"one\"");
  EXPECT_EQ(outcome(backend->call("b", Value(Object{}))), "\"2\"");
  EXPECT_EQ(editor.connections(), 2);
}

TEST_F(McpAttached, AnEditorRestartedOnTheSamePortIsPickedUpWithItsNewToken) {
  auto first = std::make_unique<FakeEditor>("old", [](const Value&) { return Action{R"({"ok":true,"result":1})" "\n"}; });
  const std::uint16_t port = first->port();
  write_token(port, "old");
  auto backend = attach(*first);
  ASSERT_TRUE(backend);
  EXPECT_EQ(outcome(backend->call("a", Value(Object{}))), "1");
  first.reset();

  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string down = outcome(backend->call("b", Value(Object{})));
  EXPECT_TRUE(down.starts_with("error: tallowbay UI app at " + address + " is not reachable: ")) << down;
  EXPECT_TRUE(down.ends_with(" (request was not sent; start it with `sketvane --control PORT`)")) << down;
  EXPECT_FALSE(backend->connected());

  FakeEditor second("new", [](const Value&) { return Action{R"({"ok":true,"result":2})" "\n"}; }, port);
  write_token(port, "new");
  EXPECT_EQ(outcome(backend->call("c", Value(Object{}))), "2");
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(second.requests()[0].find("id")->as_u64(), 3u);
}

TEST_F(McpAttached, AReplyThatNeverComesFailsTheCallAfterTheTimeOut) {
  FakeEditor editor("t", [](const Value& request) {
    if (request.find("id")->as_u64() == 1) return Action{};  // stalls
    return Action{R"({"ok":true,"result":"fresh"})" "\n"};
  });
  write_token(editor.port(), "t");
  // A short time-out stands in for the real one; the editor never answers,
  // so nothing here depends on how fast the machine is.
  auto backend = attach(editor, AttachedTimeouts{.connect = std::chrono::milliseconds(800),
                                                 .io = std::chrono::milliseconds(300)});
  ASSERT_TRUE(backend);
  const std::string late = outcome(backend->call("slow", Value(Object{})));
  EXPECT_TRUE(late.starts_with("error: tallowbay UI control call `slow` at " + editor.address() + " failed: ")) << late;
  EXPECT_FALSE(backend->connected());
  EXPECT_EQ(outcome(backend->call("next", Value(Object{}))), "\"fresh\"");
}

TEST_F(McpAttached, OnlyLoopbackAddressesAreTried) {
  // Documentation address: refused before any packet could be sent.
  auto refused = AttachedBackend::connect("192.0.2.7:4100", env);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "192.0.2.7 is not a loopback address: the control port listens on this machine only, and its token is "
            "never sent over a network");
  auto no_token = AttachedBackend::connect("127.0.0.1:1", env);
  ASSERT_FALSE(no_token.has_value());
  EXPECT_TRUE(no_token.error().starts_with("no control token: ")) << no_token.error();
}

}  // namespace
}  // namespace sketvane::mcp
