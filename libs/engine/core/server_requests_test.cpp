/*
 * Exercises waiting commands against a fake network whose answers arrive only when a test says so.
 * A test starts a small command, calls `finish` to queue the answer to a spawned request, then
 * `deliver` to let `apply_background_results` resume the command. The counters and lists in
 * `FakeNet` show whether requests went to the background or ran in place, and the engine's waiting
 * list shows what is still open. Two tests at the level of single functions check clearing by
 * command id and request matching through tables of cases.
 */
#include "engine/core/server_requests.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

// Plays the network services: spawned requests wait until the test finishes
// them; every answer names what it answers.
struct FakeNet : NetServices {
  // Entries are never removed, so the index given to `finish` counts all requests spawned since
  // the test began, including those already answered or dropped.
  std::vector<std::pair<std::uint64_t, ServerRequest>> spawned;
  std::vector<NetEvent> queue;
  int sync_runs = 0;
  bool decline = false;

  // Builds the text from the server or link, so a test can tell which request an answer belongs
  // to. Other kinds leave the name empty and get just "answer to ".
  static ServerReply answer_for(const ServerRequest& r) {
    std::string name;
    if (auto* p = std::get_if<ServerRequest::PluginDirectory>(&r.value)) name = p->server;
    if (auto* l = std::get_if<ServerRequest::Library>(&r.value)) name = l->link;
    return ServerAnswer{ServerAnswer::Json{Value("answer to " + name)}};
  }
  // Counts requests that ran in place; a test expecting background work checks that this stays 0.
  ServerReply run_request(ServerRequest r) override {
    ++sync_runs;
    return answer_for(r);
  }
  bool spawn_request(std::uint64_t job, ServerRequest r) override {
    // Refusing records nothing and makes `start_server_request` fall back to `run_request`.
    if (decline) return false;
    spawned.emplace_back(job, std::move(r));
    return true;
  }
  void fetch_team_libraries(std::vector<TeamLibraryFetch>) override {}
  void stop_session(SessionId) override {}
  // The exchange empties the queue, so a second `deliver` does not see the same answers again.
  NetResults take_results() override { return shared_results(std::exchange(queue, {})); }

  // The i-th spawned request's answer arrives.
  void finish(std::size_t i) { queue.push_back(NetEvent{NetEvent::Answer{answer_for(spawned.at(i).second), spawned.at(i).first}}); }
};

// `request` keeps its default alternative, so two of these differ only by server.
ServerRequest directory(std::string server) {
  return {ServerRequest::PluginDirectory{.server = std::move(server), .request = {}}};
}
ServerRequest usage(std::string link) {
  return {ServerRequest::Library{.link = std::move(link), .operation = LibraryUsage{}}};
}
// Throws if the answer is not the `Json` alternative, which is the one `FakeNet` produces.
std::string body(const ServerAnswer& a) { return std::string(std::get<ServerAnswer::Json>(a.value).body.as_string()); }

// Asks two different servers, then reports both answers.
CommandResult cmd_two(Engine& e, const Value&) {
  // Returning on the first error is what lets the run end while the answer is out. The first run
  // stops here, the second gets past this line and stops at the next request, the third reaches
  // the return.
  auto a = start_server_request(e, directory("one"));
  if (!a) return std::unexpected(a.error());
  auto b = start_server_request(e, usage("wss://two/"));
  if (!b) return std::unexpected(b.error());
  return Value(Object{{"a", body(*a)}, {"b", body(*b)}});
}

// Asks the same server twice in one run.
CommandResult cmd_twice(Engine& e, const Value&) {
  auto a = start_server_request(e, directory("one"));
  if (!a) return std::unexpected(a.error());
  auto b = start_server_request(e, directory("one"));
  if (!b) return std::unexpected(b.error());
  return Value(Object{{"a", body(*a)}, {"b", body(*b)}});
}

// Reports the document it ran against once the server answered.
CommandResult cmd_where(Engine& e, const Value&) {
  auto a = start_server_request(e, directory("one"));
  if (!a) return std::unexpected(a.error());
  // Read after the request, so the name comes from the tab that is active in the run that
  // completes.
  const OpenDoc* t = e.active_tab();
  return Value(t ? t->document->name : std::string("no tab"));
}

// Asks first, then writes a line to the file named in "path": the side
// effect outside the document happens once, in the run that has the answer.
CommandResult cmd_write(Engine& e, const Value& args) {
  auto a = start_server_request(e, directory("one"));
  if (!a) return std::unexpected(a.error());
  // Opened in append mode: a second execution of this line would leave two lines in the file,
  // which the test would notice.
  std::ofstream(std::string(args.as_object().find("path")->as_string()), std::ios::app) << body(*a) << "\n";
  return ok_result();
}

CommandResult cmd_ask(Engine& e, const Value& args) {
  // Kind 0, or a number not listed, keeps the directory request. Kinds 1 and 2 are both library
  // requests, differing in their operation.
  const int kind = static_cast<int>(args.as_object().find("kind")->as_i64());
  ServerRequest r = directory("one");
  if (kind == 1) r = usage("wss://two/");
  if (kind == 2) r = {ServerRequest::Library{.link = "wss://two/", .operation = LibraryPublish{}}};
  if (kind == 3) r = {ServerRequest::Publish{.server = "wss://two/", .name = "f", .note = {}, .key = std::nullopt, .document = nullptr}};
  if (kind == 4) r = {ServerRequest::Share{.server = "wss://two/", .file = "f", .owner = "o", .drop = {}, .make_links = true}};
  if (kind == 5) r = {ServerRequest::Ask{.server = "wss://two/", .file = {}, .owner = {}, .request = std::nullopt}};
  auto a = start_server_request(e, std::move(r));
  if (!a) return std::unexpected(a.error());
  return ok_result();
}

// Built once and kept for the whole program, because each engine stores only a pointer to it.
const CommandRegistry& registry() {
  static const CommandRegistry r = [] {
    CommandRegistry r;
    r.add({.id = "test.two", .label = "Two", .handler = cmd_two});
    r.add({.id = "test.twice", .label = "Twice", .handler = cmd_twice});
    r.add({.id = "test.where", .label = "Where", .handler = cmd_where});
    r.add({.id = "test.write", .label = "Write", .handler = cmd_write});
    r.add({.id = "test.ask", .label = "Ask", .handler = cmd_ask});
    return r;
  }();
  return r;
}

// `net` has to be declared before `engine`: members are initialised in declaration order, and
// `make(net)` would otherwise read a pointer not yet constructed. Both hold the same object, so a
// test can inspect what the engine asked for.
struct ServerRequestsTest : ::testing::Test {
  std::shared_ptr<FakeNet> net = std::make_shared<FakeNet>();
  Engine engine = make(net);

  // Static because it runs while the fixture's members are still being initialised.
  static Engine make(std::shared_ptr<NetServices> n) {
    EngineServices s;
    s.net = std::move(n);
    Engine e = Engine::from_document(doc::Document("A"), std::move(s));
    e.commands = &registry();
    return e;
  }
  std::vector<FinishedCommand> deliver() { return apply_background_results(engine); }
};

// Follows one job through all its runs: the start spawns request one, the first delivery spawns
// request two, the second delivery completes.
TEST_F(ServerRequestsTest, ACommandWithTwoRequestsRunsThreeTimes) {
  EXPECT_FALSE(start_waiting_command(engine, "test.two", Value(Object{})).has_value());
  ASSERT_EQ(net->spawned.size(), 1u);
  // The counter is raised before use, so the first job gets id 1.
  EXPECT_EQ(net->spawned[0].first, 1u);
  EXPECT_TRUE(is_command_waiting(engine, "test.two"));
  EXPECT_FALSE(is_command_waiting(engine, "test.twice"));
  // The context lasts for one run only; left set, it would make a later direct command behave as a
  // waiting one.
  EXPECT_FALSE(engine.request_context.has_value());

  net->finish(0);
  EXPECT_TRUE(deliver().empty());  // answer 1 used, request 2 in flight
  ASSERT_EQ(net->spawned.size(), 2u);
  EXPECT_EQ(net->spawned[1].first, 1u);  // the same job
  EXPECT_TRUE(std::holds_alternative<ServerRequest::Library>(net->spawned[1].second.value));
  ASSERT_EQ(engine.waiting_commands.size(), 1u);
  // The first answer went back into the job after the second run used it, ready for the third.
  EXPECT_EQ(engine.waiting_commands[0].answers.size(), 1u);

  net->finish(1);
  auto done = deliver();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].command, "test.two");
  ASSERT_TRUE(done[0].outcome.has_value());
  EXPECT_EQ(done[0].outcome->as_object().find("a")->as_string(), "answer to one");
  EXPECT_EQ(done[0].outcome->as_object().find("b")->as_string(), "answer to wss://two/");
  EXPECT_TRUE(engine.waiting_commands.empty());
  // No request took the in-place path.
  EXPECT_EQ(net->sync_runs, 0);
}

// Both requests are equal, so only the used flag keeps the first answer from serving twice. The
// second run takes it for `a` and has to spawn again for `b`; the third run holds two answers and
// takes one for each.
TEST_F(ServerRequestsTest, AnAnswerIsUsedOnceWithinARun) {
  EXPECT_FALSE(start_waiting_command(engine, "test.twice", Value(Object{})).has_value());
  net->finish(0);
  EXPECT_TRUE(deliver().empty());
  ASSERT_EQ(net->spawned.size(), 2u);  // the second ask found no unused answer
  net->finish(1);
  auto done = deliver();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].outcome.has_value());
}

// The two starts ask for the same thing, so only the job id tells the old answer from the one
// still awaited.
TEST_F(ServerRequestsTest, StartingAgainReplacesTheWaitingRunAndDropsItsAnswer) {
  EXPECT_FALSE(start_waiting_command(engine, "test.two", Value(Object{})).has_value());
  EXPECT_FALSE(start_waiting_command(engine, "test.two", Value(Object{})).has_value());
  ASSERT_EQ(engine.waiting_commands.size(), 1u);
  EXPECT_EQ(engine.waiting_commands[0].job_id, 2u);
  EXPECT_EQ(engine.job_counter, 2u);

  net->finish(0);  // job 1: nobody waits for it
  EXPECT_TRUE(deliver().empty());
  // One spawn per start and no third: the dropped job was not run again.
  EXPECT_EQ(net->spawned.size(), 2u);
  ASSERT_EQ(engine.waiting_commands.size(), 1u);
  // The stale answer was not stored with job 2 either, even though its request would match.
  EXPECT_TRUE(engine.waiting_commands[0].answers.empty());
}

TEST(ClearBackgroundResults, RemovesExactlyTheRecordsOfTheId) {
  // Sets just the two fields the test looks at, the command to match on and the job id to
  // recognise the record by afterwards.
  const auto record = [](std::string command, std::uint64_t job) {
    WaitingCommand w;
    w.command = std::move(command);
    w.job_id = job;
    return w;
  };
  const auto ids = [](const std::vector<WaitingCommand>& list) {
    std::vector<std::uint64_t> out;
    for (const WaitingCommand& w : list) out.push_back(w.job_id);
    return out;
  };
  struct Case {
    std::vector<std::string> commands;
    std::string cleared;
    // Job ids that must survive, in order. Ids are positions counted from 1, so clearing
    // "library.add" from places 2 and 4 of five leaves 1, 3 and 5.
    std::vector<std::uint64_t> kept;
  };
  const Case cases[] = {
      {{"library.usage", "plugin.directory.list"}, "library.usage", {2}},
      {{"library.usage", "plugin.directory.list"}, "collab.serverInfo", {1, 2}},
      {{}, "library.usage", {}},
      // Records added outside the engine's start path may repeat an id.
      {{"a", "library.add", "b", "library.add", "c"}, "library.add", {1, 3, 5}},
      // Exact bytes: no prefix, no longer id, no other letter case.
      {{"library.usage", "library.add.x", "Library.Add", "library.ad"}, "library.add", {1, 2, 3, 4}},
  };
  // The order is compared as well, so a removal that shuffled the remaining records would fail.
  for (const Case& c : cases) {
    std::vector<WaitingCommand> list;
    for (std::size_t i = 0; i < c.commands.size(); ++i) list.push_back(record(c.commands[i], i + 1));
    clear_background_results(list, c.cleared);
    EXPECT_EQ(ids(list), c.kept) << c.cleared;
  }
}

// Clears by hand instead of starting again, so the waiting list is empty when the answer comes in.
TEST_F(ServerRequestsTest, ALateAnswerOfAClearedRequestChangesNothing) {
  EXPECT_FALSE(start_waiting_command(engine, "test.two", Value(Object{})).has_value());
  ASSERT_TRUE(is_command_waiting(engine, "test.two"));
  clear_background_results(engine.waiting_commands, "test.two");
  EXPECT_FALSE(is_command_waiting(engine, "test.two"));
  net->finish(0);
  EXPECT_TRUE(deliver().empty());
  EXPECT_EQ(net->spawned.size(), 1u);  // nothing asked again
  EXPECT_TRUE(engine.waiting_commands.empty());
}

TEST_F(ServerRequestsTest, AResumedCommandRunsAgainstItsOwnTab) {
  add_tab(engine, open_document(doc::Document("B")));
  // Set explicitly so that the command starts on A, whatever `add_tab` leaves active.
  engine.active = 0;
  EXPECT_FALSE(start_waiting_command(engine, "test.where", Value(Object{})).has_value());
  engine.active = 1;  // the user switched to B
  net->finish(0);
  auto done = deliver();
  ASSERT_EQ(done.size(), 1u);
  // The run switched to A by the stored tab id, although B was active when the answer came.
  EXPECT_EQ(done[0].outcome->as_string(), "A");
  // After the run the user's own tab is active again.
  EXPECT_EQ(engine.active, 1u);

  // A command whose tab was closed runs with no tab active, and the tab the
  // user is on stays active.
  EXPECT_FALSE(start_waiting_command(engine, "test.where", Value(Object{})).has_value());
  // The job started on B, the last tab, so this closes the tab it belongs to. `active` still says
  // 1, past the end of the one remaining tab, and is moved to A by hand.
  engine.tabs.pop_back();
  engine.active = 0;
  // Index 1, because the request from the first half of the test still occupies index 0.
  net->finish(1);
  done = deliver();
  ASSERT_EQ(done.size(), 1u);
  // The missing tab became index 1 with one tab open, so `active_tab` found none; afterwards
  // `active` goes back to 0.
  EXPECT_EQ(done[0].outcome->as_string(), "no tab");
  EXPECT_EQ(engine.active, 0u);
}

// Kind 2 publishes a library yet expects the library message: the request's type picks the text,
// not its operation.
TEST(ServerRequestsNoServices, EveryKindFailsAtOnceWithItsMessage) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {0, kNoPluginDirectories}, {1, kNoTeamLibraries}, {2, kNoTeamLibraries},
      {3, kNoPublishing},        {4, kNoPublishing},    {5, kNoPublishing},
  };
  for (const auto& [kind, message] : cases) {
    // Created without services, so `net` is null and requests fail before any context is looked
    // at.
    Engine e = Engine::from_document(doc::Document("A"));
    e.commands = &registry();
    auto r = start_waiting_command(e, "test.ask", Value(Object{{"kind", kind}}));
    // Two layers are checked: the outer optional says that the command finished instead of
    // waiting, the inner result that it finished with an error.
    ASSERT_TRUE(r.has_value()) << kind;
    ASSERT_FALSE(r->has_value()) << kind;
    EXPECT_EQ(r->error().to_string(), message) << kind;
    EXPECT_TRUE(e.waiting_commands.empty()) << kind;
  }
}

// Covers both ways to the in-place path: no request context at all, and a context whose spawn is
// refused.
TEST_F(ServerRequestsTest, OutsideAWaitingRunAndWhenSpawningIsDeclinedRequestsRunInPlace) {
  auto plain = execute_command(engine, "test.two", Value(Object{}));
  ASSERT_TRUE(plain.has_value());
  // One call for each of the two requests.
  EXPECT_EQ(net->sync_runs, 2);
  EXPECT_TRUE(net->spawned.empty());

  net->decline = true;
  // Completes in a single run although it was started as a waiting command, since both refused
  // spawns are answered on the spot.
  auto r = start_waiting_command(engine, "test.two", Value(Object{}));
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(r->value().as_object().find("b")->as_string(), "answer to wss://two/");
  // Two calls from the direct run plus two from this one.
  EXPECT_EQ(net->sync_runs, 4);
  EXPECT_TRUE(engine.waiting_commands.empty());
}

TEST_F(ServerRequestsTest, AWaitingCommandWritesItsFileOnce) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("sketvane-wait-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.txt").string();
  EXPECT_FALSE(start_waiting_command(engine, "test.write", Value(Object{{"path", path}})).has_value());
  // The first run stopped at its request, ahead of the write, so the file has not even been
  // created.
  EXPECT_FALSE(std::filesystem::exists(path));
  net->finish(0);
  ASSERT_EQ(deliver().size(), 1u);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Exactly one line shows that of the two runs only the second wrote.
  EXPECT_EQ(text.str(), "answer to one\n");
  std::filesystem::remove_all(dir);
}

// Each case changes one thing from its partner, which ties a wrong result to a single field.
// `same_request` gets the stored request first and the wanted one second.
TEST(ServerRequestMatching, IdentifyingFieldsDecide) {
  auto lib = [](std::string link, LibraryOperation op) {
    return ServerRequest{ServerRequest::Library{.link = std::move(link), .operation = std::move(op)}};
  };
  // `note` stays empty in every case, while `document` can be set to show that it has no
  // influence.
  auto publish = [](std::string server, std::string name, std::optional<std::string> key,
                    std::shared_ptr<const doc::Document> document = nullptr) {
    return ServerRequest{ServerRequest::Publish{
        .server = std::move(server), .name = std::move(name), .note = {}, .key = std::move(key), .document = document}};
  };
  // `file` and `owner` are fixed, so these cases vary the server, the list to drop and the link
  // flag.
  auto share = [](std::string server, std::vector<std::string> drop, bool make) {
    return ServerRequest{ServerRequest::Share{
        .server = std::move(server), .file = "f", .owner = "o", .drop = std::move(drop), .make_links = make}};
  };
  // An absent `request` is a value of its own here: it equals another absent one and differs from
  // any present one.
  auto ask = [](std::string server, std::optional<collab::AdminRequest> request) {
    return ServerRequest{
        ServerRequest::Ask{.server = std::move(server), .file = "f", .owner = "o", .request = std::move(request)}};
  };
  struct Case {
    ServerRequest a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {directory("x"), directory("x"), true},
      {directory("x"), directory("y"), false},
      {directory("x"),
       {ServerRequest::PluginDirectory{.server = "x", .request = {collab::PluginRequest::Install{}}}},
       false},
      // The known version of a fetch is not compared; the operation kind is.
      {lib("l", LibraryFetch{.known_version = 1, .local_state = std::nullopt}), lib("l", LibraryFetch{.known_version = 2, .local_state = std::nullopt}), true},
      {lib("l", LibraryFetch{}), lib("l", LibraryUsage{}), false},
      {lib("l", LibraryUsage{}), usage("m"), false},
      // A publication's pack is not compared.
      {lib("s", LibraryPublish{{1}}), lib("s", LibraryPublish{{2}}), true},
      {lib("s", LibraryPublish{}), lib("s", LibraryUsage{}), false},
      {publish("s", "f", std::nullopt), publish("s", "g", std::nullopt), false},
      {publish("s", "f", "k1"), publish("s", "f", std::nullopt), false},
      // Nor is the document: a command run again after an edit finds its
      // answer.
      {publish("s", "f", "k1"), publish("s", "f", "k1", std::make_shared<const doc::Document>("edited since")), true},
      {share("s", {"l1"}, true), share("s", {"l1"}, true), true},
      {share("s", {"l1"}, true), share("s", {"l2"}, true), false},
      {share("s", {}, true), share("s", {}, false), false},
      {ask("s", std::nullopt), ask("s", std::nullopt), true},
      {ask("s", std::nullopt), ask("s", collab::AdminRequest{collab::AdminRequest::ListLinks{.file = "f"}}), false},
      {ask("s", std::nullopt), ask("t", std::nullopt), false},
      {directory("s"), lib("s", LibraryPublish{}), false},
  };
  // The index is printed on failure, because the requests themselves would not identify the case.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(same_request(cases[i].a, cases[i].b), cases[i].same) << i;
}

}  // namespace
}  // namespace sketvane::engine
