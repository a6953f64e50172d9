/*
 * Runs the two publishing commands on a small document with a scripted network and checks their
 * results, the requests sent, the library cache and the file's own publication. A test queues
 * replies in the order the server command asks: keeping the file if needed, then the fetch, then
 * the send. Normally each reply comes back at once; with `spawn` set it waits for `finish_last`
 * and `apply_background_results`, which runs the command again. Two tests skip the commands and
 * call the selection functions directly.
 */
#include "engine/cmd/library/library_publish.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/library/library_publish_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/library/library_copies.hpp"
#include "engine/library/library_files.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using testing::KitFile;

// Has a `token=` and no `key=`, so the command uses it as the file's link without keeping the file
// first.
constexpr std::string_view kEditLink = "wss://team.example/?file=f1&token=s3cret";

// Text that doesn't parse is recorded as a failure and gives an empty value, so the test goes on
// without reading through a missing result.
Value args_of(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? std::move(*v) : Value();
}

// Answers the requests from a script in order and records them; with
// `spawn` set, requests wait until the test delivers their answers.
struct ScriptedNet : NetServices {
  std::deque<ServerReply> script;
  // Holds the requests of both modes in the order made; tests index it to see what was sent.
  std::vector<ServerRequest> asked;
  std::vector<std::pair<std::uint64_t, ServerRequest>> spawned;
  std::vector<NetEvent> queue;
  bool spawn = false;

  // An empty script gives an error instead of popping an empty deque, so a request the test didn't
  // plan for shows up as a failed command.
  ServerReply next() {
    if (script.empty()) return std::unexpected(std::string("no answer scripted"));
    ServerReply a = std::move(script.front());
    script.pop_front();
    return a;
  }
  ServerReply run_request(ServerRequest r) override {
    asked.push_back(std::move(r));
    return next();
  }
  // With `spawn` off the request isn't taken here and `run_request` answers it. It is recorded
  // there, so adding it to `asked` here as well would count it twice.
  bool spawn_request(std::uint64_t job, ServerRequest r) override {
    if (!spawn) return false;
    asked.push_back(r);
    spawned.emplace_back(job, std::move(r));
    return true;
  }
  void fetch_team_libraries(std::vector<TeamLibraryFetch>) override {}
  void stop_session(SessionId) override {}
  // The exchange empties the queue, so each event is handed over once.
  NetResults take_results() override { return shared_results(std::exchange(queue, {})); }
  // Takes the next scripted reply only now and gives it to the job spawned last. At least one
  // request must have been spawned, as `back` needs an element.
  void finish_last() { queue.push_back(NetEvent{NetEvent::Answer{next(), spawned.back().first}}); }
};

ServerReply library_reply(collab::LibraryAnswer a) { return ServerAnswer{ServerAnswer::Library{std::move(a)}}; }
// Serves as an answer of the wrong kind, both for keeping a file and for a library request.
ServerReply json_reply(std::string_view text) { return ServerAnswer{ServerAnswer::Json{args_of(text)}}; }
// The server kept the file as `file` with these two links.
ServerReply kept_reply(std::string file, std::string edit, std::string view) {
  PublishReply reply;
  reply.file = std::move(file);
  reply.edit_link = std::move(edit);
  reply.view_link = std::move(view);
  return ServerAnswer{ServerAnswer::Published{std::move(reply)}};
}
// The pack a library request sent.
const std::vector<std::uint8_t>& pack_of(const ServerRequest& request) {
  // `std::get` throws if the request is of another kind, which fails the test. The result refers
  // into `request`, so that has to outlive it.
  return std::get<LibraryPublish>(std::get<ServerRequest::Library>(request.value).operation).pack;
}

struct PublishTest : ::testing::Test {
  // `kit` and `net` stand before `engine` because `make` reads both while `engine` is being
  // initialised.
  KitFile kit;
  std::shared_ptr<ScriptedNet> net = std::make_shared<ScriptedNet>();
  Engine engine = make(true);

  // Without a network `net` still exists but isn't given to the engine, so a test can check that
  // nothing was asked of it.
  Engine make(bool with_net) {
    EngineServices s;
    if (with_net) s.net = net;
    s.library = library_file_readers();
    Engine e = Engine::from_document(kit.doc(), std::move(s));
    return e;
  }
  const doc::Document& document() const { return *engine.active_tab()->document; }
  CommandResult run(std::string_view command, std::string_view args) {
    return execute_command(engine, command, args_of(args));
  }
  // A success comes back with "ok: " before its result, so a command that should have failed shows
  // what it returned in the mismatch.
  std::string error_of(std::string_view command, std::string_view args) {
    auto r = run(command, args);
    return r ? "ok: " + base::json::to_string(*r) : r.error().to_string();
  }
  // The pack the i-th request sent, read back.
  doc::LibraryManifest sent_manifest(std::size_t i) {
    // `at` throws when fewer requests were made than the test expects, where plain indexing would
    // read past the end.
    const auto& pack = pack_of(net->asked.at(i));
    auto read = read_library_pack(engine.services().library, pack);
    EXPECT_TRUE(read.has_value());
    return read ? (*read)->manifest : doc::LibraryManifest{};
  }
  // Plays a server that stored an earlier pack: the bytes of that request come back as its
  // library. Only the version is taken from `m`.
  ServerReply pack_reply(const doc::LibraryManifest& m, std::size_t request) {
    const auto& pack = pack_of(net->asked.at(request));
    return library_reply({collab::LibraryAnswer::Library{.version = m.version, .archive = pack}});
  }
};

TEST_F(PublishTest, PublishingKeepsTheVersionInTheFileAndFollowsUndo) {
  auto first = run("library.publish", "{}");
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  // Copies the shared pointer, so the later checks compare against this very publication even
  // after the document changes.
  const auto published = document().published_library;
  ASSERT_NE(published, nullptr);
  // _Draft and _Old stay out by their names; the variable hidden from
  // publishing is not counted.
  EXPECT_EQ(base::json::to_string(*first), "{\"collections\":2,\"components\":2,\"id\":\"" +
                                               published->manifest.id +
                                               "\",\"styles\":2,\"variables\":3,\"version\":1}");

  // Nothing changed since version 1, so the command is refused, and the pointer check below shows
  // that no new publication was stored.
  EXPECT_EQ(error_of("library.publish", "{}"),
            "command `library.publish` is not available right now: no changes to publish since version 1");
  EXPECT_EQ(document().published_library, published);

  // One undo takes the whole publication back, leaving the file with none, as before the first
  // run.
  ASSERT_TRUE(run("edit.undo", "{}").has_value());
  EXPECT_EQ(document().published_library, nullptr);
}

TEST_F(PublishTest, WhatAPublicationOffers) {
  // The new name has no leading underscore, so this component is no longer held back by default,
  // and the name `Icon` alone doesn't tell the two apart.
  kit.file.edit(kit.draft).name = "Icon";  // two components named Icon
  const doc::Document& d = kit.doc();
  const std::string icon = std::to_string(kit.icon);
  struct Case {
    std::string args;
    PublishSelection expected;
    std::string error;
  };
  const PublishSelection all{.components = {kit.button, kit.icon, kit.draft},
                             .styles = {"S:red", "S:shadow"},
                             .collections = {"C:colours", "C:space"}};
  // A name picks each component that has it, an id only one. Names are matched without the spaces
  // around them, repeats are kept, and `S:_old` can be included by id although the default leaves
  // it out.
  const std::vector<Case> cases = {
      {"{}", all, ""},
      {R"({"include": null})", all, ""},
      {R"({"include": ["Icon"]})",
       {.components = {kit.icon, kit.draft}, .styles = {}, .collections = {}},
       ""},
      {R"({"include": [)" + icon + R"(, " Space ", "S:shadow", "S:_old"]})",
       {.components = {kit.icon}, .styles = {"S:shadow", "S:_old"}, .collections = {"C:space"}},
       ""},
      {R"({"include": ["Red", "Red"], "exclude": ["Button"]})",
       {.components = {}, .styles = {"S:red", "S:red"}, .collections = {}},
       ""},
      {R"({"exclude": ["S:red", "Colours", ")" + icon + R"("]})",
       {.components = {kit.button, kit.draft}, .styles = {"S:shadow"}, .collections = {"C:space"}},
       ""},
      {R"({"include": "Icon"})",
       {},
       "invalid parameters for `library.publish`: `include` must be an array of component ids and style or "
       "variable collection ids or names"},
      {R"({"exclude": {"a": 1}})",
       {},
       "invalid parameters for `library.publish`: `exclude` must be an array of component ids and style or "
       "variable collection ids or names"},
      {R"({"include": [true]})",
       {},
       "invalid parameters for `library.publish`: true is not a local component, component set, style or "
       "variable collection of this file"},
      {R"({"include": ["Icon", "Nothing"]})",
       {},
       "invalid parameters for `library.publish`: \"Nothing\" is not a local component, component set, style "
       "or "
       "variable collection of this file"},
      {R"({"include": [)" + std::to_string(kit.body) + "]}",
       {},
       "invalid parameters for `library.publish`: " + std::to_string(kit.body) +
           " is not a local component, component set, style or variable collection of this file"},
  };
  for (const Case& c : cases) {
    // With no last publication, the default depends only on the document.
    auto got = read_publish_selection("library.publish", d, args_of(c.args), nullptr);
    if (!c.error.empty()) {
      // Stops the test here on an unexpected success, since the next line reads the error.
      ASSERT_FALSE(got.has_value()) << c.args;
      EXPECT_EQ(got.error().to_string(), c.error) << c.args;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.args << ": " << got.error().to_string();
    EXPECT_EQ(got->items, c.expected) << c.args;
  }
}

TEST_F(PublishTest, TheDefaultChoiceFollowsTheLastPublication) {
  // The last publication carried _Draft (hidden by its name) and Icon
  // without offering them.
  doc::PublishedLibrary published;
  doc::LibraryManifest& last = published.manifest;
  // The last flag of each entry says whether it was offered: here only Button was.
  last.components = {{kit.button, "Button", true, 1, true},
                     {kit.icon, "Icon", false, 1, false},
                     {kit.draft, "_Draft", false, 1, false}};
  last.styles = {{"S:red", "Red", "paint", 1, false}};
  // The old name explains why it was held back, so losing the underscore brings it into the
  // default. Icon was held back under a visible name and therefore stays out.
  kit.file.edit(kit.draft).name = "Draft";
  const PublishSelection chosen = default_publish_selection(kit.doc(), &published);
  EXPECT_EQ(chosen.components, (std::vector<NodeId>{kit.button, kit.draft}));
  // `S:red` was carried without being offered and stays out. `S:shadow` isn't in the last manifest
  // at all, so it counts as new and is chosen, as are both collections below.
  EXPECT_EQ(chosen.styles, (std::vector<std::string>{"S:shadow"}));
  EXPECT_EQ(chosen.collections, (std::vector<std::string>{"C:colours", "C:space"}));
}

TEST_F(PublishTest, TheDescriptionIsTrimmedAndCutInCharacters) {
  std::string long_text;
  // This character takes two bytes, so the text is 5000 bytes long and the limit of 2000
  // characters falls at byte 4000. A cut counted in bytes would keep only half of that.
  for (int i = 0; i < 2500; ++i) long_text += "\u00e9";
  ASSERT_TRUE(run("library.publish", R"({"description": "  )" + long_text + R"(  "})").has_value());
  EXPECT_EQ(document().published_library->manifest.description, long_text.substr(0, 4000));

  // A later publication without one keeps it; an empty text replaces it.
  engine.active_tab()->document.make_mut().node_mut(kit.glyph).value()->name = "Mark";
  // The renamed node is what makes this run possible; without a change it would be refused.
  ASSERT_TRUE(run("library.publish", "{}").has_value());
  EXPECT_EQ(document().published_library->manifest.description, long_text.substr(0, 4000));
  // No node was edited since the run before, so the new description alone is enough for version 3.
  ASSERT_TRUE(run("library.publish", R"({"description": "   "})").has_value());
  EXPECT_EQ(document().published_library->manifest.description, "");
  EXPECT_EQ(document().published_library->manifest.version, 3u);
}

TEST_F(PublishTest, PublishingToAServerWithoutOne) {
  EXPECT_EQ(
      error_of("library.publishToServer", "{}"),
      "invalid parameters for `library.publishToServer`: give `server` (an edit link of this file on a "
      "server, or the server's address with its key), or publish this file to a server first (Share \u25b8 "
      "Publish to server\u2026)");
  // A blank `server` counts as missing, and a key by itself doesn't say where to publish.
  EXPECT_EQ(error_of("library.publishToServer", R"({"server": "  ", "key": "k"})"),
            error_of("library.publishToServer", "{}"));
  engine = make(false);
  // The link is well formed, so the arguments pass and the missing network is what stops the
  // command.
  EXPECT_EQ(error_of("library.publishToServer", R"({"server": "wss://h/?file=f&token=t"})"),
            "team libraries on a server need the desktop app or the MCP server");
  EXPECT_TRUE(net->asked.empty());
}

TEST_F(PublishTest, ALocalPublicationReachesANewServerUnchanged) {
  // Version 3 in the file.
  ASSERT_TRUE(run("library.publish", "{}").has_value());
  // Each rename is a change to publish, so the two rounds add versions 2 and 3.
  for (std::string_view name : {"Mark", "Sign"}) {
    engine.active_tab()->document.make_mut().node_mut(kit.glyph).value()->name = std::string(name);
    ASSERT_TRUE(run("library.publish", "{}").has_value());
  }
  const auto local = document().published_library;
  ASSERT_EQ(local->manifest.version, 3u);

  // The first reply answers the fetch, the second the send. An empty server makes the command fall
  // back to the file's own publication, as nothing changed since version 3.
  net->script.push_back(library_reply({collab::LibraryAnswer::Empty{}}));
  net->script.push_back(library_reply({collab::LibraryAnswer::Published{.version = 3}}));
  auto sent = run("library.publishToServer", R"({"server": " )" + std::string(kEditLink) + R"( "})");
  ASSERT_TRUE(sent.has_value()) << sent.error().to_string();
  EXPECT_EQ(sent->find("version")->as_u64(), 3u);
  EXPECT_EQ(sent->find("id")->as_string(), local->manifest.id);
  EXPECT_EQ(sent->find("file"), nullptr);

  ASSERT_EQ(net->asked.size(), 2u);
  const auto& fetch = std::get<ServerRequest::Library>(net->asked[0].value);
  EXPECT_EQ(fetch.link, kEditLink);
  // Equal to a default fetch, which means that no known version and no local state were sent.
  EXPECT_EQ(std::get<LibraryFetch>(fetch.operation), (LibraryFetch{}));
  EXPECT_EQ(std::get<ServerRequest::Library>(net->asked[1].value).link, kEditLink);
  EXPECT_TRUE(std::holds_alternative<LibraryPublish>(std::get<ServerRequest::Library>(net->asked[1].value).operation));
  // The whole manifest is compared: the id and version go out as they are in the file, not as a
  // new version.
  EXPECT_EQ(sent_manifest(1), local->manifest);
  // Files that use the link see the new version at once; the file's own
  // publication is what it was.
  auto cached = load_library(engine.library_cache, engine.services().library, kEditLink, kLibrarySizeLimit);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ((*cached)->manifest.version, 3u);
  EXPECT_EQ(document().published_library, local);

  // The server holds version 3 now: sending again is refused.
  net->script.push_back(pack_reply(local->manifest, 1));
  EXPECT_EQ(error_of("library.publishToServer", R"({"server": ")" + std::string(kEditLink) + R"("})"),
            "command `library.publish` is not available right now: no changes to publish since version 3");
  // Only the fetch was added to the two earlier requests; the refusal comes before a pack is sent.
  EXPECT_EQ(net->asked.size(), 3u);

  // A change goes out as version 4 of the server's library.
  engine.active_tab()->document.make_mut().node_mut(kit.glyph).value()->name = "Seal";
  net->script.push_back(pack_reply(local->manifest, 1));
  net->script.push_back(library_reply({collab::LibraryAnswer::Published{.version = 4}}));
  auto next = run("library.publishToServer",
                  R"({"server": ")" + std::string(kEditLink) + R"(", "include": ["Icon"]})");
  ASSERT_TRUE(next.has_value()) << next.error().to_string();
  EXPECT_EQ(next->find("version")->as_u64(), 4u);
  EXPECT_EQ(next->find("components")->as_u64(), 1u);
  // Index 4 is the second send: 0 and 1 were the first run, 2 the fetch of the refused run and 3
  // the fetch of this one.
  const doc::LibraryManifest four = sent_manifest(4);
  EXPECT_EQ(four.id, local->manifest.id);
  // Only Icon was included, so it is the one component in the manifest.
  EXPECT_EQ(four.components, (std::vector<doc::LibraryAsset>{{kit.icon, "Icon", false, 4, true}}));
}

TEST_F(PublishTest, KeepingTheFileOnTheServerFirst) {
  struct Case {
    std::string args;
    std::string server;
    std::optional<std::string> key;
  };
  // A key inside the address stays there and isn't passed separately; one given as `key` is
  // trimmed and sent beside the address.
  const std::vector<Case> cases = {
      {R"({"server": "ws://host:9/?key=abc"})", "ws://host:9/?key=abc", std::nullopt},
      {R"({"server": "ws://host:9/", "key": " k1 "})", "ws://host:9/", "k1"},
      // A key beside an edit link still asks for the file to be kept.
      {R"({"server": "ws://host:9/?file=f&token=t", "key": "k2"})", "ws://host:9/?file=f&token=t", "k2"},
  };
  for (const Case& c : cases) {
    // Cleared so that the indexes below start at 0 for each case.
    net->asked.clear();
    net->script.push_back(kept_reply("f9", "ws://host:9/?file=f9&token=e", "ws://host:9/?file=f9&token=v"));
    net->script.push_back(library_reply({collab::LibraryAnswer::Empty{}}));
    net->script.push_back(library_reply({collab::LibraryAnswer::Published{.version = 1}}));
    auto r = run("library.publishToServer", c.args);
    ASSERT_TRUE(r.has_value()) << c.args << ": " << r.error().to_string();
    EXPECT_EQ(r->find("file")->as_string(), "f9");
    EXPECT_EQ(r->find("edit")->as_string(), "ws://host:9/?file=f9&token=e");
    EXPECT_EQ(r->find("view")->as_string(), "ws://host:9/?file=f9&token=v");
    ASSERT_EQ(net->asked.size(), 3u) << c.args;
    const auto& keep = std::get<ServerRequest::Publish>(net->asked[0].value);
    EXPECT_EQ(keep.server, c.server);
    EXPECT_EQ(keep.key, c.key);
    EXPECT_EQ(keep.name, "Kit");
    EXPECT_EQ(keep.note, "");
    EXPECT_EQ(keep.document, engine.active_tab()->document.shared());
    // The fetch goes to the edit link from the server's reply, not to the address in the
    // arguments.
    EXPECT_EQ(std::get<ServerRequest::Library>(net->asked[1].value).link, "ws://host:9/?file=f9&token=e");
  }
  // An edit link alone is used as it is.
  net->asked.clear();
  net->script.push_back(library_reply({collab::LibraryAnswer::Empty{}}));
  net->script.push_back(library_reply({collab::LibraryAnswer::Published{.version = 1}}));
  ASSERT_TRUE(run("library.publishToServer", R"({"server": "ws://host:9/?key=abc&token=t"})").has_value());
  // A token in the address wins over the key beside it, so just the fetch and the send are made.
  EXPECT_EQ(net->asked.size(), 2u);
}

TEST_F(PublishTest, WhatTheServerAnswersThatEndsThePublication) {
  // Has to equal `kNeedsServerKey` to the letter, or the command would report it as a plain
  // failure and not as a wrong argument.
  const std::string refused_key =
      "the server address needs the server's key (ws://host:port/?key=\u2026; `sketvane-server key` prints "
      "it)";
  struct Case {
    std::string args;
    std::vector<ServerReply> replies;
    std::string error;
  };
  // The command only looks for the text `key=`, so this address asks for the file to be kept.
  const std::string keep = R"({"server": "ws://host:9/?key="})";
  const std::string link = R"({"server": ")" + std::string(kEditLink) + R"("})";
  std::vector<Case> cases;
  cases.push_back({keep,
                   {std::unexpected(refused_key)},
                   "invalid parameters for `library.publishToServer`: " + refused_key});
  // The server's own refusal, escaped.
  cases.push_back({keep, {std::unexpected(std::string("no room\x1b[2J"))}, "no room\\u001b[2J"});
  cases.push_back({keep, {json_reply(R"({"file": "f9"})")}, "the server answered something else"});
  cases.push_back({keep, {std::unexpected(std::string("connection refused"))}, "connection refused"});
  cases.push_back(
      {link, {library_reply({collab::LibraryAnswer::Failed{.reason = "no such file"}})}, "no such file"});
  cases.push_back({link,
                   {library_reply({collab::LibraryAnswer::Ready{.access = collab::Access::View}})},
                   "the server answered Ready { access: View }"});
  cases.push_back({link, {json_reply("1")}, "the server answered something else"});
  cases.push_back(
      {link,
       {library_reply({collab::LibraryAnswer::Library{.version = 2, .archive = {1, 2, 3}}})},
       "the server sent a library that can't be read (not a valid tallowbay UI file: Not a zip archive)"});
  cases.push_back({link,
                   {library_reply({collab::LibraryAnswer::Empty{}}),
                    library_reply({collab::LibraryAnswer::Failed{.reason = "read only"}})},
                   "read only"});
  // `Unchanged` is a proper library answer, but a publication is accepted only with `Published`.
  cases.push_back({link,
                   {library_reply({collab::LibraryAnswer::Empty{}}),
                    library_reply({collab::LibraryAnswer::Unchanged{.version = 1}})},
                   "the server answered Unchanged { version: 1 }"});
  // One reply is enough: with nothing offered the command ends after the fetch. The fallback to
  // the file's own publication doesn't apply either.
  cases.push_back(
      {R"({"server": ")" + std::string(kEditLink) + R"(", "include": []})",
       {library_reply({collab::LibraryAnswer::Empty{}})},
       "command `library.publish` is not available right now: nothing to publish: the file has no "
       "components, styles or variables to offer"});
  for (Case& c : cases) {
    // Drops replies an earlier case may have left, so each case starts with its own.
    net->script.clear();
    for (ServerReply& r : c.replies) net->script.push_back(std::move(r));
    EXPECT_EQ(error_of("library.publishToServer", c.args), c.error) << c.args;
    // Holds for each step that can fail, since the cache is filled only after the send succeeded.
    EXPECT_TRUE(engine.library_cache.empty()) << c.args;
  }
  EXPECT_EQ(document().published_library, nullptr);
}

TEST_F(PublishTest, InTheBackgroundEachRequestWaitsForItsAnswer) {
  net->spawn = true;
  net->script.push_back(kept_reply("f9", "ws://host:9/?file=f9&token=e", "v"));
  net->script.push_back(library_reply({collab::LibraryAnswer::Empty{}}));
  net->script.push_back(library_reply({collab::LibraryAnswer::Published{.version = 1}}));
  // No outcome yet: the first request was spawned, and the command has to wait for its answer.
  EXPECT_FALSE(start_waiting_command(engine, "library.publishToServer",
                                     args_of(R"({"server": "ws://host:9/?key=abc"})"))
                   .has_value());
  std::vector<FinishedCommand> done;
  // Each answer runs the command again from its start, and that run gets one request further. The
  // first three runs spawn the keep, the fetch and the send; the fourth has all the answers and
  // finishes.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(net->spawned.size(), static_cast<std::size_t>(round + 1));
    ASSERT_TRUE(done.empty()) << round;
    net->finish_last();
    done = apply_background_results(engine);
  }
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].outcome.has_value()) << done[0].outcome.error().to_string();
  EXPECT_EQ(done[0].outcome->find("file")->as_string(), "f9");
  // The publication that counts is the one the server got, whatever the
  // time of the one built in the last run.
  EXPECT_EQ(done[0].outcome->find("id")->as_string(), sent_manifest(2).id);
  auto cached = load_library(engine.library_cache, engine.services().library, "ws://host:9/?file=f9&token=e",
                             kLibrarySizeLimit);
  ASSERT_TRUE(cached.has_value());
  // The cache holds the publication read back from the third request, not the one the final run
  // built.
  EXPECT_EQ((*cached)->manifest, sent_manifest(2));
}

}  // namespace
}  // namespace sketvane::engine
