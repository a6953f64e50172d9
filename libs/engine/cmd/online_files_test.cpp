// The online-file commands through the dispatcher: the list and its
// refresh against scripted servers, opening, forgetting and recovering a
// file, and the recovery copy settled once the file is back.

#include <gtest/gtest.h>

#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/cmd/collab_p.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/core/scripted_net_test_support.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/files/save_file.hpp"
#include "engine/live/live.hpp"
#include "engine/live/memory_hub_test_support.hpp"
#include "engine/online/online_files.hpp"

namespace sketvane::engine {
namespace {

using json::Value;
using testing::MemoryNet;
using testing::MemoryRoom;
using testing::ScriptedNet;

// Runs the commands against fakes in place of servers and checks results, records and requests.
// The tests on listing, forgetting and sharing use ScriptedEngine, whose network hands out
// prepared replies and keeps what it was asked. Those on opening and recovering use Owner, which
// joins a MemoryRoom and moves on only when frame() is called. Scripted replies are used in order,
// so they have to be pushed before the command that needs them.
Value args(const std::string& text) { return json::parse(text).value(); }
// A success becomes "<ok>", so a command that should have failed shows up as a plain text
// difference instead of an access to a missing error.
std::string error_of(const CommandResult& r) { return r ? std::string("<ok>") : r.error().to_string(); }

// The owner token and the two links carry fixed, easily searched words, which the test on secrets
// looks for in the list. The name is derived from the id, so f1 is "Poster f1".
OnlineFile record(std::string server, std::string file, std::string owner = "owner-secret-1") {
  OnlineFile r;
  r.server = std::move(server);
  r.file = std::move(file);
  r.name = "Poster " + r.file;
  r.owner = std::move(owner);
  r.edit = "sketvane://join?server=" + r.server + "&file=" + r.file + "&token=own-edit-link-secret";
  r.view = "sketvane://join?server=" + r.server + "&file=" + r.file + "&token=own-view-link-secret";
  r.created = 10;
  r.opened = 20;
  return r;
}

// An entry without a value is the server's way to say that it no longer has that file.
ServerReply owned(std::vector<std::optional<collab::OwnedFile>> files) {
  return ServerAnswer{ServerAnswer::Asked{AskReply{
      .host = {}, .answer = collab::ServerAnswer{collab::ServerAnswer::Owned{.files = std::move(files)}}}}};
}

// The pairs asked of a server in a file-status request.
std::pair<std::string, std::vector<std::pair<std::string, std::string>>> asked_of(const ServerRequest& r) {
  // std::get throws when the request is of another kind, which fails the test. The file and owner
  // of the request itself stay empty because each pair carries its own.
  const auto& ask = std::get<ServerRequest::Ask>(r.value);
  EXPECT_TRUE(ask.file.empty());
  EXPECT_TRUE(ask.owner.empty());
  return {ask.server, std::get<collab::AdminRequest::OwnedFiles>(ask.request->value).files};
}

struct ScriptedEngine {
  // Declared before `engine`, whose initializer uses it; members are initialized in this order.
  // The engine and the test share the object, so the test can script it and read its requests.
  std::shared_ptr<ScriptedNet> net = std::make_shared<ScriptedNet>();
  Engine engine{EngineServices{.net = net}};
  CommandResult run(std::string_view id, const std::string& params) { return execute_command(engine, id, args(params)); }
};

TEST(OnlineFileCommands, RefreshAsksEachServerOnceAndRecordsWhatItLearns) {
  ScriptedEngine s;
  // Records 0 and 2 name the same server in two spellings, so these three records must lead to two
  // requests.
  s.engine.prefs.online_files = {record("wss://a.example:443/", "f1"), record("wss://b.example/", "f2"),
                                 record("wss://a.example", "f3", "owner-secret-3")};
  s.engine.prefs.online_files[2].shared =
      Shared{.edit = {.id = "L1", .link = "wss://a.example/?file=f3&token=x", .code = "K7M2QX9TD"}, .view = std::nullopt};
  // The entries answer f1 and f3 in that order. The first name has spaces and a control character
  // to be cleaned away; the second entry lists L2 but not the recorded L1.
  s.net->script.push_back(owned({collab::OwnedFile{.name = "  Renamed\u0007 ", .links = {}, .expires = 900},
                                 collab::OwnedFile{.name = "", .links = {"L2"}, .expires = std::nullopt}}));
  // Contains the words that refresh_server looks for, so b is reported as unsupported and not as
  // offline.
  s.net->script.push_back(std::unexpected(std::string("that message couldn't be read")));
  auto r = s.run("collab.files", R"({"refresh": true})");
  ASSERT_TRUE(r) << error_of(r);
  ASSERT_EQ(s.net->asked.size(), 2u);
  const auto a = asked_of(s.net->asked[0]);
  EXPECT_EQ(a.first, "wss://a.example:443/");  // named by the first record's spelling
  // The second record belongs to b and is left out, while the order of the other two is kept.
  EXPECT_EQ(a.second, (std::vector<std::pair<std::string, std::string>>{{"f1", "owner-secret-1"},
                                                                          {"f3", "owner-secret-3"}}));
  EXPECT_EQ(asked_of(s.net->asked[1]).first, "wss://b.example/");

  // A reference, so the later refreshes show through it; they change the records in place and
  // don't reorder the list.
  const auto& files = s.engine.prefs.online_files;
  EXPECT_EQ(files[0].name, "Renamed");
  EXPECT_EQ(files[0].state, OnlineState::Online);
  EXPECT_EQ(files[0].expires, 900u);
  EXPECT_EQ(files[2].name, "Poster f3");  // an empty name keeps the recorded one
  EXPECT_FALSE(files[2].shared);          // its edit link is no longer listed
  // A server that didn't answer properly leaves its records alone, so this one is still unknown.
  EXPECT_EQ(files[1].state, OnlineState::Unknown);
  // Set by the changed name and the dropped share links.
  EXPECT_TRUE(s.engine.prefs_changed);
  EXPECT_EQ(*r->find("problems"), args(R"([{"host": "b.example", "reason": null, "server": "wss://b.example/",
                                           "state": "unsupported"}])"));
  EXPECT_EQ(*r->find("max"), Value(200));

  // The next refresh: a good answer clears b's problem, one entry short
  // makes a's offline and changes none of its records, and a file the
  // server no longer has is gone.
  s.engine.prefs_changed = false;
  // Two files are asked of a but one entry comes back. "Other" must not end up on f1, whose name
  // is checked below.
  s.net->script.push_back(owned({collab::OwnedFile{.name = "Other", .links = {}, .expires = 1}}));
  s.net->script.push_back(owned({std::nullopt}));
  r = s.run("collab.files", R"({"refresh": true})");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(files[0].name, "Renamed");
  EXPECT_EQ(files[1].state, OnlineState::Gone);
  EXPECT_FALSE(files[1].expires);
  EXPECT_FALSE(s.engine.prefs_changed);  // state and expiry are not saved
  EXPECT_EQ(*r->find("problems"), args(R"([{"host": "a.example:443", "reason": "the server answered something else",
                                           "server": "wss://a.example:443/", "state": "offline"}])"));
  EXPECT_EQ(*r->find("files")->as_array()[1].find("state"), Value("gone"));

  // The server's own failure is a problem too; without a refresh nothing
  // is asked and the problems stay.
  s.net->script.push_back(owned({std::nullopt, std::nullopt}));
  s.net->script.push_back(ServerAnswer{ServerAnswer::Asked{AskReply{
      .host = {}, .answer = collab::ServerAnswer{collab::ServerAnswer::Failed{.reason = "not today"}}}}});
  r = s.run("collab.files", R"({"refresh": true})");
  ASSERT_TRUE(r) << error_of(r);
  // The count before the plain listing; an equal count after it shows that no request was made.
  const std::size_t asked = s.net->asked.size();
  r = s.run("collab.files", R"({"refresh": false})");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(s.net->asked.size(), asked);
  EXPECT_EQ(*r->find("problems"), args(R"([{"host": "b.example", "reason": "not today", "server": "wss://b.example/",
                                           "state": "offline"}])"));
}

// The network has no scripted replies here, and the end of the test checks that none was asked
// for: each of these errors has to come before any request.
TEST(OnlineFileCommands, ArgumentsAreCheckedInOrder) {
  ScriptedEngine s;
  // The same id on two servers, so naming f1 alone is ambiguous. The second one is gone, which
  // gives the error for opening such a file.
  s.engine.prefs.online_files = {record("wss://a.example/", "f1"), record("wss://b.example/", "f1")};
  s.engine.prefs.online_files[1].state = OnlineState::Gone;
  const std::string refresh = "invalid parameters for `collab.files`: `refresh` must be true or false";
  const std::string none = "no online file with that id is recorded on this computer (`collab.files` lists them)";
  const std::string whole_seq = "invalid parameters for `collab.recoverFile`: `seq` must be a whole number";
  // A piece of an object without its braces, so that each case can add its own fields after it.
  const std::string good = R"("path": "/nowhere/copy.sketvane", "file": "f1", "server": "wss://a.example")";
  struct Case {
    const char* command;
    std::string params;
    std::string error;
  };
  // The case with " f1 " expects the ambiguity error and not "no online file", which shows that
  // the id was trimmed. The one with b.example:443 has to find the record spelled without the
  // port.
  const Case cases[] = {
      {"collab.files", R"({"refresh": "true"})", refresh},
      {"collab.files", R"({"refresh": null})", refresh},
      {"collab.files", R"({"refresh": 1})", refresh},
      {"collab.openFile", "{}", "invalid parameters for `collab.openFile`: `file` must be a string"},
      {"collab.openFile", R"({"file": " f1 "})",
       "invalid parameters for `collab.openFile`: files on several servers have that id: say which with `server`"},
      {"collab.openFile", R"({"file": "f9"})", "invalid parameters for `collab.openFile`: " + none},
      {"collab.openFile", R"({"file": "f1", "server": "wss://b.example:443"})",
       "invalid parameters for `collab.openFile`: this file is no longer on its server (it was removed or expired): "
       "`collab.forgetFile` clears it from the list"},
      {"collab.forgetFile", R"({"file": "f9", "server": "wss://a.example"})",
       "invalid parameters for `collab.forgetFile`: " + none},
      {"collab.recoverFile", R"({"file": "f1"})", "invalid parameters for `collab.recoverFile`: `path` must be a string"},
      {"collab.recoverFile", "{" + good + R"(, "client": 4294967296, "session": 1, "seq": 1})",
       "invalid parameters for `collab.recoverFile`: `client` must be a client id"},
      {"collab.recoverFile", "{" + good + R"(, "client": -1, "session": 1, "seq": 1})",
       "invalid parameters for `collab.recoverFile`: `client` must be a whole number"},
      {"collab.recoverFile", "{" + good + R"(, "client": 1, "seq": 1})",
       "invalid parameters for `collab.recoverFile`: `session` must be a whole number"},
      {"collab.recoverFile", "{" + good + R"(, "client": 1, "session": 1, "seq": 1.5})", whole_seq},
      {"collab.recoverFile", "{" + good + R"(, "client": 1, "session": 1, "seq": -2})", whole_seq},
      {"collab.recoverFile", "{" + good + R"(, "client": 1, "session": 1, "seq": "3"})", whole_seq},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(s.run(c.command, c.params)), c.error) << c.command << " " << c.params;
  // The greatest client id goes on, to the reading of the copy.
  const auto r = s.run("collab.recoverFile", "{" + good + R"(, "client": 4294967295, "session": 1, "seq": 1})");
  // The file doesn't exist, so an error that names the path proves that the client check let the
  // value through.
  EXPECT_NE(error_of(r).find("/nowhere/copy.sketvane"), std::string::npos) << error_of(r);
  EXPECT_TRUE(s.net->asked.empty());
  // The failed reading must not leave a recovery waiting for a session that was never started.
  EXPECT_TRUE(s.engine.pending_recoveries.empty());
}

TEST(OnlineFileCommands, TheListNeverShowsSecrets) {
  ScriptedEngine s;
  // The first address has a path and a query: "host" keeps the path and drops the query, while
  // "server" is shown as recorded.
  s.engine.prefs.online_files = {record("wss://a.example/team/?key=1", "f1"), record("wss://b.example/", "f2")};
  s.engine.prefs.online_files[0].shared =
      Shared{.edit = {.id = "L1", .link = "wss://a.example/?file=f1&token=others", .code = "K7M2QX9TD"},
             .view = SharedLink{.id = "L2", .link = "wss://a.example/?file=f1&token=viewers", .code = std::nullopt}};
  auto r = s.run("collab.files", "{}");
  ASSERT_TRUE(r) << error_of(r);
  const std::string text = json::to_string(*r);
  // Searched in the whole text and not by field, so a secret under a new key would be found as
  // well. "owner-secret" is the common start of the tokens that record() is given in these tests.
  for (const char* secret : {"owner-secret", "own-edit-link-secret", "own-view-link-secret"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  // Compares the whole entry, so a field added to the list has to be added here too. The nine
  // characters of the code come out in groups of three, and the view link without a code gives
  // null.
  EXPECT_EQ(r->find("files")->as_array()[0],
            args(R"({"code": "K7M-2QX-9TD", "created": 10, "document": null, "expires": null, "file": "f1",
                     "hasOwnerToken": true, "host": "a.example/team", "name": "Poster f1", "opened": 20,
                     "server": "wss://a.example/team/?key=1", "session": null, "shared": true, "state": "unknown",
                     "viewCode": null})"));
}

TEST(OnlineFileCommands, ForgettingDropsOnlyTheRecord) {
  ScriptedEngine s;
  s.engine.prefs.online_files = {record("wss://a.example/", "f1"), record("wss://a.example/", "f2")};
  s.engine.prefs.online_files[1].state = OnlineState::Gone;
  // The record marked as gone reports onServer false; the one below, never asked about, reports
  // true.
  EXPECT_EQ(*s.run("collab.forgetFile", R"({"file": "f2"})"),
            args(R"({"file": "f2", "forgotten": true, "onServer": false, "server": "wss://a.example/"})"));
  EXPECT_TRUE(s.engine.prefs_changed);
  // Another case of the scheme and an explicit default port still find the record. The result
  // gives the recorded spelling, not the one from the arguments.
  EXPECT_EQ(*s.run("collab.forgetFile", R"({"file": "f1", "server": "WSS://a.example:443"})"),
            args(R"({"file": "f1", "forgotten": true, "onServer": true, "server": "wss://a.example/"})"));
  EXPECT_TRUE(s.engine.prefs.online_files.empty());
  // Forgetting is local: not even the file that is still on its server leads to a request.
  EXPECT_TRUE(s.net->asked.empty());
}

// No links in the answer means that the server made none, which is right after an unshare and an
// error after a share.
ServerReply links_answer(std::optional<ShareLinks> links) { return ServerAnswer{ServerAnswer::Shared{std::move(links)}}; }

// A request is needed only when the recorded state differs from the one wanted, or when there is
// no record to tell.
TEST(OnlineFileCommands, SharingAFileAsksTheServerOnlyWhenItMust) {
  // Without a view link, so an unshare has just E1 to drop.
  const Shared recorded{.edit = {.id = "E1", .link = "wss://a/?file=f1&token=e", .code = "K7M2QX9TD"},
                        .view = std::nullopt};
  // The edit code arrives in lower case with dashes and is expected as K7M-2QX-9TD. The view code
  // has five characters and is expected as null, though its link is kept.
  const ShareLinks made{.edit = {.id = "E2", .link = "wss://a/?file=f1&token=e2", .code = "k7m-2qx-9td"},
                        .view = {.id = "V2", .link = "wss://a/?file=f1&token=v2", .code = "ABCDE"}};
  struct Case {
    const char* what;
    // Tells a file with no record at all from one that is recorded but not shared, where `links`
    // is empty in both.
    bool recorded;
    std::optional<Shared> links;
    bool share;
    std::optional<ServerReply> answer;  // none: no request
    std::string result;                 // or the error
    std::vector<std::string> dropped;
  };
  // Results are compared as text, so the keys have to stand in the order in which the writer puts
  // them.
  const std::string none = R"({"code":null,"editLink":null,"shared":false,"viewCode":null,"viewLink":null})";
  const std::string made_json = R"({"code":"K7M-2QX-9TD","editLink":"wss://a/?file=f1&token=e2","shared":true,)"
                                R"("viewCode":null,"viewLink":"wss://a/?file=f1&token=v2"})";
  const Case cases[] = {
      {"shared already", true, recorded, true, std::nullopt,
       R"({"code":"K7M-2QX-9TD","editLink":"wss://a/?file=f1&token=e","shared":true,"viewCode":null,"viewLink":null})", {}},
      {"not shared", true, std::nullopt, false, std::nullopt, none, {}},
      {"unshare unknown", false, std::nullopt, false, std::nullopt,
       "invalid parameters for `collab.manageFile`: the links others got aren't recorded on this computer: revoke them "
       "by id (action: links, then revoke)", {}},
      {"share", true, std::nullopt, true, links_answer(made), made_json, {}},
      {"share unknown", false, std::nullopt, true, links_answer(made), made_json, {}},
      {"no links made", true, std::nullopt, true, links_answer(std::nullopt), "the server made no links", {}},
      {"unshare", true, recorded, false, links_answer(std::nullopt), none, {"E1"}},
      {"refused", true, recorded, false, ServerReply(std::unexpected(std::string("not the file's owner"))),
       "not the file's owner", {"E1"}},
  };
  // The file management command's "share" and "unshare" actions run the
  // same operation, so every case goes both ways.
  for (const bool through_command : {false, true})
  for (const Case& c : cases) {
    // A new engine for each case, so neither leftover replies nor counted requests carry over to
    // the next.
    ScriptedEngine s;
    if (c.recorded) {
      s.engine.prefs.online_files = {record("wss://a.example/", "f1")};
      s.engine.prefs.online_files[0].shared = c.links;
    }
    if (c.answer) s.net->script.push_back(*c.answer);
    // Both ways pass the address with its port, while the record has it without, so the match
    // between them is tested too.
    auto r = through_command
                 ? s.run("collab.manageFile", std::string(R"({"file": "f1", "server": "wss://a.example:443", )") +
                                                  R"("owner": "owner-secret-1", "action": ")" +
                                                  (c.share ? "share" : "unshare") + "\"}")
                 : share_online_file(s.engine, "wss://a.example:443", "f1", "owner-secret-1", c.share);
    EXPECT_EQ(r ? json::to_string(*r) : r.error().to_string(), c.result) << c.what << (through_command ? " (command)" : "");
    // Exactly one request where the case has an answer, and none where it has not; the early exit
    // below then skips the checks of the request.
    ASSERT_EQ(s.net->asked.size(), c.answer ? 1u : 0u) << c.what;
    if (!c.answer) continue;
    const auto& asked = std::get<ServerRequest::Share>(s.net->asked[0].value);
    // The ids of the links to revoke. For "refused" they are still asked for, because the refusal
    // comes only after the request is made.
    EXPECT_EQ(asked.drop, c.dropped) << c.what;
    EXPECT_EQ(asked.make_links, c.share) << c.what;
    EXPECT_EQ(asked.owner, "owner-secret-1") << c.what;
    // What was recorded must give the same JSON as the command returned. A failed case and one
    // without a record have nothing to compare.
    if (r && c.recorded) { EXPECT_EQ(share_state_json(s.engine.prefs.online_files[0].shared), *r) << c.what; }
  }
}

// ---- joining the user's own files, in a room of the hub's own rules --------

struct Owner {
  // Comes before `engine`, which is built from it in the constructor; the order of the two members
  // matters.
  std::shared_ptr<MemoryNet> net;
  Engine engine;
  explicit Owner(std::shared_ptr<MemoryRoom> room)
      : net(std::make_shared<MemoryNet>(std::move(room))),
        engine(services(net)) {}
  static EngineServices services(std::shared_ptr<MemoryNet> net) {
    EngineServices s;
    s.net = std::move(net);
    s.live = live_hooks();
    // A fixed clock of 5000000 milliseconds, which the commands record as 5000 seconds.
    s.unix_now_ms = [] { return std::uint64_t{5000000}; };
    return s;
  }
  CommandResult run(std::string_view id, const std::string& params) { return execute_command(engine, id, args(params)); }
  // One round of the app's loop. The commands only start a join; its outcome reaches the engine
  // through these two calls, so a test can look at the connecting state first.
  void frame() {
    (void)apply_background_results(engine);
    live_tick(engine);
  }
};

// A room whose hub keeps `document` as the server's copy of the file.
std::shared_ptr<MemoryRoom> server_room(const doc::Document& document) {
  auto room = std::make_shared<MemoryRoom>();
  // The recovery test hands the same session number and next client id to the command, so that the
  // copy passes for one written by that participant of this very session.
  room->hub.session = 1004;
  room->hub.next_client = 3;
  room->hub.document = collab::keyed_document(document);
  room->open = true;
  return room;
}

doc::Document poster() { return doc::Document("Poster"); }

// The document with one more layer, as an edit in the app makes it as
// participant `client` of the file's session.
doc::Document with_box(const doc::Document& document, std::uint32_t client) {
  // The edit is made in an engine of its own, so the document passed in stays unchanged and can
  // serve as the server's copy.
  Engine e = Engine::from_document(document);
  // Called for its effect on the document and not for the id, which is dropped. It has to come
  // before the layer is created, so that the new layer counts as made by `client`.
  e.tabs[0].document.make_mut().next_free_id(client);
  auto r = execute_command(e, "node.create", args(R"({"type": "rectangle", "name": "Recovered box", "width": 10,
                                                     "height": 10})"));
  EXPECT_TRUE(r) << error_of(r);
  return *e.tabs[0].document;
}

TEST(OnlineFileCommands, OpeningJoinsOnceAndMovesTheFileToTheFront) {
  Owner o(server_room(poster()));
  // The file to open is the second one, so that the move to the front can be seen.
  o.engine.prefs.online_files = {record("wss://a.example/", "f0"), record("wss://a.example/", "f1")};
  auto r = o.run("collab.openFile", R"({"file": "f1"})");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, args(R"({"alreadyOpen": false, "document": null, "file": "f1", "name": "Poster f1",
                        "server": "wss://a.example/", "session": 1, "status": "connecting"})"));
  ASSERT_EQ(o.net->invites.size(), 1u);
  // The owner joins with the private edit link of the record, not with a link made for others.
  EXPECT_EQ(o.net->invites[0], record("wss://a.example/", "f1").edit);  // its own edit link
  EXPECT_EQ(o.engine.prefs.online_files[0].file, "f1");
  EXPECT_EQ(o.engine.prefs.online_files[0].opened, 5000u);
  EXPECT_TRUE(o.engine.prefs_changed);

  // Connecting, it has no tab yet; once live, its tab comes to the front.
  r = o.run("collab.openFile", R"({"file": "f1"})");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r->find("alreadyOpen"), Value(true));
  EXPECT_EQ(*r->find("document"), Value());
  // Lets the join finish; from here on the session has its tab.
  o.frame();
  ASSERT_EQ(o.engine.tabs.size(), 1u);
  // Puts a second tab into the engine, so that the next call has to make tab 0 the active one.
  add_tab(o.engine, open_document(doc::Document("Other")));
  r = o.run("collab.openFile", R"({"file": "f1"})");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, args(R"({"alreadyOpen": true, "document": 0, "file": "f1", "name": "Poster f1",
                        "server": "wss://a.example/", "session": 1, "status": "live"})"));
  EXPECT_EQ(o.engine.active, 0u);
  // Still the one invite from the first call: both repeated calls found the session and started no
  // other.
  EXPECT_EQ(o.net->invites.size(), 1u);
  auto listed = o.run("collab.files", "{}");
  EXPECT_EQ(*listed->find("files")->as_array()[0].find("session"), Value(1));
  EXPECT_EQ(*listed->find("files")->as_array()[0].find("document"), Value(0));

  // A join the services refuse leaves the list as it was.
  o.net->refuse = "that's not a live session invite: no";
  // A copy taken before the refused join. Comparing whole records also shows that the opened time
  // of f0 was not stamped.
  const auto before = o.engine.prefs.online_files;
  EXPECT_EQ(error_of(o.run("collab.openFile", R"({"file": "f0"})")),
            "invalid parameters for `collab.openFile`: that's not a live session invite: no");
  EXPECT_EQ(o.engine.prefs.online_files, before);
}

// The recovery copy of `document` written where the crash left it.
std::string write_copy(const base::testing::TempDir& dir, const doc::Document& document) {
  // The same name each time, so every case of the recovery test replaces the copy of the one
  // before.
  const std::string path = (dir.path() / "7.sketvane").string();
  auto bytes = save_document_file(open_document(document));
  EXPECT_TRUE(bytes.has_value());
  EXPECT_TRUE(write_file_atomically(path, *bytes).has_value());
  return path;
}

std::string recover_args(const std::string& path, std::uint64_t session, std::uint32_t client, std::uint64_t seq) {
  // The server is written without the final slash that the record has, so the lookup is tested
  // across spellings here as well.
  return json::to_string(Value(json::Object{{"path", Value(path)},
                                            {"file", Value("f1")},
                                            {"server", Value("wss://a.example")},
                                            {"session", Value(session)},
                                            {"client", Value(std::uint64_t{client})},
                                            {"seq", Value(seq)}}));
}

// The layer of `document` named `name`, if any.
std::optional<NodeId> layer_named(const doc::Document& document, std::string_view name) {
  // Gives the first match, so the tests keep the names they search for unique within a document.
  for (const auto& [nid, node] : document.nodes())
    if (node->name == name) return nid;
  return std::nullopt;
}

// Each case sets up what the copy holds and what the server did meanwhile, then checks the notice,
// the tabs and what was sent.
TEST(OnlineFileCommands, ARecoveredCopySettlesOneOfItsWays) {
  base::testing::TempDir dir;
  // The file on the server holds a layer that participant 7 made.
  const doc::Document server = [] {
    // with_box names its layer "Recovered box". It is renamed here so that a later search for that
    // name finds only the layer added by the copy.
    doc::Document d = with_box(poster(), 7);
    d.get_node_mut(*layer_named(d, "Recovered box"))->name = "Their box";
    return d;
  }();
  const std::string beside =
      "Poster changed on the server before your last changes reached it: they are open beside it as \u201cPoster "
      "(recovered copy)\u201d";
  // Same is the server's document as it stands, OwnBox adds a layer as the recovering participant,
  // TheirBoxRenamed changes the layer of participant 7, and NotComparable is OwnBox with a value
  // that is set later.
  enum class Copy { Same, OwnBox, TheirBoxRenamed, NotComparable };
  struct Case {
    const char* what;
    Copy copy;
    bool server_moved_on;
    // The session is taken away before it ever gets live, as when the file can't be joined.
    bool ends_before;
    std::size_t tabs;
    std::string notice;
  };
  const Case cases[] = {
      {"everything on the server", Copy::Same, false, false, 1, "Joined Poster"},
      {"only own changes", Copy::OwnBox, false, false, 1,
       "Recovered your changes to Poster that hadn't reached the server"},
      {"the server moved on", Copy::OwnBox, true, false, 2, beside},
      {"another participant's layer changed", Copy::TheirBoxRenamed, false, false, 2, beside},
      {"a difference that can't be worked out", Copy::NotComparable, false, false, 2, beside},
      {"never joined", Copy::OwnBox, false, true, 1,
       "Poster couldn't be opened from its server: your recovered copy is open, with its unsaved changes"},
  };
  for (const Case& c : cases) {
    auto room = server_room(server);
    // The command says that the copy had change 0, so a hub at 9 has moved on since the copy was
    // written.
    if (c.server_moved_on) room->hub.seq = 9;
    doc::Document copy = server;
    // Made with the client id that is also given to the command, which marks the layer as the
    // user's own.
    if (c.copy == Copy::OwnBox || c.copy == Copy::NotComparable) copy = with_box(server, room->hub.next_client);
    if (c.copy == Copy::TheirBoxRenamed) copy.get_node_mut(*layer_named(copy, "Their box"))->name = "Mine now";
    const std::string path = write_copy(dir, copy);
    Owner o(room);
    o.engine.prefs.online_files = {record("wss://a.example/", "f1")};
    auto r = o.run("collab.recoverFile", recover_args(path, 1004, room->hub.next_client, 0));
    ASSERT_TRUE(r) << c.what << ": " << error_of(r);
    // Read from the result, as it is the id of the new local session and not the 1004 of the hub.
    const SessionId id = r->find("session")->as_u64();
    EXPECT_EQ(*r, Value(json::Object{{"session", Value(id)}, {"status", Value("connecting")}})) << c.what;
    ASSERT_EQ(o.engine.pending_recoveries.size(), 1u);
    // The session is only connecting here, and that is enough for the file to count as open.
    EXPECT_EQ(error_of(o.run("collab.recoverFile", recover_args(path, 1004, 3, 0))),
              "invalid parameters for `collab.recoverFile`: this file is open already");
    if (c.copy == Copy::NotComparable) {
      // A value no change can carry: no difference to the server's copy can
      // be written, so none can be replayed.
      doc::Document& pending = o.engine.pending_recoveries[0].tab.document.make_mut();
      // Set on the copy in memory after the command has read the file, so the value doesn't have
      // to survive saving and loading.
      pending.get_node_mut(*layer_named(pending, "Recovered box"))->opacity = std::numeric_limits<float>::quiet_NaN();
    }
    if (c.ends_before) o.engine.live.sessions.erase(id);
    // The recovery has to be settled by the end of the second frame, which the empty list below
    // checks.
    o.frame();
    o.frame();
    EXPECT_TRUE(o.engine.pending_recoveries.empty()) << c.what;
    EXPECT_EQ(o.engine.notice.value_or(""), c.notice) << c.what;
    // Leaves the case early, because the checks below index the tabs and would read past the end.
    if (o.engine.tabs.size() != c.tabs) {
      ADD_FAILURE() << c.what << ": " << o.engine.tabs.size() << " tabs";
      continue;
    }
    const bool has_box = layer_named(*o.engine.tabs[0].document, "Recovered box").has_value();
    // Tab 0 has the box when the changes were applied to the joined file, and also in "never
    // joined", where that tab is the recovered copy itself. When the copy opens beside the file,
    // the file must not have it.
    EXPECT_EQ(has_box, c.copy == Copy::OwnBox && !c.server_moved_on) << c.what;
    EXPECT_TRUE(layer_named(*o.engine.tabs[0].document, "Their box").has_value() || c.ends_before) << c.what;
    if (c.tabs == 2) {
      EXPECT_EQ(o.engine.tabs[1].document->name, "Poster (recovered copy)") << c.what;
      // The server's copy stays the active tab; the recovered one is beside it.
      EXPECT_EQ(o.engine.active, 0u) << c.what;
      // Opening the copy beside the file sends nothing, so the others in the file don't see the
      // unsettled changes.
      EXPECT_TRUE(o.net->batches().empty()) << c.what;
    }
    if (std::string(c.what) == "only own changes") {
      // One live edit, labelled, that the hub took.
      ASSERT_EQ(o.net->batches().size(), 1u);
      // The hub counted one change, so it accepted the batch and did not merely receive it.
      EXPECT_EQ(room->hub.seq, 1u);
      const LiveSession* s = find_live_session(o.engine);
      ASSERT_NE(s, nullptr);
      ASSERT_FALSE(s->undo_titles.empty());
      // The title under which the user can undo the recovered changes as a single step.
      EXPECT_EQ(s->undo_titles.back(), "Recovered changes");
    }
  }
}

}  // namespace
}  // namespace sketvane::engine
