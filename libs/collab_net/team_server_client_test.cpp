#include "collab_net/team_server_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/thread.hpp"
#include "collab_net/library_answer_wire.hpp"
#include "collab_net/net_services.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::collab_net {
namespace {

using engine::LibraryServerAnswer;
using testing::Behaviour;
using testing::FakeTeamServer;

std::vector<std::uint8_t> wire(const LibraryServerAnswer& a) {
  std::vector<std::uint8_t> out;
  encode_library_answer(a, out);
  return out;
}

// Sends the link's text; reads library answers. Records the thread it
// encoded on.
struct TestCodec {
  std::shared_ptr<std::vector<std::string>> threads = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

  WireCodec codec() const {
    return WireCodec{
        .encode = [t = threads, m = mutex](const engine::ServerRequest& r)
            -> std::expected<std::vector<std::uint8_t>, std::string> {
          {
            std::lock_guard lock(*m);
            t->push_back(base::current_thread_name());
          }
          const std::string a = request_address(r);
          return std::vector<std::uint8_t>(a.begin(), a.end());
        },
        .decode = [](const engine::ServerRequest&,
                     std::span<const std::uint8_t> bytes) -> engine::ServerReply {
          auto a = decode_library_answer(bytes);
          if (!a) return std::unexpected("the server's answer couldn't be read: " + a.error());
          return engine::ServerAnswer{engine::ServerAnswer::Library{std::move(*a)}};
        },
    };
  }
};

engine::ServerRequest fetch(std::string link) {
  return {engine::ServerRequest::Library{.link = std::move(link), .operation = engine::LibraryFetch{}}};
}

ChannelSettings quick() {
  return {.connect_timeout = std::chrono::milliseconds(300),
          .total_timeout = std::chrono::milliseconds(600),
          .max_answer_bytes = 1024};
}

TEST(TeamServerChannel, AnExchangeSendsOneMessageAndReadsTheAnswer) {
  const LibraryServerAnswer answer{LibraryServerAnswer::Library{.version = 9, .archive = {1, 2, 3}}};
  FakeTeamServer server(Behaviour::Answer, wire(answer));
  TestCodec codec;
  auto reply = run_server_request(fetch(server.address()), codec.codec(), quick());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(std::get<engine::ServerAnswer::Library>(reply->value).answer, answer);
  // The upgrade asks for the address's path and query on its host and port.
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_TRUE(request.starts_with("GET /library?file=f HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(std::string(received[0].begin(), received[0].end()), server.address());

  // A message of several frames' worth goes out whole.
  std::vector<std::uint8_t> big(200'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  FakeTeamServer echo(Behaviour::Answer, wire(answer));
  auto bytes = exchange(*parse_server_endpoint(echo.address()), big, quick());
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  ASSERT_EQ(echo.received().size(), 1u);
  EXPECT_EQ(echo.received()[0], big);
}

TEST(TeamServerChannel, BadServersEndInAnErrorWithinTheTimeOuts) {
  const std::string refused = "ws://127.0.0.1:" + std::to_string(FakeTeamServer::closed_port()) + "/";
  TestCodec codec;
  EXPECT_EQ(run_server_request(fetch(refused), codec.codec(), quick()).error(),
            "the server refused the connection");

  struct Case {
    Behaviour behaviour;
    std::vector<std::uint8_t> answer;
    std::string scheme;
    std::string error;  // empty: any error
  };
  const std::vector<Case> cases = {
      {Behaviour::Silent, {}, "ws", "the server took too long to answer"},
      {Behaviour::NoAnswer, {}, "ws", "the server took too long to answer"},
      {Behaviour::Answer, std::vector<std::uint8_t>(4096, 3), "ws", "the server's answer is too large"},
      // Refused from the frame's header, before anything is read or kept.
      {Behaviour::HugeFrame, {}, "ws", "the server's answer is too large"},
      {Behaviour::Answer,
       {0xff, 0xff},
       "ws",
       "the server's answer couldn't be read: can't decode: Hit the end of buffer, expected more data"},
      {Behaviour::TextFrame, {'h', 'i'}, "ws", "the server answered with text, not a message"},
      {Behaviour::Declined, {}, "ws", ""},
      // TLS asked of a server that never answers it.
      {Behaviour::Silent, {}, "wss", "the server took too long to answer"},
      // TLS asked of a websocket server without it: the handshake fails.
      {Behaviour::Answer, {}, "wss", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    FakeTeamServer server(cases[i].behaviour, cases[i].answer);
    const auto started = std::chrono::steady_clock::now();
    auto reply = run_server_request(fetch(server.address(cases[i].scheme)), codec.codec(), quick());
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(reply.has_value()) << i;
    if (!cases[i].error.empty()) {
      EXPECT_EQ(reply.error(), cases[i].error) << i;
    }
    // The total time-out is 600 ms; the slack is for loaded machines.
    EXPECT_LT(took, std::chrono::milliseconds(5'000)) << i;
  }
}

TEST(TeamServerChannel, AServerThatNeverClosesDoesNotHoldTheAnswerBack) {
  const LibraryServerAnswer answer{LibraryServerAnswer::Empty{}};
  FakeTeamServer server(Behaviour::AnswerNoClose, wire(answer));
  TestCodec codec;
  ChannelSettings settings = quick();
  settings.total_timeout = std::chrono::milliseconds(20'000);
  const auto started = std::chrono::steady_clock::now();
  auto reply = run_server_request(fetch(server.address()), codec.codec(), settings);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(std::get<engine::ServerAnswer::Library>(reply->value).answer, answer);
  // The closing handshake waits for the connect time-out (300 ms) at most.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5'000));
}

TEST(TeamServerChannel, AnUntrustedCertificateIsRefused) {
  FakeTeamServer server(Behaviour::UntrustedTls);
  TestCodec codec;
  auto reply = run_server_request(fetch(server.address("wss")), codec.codec(), quick());
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "the server's certificate isn't trusted (or doesn't name the server)");
  EXPECT_EQ(server.connections(), 1);
  EXPECT_FALSE(server.tls_accepted());
}

TEST(TeamServerChannel, EndpointsAreReadFromWebsocketAddresses) {
  struct Case {
    std::string_view address;
    bool ok;
    bool secure;
    std::string_view host, port, target;
  };
  const std::vector<Case> cases = {
      {"ws://127.0.0.1:4000/lib?file=f", true, false, "127.0.0.1", "4000", "/lib?file=f"},
      {"wss://team.example", true, true, "team.example", "443", "/"},
      {"ws://h?x=1", true, false, "h", "80", "/?x=1"},
      {"ws://[::1]:99/", true, false, "::1", "99", "/"},
      {"ws://[::1]/", true, false, "::1", "80", "/"},
      {"http://h/", false, false, "", "", ""},
      {"sketvane://join?host=1.2.3.4:5", false, false, "", "", ""},
      {"ws://h:0/", false, false, "", "", ""},
      {"ws://h:70000/", false, false, "", "", ""},
      {"ws://h:x/", false, false, "", "", ""},
      {"ws:///path", false, false, "", "", ""},
      // Nothing that could end a line of the upgrade request.
      {"ws://h/p\r\nX-Injected: 1", false, false, "", "", ""},
      {"ws://h\n/", false, false, "", "", ""},
      {"ws://h /", false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    auto e = parse_server_endpoint(c.address);
    ASSERT_EQ(e.has_value(), c.ok) << c.address;
    if (!c.ok) continue;
    EXPECT_EQ(e->secure, c.secure) << c.address;
    EXPECT_EQ(e->host, c.host) << c.address;
    EXPECT_EQ(e->port, c.port) << c.address;
    EXPECT_EQ(e->target, c.target) << c.address;
  }
  // A refused address is quoted with its token hidden: the text may be
  // logged.
  EXPECT_EQ(parse_server_endpoint("https://h/f?token=s3cret&file=1").error(),
            "`https://h/f?token=\u2026&file=1` is not a ws:// or wss:// server address");
  EXPECT_EQ(parse_server_endpoint("ws://h:x/f?token=s3cret").error(),
            "`ws://h:x/f?token=\u2026` has no usable port");
}

// Waits for the background threads, as the editor's frames would.
std::vector<engine::NetResult> wait_for(TeamServerClient& client, std::size_t n) {
  std::vector<engine::NetResult> all;
  for (int i = 0; i < 1000 && all.size() < n; ++i) {
    for (auto& r : client.take_results()) all.push_back(std::move(r));
    if (all.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return all;
}

TEST(TeamServerClientTest, RequestsRunOnNamedThreadsAndReportThroughTheQueue) {
  FakeTeamServer server(Behaviour::Answer, wire({LibraryServerAnswer::Unchanged{.version = 4}}));
  TestCodec codec;
  TeamServerClient client(codec.codec(), quick());
  ASSERT_TRUE(client.spawn_request(7, fetch(server.address())));
  auto results = wait_for(client, 1);
  ASSERT_EQ(results.size(), 1u);
  auto& done = std::get<engine::RequestFinished>(results[0]);
  EXPECT_EQ(done.job_id, 7u);
  ASSERT_TRUE(done.reply.has_value()) << done.reply.error();
  EXPECT_EQ(std::get<engine::ServerAnswer::Library>(done.reply->value).answer,
            (LibraryServerAnswer{LibraryServerAnswer::Unchanged{.version = 4}}));

  // Two libraries in the background, in order, on one fetch thread; the
  // second fails.
  client.fetch_team_libraries(
      {{.link = server.address(), .known_version = std::nullopt, .local_state = std::nullopt},
       {.link = "http://not-a-server/", .known_version = std::nullopt, .local_state = std::nullopt}});
  results = wait_for(client, 2);
  ASSERT_EQ(results.size(), 2u);
  auto& first = std::get<engine::LibraryFetched>(results[0]);
  EXPECT_EQ(first.link, server.address());
  EXPECT_TRUE(first.reply.has_value());
  auto& second = std::get<engine::LibraryFetched>(results[1]);
  ASSERT_FALSE(second.reply.has_value());
  EXPECT_EQ(second.reply.error(), "`http://not-a-server/` is not a ws:// or wss:// server address");

  std::lock_guard lock(*codec.mutex);
  ASSERT_EQ(codec.threads->size(), 2u);
  EXPECT_EQ((*codec.threads)[0], "server-request");
  EXPECT_EQ((*codec.threads)[1], "library-fetch");
  // Nothing here ever left this machine.
  for (const auto& message : server.received())
    EXPECT_TRUE(std::string(message.begin(), message.end()).starts_with("ws://127.0.0.1:"));
}

TEST(TeamServerClientTest, ASlowServerDoesNotHoldTheCaller) {
  FakeTeamServer server(Behaviour::NoAnswer);
  TestCodec codec;
  TeamServerClient client(codec.codec(), quick());
  ASSERT_TRUE(client.spawn_request(1, fetch(server.address())));  // returns at once
  auto results = wait_for(client, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(std::get<engine::RequestFinished>(results[0]).reply.has_value());
}

TEST(TeamServerClientTest, WithoutACodecNothingIsSent) {
  FakeTeamServer server(Behaviour::Answer, wire({LibraryServerAnswer::Empty{}}));
  TeamServerClient client(WireCodec{}, quick());
  auto reply = client.run_request(fetch(server.address()));
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "this program can't talk to team servers");
  EXPECT_EQ(server.connections(), 0);
}

// The shipped programs' services: the client as this build has it, whose
// threads wake the caller once their result waits in the queue.
TEST(TeamServerClientTest, TheProgramsServicesWakeTheirCallerForEachResult) {
  FakeTeamServer server(Behaviour::Answer, wire({LibraryServerAnswer::Empty{}}));
  struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
  };
  auto wakes = std::make_shared<Wakes>();
  const engine::EngineServices services = program_engine_services([wakes] {
    std::lock_guard lock(wakes->mutex);
    ++wakes->count;
    wakes->woken.notify_all();
  });
  ASSERT_TRUE(services.net);
  EXPECT_TRUE(services.library.read_file && services.library.read_pack);
  EXPECT_EQ(services.net->run_request(fetch(server.address())).error(), "this program can't talk to team servers");
  ASSERT_TRUE(services.net->spawn_request(3, fetch(server.address())));
  {
    std::unique_lock lock(wakes->mutex);
    // A bound on a wait for the thread, not a measure of its speed.
    ASSERT_TRUE(wakes->woken.wait_for(lock, std::chrono::seconds(60), [&] { return wakes->count == 1; }));
  }
  auto results = services.net->take_results();
  ASSERT_EQ(results.size(), 1u);
  const auto& done = std::get<engine::RequestFinished>(results[0]);
  EXPECT_EQ(done.job_id, 3u);
  EXPECT_EQ(done.reply.error(), "this program can't talk to team servers");
  EXPECT_EQ(server.connections(), 0);
}

// Fetches the library named by "link" and reports its version.
engine::CommandResult cmd_fetch(engine::Engine& e, const base::json::Value& args) {
  auto lib = engine::fetch_team_library(e, args.as_object().find("link")->as_string(), false);
  if (!lib) return std::unexpected(lib.error());
  return base::json::Value((*lib)->manifest.version);
}

TEST(TeamServerClientTest, AWaitingCommandResumesWithTheServersAnswer) {
  FakeTeamServer server(Behaviour::Answer,
                        wire({LibraryServerAnswer::Library{.version = 5, .archive = {5}}}));
  static const engine::CommandRegistry registry = [] {
    engine::CommandRegistry r;
    r.add({.id = "test.fetch", .label = "Fetch", .handler = cmd_fetch});
    return r;
  }();
  TestCodec codec;
  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>(codec.codec(), quick());
  services.library.read_pack = [](std::span<const std::uint8_t> b) -> engine::LibraryServices::Read {
    doc::PublishedLibrary lib;
    lib.manifest.version = b.empty() ? 0 : b[0];
    return lib;
  };
  engine::Engine e = engine::Engine::from_document(doc::Document("Doc"), std::move(services));
  e.commands = &registry;

  const base::json::Value args(base::json::Object{{"link", server.address()}});
  ASSERT_FALSE(engine::start_waiting_command(e, "test.fetch", args).has_value());
  EXPECT_TRUE(engine::is_command_waiting(e, "test.fetch"));
  std::vector<engine::FinishedCommand> done;
  for (int i = 0; i < 1000 && done.empty(); ++i) {
    done = engine::apply_background_results(e);
    if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error().to_string();
  EXPECT_EQ(done[0].outcome->as_u64(), 5u);
  EXPECT_FALSE(engine::is_command_waiting(e, "test.fetch"));
  EXPECT_TRUE(e.library_cache.contains(server.address()));
  EXPECT_EQ(server.connections(), 1);  // the resumed run used the answer it had
}

}  // namespace
}  // namespace sketvane::collab_net
