// The server file commands' argument rules and what a publication's
// reports leave in the records, through the real dispatcher over network
// services that only record what they were asked.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/json/reader.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"

namespace sketvane::engine {
namespace {

using json::Value;

// Stands in for the network. publish and send_to_session keep what they were given, host answers
// at once with a fixed invite, and requests fail as offline. Background events don't arrive by
// themselves: a test fills results and then calls apply_background_results.
struct RecordingNet : NetServices {
  std::vector<PublishRequest> published;
  std::vector<collab::ClientMessage> sent;
  NetResults results;
  bool can_host() const override { return true; }
  std::expected<SessionRecord, std::string> host(SessionId, HostRequest) override {
    SessionRecord r;
    r.invite_link = "sketvane://join?host=127.0.0.1:47900&file=local&token=local-0123456789a";
    return r;
  }
  std::expected<void, std::string> publish(SessionId, PublishRequest request) override {
    published.push_back(std::move(request));
    return {};
  }
  ServerReply run_request(ServerRequest) override { return std::unexpected(std::string("offline")); }
  bool spawn_request(std::uint64_t, ServerRequest) override { return false; }
  void fetch_team_libraries(std::vector<TeamLibraryFetch>) override {}
  void stop_session(SessionId) override {}
  void send_to_session(SessionId, collab::ClientMessage m) override { sent.push_back(std::move(m)); }
  // The exchange leaves results empty, so a batch is handed out once and a later call gets nothing
  // until the test fills it again.
  NetResults take_results() override { return std::exchange(results, {}); }
};

struct Fixture {
  // Declared before engine because members are initialised in declaration order and the
  // constructor passes net on to services. The pointer is shared, so a test can read what the
  // engine sent.
  std::shared_ptr<RecordingNet> net = std::make_shared<RecordingNet>();
  Engine engine;
  Fixture() : engine(services(net)) { add_tab(engine, open_document(doc::Document("Plan"))); }
  static EngineServices services(const std::shared_ptr<RecordingNet>& net) {
    EngineServices s;
    s.net = net;
    s.live = live_hooks();
    // A fixed clock in milliseconds. Records hold seconds, so a file published under it is
    // expected to have created equal to 1000000 / 1000 = 1000.
    s.unix_now_ms = [] { return std::uint64_t{1000000}; };
    return s;
  }
  // Folds success and failure into one string, so a test can compare the whole error text or
  // search it for a phrase.
  std::string run(std::string_view id, std::string_view params) {
    auto r = execute_command(engine, id, json::parse(params).value());
    return r ? std::string("<ok>") : r.error().to_string();
  }
};

// A row may break more than one rule, and the exact text shows which check comes first: a blank
// report reason is refused for the reason, although no file is joined either.
TEST(ServerFileCommands, ArgumentsAreCheckedInOrderBeforeAnythingStarts) {
  struct Case {
    const char* command;
    const char* params;
    std::string error;
  };
  const std::string share = "invalid parameters for `collab.share`: ";
  const std::string manage = "invalid parameters for `collab.manageFile`: ";
  const std::string report = "invalid parameters for `collab.report`: ";
  const std::string local_edit =
      "everyone who joins a file shared on the local network can edit it: share it online for a view-only code";
  // Spelling is not treated alike everywhere. `via` refuses "LOCAL", while `access` of
  // collab.share takes " VIEW " as view and so fails later, on the rule for local shares.
  // collab.manageFile refuses "Edit" and "Remove" outright. A server of blanks counts as no
  // server.
  const Case cases[] = {
      {"collab.share", R"({"via": "LOCAL"})", share + "`via` must be \"online\" or \"local\""},
      {"collab.share", R"({"via": "local", "access": "sideways"})", share + "`access` must be \"edit\" or \"view\""},
      {"collab.share", R"({"via": "local", "access": " VIEW "})", share + local_edit},
      {"collab.share", R"({"server": "  "})",
       "command `collab.share` is not available right now: online sharing is off: choose a server in Preferences "
       "(or share on the local network)"},
      {"collab.share", R"({"via": "local", "port": 1.5})",
       share + "`port` must be a whole number from 0 to 65535"},
      {"collab.manageFile", R"({"file": "f", "server": "wss://s", "owner": "o", "action": "Remove"})",
       manage + "`action` must be links, createLink, revoke, share, unshare, rename or remove"},
      {"collab.manageFile", R"({"file": "f", "server": "wss://s", "owner": "o", "action": "createLink", "access": "Edit"})",
       manage + "`access` must be \"edit\" or \"view\""},
      {"collab.manageFile", R"({"file": "f", "action": "links"})",
       manage + "`server` is missing, and files on several servers have that id: say which with `server`"},
      {"collab.manageFile", R"({"file": "f", "server": "wss://c.example", "owner": "o", "action": "unshare"})",
       manage + "the links others got aren't recorded on this computer: revoke them by id (action: links, then revoke)"},
      {"collab.report", R"({"reason": "   "})", report + "say in a few words what is wrong with the file (`reason`)"},
      {"collab.report", R"({"reason": "spam"})",
       report + "join a file on a tallowbay UI server first: reports go to that server's operator"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Two servers hold the id "f", which makes a bare file id ambiguous in the `links` row. The
    // `unshare` row names a third server, which matches neither record, so no shared links are
    // found for it.
    f.engine.prefs.online_files = {OnlineFile{.server = "wss://a.example", .file = "f"},
                                   OnlineFile{.server = "wss://b.example", .file = "f", .owner = "o"}};
    EXPECT_EQ(f.run(c.command, c.params), c.error) << c.command << " " << c.params;
    EXPECT_TRUE(f.net->published.empty());
    // The id is still zero when no session was opened. The check on published alone would miss a
    // local share, which goes through host instead.
    EXPECT_EQ(f.engine.live.last_session_id, 0u) << c.params;
  }
}

TEST(ServerFileCommands, PublishingNamesTheFileAndSharingLocallyGivesTheCodeAtOnce) {
  Fixture f;
  // Blank values count as absent: the name falls back to the document's, "Plan", and the key stays
  // unset. The address loses its outer blanks but keeps its query, which the upload needs as
  // typed.
  EXPECT_EQ(f.run("collab.publish", R"({"server": " wss://s/?key=k ", "name": "   ", "key": "  "})"), "<ok>");
  // A name over the limit is cut rather than refused: 300 letters go in and 256 are passed on.
  EXPECT_EQ(f.run("collab.publish", R"({"server": "wss://s/", "name": ")" + std::string(300, 'n') + R"("})"), "<ok>");
  // An assertion rather than an expectation, since the lines below index both requests.
  ASSERT_EQ(f.net->published.size(), 2u);
  EXPECT_EQ(f.net->published[0].name, "Plan");
  EXPECT_EQ(f.net->published[0].server, "wss://s/?key=k");
  EXPECT_FALSE(f.net->published[0].key.has_value());
  EXPECT_FALSE(f.net->published[0].make_links);
  EXPECT_EQ(f.net->published[1].name, std::string(256, 'n'));
  // A file being published can't be edited until it is on the server.
  EXPECT_NE(f.run("node.create", R"({"type": "RECTANGLE"})").find("being published"), std::string::npos);

  // A second engine, because the first one's document is still being published and can't serve for
  // a local share.
  Fixture local;
  ASSERT_EQ(local.run("collab.share", R"({"via": "local", "bind": "local"})"), "<ok>");
  // No background results are applied between the command and this read, so the code has to come
  // from the record that host returned.
  const Value status = live_status(local.engine);
  EXPECT_EQ(status.find("share")->find("via")->as_string(), "local");
  const std::string code(status.find("code")->as_string());
  // The status shows the code in a longer form than it is stored: a local share's code has 20
  // symbols in the session, and the text here has three more characters, 20 + 3 = 23.
  EXPECT_EQ(code.size(), 23u) << code;
  // Shared the other way already, and view access on a local share.
  EXPECT_NE(local.run("collab.share", R"({"via": "online"})").find("shared the other way already"), std::string::npos);
  // `via` is left out here and in the next call, so the existing local share decides. Asking for
  // view access is refused, while asking for nothing new succeeds.
  EXPECT_NE(local.run("collab.share", R"({"access": "view"})").find("can edit it"), std::string::npos);
  EXPECT_EQ(local.run("collab.share", "{}"), "<ok>");
}

TEST(ServerFileCommands, PublicationReportsLandInTheSessionAndTheOnlineFiles) {
  Fixture f;
  // One below the limit, so the first publication fills the list to exactly 199 + 1 = 200 and the
  // one at the end of the test has to push a record out.
  f.engine.prefs.online_files.resize(199, OnlineFile{.server = "wss://other", .file = "x"});
  ASSERT_EQ(f.run("collab.publish", R"({"server": "wss://s.example:443/?key=k"})"), "<ok>");
  const SessionId id = f.engine.live.last_session_id;
  // The view link contains "://" but also blanks, so it must be dropped without losing the record.
  // The server is spelled without the port that the command gave, which shows whose spelling the
  // record keeps.
  PublishReply reply{.expires = 99,
                     .server = "wss://s.example/",
                     .file = "file1",
                     .name = "Plan",
                     .edit_link = "sketvane://join?server=wss://s.example/&file=file1&token=t",
                     .view_link = "has a blank://",
                     .owner_token = "owner-1"};
  // Both texts break a rule, with different results: the operator's name is cut from 130 to 120
  // characters, while the terms address, which contains blanks, is replaced by an empty string.
  collab::HostInfo host{.open = true,
                        .operator_name = std::string(130, 'o'),
                        .terms = "https://x.example/terms of use",
                        .idle_secs = 0,
                        .max_file_mb = 1,
                        .expires = {}};
  // The publication is reported twice on purpose. The second report must replace the first one's
  // record instead of adding another beside it.
  f.net->results = {{id, NetEvent{NetEvent::Hosting{host}}}, {id, NetEvent{NetEvent::Published{reply}}},
                    {id, NetEvent{NetEvent::Published{reply}}}};
  (void)apply_background_results(f.engine);
  const LiveSession& s = f.engine.live.sessions.at(id);
  ASSERT_TRUE(s.hosting.has_value());
  EXPECT_EQ(s.hosting->operator_name, std::string(120, 'o'));
  EXPECT_EQ(s.hosting->terms, "");
  EXPECT_EQ(f.engine.notice, "Published Plan to the server");
  // One record for the file, at the front, its server without the query;
  // the 200th record is kept.
  ASSERT_EQ(f.engine.prefs.online_files.size(), 200u);
  const OnlineFile& record = f.engine.prefs.online_files.front();
  // This is the address given to the command with its query cut off, not the one in the reply,
  // which has no port.
  EXPECT_EQ(record.server, "wss://s.example:443/");
  EXPECT_EQ(record.owner, "owner-1");
  EXPECT_EQ(record.view, "");
  EXPECT_EQ(record.created, 1000u);
  EXPECT_EQ(record.expires, std::optional<std::uint64_t>(99));

  // A publication left before it reported still records its file.
  ASSERT_EQ(f.run("collab.publish", R"({"server": "wss://t.example/"})"), "<ok>");
  // Taken before leaving, because the late report is addressed to this id after the user has left
  // the session.
  const SessionId left = f.engine.live.last_session_id;
  ASSERT_EQ(f.run("collab.leave", "{}"), "<ok>");
  reply.file = "file2";
  f.net->results = {{left, NetEvent{NetEvent::Published{reply}}}};
  (void)apply_background_results(f.engine);
  EXPECT_EQ(f.engine.prefs.online_files.front().file, "file2");
  // The reply still names the first server, so this address can only have come from the
  // publication that was left.
  EXPECT_EQ(f.engine.prefs.online_files.front().server, "wss://t.example/");
  // The new record made 201, and the list was cut back to 200 from its end, leaving the newest in
  // front.
  EXPECT_EQ(f.engine.prefs.online_files.size(), 200u);
}

// A server's publication reports are kept only by the upload that asked for
// them: a share on the local network keeps its own twenty-symbol code, and
// no online file is recorded for it.
TEST(ServerFileCommands, OnlyAPublicationKeepsAServersLinks) {
  Fixture f;
  ASSERT_EQ(f.run("collab.share", R"({"via": "local", "bind": "local"})"), "<ok>");
  const SessionId id = f.engine.live.last_session_id;
  // A copy, not a reference, so that a change made to the session's links by the reports would
  // show in the comparison below.
  const std::optional<Shared> before = f.engine.live.sessions.at(id).share->links;
  ASSERT_TRUE(before && before->edit.code);
  ASSERT_EQ(before->edit.code->size(), 20u);
  const PublishReply reply{.expires = {},
                           .server = "ws://127.0.0.1:1",
                           .file = "f",
                           .name = "F",
                           .edit_link = "ws://127.0.0.1:1/?file=f&token=t",
                           .view_link = "",
                           .owner_token = "o"};
  // The second character of the code is a small letter L. Join codes read it as the digit 1, so
  // "AlCDEFGHJ" has to be stored as "A1CDEFGHJ".
  const ShareLinks links{.edit = {.id = "e", .link = "ws://x/?a", .code = "AlCDEFGHJ"}, .view = {}};
  f.net->results = {{id, NetEvent{NetEvent::Published{reply}}}, {id, NetEvent{NetEvent::Links{links}}}};
  (void)apply_background_results(f.engine);
  const LiveSession& s = f.engine.live.sessions.at(id);
  EXPECT_EQ(s.share->links, before);
  EXPECT_FALSE(s.published.has_value());
  EXPECT_TRUE(f.engine.prefs.online_files.empty());

  // The same reports for an upload are kept, its code read as typed.
  ASSERT_EQ(f.run("collab.leave", "{}"), "<ok>");
  // Naming a server without `via` shares online, which makes this session an upload, unlike the
  // local one above.
  ASSERT_EQ(f.run("collab.share", R"({"server": "ws://127.0.0.1:1"})"), "<ok>");
  const SessionId online = f.engine.live.last_session_id;
  // Published comes first because it creates the record that the links are then attached to.
  f.net->results = {{online, NetEvent{NetEvent::Published{reply}}}, {online, NetEvent{NetEvent::Links{links}}}};
  (void)apply_background_results(f.engine);
  ASSERT_EQ(f.engine.prefs.online_files.size(), 1u);
  ASSERT_TRUE(f.engine.prefs.online_files[0].shared.has_value());
  EXPECT_EQ(f.engine.prefs.online_files[0].shared->edit.code, "A1CDEFGHJ");
  // The links are held twice, in the saved record and in the session's share, and both must have
  // the corrected code.
  const auto& share = f.engine.live.sessions.at(online).share;
  ASSERT_TRUE(share && share->links);
  EXPECT_EQ(share->links->edit.code, "A1CDEFGHJ");
}

// A live session the user joined, on the fixture's tab.
LiveSession joined_session(const Fixture& f) {
  LiveSession s;
  s.id = 1;
  s.kind = LiveKind::Guest;
  // Both tab ids point at the document that Fixture opened, so commands run on that tab find this
  // session.
  s.home_tab = s.edit_tab = f.engine.tabs[0].id;
  s.status.kind = SessionStatus::Kind::Live;
  return s;
}

TEST(ServerFileCommands, ReportsGoToTheServerOfAJoinedFile) {
  Fixture f;
  LiveSession s = joined_session(f);
  s.connection = SessionRecord{};
  s.connection->guest = true;
  // The map key has to equal the id set in joined_session.
  f.engine.live.sessions[1] = s;
  EXPECT_NE(f.run("collab.report", R"({"reason": "spam"})").find("doesn't take reports"), std::string::npos);
  // A default HostInfo is enough: what matters is that the server announced its hosting at all.
  // Without it the report was refused just above.
  f.engine.live.sessions[1].hosting = collab::HostInfo{};
  EXPECT_EQ(f.run("collab.report", R"({"reason": ")" + std::string(600, 'r') + R"("})"), "<ok>");
  // The JSON reader turns the escape into a real line break, which must reach the server as a
  // blank so that the reason stays on one line.
  EXPECT_EQ(f.run("collab.report", R"({"reason": "a\nb"})"), "<ok>");
  // Three reports were tried and two sent, so the refused one left nothing behind.
  ASSERT_EQ(f.net->sent.size(), 2u);
  EXPECT_EQ(std::get<collab::ClientMessage::Report>(f.net->sent[0].value).reason, std::string(500, 'r'));
  EXPECT_EQ(std::get<collab::ClientMessage::Report>(f.net->sent[1].value).reason, "a b");
}

TEST(ServerFileCommands, OthersEditingTheSameTextAreNamed) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> notice;
  };
  // Up to two people are named in full. From three on, the first is named and the rest counted:
  // Ana, Bo and Cy give "Ana and 2 others".
  const Case cases[] = {
      {{}, std::nullopt},
      {{"Ana"}, "Ana is editing this text too: the version finished last is kept"},
      {{"Ana", "Bo"}, "Ana and Bo are editing this text too: the version finished last is kept"},
      {{"Ana", "Bo", "Cy"}, "Ana and 2 others are editing this text too: the version finished last is kept"},
  };
  for (const Case& c : cases) {
    Fixture f;
    LiveSession s = joined_session(f);
    s.history = std::make_shared<collab::History>();
    std::uint32_t client = 2;
    for (const std::string& name : c.names) {
      // Name and activity are kept apart: peers has who someone is, presence has what they are
      // editing, and the client id joins the two.
      s.peers[client] = collab::Peer{.client_id = client, .name = name};
      s.presence[client].editing_text = collab::EditingText{.node = 7};
      ++client;
    }
    s.presence[99].editing_text = collab::EditingText{.node = 7};  // not a peer: not named
    f.engine.live.sessions[1] = std::move(s);
    warn_concurrent_text_edit(f.engine, 7);
    EXPECT_EQ(f.engine.notice, c.notice);
    // Nobody is editing node 8, so the call must leave the earlier notice as it was, neither
    // replacing nor clearing it.
    warn_concurrent_text_edit(f.engine, 8);
    EXPECT_EQ(f.engine.notice, c.notice) << "another layer names nobody";
  }
}

}  // namespace
}  // namespace sketvane::engine
