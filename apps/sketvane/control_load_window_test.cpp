// Load on the control server of the real editor: eight clients on loopback
// at once, each sending a fixed number of requests one after the other, and
// every request must be answered. The figures (requests per second, the
// slowest answer) are printed for the record; nothing is asserted about
// them, since they say as much about the machine as about the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 1000;

bool answered_ok(const std::expected<json::Value, std::string>& reply) {
  if (!reply) return false;
  const json::Value* ok = reply->find("ok");
  return ok && ok->is_bool() && ok->as_bool() && reply->find("result");
}

TEST(ControlLoad, EightClientsSendAThousandInspectsEach) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  platform::testing::ScratchDir scratch;
  auto started = EditorProcess::start(xvfb.display(), scratch.path, {});
  ASSERT_TRUE(started) << started.error();
  EditorProcess& editor = **started;
  ASSERT_FALSE(editor.result("engine.execute", R"({"command":"file.new"})").is_null());

  // The editor's own test connection is one of the eight; the other seven
  // connect with the token the editor wrote.
  const std::string address = editor.control_address();
  const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  const auto env = platform::testing::env_of({{"XDG_RUNTIME_DIR", (scratch.path / "run").string()}});
  auto token_path = platform::control_token_path(port, env);
  ASSERT_TRUE(token_path);
  auto token = platform::read_control_token(*token_path);
  ASSERT_TRUE(token) << token.error();
  std::vector<platform::ControlClient> others;
  for (int i = 1; i < kClients; ++i) {
    auto client = platform::ControlClient::connect_with_token(address, *token, kEditorTimeout);
    ASSERT_TRUE(client) << client.error();
    // The token goes with the first request, right away: the editor drops a
    // connection whose token does not come within a few seconds.
    ASSERT_TRUE(answered_ok(client->call(
        json::Value(json::Object{{"id", json::Value(std::uint64_t(0))}, {"method", json::Value("window.list")}}))));
    others.push_back(std::move(*client));
  }

  std::atomic<int> failed{0};
  std::vector<Clock::duration> slowest(kClients, Clock::duration::zero());
  auto timed = [&](int who, auto&& call) {
    for (int n = 0; n < kRequestsPerClient; ++n) {
      const auto begun = Clock::now();
      if (!answered_ok(call(n))) failed.fetch_add(1);
      slowest[static_cast<std::size_t>(who)] = std::max(slowest[static_cast<std::size_t>(who)], Clock::now() - begun);
    }
  };
  const auto begun = Clock::now();
  std::vector<std::thread> threads;
  threads.emplace_back([&] { timed(0, [&](int) { return editor.call("document.inspect", R"({"depth":2})"); }); });
  for (int i = 1; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      platform::ControlClient& client = others[static_cast<std::size_t>(i - 1)];
      timed(i, [&](int n) {
        return client.call(json::Value(json::Object{{"id", json::Value(std::uint64_t(n))},
                                                    {"method", json::Value("document.inspect")},
                                                    {"params", json::Value(json::Object{{"depth", 2}})}}));
      });
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  EXPECT_EQ(failed.load(), 0);

  const double slowest_ms =
      std::chrono::duration<double, std::milli>(*std::max_element(slowest.begin(), slowest.end())).count();
  const double rate = kClients * kRequestsPerClient / seconds;
  std::printf("control load: %d clients x %d document.inspect in %.2f s: %.0f requests/s, slowest answer %.1f ms\n",
              kClients, kRequestsPerClient, seconds, rate, slowest_ms);
  ::testing::Test::RecordProperty("requests_per_second", std::to_string(rate));
  ::testing::Test::RecordProperty("slowest_answer_ms", std::to_string(slowest_ms));

  const auto status = editor.quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor.log();
}

}  // namespace
}  // namespace sketvane::app
