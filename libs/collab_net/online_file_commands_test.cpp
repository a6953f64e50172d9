// The online-file commands as the programs run them: through the real
// dispatcher and team-server client, against stand-in team servers on
// 127.0.0.1. The refresh asks each server once, in turn, waiting for each
// answer; a file is opened again as its owner, comes to the front while it
// is open, and can't be opened once its server has dropped it. Neither the
// owner token nor the owner's own links reach a result or the log.

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "collab_net/hub_test_support.hpp"
#include "collab_net/kept_file_test_support.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "engine/online/online_files.hpp"

namespace sketvane::collab_net {
namespace {

namespace json = base::json;
using json::Value;
using testing::eventually;
using testing::FakeTeamServer;
using CM = collab::ClientMessage;
using SM = collab::ServerMessage;

Value args(const std::string& text) { return json::parse(text).value(); }
std::string error_of(const engine::CommandResult& r) { return r ? std::string("<ok>") : r.error().to_string(); }

// The file-status requests a server received: the pairs each asked about.
std::vector<std::vector<std::pair<std::string, std::string>>> status_requests(const FakeTeamServer& server) {
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (const auto& [connection, m] : server.messages())
    if (const auto* admin = std::get_if<CM::Admin>(&m.value))
      if (const auto* owned = std::get_if<collab::AdminRequest::OwnedFiles>(&admin->request.value))
        out.push_back(owned->files);
  return out;
}

class OnlineFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
    base::detail::init_logging_with_sink("debug", sink_);
    engine::EngineServices services;
    services.net = net_;
    services.live = engine::live_hooks();
    engine_ = engine::Engine(std::move(services));
  }
  void TearDown() override {
    engine_ = engine::Engine();
    net_.reset();
    base::detail::init_logging_with_sink("warn", sink_);
    // The secrets were never logged, at any level.
    EXPECT_EQ(log_.str().find(FakeTeamServer::kOwner), std::string::npos) << log_.str();
  }

  // Keeps a file on the server as publishing without the key does, and
  // records it as this computer's own, as a publication does.
  engine::PublishReply publish(const FakeTeamServer& server, const std::string& name) {
    engine::PublishReply reply = testing::publish_kept_file(server, name);
    EXPECT_TRUE(engine::record_published_file(engine_, server.sockets().url(), reply, 100));
    return reply;
  }

  engine::CommandResult run(std::string_view id, const std::string& params) {
    return engine::execute_command(engine_, id, args(params));
  }
  // What the editor does each frame, until the condition holds.
  bool frames_until(const std::function<bool()>& done) {
    return eventually([&] {
      (void)engine::apply_background_results(engine_);
      engine::live_tick(engine_);
      return done();
    });
  }
  std::vector<engine::FinishedCommand> finished() {
    std::vector<engine::FinishedCommand> done;
    EXPECT_TRUE(eventually([&] {
      done = engine::apply_background_results(engine_);
      return !done.empty();
    }));
    return done;
  }

  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  std::shared_ptr<TeamServerClient> net_ = std::make_shared<TeamServerClient>();
  engine::Engine engine_;
};

TEST_F(OnlineFileCommands, ARefreshAsksEachServerOnceInTurn) {
  FakeTeamServer a;
  FakeTeamServer b;
  // An older server, which can't read the request.
  FakeTeamServer old([](int, const CM& m) -> std::optional<std::vector<SM>> {
    const auto* admin = std::get_if<CM::Admin>(&m.value);
    if (!admin || !std::holds_alternative<collab::AdminRequest::OwnedFiles>(admin->request.value)) return std::nullopt;
    return std::vector<SM>{SM{SM::Refused{.reason = "that message couldn't be read"}}};
  });
  const engine::PublishReply plan = publish(a, "Plan");
  publish(b, "Note");
  const engine::PublishReply deck = publish(a, "Deck");
  publish(old, "Old");
  // A file the server dropped since.
  engine::PublishReply dropped = plan;
  dropped.file = "gone1";
  ASSERT_TRUE(engine::record_published_file(engine_, a.sockets().url(), dropped, 50));
  a.rename_kept_file(deck.file, "Deck v2");
  a.set_kept_expiry(86400);
  // The list, newest first: gone1 (a), Old, Deck (a), Note (b), Plan (a).
  for (auto& f : engine_.prefs.online_files) f.state = engine::OnlineState::Unknown;
  // One record spells its server without the final "/": still the same
  // server, named as its first record spells it.
  std::string bare = a.sockets().url();
  bare.pop_back();
  engine_.prefs.online_files.back().server = bare;

  // While the first server's answer is out, the command waits and the
  // next server is not asked yet.
  a.hold_answers();
  EXPECT_FALSE(engine::start_waiting_command(engine_, "collab.files", args(R"({"refresh": true})")));
  ASSERT_TRUE(eventually([&] { return a.waiting() == 1; }));
  EXPECT_TRUE(engine::apply_background_results(engine_).empty());
  EXPECT_TRUE(engine::is_command_waiting(engine_, "collab.files"));
  EXPECT_TRUE(status_requests(b).empty());
  a.release_answers();
  const auto done = finished();
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome) << error_of(done[0].outcome);
  const Value& result = *done[0].outcome;

  const std::string owner(FakeTeamServer::kOwner);
  EXPECT_EQ(status_requests(a), (std::vector<std::vector<std::pair<std::string, std::string>>>{
                                    {{"gone1", owner}, {deck.file, owner}, {plan.file, owner}}}));
  EXPECT_EQ(status_requests(b).size(), 1u);
  EXPECT_EQ(status_requests(old).size(), 1u);

  std::string states;
  for (const Value& f : result.find("files")->as_array())
    states += std::string(f.find("name")->as_string()) + "=" + std::string(f.find("state")->as_string()) + ";";
  EXPECT_EQ(states, "Plan=gone;Old=unknown;Deck v2=online;Note=online;Plan=online;");
  EXPECT_EQ(*result.find("files")->as_array()[2].find("expires"), Value(86400));
  const std::string old_server = json::to_string(Value(old.sockets().url()));
  EXPECT_EQ(json::to_string(*result.find("problems")),
            R"([{"host":")" + engine::server_address_text(old.sockets().url()) +
                R"(","reason":null,"server":)" + old_server + R"(,"state":"unsupported"}])");

  // Nothing of the owner's secrets in the answer.
  const std::string text = json::to_string(result);
  EXPECT_EQ(text.find(owner), std::string::npos) << text;
  EXPECT_EQ(text.find(FakeTeamServer::kToken), std::string::npos) << text;
  EXPECT_EQ(text.find(FakeTeamServer::kViewToken), std::string::npos) << text;

  // A server that is gone now is offline, with why; the others answer again.
  const std::string closed = "ws://127.0.0.1:" + std::to_string(testing::WebSocketTestServer::closed_port()) + "/";
  engine_.prefs.online_files[1].server = closed;
  auto again = run("collab.files", R"({"refresh": true})");
  ASSERT_TRUE(again) << error_of(again);
  const auto& problems = again->find("problems")->as_array();
  ASSERT_EQ(problems.size(), 2u) << json::to_string(*again);
  const Value& offline = problems[0].find("server")->as_string() == closed ? problems[0] : problems[1];
  EXPECT_EQ(*offline.find("state"), Value("offline"));
  EXPECT_TRUE(offline.find("reason")->is_string());
  EXPECT_EQ(status_requests(a).size(), 2u);
}

TEST_F(OnlineFileCommands, AFileOpensAgainAsItsOwnersOnce) {
  FakeTeamServer a;
  const engine::PublishReply plan = publish(a, "Plan");
  auto opened = run("collab.openFile", R"({"file": ")" + plan.file + R"("})");
  ASSERT_TRUE(opened) << error_of(opened);
  EXPECT_EQ(*opened->find("alreadyOpen"), Value(false));
  EXPECT_EQ(*opened->find("status"), Value("connecting"));
  const Value session = *opened->find("session");
  ASSERT_TRUE(frames_until([&] {
    const engine::LiveSession* s = engine::find_live_session(engine_);
    return s && s->status.kind == engine::SessionStatus::Kind::Live && s->history && engine_.tabs.size() == 1;
  })) << json::to_string(engine::live_status(engine_));
  EXPECT_EQ(engine_.tabs[0].document->name, "Plan");
  // The owner's own session: it has the file as published, and may edit.
  const Value status = engine::live_status(engine_);
  EXPECT_EQ(*status.find("access"), Value("edit")) << json::to_string(status);
  EXPECT_EQ(*status.find("readOnly"), Value(false)) << json::to_string(status);

  // Live: no second join, the tab comes to the front.
  engine::add_tab(engine_, engine::open_document(doc::Document("Other")));
  auto again = run("collab.openFile", R"({"file": ")" + plan.file + R"("})");
  ASSERT_TRUE(again) << error_of(again);
  EXPECT_EQ(*again->find("alreadyOpen"), Value(true));
  EXPECT_EQ(*again->find("session"), session);
  EXPECT_EQ(*again->find("document"), Value(0));
  EXPECT_EQ(*again->find("status"), Value("live"));
  EXPECT_EQ(engine_.active, 0u);
  auto listed = run("collab.files", "{}");
  EXPECT_EQ(*listed->find("files")->as_array()[0].find("session"), session);

  // Left (closed here): opening joins again.
  ASSERT_TRUE(run("collab.leave", "{}"));
  auto reopened = run("collab.openFile", R"({"file": ")" + plan.file + R"("})");
  ASSERT_TRUE(reopened) << error_of(reopened);
  EXPECT_EQ(*reopened->find("alreadyOpen"), Value(false));
  EXPECT_NE(*reopened->find("session"), session);
  ASSERT_TRUE(run("collab.leave", "{}"));

  // Gone from the server: a refresh finds it so, and it can't be opened.
  a.drop_kept_file(plan.file);
  ASSERT_TRUE(run("collab.files", R"({"refresh": true})"));
  EXPECT_EQ(error_of(run("collab.openFile", R"({"file": ")" + plan.file + R"("})")),
            "invalid parameters for `collab.openFile`: this file is no longer on its server (it was removed or "
            "expired): `collab.forgetFile` clears it from the list");
  auto forgotten = run("collab.forgetFile", R"({"file": ")" + plan.file + R"("})");
  ASSERT_TRUE(forgotten) << error_of(forgotten);
  EXPECT_EQ(*forgotten->find("onServer"), Value(false));
  EXPECT_TRUE(engine_.prefs.online_files.empty());
}

}  // namespace
}  // namespace sketvane::collab_net
