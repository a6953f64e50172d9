// The server file commands through the real dispatcher and the real
// team-server client, against the stand-in team server on 127.0.0.1:
// publishing, sharing online, stopping and sharing again, managing the
// file, asking what the server offers, and reporting a joined file. The
// log is captured at debug and searched for the owner token.

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "collab_net/hub_test_support.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"

namespace sketvane::collab_net {
namespace {

using base::json::Object;
using base::json::Value;
using testing::eventually;
using testing::FakeTeamServer;

// One user: an engine with the real network services.
struct User {
  std::shared_ptr<TeamServerClient> net = std::make_shared<TeamServerClient>();
  engine::Engine engine{services(net)};

  static engine::EngineServices services(const std::shared_ptr<TeamServerClient>& net) {
    engine::EngineServices s;
    s.net = net;
    s.live = engine::live_hooks();
    return s;
  }
  void open(std::string name) { engine::add_tab(engine, engine::open_document(doc::Document(std::move(name)))); }
  engine::CommandResult run(std::string_view id, std::string_view params = "{}") {
    return engine::execute_command(engine, id, base::json::parse(params).value());
  }
  Value ok(std::string_view id, std::string_view params = "{}") {
    auto r = run(id, params);
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
    return r ? *r : Value();
  }
  // Runs frames until the condition on the active file's status holds.
  bool until(const std::function<bool(const Value&)>& done) {
    return eventually([&] {
      (void)engine::apply_background_results(engine);
      engine::live_tick(engine);
      return done(engine::live_status(engine));
    });
  }
};

std::string error_text(const engine::CommandResult& r) { return r ? std::string("<ok>") : r.error().to_string(); }

std::string text(const Value& v, std::string_view key) {
  const Value* found = v.find(key);
  return found && found->is_string() ? std::string(found->as_string()) : std::string();
}

std::size_t count_of(const FakeTeamServer& server, auto is_kind) {
  std::size_t n = 0;
  for (const auto& [connection, message] : server.messages())
    if (is_kind(message)) ++n;
  return n;
}

bool is_make_link(const collab::ClientMessage& m) {
  const auto* admin = std::get_if<collab::ClientMessage::Admin>(&m.value);
  return admin && std::holds_alternative<collab::AdminRequest::MakeLink>(admin->request.value);
}

TEST(ServerFiles, PublishShareStopManageAndReportOnTheStandInServer) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  base::detail::init_logging_with_sink("debug", sink);
  {
    FakeTeamServer server;
    server.send_hosting_to_members(true);
    const std::string address = server.sockets().url();
    User owner;
    owner.open("Plan");

    // Publishing without the key: the owner token comes back once, in the
    // status, and the file is recorded among the online files.
    Value status = owner.ok("collab.publish", R"({"server": ")" + address + R"(", "name": "   "})");
    EXPECT_EQ(text(status, "status"), "connecting");
    EXPECT_EQ(*status.find("readOnly"), Value(true));
    ASSERT_TRUE(owner.until([](const Value& s) { return text(s, "status") == "live" && !s.find("published")->is_null(); }));
    status = engine::live_status(owner.engine);
    const Value& published = *status.find("published");
    EXPECT_EQ(text(published, "name"), "Plan");
    EXPECT_EQ(text(published, "owner"), FakeTeamServer::kOwner);
    EXPECT_EQ(text(*status.find("hosting"), "operator"), "stand-in");
    EXPECT_EQ(*status.find("readOnly"), Value(false));
    const std::string first_file = text(published, "file");
    ASSERT_EQ(owner.engine.prefs.online_files.size(), 1u);
    EXPECT_EQ(owner.engine.prefs.online_files[0].file, first_file);
    EXPECT_EQ(owner.engine.prefs.online_files[0].server, address);
    EXPECT_EQ(owner.engine.prefs.online_files[0].owner, FakeTeamServer::kOwner);
    EXPECT_EQ(owner.engine.notice, "Published Plan to the server");

    // Sharing another file online: the server's codes, in display form.
    owner.open("Board");
    status = owner.ok("collab.share", R"({"server": ")" + address + R"("})");
    EXPECT_EQ(text(status, "status"), "connecting");
    ASSERT_TRUE(owner.until([](const Value& s) { return text(s, "status") == "live" && !s.find("code")->is_null(); }));
    status = engine::live_status(owner.engine);
    const std::string file = text(*status.find("published"), "file");
    ASSERT_EQ(owner.engine.prefs.online_files.size(), 2u);
    EXPECT_EQ(owner.engine.prefs.online_files[0].file, file) << "the newest file first";
    const Value share = *status.find("share");
    EXPECT_EQ(text(share, "via"), "online");
    EXPECT_EQ(text(status, "code"), text(share, "editCode"));
    EXPECT_EQ(text(share, "editCode").size(), 11u) << text(share, "editCode");
    EXPECT_EQ(text(share, "editCode")[3], '-');
    ASSERT_TRUE(owner.engine.prefs.online_files[0].shared.has_value());
    const std::size_t links_made = count_of(server, is_make_link);

    // Again while shared: only which code `code` is.
    status = owner.ok("collab.share", R"({"access": "VIEW"})");
    EXPECT_EQ(text(status, "code"), text(share, "viewCode"));
    EXPECT_EQ(count_of(server, is_make_link), links_made);

    // Stopping revokes the links others got and keeps the session.
    const std::vector<std::string> before_stop = server.link_ids(file);
    EXPECT_EQ(owner.ok("collab.stop"), base::json::parse(R"({"ended": false, "shared": false})").value());
    EXPECT_EQ(owner.engine.notice, "Sharing stopped: the file stays on the server, open only to you");
    EXPECT_EQ(server.link_ids(file).size(), before_stop.size() - 2);
    status = engine::live_status(owner.engine);
    EXPECT_EQ(text(status, "status"), "live");
    EXPECT_EQ(*status.find("share")->find("shared"), Value(false));
    EXPECT_FALSE(owner.engine.prefs.online_files[0].shared.has_value());

    // Shared again: new links for the same file, nothing published twice.
    const std::size_t kept = server.kept_file_ids().size();
    status = owner.ok("collab.share");
    EXPECT_EQ(*status.find("share")->find("shared"), Value(true));
    EXPECT_EQ(server.kept_file_ids().size(), kept);
    EXPECT_EQ(count_of(server, is_make_link), links_made + 2);

    // What the server offers, and the file's own links, from the records'
    // server and owner token.
    const Value info = owner.ok("collab.serverInfo", R"({"server": " )" + address + R"( "})");
    EXPECT_EQ(base::json::to_string(info),
              R"({"expires":null,"idleDays":1.0,"maxFileMb":64,"open":true,"operator":"stand-in","terms":""})");
    const Value links = owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "links"})");
    ASSERT_EQ(links.find("links")->as_array().size(), 2u);
    const Value made = owner.ok("collab.manageFile",
                                R"({"file": ")" + first_file + R"(", "action": "createLink", "access": "edit", "label": "x"})");
    EXPECT_EQ(text(made, "access"), "edit");
    EXPECT_NE(text(made, "link").find("://"), std::string::npos);
    EXPECT_EQ(owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "revoke", "link": ")" +
                                               text(made, "id") + R"("})"),
              base::json::parse(R"({"done": true})").value());
    EXPECT_EQ(owner.ok("collab.manageFile",
                       R"({"file": ")" + first_file + R"(", "action": "rename", "name": " New\tname\u0007 "})"),
              base::json::parse(R"({"done": true})").value());
    EXPECT_EQ(owner.engine.prefs.online_files[1].name, "Newname");
    // Sharing the recorded file from here, then taking the links back.
    const Value shared = owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "share"})");
    EXPECT_EQ(*shared.find("shared"), Value(true));
    EXPECT_EQ(text(shared, "code").size(), 11u) << base::json::to_string(shared);
    ASSERT_TRUE(owner.engine.prefs.online_files[1].shared.has_value());
    const std::string shared_id = owner.engine.prefs.online_files[1].shared->edit.id;
    EXPECT_EQ(owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "share"})"), shared)
        << "shared already: the same links, no request";
    EXPECT_EQ(*owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "unshare"})")
                   .find("shared"),
              Value(false));
    EXPECT_FALSE(owner.engine.prefs.online_files[1].shared.has_value());
    EXPECT_EQ(std::ranges::count(server.link_ids(first_file), shared_id), 0);
    EXPECT_EQ(error_text(owner.run("collab.manageFile", R"({"file": "nope", "action": "links"})")),
              "invalid parameters for `collab.manageFile`: `server` is missing, and no online file with that id is "
              "recorded on this computer (`collab.files` lists them)");

    // A guest joined through the server's link reports the file, asks the
    // server about library usage, and stays in the session.
    User guest;
    const std::string link = "sketvane://join?server=" + address + "&file=" + file + "&token=" +
                             std::string(FakeTeamServer::kToken);
    guest.ok("collab.join", R"({"link": ")" + link + R"("})");
    ASSERT_TRUE(guest.until([](const Value& s) { return text(s, "status") == "live" && !s.find("hosting")->is_null(); }));
    EXPECT_EQ(guest.ok("collab.report", R"({"reason": " spam\nhere "})"), base::json::parse(R"({"sent": true})").value());
    ASSERT_TRUE(guest.until([&](const Value&) {
      return guest.engine.notice == std::optional<std::string>("Your report was sent to the server's operator");
    }));
    ASSERT_EQ(server.reports().size(), 1u);
    EXPECT_EQ(server.reports()[0], (std::pair<std::string, std::string>{file, "spam here"}));
    EXPECT_EQ(text(engine::live_status(guest.engine), "status"), "live");
    // The joined file counts as the server's: without a library named,
    // library.usage asks the server about the file's own library.
    EXPECT_EQ(error_text(guest.run("library.usage")),
              "that file has no library on the server yet: publish it there first (Libraries \u25b8 Publish to server)");
    engine::cache_library(guest.engine.library_cache, link,
                          std::make_shared<const doc::PublishedLibrary>(engine::testing::kit_publication()));
    const auto usage = guest.run("library.usage");
    ASSERT_TRUE(usage.has_value()) << usage.error().to_string();
    // The server names the file that told it of its use with the first
    // question.
    ASSERT_EQ(usage->find("files")->as_array().size(), 1u) << base::json::to_string(*usage);
    EXPECT_EQ(text(usage->find("files")->as_array()[0], "name"), "Board");

    // Removing the published file drops its record and ends its session.
    EXPECT_EQ(owner.ok("collab.manageFile", R"({"file": ")" + first_file + R"(", "action": "remove"})"),
              base::json::parse(R"({"done": true})").value());
    EXPECT_EQ(owner.engine.prefs.online_files.size(), 1u);
    for (const auto& [id, s] : owner.engine.live.sessions)
      EXPECT_NE(s.published ? s.published->file : std::string(), first_file);
  }
  base::detail::init_logging_with_sink("warn", sink);
  EXPECT_EQ(log.str().find(FakeTeamServer::kOwner), std::string::npos) << log.str();
}

// Leaving a publication: one that waits for its server's answer runs on
// to it, and the file the server kept is recorded with its owner token,
// which nothing else carries, without joining its session; one that has
// reported and joined still records it too.
TEST(ServerFiles, LeavingAPublication) {
  {
    FakeTeamServer server;
    server.hold_answers();
    User user;
    user.open("Plan");
    user.ok("collab.publish", R"({"server": ")" + server.sockets().url() + R"("})");
    ASSERT_TRUE(eventually([&] { return server.waiting() == 1; }));
    EXPECT_EQ(user.ok("collab.leave"), base::json::parse(R"({"ended": true})").value());
    server.release_answers();
    ASSERT_TRUE(eventually([&] {
      (void)engine::apply_background_results(user.engine);
      return !user.engine.prefs.online_files.empty();
    }));
    ASSERT_EQ(server.kept_file_ids().size(), 1u);
    EXPECT_EQ(user.engine.prefs.online_files[0].file, server.kept_file_ids()[0]);
    EXPECT_EQ(user.engine.prefs.online_files[0].owner, FakeTeamServer::kOwner);
    EXPECT_TRUE(eventually([] { return testing::threads_named("live-") == 0; }));
    EXPECT_TRUE(server.session_state(server.kept_file_ids()[0]).second.empty()) << "nobody joined";
    EXPECT_TRUE(user.engine.live.left_publications.empty());
  }
  FakeTeamServer server;
  User user;
  user.open("Plan");
  user.ok("collab.publish", R"({"server": ")" + server.sockets().url() + R"("})");
  // The publication has reported and joined the kept file's session, and
  // the engine has taken none of its reports yet.
  ASSERT_TRUE(eventually([&] {
    const auto ids = server.kept_file_ids();
    return ids.size() == 1 && !server.session_state(ids[0]).second.empty();
  }));
  EXPECT_EQ(user.ok("collab.leave"), base::json::parse(R"({"ended": true})").value());
  ASSERT_TRUE(eventually([&] {
    (void)engine::apply_background_results(user.engine);
    return !user.engine.prefs.online_files.empty();
  }));
  EXPECT_EQ(user.engine.prefs.online_files[0].file, server.kept_file_ids()[0]);
  EXPECT_EQ(user.engine.prefs.online_files[0].owner, FakeTeamServer::kOwner);
  EXPECT_TRUE(user.engine.live.sessions.empty());
  EXPECT_TRUE(user.engine.live.left_publications.empty());
}

}  // namespace
}  // namespace sketvane::collab_net
