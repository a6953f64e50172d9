/*
 * Runs TeamServerClient and run_server_request against a FakeTeamServer and checks both what the
 * engine gets back and what the server saw. The client tests hand over work, let its threads
 * report into the queue, and drain that queue through wait_for. Where a test must catch a thread
 * at work, it makes the server hold its answers first, checks the thread by name and releases the
 * answers afterwards. The last test goes through a whole engine, where a command waits for a
 * library and resumes with it. Polling loops are bounded, so a lost result shows up as a failed
 * check.
 */
#include "collab_net/team_server_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "collab_net/net_services.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::collab_net {
namespace {

using collab::LibraryAnswer;
using testing::FakeTeamServer;

// Builds a library fetch for `link`. Without `known` the request says that no version is held, and
// the empty local_state means that no use report goes along.
engine::ServerRequest fetch(std::string link, std::optional<std::uint64_t> known = std::nullopt) {
  return {engine::ServerRequest::Library{.link = std::move(link),
                                         .operation = engine::LibraryFetch{.known_version = known, .local_state = {}}}};
}

// Two seconds for each time-out bounds a request to a silent server well within the ten seconds
// wait_for polls. The message limit is 1 << 20, which is 1,048,576 bytes.
NetLimits quick() {
  NetLimits limits;
  limits.handshake_timeout = limits.write_timeout = limits.read_timeout = std::chrono::milliseconds(2000);
  limits.guest_max_message_bytes = 1 << 20;
  return limits;
}

// Both steps throw when the reply is not what the test expects: value() on an error, std::get on
// another kind of answer. The test then fails there and never compares a wrong value.
LibraryAnswer library_answer(const engine::ServerReply& reply) {
  return std::get<engine::ServerAnswer::Library>(reply.value().value).answer;
}

// Waits for the background threads, as the editor's frames would.
std::vector<engine::NetEvent> wait_for(TeamServerClient& client, std::size_t n) {
  std::vector<engine::NetEvent> all;
  // At most 1000 rounds with 10 ms of sleep each, so about ten seconds. On running out it returns
  // what came, and one drain may bring more than `n`, so callers check the size before they index.
  for (int i = 0; i < 1000 && all.size() < n; ++i) {
    // Each result comes with the session it belongs to. The id is dropped here, since the callers
    // look only at requests and fetches, which belong to no session.
    for (auto& [session, r] : client.take_results()) all.push_back(std::move(r));
    if (all.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return all;
}

// The names of this process's threads.
std::set<std::string> thread_names() {
  std::set<std::string> names;
  // Linux lists each thread of the process as a directory here, with its name in the file `comm`.
  // A thread that ends during the walk may leave an empty name in the set, which matches no name
  // asked for.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    // The kernel keeps at most 15 characters of a thread's name. "server-request" has 14 and
    // "library-fetch" 13, so both can be compared whole.
    std::getline(std::ifstream(task.path() / "comm"), name);
    names.insert(name);
  }
  return names;
}

// Runs while the server holds its answers back: each request waits on a
// thread of its own name.
bool held_on_thread(FakeTeamServer& server, int waiting, const std::string& name) {
  for (int i = 0; i < 1000 && server.waiting() < waiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The count must match exactly, so a request too many on the server fails the check as well as
  // one too few.
  return server.waiting() == waiting && thread_names().contains(name);
}

TEST(TeamServerClientTest, RequestsRunOnNamedThreadsAndReportThroughTheQueue) {
  FakeTeamServer server;
  server.put_library("lib1", 4, {4});
  TeamServerClient client(quick());
  // Held before the request is spawned. Otherwise the thread might have its answer and be gone
  // before its name is looked up.
  server.hold_answers();
  // The version named as known is the one the server has, 4, so the answer expected below is
  // Unchanged and carries no archive.
  ASSERT_TRUE(client.spawn_request(7, fetch(server.library_link(), 4)));
  EXPECT_TRUE(held_on_thread(server, 1, "server-request"));
  server.release_answers();
  auto results = wait_for(client, 1);
  ASSERT_EQ(results.size(), 1u);
  auto& done = std::get<engine::NetEvent::Answer>(results[0].value);
  EXPECT_EQ(done.job_id, 7u);
  ASSERT_TRUE(done.reply.has_value()) << done.reply.error();
  EXPECT_EQ(library_answer(done.reply), (LibraryAnswer{LibraryAnswer::Unchanged{.version = 4}}));

  // Two libraries in the background, in order, on one fetch thread; the
  // second fails.
  server.hold_answers();
  client.fetch_team_libraries(
      {{.link = server.library_link(), .known_version = std::nullopt, .local_state = std::nullopt},
       {.link = "http://not-a-server/", .known_version = std::nullopt, .local_state = std::nullopt}});
  // One request waits although two libraries were handed over: they are fetched one after the
  // other, and the second link never gets as far as a connection.
  EXPECT_TRUE(held_on_thread(server, 1, "library-fetch"));
  server.release_answers();
  results = wait_for(client, 2);
  ASSERT_EQ(results.size(), 2u);
  auto& first = std::get<engine::NetEvent::LibraryFetched>(results[0].value);
  EXPECT_EQ(first.link, server.library_link());
  ASSERT_TRUE(first.reply.has_value()) << first.reply.error();
  EXPECT_EQ(*first.reply, (LibraryAnswer{LibraryAnswer::Library{.version = 4, .archive = {4}}}));
  auto& second = std::get<engine::NetEvent::LibraryFetched>(results[1].value);
  // A link that can't be parsed gives an event of its own with the parser's text, so a bad entry
  // neither ends the list nor goes unreported.
  ASSERT_FALSE(second.reply.has_value());
  EXPECT_EQ(second.reply.error(),
            "that's not a live session invite: expected sketvane://join?host=\u2026&file=\u2026&token=\u2026 or "
            "ws://host:port/?file=\u2026&token=\u2026");
}

// At most one library fetch runs: a list handed over while one runs is
// dropped without a word, and once that fetch has ended the next list is
// fetched.
TEST(TeamServerClientTest, AFetchWhileAnotherRunsIsDroppedAndALaterOneRuns) {
  FakeTeamServer server;
  server.put_library("lib1", 4, {4});
  server.put_library("lib2", 2, {2});
  TeamServerClient client(quick());
  const auto one = [](std::string link) {
    return std::vector<engine::TeamLibraryFetch>{
        {.link = std::move(link), .known_version = std::nullopt, .local_state = std::nullopt}};
  };
  server.hold_answers();
  client.fetch_team_libraries(one(server.library_link("lib1")));
  // The second list is handed over only once the first fetch is known to be waiting on the server,
  // so the two surely overlap.
  ASSERT_TRUE(held_on_thread(server, 1, "library-fetch"));
  client.fetch_team_libraries(one(server.library_link("lib2")));
  server.release_answers();
  std::vector<engine::NetEvent> results = wait_for(client, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::get<engine::NetEvent::LibraryFetched>(results[0].value).link, server.library_link("lib1"));
  // Counts the library connections opened for `file`, by the hello each one sends. This tells a
  // list that was dropped from one that was fetched but not reported.
  const auto hellos_for = [&](std::string_view file) {
    int n = 0;
    for (const auto& [connection, message] : server.messages())
      if (const auto* hello = std::get_if<collab::ClientMessage::LibraryHello>(&message.value))
        n += hello->file == file ? 1 : 0;
    return n;
  };
  EXPECT_EQ(hellos_for("lib2"), 0) << "the list handed over while the fetch ran was dropped";

  // The fetch thread clears its flag just after its last report: a list
  // handed over until then is dropped like the one above, so it is handed
  // over again until one is fetched.
  std::vector<engine::NetEvent> later;
  // A dropped list brings no event, so wait_for then runs out its ten seconds before the list is
  // handed over again. The first round that brings one ends the loop.
  for (int i = 0; i < 1000 && later.empty(); ++i) {
    client.fetch_team_libraries(one(server.library_link("lib2")));
    later = wait_for(client, 1);
  }
  ASSERT_FALSE(later.empty());
  const auto& fetched = std::get<engine::NetEvent::LibraryFetched>(later[0].value);
  EXPECT_EQ(fetched.link, server.library_link("lib2"));
  ASSERT_TRUE(fetched.reply.has_value()) << fetched.reply.error();
  EXPECT_EQ(*fetched.reply, (LibraryAnswer{LibraryAnswer::Library{.version = 2, .archive = {2}}}));
  // Exactly one hello, however many rounds the loop took: the lists dropped on the way never
  // reached the server.
  EXPECT_EQ(hellos_for("lib2"), 1);
}

TEST(TeamServerClientTest, ASlowServerDoesNotHoldTheCaller) {
  FakeTeamServer server;
  server.hold_answers();
  NetLimits limits = quick();
  // The answers are held for the whole test, so the read time-out is what ends the request. 300 ms
  // keeps the test short and lies well below wait_for's limit.
  limits.read_timeout = std::chrono::milliseconds(300);
  TeamServerClient client(limits);
  ASSERT_TRUE(client.spawn_request(1, fetch(server.library_link())));  // returns at once
  auto results = wait_for(client, 1);
  ASSERT_EQ(results.size(), 1u);
  const auto& reply = std::get<engine::NetEvent::Answer>(results[0].value).reply;
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "no answer from the server (timed out)");
}

// The shipped programs' services reach the server, and their threads wake
// the caller once their result waits in the queue.
TEST(TeamServerClientTest, TheProgramsServicesWakeTheirCallerForEachResult) {
  FakeTeamServer server;
  struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
  };
  // The callback captures its own share of the counter, so it stays valid on whichever thread
  // calls it and for as long as the services keep it.
  auto wakes = std::make_shared<Wakes>();
  const engine::EngineServices services = program_engine_services([wakes] {
    std::lock_guard lock(wakes->mutex);
    ++wakes->count;
    wakes->woken.notify_all();
  });
  ASSERT_TRUE(services.net);
  EXPECT_TRUE(services.library.read_file && services.library.read_pack);
  EXPECT_TRUE(services.encode_record_op);
  // run_request hands its reply straight back to the caller, so it puts nothing in the queue and
  // must not add to the wake count.
  EXPECT_EQ(library_answer(services.net->run_request(fetch(server.library_link()))),
            LibraryAnswer{LibraryAnswer::Empty{}});
  ASSERT_TRUE(services.net->spawn_request(3, fetch(server.library_link())));
  {
    // The count has to be exactly 1, from the spawned request alone. The predicate also covers a
    // wake that came before the wait began, which would otherwise be missed.
    std::unique_lock lock(wakes->mutex);
    // A bound on a wait for the thread, not a measure of its speed.
    ASSERT_TRUE(wakes->woken.wait_for(lock, std::chrono::seconds(60), [&] { return wakes->count == 1; }));
  }
  // One call is enough here, without polling: the wake comes after the result was queued. An empty
  // list would mean that the order was reversed.
  auto results = services.net->take_results();
  ASSERT_EQ(results.size(), 1u);
  // A request belongs to no session, and its result comes under id 0.
  EXPECT_EQ(results[0].first, 0u);
  const auto& done = std::get<engine::NetEvent::Answer>(results[0].second.value);
  EXPECT_EQ(done.job_id, 3u);
  EXPECT_EQ(library_answer(done.reply), LibraryAnswer{LibraryAnswer::Empty{}});
  // One connection for each of the two requests; none is kept open and used again.
  EXPECT_EQ(server.connections(), 2);
}

// A fetch carries the version held and the file's use report; a usage
// request carries nothing. Component keys are the library's layer ids in
// decimal: a key that is not one is left out rather than sent as another.
TEST(TeamServerClientTest, AFetchCarriesItsVersionAndUseReport) {
  FakeTeamServer server;
  engine::ServerRequest request = fetch(server.library_link(), 3);
  // Of the four keys two are left out: "x" is no number, and 18446744073709551616 is 2^64, one
  // more than 64 bits can hold. That leaves layer 2 with its count of 3 and layer 4 with 1, in
  // their old order.
  std::get<engine::LibraryFetch>(std::get<engine::ServerRequest::Library>(request.value).operation).local_state =
      engine::LibraryLocalState{.name = "Uses Kit", .components = {{"2", 3}, {"x", 1}, {"18446744073709551616", 2}, {"4", 1}}};
  ASSERT_TRUE(run_server_request(request, quick()).has_value());
  ASSERT_TRUE(run_server_request({engine::ServerRequest::Library{.link = server.library_link(),
                                                                 .operation = engine::LibraryUsage{}}},
                                 quick())
                  .has_value());
  const auto messages = server.messages();
  // Each run sends two messages, its hello and then the request itself, so the requests are at
  // index 1 and 3.
  ASSERT_EQ(messages.size(), 4u);
  const auto& sent = std::get<collab::ClientMessage::Library>(messages[1].second.value).request;
  const auto& fetched = std::get<collab::LibraryRequest::Fetch>(sent.value);
  EXPECT_EQ(fetched.have, 3u);
  ASSERT_TRUE(fetched.usage.has_value());
  EXPECT_EQ(fetched.usage->file, "Uses Kit");
  EXPECT_EQ(fetched.usage->components, (std::vector<std::pair<collab::NodeId, std::uint32_t>>{{2, 3}, {4, 1}}));
  const auto& usage = std::get<collab::ClientMessage::Library>(messages[3].second.value).request;
  EXPECT_TRUE(std::holds_alternative<collab::LibraryRequest::Usage>(usage.value));
}

// Keeping a file needs the server's key, from the request or the address;
// without one nothing is sent.
TEST(TeamServerClientTest, KeepingAFileWithoutAKeyAsksForIt) {
  FakeTeamServer server;
  // Keeps a small document under the name "Kit", with the key given by either way: in the request
  // or in the address.
  const auto keep = [&](std::string address, std::optional<std::string> key) {
    return run_server_request({engine::ServerRequest::Publish{
                                  .server = std::move(address),
                                  .name = "Kit",
                                  .note = {},
                                  .key = std::move(key),
                                  .document = std::make_shared<const doc::Document>(doc::Document("Kit"))}},
                              quick());
  };
  const std::string bare = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  EXPECT_EQ(keep(bare, std::nullopt).error(), kNeedsServerKey);
  // An empty key in the address counts as no key, so the answer is the same as for the address
  // without a query.
  EXPECT_EQ(keep(bare + "?key=", std::nullopt).error(), kNeedsServerKey);
  // The missing key is noticed before a connection is opened, so the server saw neither attempt.
  EXPECT_EQ(server.connections(), 0);

  auto kept = keep(bare, std::string(FakeTeamServer::kKey));
  ASSERT_TRUE(kept.has_value()) << kept.error();
  const engine::PublishReply& reply = std::get<engine::ServerAnswer::Published>(kept->value).reply;
  const std::string link = "sketvane://join?host=127.0.0.1:" + std::to_string(server.port()) + "&file=" +
                           reply.file + "&token=" + std::string(FakeTeamServer::kToken);
  EXPECT_EQ(reply.edit_link, link);
  // The two links differ only in the token. Cutting after the last '=' keeps all that comes before
  // it, and the view token is put in its place.
  EXPECT_EQ(reply.view_link, link.substr(0, link.rfind('=') + 1) + std::string(FakeTeamServer::kViewToken));
  EXPECT_EQ(reply.name, "Kit");
  EXPECT_EQ(reply.server, "127.0.0.1:" + std::to_string(server.port()));
  // With a server key the file is published rather than hosted openly, and the answer has no owner
  // token to pass on.
  EXPECT_EQ(reply.owner_token, std::nullopt);
  ASSERT_EQ(server.kept_files().size(), 1u);
  EXPECT_EQ(server.kept_files()[0].first, "Kit");
  EXPECT_GT(server.kept_files()[0].second, 0u);
}

// Fetches the library named by "link" and reports its version.
engine::CommandResult cmd_fetch(engine::Engine& e, const base::json::Value& args) {
  // Expects an object with a string under "link". While the library isn't there yet the call gives
  // an error, which is returned as it is; the command is run again once the answer has come.
  auto lib = engine::fetch_team_library(e, args.as_object().find("link")->as_string(), false);
  if (!lib) return std::unexpected(lib.error());
  return base::json::Value((*lib)->manifest.version);
}

TEST(TeamServerClientTest, AWaitingCommandResumesWithTheServersAnswer) {
  FakeTeamServer server;
  server.put_library("lib1", 5, {5});
  // The engine is given only a pointer to the registry, so it has to outlive the engine; being
  // static, it does.
  static const engine::CommandRegistry registry = [] {
    engine::CommandRegistry r;
    r.add({.id = "test.fetch", .label = "Fetch", .handler = cmd_fetch});
    return r;
  }();
  engine::EngineServices services;
  services.net = std::make_shared<TeamServerClient>(quick());
  // Reads the first byte of a pack as the version. The archive {5} put on the server thus becomes
  // version 5, which is the command's result below.
  services.library.read_pack = [](std::span<const std::uint8_t> b) -> engine::LibraryServices::Read {
    doc::PublishedLibrary lib;
    lib.manifest.version = b.empty() ? 0 : b[0];
    return lib;
  };
  engine::Engine e = engine::Engine::from_document(doc::Document("Doc"), std::move(services));
  e.commands = &registry;

  const base::json::Value args(base::json::Object{{"link", server.library_link()}});
  // No outcome yet means that the command was started and now waits for the server, rather than
  // having failed.
  ASSERT_FALSE(engine::start_waiting_command(e, "test.fetch", args).has_value());
  EXPECT_TRUE(engine::is_command_waiting(e, "test.fetch"));
  std::vector<engine::FinishedCommand> done;
  // Applying the results is also what resumes the command, so the loop stands in the place of the
  // engine's frames and is bounded to about ten seconds.
  for (int i = 0; i < 1000 && done.empty(); ++i) {
    done = engine::apply_background_results(e);
    if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error().to_string();
  EXPECT_EQ(done[0].outcome->as_u64(), 5u);
  EXPECT_FALSE(engine::is_command_waiting(e, "test.fetch"));
  EXPECT_TRUE(e.library_cache.contains(server.library_link()));
  EXPECT_EQ(server.connections(), 1);  // the resumed run used the answer it had
}

}  // namespace
}  // namespace sketvane::collab_net
