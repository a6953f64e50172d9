/*
 * Drives library fetching against a scripted network that hands out queued replies and records
 * what was asked. Each test queues replies, runs a fetch or refresh, then checks three things: the
 * returned library or error text, the requests that went out, and what the cache holds afterwards.
 * Replies must be queued before the call that uses them. The last test covers the online link of
 * the active tab, which needs no network.
 */
#include "engine/core/library_fetch.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>

#include "base/log.hpp"
#include "engine/core/scripted_net_test_support.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::engine {
namespace {

// Shaped like a real server link with a token, so the log test can check that the token is masked.
constexpr std::string_view kLink = "wss://team.example/?file=f1&token=s3cret";

using testing::library_answer;
using testing::ScriptedNet;

// The version is both the answer's field and the archive's single byte, so the fixture's reader
// gives back a library with the same number.
ServerReply pack(std::uint8_t version) {
  return library_answer({collab::LibraryAnswer::Library{.version = version, .archive = {version}}});
}

// Holds an engine whose document links one server library and one local file. `net` is declared
// before `engine` because members are initialised in that order and make() copies the pointer into
// the services.
struct LibraryFetchTest : ::testing::Test {
  std::shared_ptr<ScriptedNet> net = std::make_shared<ScriptedNet>();
  Engine engine = make();

  Engine make() {
    EngineServices s;
    s.net = net;
    // A pack is one byte, the library's version; 0 is a file without one and
    // 255 one that can't be read.
    s.library.read_pack = [](std::span<const std::uint8_t> bytes) -> LibraryServices::Read {
      // pack(3) reads as version 3, pack(0) as no library, and pack(255) or any other length as an
      // error.
      if (bytes.size() != 1 || bytes[0] == 255) return std::unexpected(std::string("bad zip"));
      if (bytes[0] == 0) return std::nullopt;
      doc::PublishedLibrary lib;
      lib.manifest.version = bytes[0];
      return lib;
    };
    s.library.local_state = [](const doc::Document& d, std::string_view id) {
      // Echoes the id it was given as a component, which lets a test see which library entry the
      // state was computed for.
      return LibraryLocalState{.name = d.name, .components = {{std::string(id), 2}}};
    };
    doc::Document d("Uses libraries");
    d.libraries.make_mut().enabled.push_back({.id = "lib1", .name = "Lib", .path = std::string(kLink), .version = 0});
    d.libraries.make_mut().enabled.push_back({.id = "lib2", .name = "File", .path = "/tmp/x.sketvane", .version = 0});
    return Engine::from_document(std::move(d), std::move(s));
  }
  // The i-th request sent, counted from 0. It throws, and so fails the test, if there is no such
  // request or it is not a library fetch.
  const LibraryFetch& fetch_sent(std::size_t i) {
    return std::get<LibraryFetch>(std::get<ServerRequest::Library>(net->asked.at(i).value).operation);
  }
};

TEST_F(LibraryFetchTest, FetchCachesAndRefreshSendsTheKnownVersion) {
  net->script.push_back(pack(3));
  auto first = fetch_team_library(engine, kLink, false);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)->manifest.version, 3u);
  ASSERT_EQ(net->asked.size(), 1u);
  EXPECT_FALSE(fetch_sent(0).known_version.has_value());
  ASSERT_TRUE(fetch_sent(0).local_state.has_value());
  EXPECT_EQ(fetch_sent(0).local_state->name, "Uses libraries");
  EXPECT_EQ(fetch_sent(0).local_state->components[0].first, "lib1");  // the entry's id for the link

  // Without refresh a cached link needs no request.
  ASSERT_TRUE(fetch_team_library(engine, kLink, false).has_value());
  EXPECT_EQ(net->asked.size(), 1u);

  // A refresh sends the cached version; Unchanged keeps the cached library.
  net->script.push_back(library_answer({collab::LibraryAnswer::Unchanged{.version = 3}}));
  auto refreshed = fetch_team_library(engine, kLink, true);
  ASSERT_TRUE(refreshed.has_value());
  // Comparing pointers, not versions, shows that Unchanged gives back the very object already
  // cached and not a second copy.
  EXPECT_EQ(refreshed->get(), first->get());
  EXPECT_EQ(fetch_sent(1).known_version, 3u);
  EXPECT_EQ(load_library(engine.library_cache, engine.services().library, kLink, kLibrarySizeLimit)->get(),
            first->get());
}

// Walks through the ways a fetch can end without a library while nothing is cached, and pins the
// exact text of each. Two cases come from the pack reader, one from an answer of another kind, one
// from the request itself, and the rest from the library answer.
TEST_F(LibraryFetchTest, AnswersThatGiveNoLibrary) {
  struct Case {
    ServerReply reply;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({library_answer({collab::LibraryAnswer::Unchanged{.version = 1}}),
                   "the library hasn't been fetched from its server yet"});
  cases.push_back({library_answer({collab::LibraryAnswer::Empty{}}),
                   "that file has no library on the server yet: publish it there first (Libraries \u25b8 Publish to "
                   "server)"});
  cases.push_back({library_answer({collab::LibraryAnswer::Failed{.reason = "gone\nfor good"}}), "gone\\nfor good"});
  cases.push_back({library_answer({collab::LibraryAnswer::Ready{.access = collab::Access::Edit}}),
                   "the server answered Ready { access: Edit }"});
  cases.push_back({pack(0), "the server sent a file without a library"});
  cases.push_back({pack(255), "the server sent a library that can't be read (bad zip)"});
  // Not a library answer at all, so the fetch keeps the error text it started with.
  cases.push_back({ServerAnswer{ServerAnswer::Json{base::json::Value(1)}}, "the server answered something else"});
  cases.push_back({std::unexpected(std::string("connection refused")), "connection refused"});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    engine.library_cache.clear();
    net->script.push_back(cases[i].reply);
    auto r = fetch_team_library(engine, kLink, false);
    ASSERT_FALSE(r.has_value()) << i;
    EXPECT_EQ(r.error().to_string(), cases[i].error) << i;
    // Never fetched: the error is what the loader reports for the link now,
    // and the next fetch asks again.
    EXPECT_EQ(load_library(engine.library_cache, engine.services().library, kLink, kLibrarySizeLimit).error(),
              cases[i].error)
        << i;
  }
  // The loop leaves the last case's error in the cache. An error entry does not count as a cached
  // library, so this fetch sends one more request even without refresh.
  const std::size_t asked = net->asked.size();
  net->script.push_back(pack(1));
  ASSERT_TRUE(fetch_team_library(engine, kLink, false).has_value());
  EXPECT_EQ(net->asked.size(), asked + 1);
}

// A reason of a million characters has to come out under 300, since a server chooses how long its
// text is.
TEST_F(LibraryFetchTest, ErrorTextsDoNotGrowWithTheAnswer) {
  net->script.push_back(library_answer({collab::LibraryAnswer::Failed{.reason = std::string(1'000'000, 'x')}}));
  auto failed = fetch_team_library(engine, kLink, false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_LT(failed.error().to_string().size(), 300u);

  net->script.push_back(
      library_answer({collab::LibraryAnswer::Published{.version = 2}}));
  auto published = fetch_team_library(engine, "wss://other/", false);
  EXPECT_EQ(published.error().to_string(), "the server answered Published { version: 2 }");
}

TEST_F(LibraryFetchTest, AFailureWhileCachedKeepsTheLibraryAndLogsOnce) {
  net->script.push_back(pack(4));
  auto lib = fetch_team_library(engine, kLink, false);
  ASSERT_TRUE(lib.has_value());

  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  // Level, logger name and message, without a time, so that the whole output can be compared as
  // one string.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %n: %v"));
  base::detail::init_logging_with_sink("info", sink);
  net->script.push_back(library_answer({collab::LibraryAnswer::Failed{.reason = "server down"}}));
  auto kept = fetch_team_library(engine, kLink, true);
  // Logging is restored before the assertions. A failed ASSERT returns at once, and the sink must
  // not stay installed once the local stream it writes to is gone.
  base::init_logging();

  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->get(), lib->get());
  // Equality with the full text also proves that just one line was written.
  EXPECT_EQ(out.str(),
            "info sketvane_engine::library_server: team library wss://team.example/?file=f1&token=\u2026: server "
            "down; the last version fetched stays in use\n");
}

TEST_F(LibraryFetchTest, PathsNeverAskAServerAndWaitingCachesNothing) {
  auto r = fetch_team_library(engine, "/nonexistent/lib.sketvane", false);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(net->asked.empty());

  // Inside a waiting run the fetch goes out in the background.
  net->spawn = true;
  // The context stands for a command run that can be resumed; with it in place the fetch reports
  // waiting instead of an answer.
  engine.request_context = RequestContext{.answers = {}, .used = {}, .started = std::nullopt, .job_id = 1};
  auto waiting = fetch_team_library(engine, kLink, false);
  engine.request_context.reset();
  ASSERT_FALSE(waiting.has_value());
  EXPECT_TRUE(std::holds_alternative<CommandError::WaitingForServer>(waiting.error().value));
  // No entry at all, not even an error, because waiting returns before the answer is stored.
  EXPECT_FALSE(engine.library_cache.contains(std::string(kLink)));
}

TEST_F(LibraryFetchTest, BackgroundRefreshAndResults) {
  // The request item of each link: none for a file, and the link's own id
  // for its local state, even where another link names the same server.
  const doc::Document& d = *engine.active_tab()->document;
  const auto& links = d.libraries->enabled;
  EXPECT_FALSE(team_library_fetch_item(engine, d, links[1]).has_value());
  const doc::LibraryLink twin{.id = "lib3", .name = "Twin", .path = std::string(kLink), .version = 0};
  const auto twin_item = team_library_fetch_item(engine, d, twin);
  ASSERT_TRUE(twin_item.has_value());
  EXPECT_EQ(twin_item->known_version, std::nullopt);  // nothing cached yet
  ASSERT_TRUE(twin_item->local_state.has_value());
  // The first enabled entry with this link is lib1, so lib3 shows that the item uses the id of the
  // entry it was given.
  EXPECT_EQ(twin_item->local_state->components.at(0).first, "lib3");

  net->script.push_back(pack(5));
  ASSERT_TRUE(fetch_team_library(engine, kLink, false).has_value());
  refresh_team_libraries(engine);
  ASSERT_EQ(net->background.size(), 1u);  // the file path is not fetched
  EXPECT_EQ(net->background[0].link, kLink);
  // The version comes from the cache entry that the foreground fetch just filled.
  EXPECT_EQ(net->background[0].known_version, 5u);
  EXPECT_TRUE(net->background[0].local_state.has_value());

  // Stores an answer for a link that was never requested, so the entry is made by the store step
  // alone.
  LibraryResult stored = store_library_answer(engine, "wss://new/", collab::LibraryAnswer{collab::LibraryAnswer::Library{
                                                                          .version = 6, .archive = {6}}});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)->manifest.version, 6u);
  EXPECT_TRUE(engine.library_cache.contains("wss://new/"));

  // An engine built without services has no network to ask, and the fetch reports that as an
  // ordinary error.
  Engine offline = Engine::from_document(doc::Document("x"));
  auto r = fetch_team_library(offline, kLink, false);
  EXPECT_EQ(r.error().to_string(), kNoTeamLibraries);
}

// Starts from a guest session that edits the active tab through a link, then changes one condition
// at a time. View-only and hosting each hide the link although it is still set.
TEST_F(LibraryFetchTest, OnlineFileOfActive) {
  const TabId tab = engine.active_tab()->id;
  EXPECT_FALSE(online_file_of_active(engine).has_value());
  LiveSession& s = engine.live.sessions[1];
  s.id = 1;
  s.kind = LiveKind::Guest;
  s.home_tab = tab;
  s.edit_tab = tab;
  s.link = std::string(kLink);
  EXPECT_EQ(online_file_of_active(engine), std::string(kLink));
  s.view_only = true;
  EXPECT_FALSE(online_file_of_active(engine).has_value());
  s.view_only = false;
  s.kind = LiveKind::Hosting;
  EXPECT_FALSE(online_file_of_active(engine).has_value());
}

}  // namespace
}  // namespace sketvane::engine
