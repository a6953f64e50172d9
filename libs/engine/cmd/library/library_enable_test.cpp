/*
 * Runs library commands against an engine held in memory and compares their JSON answers, error
 * texts and document state with exact expectations. The first half writes library files into a
 * temporary folder and drives `library.add`, `library.remove` and `library.list` through
 * `execute_command`. The second half swaps the network for a scripted one: a test queues server
 * replies in order, runs `library.usage`, then inspects the recorded requests. The enabled
 * libraries live in the active tab's document, so undo steps and document handles show whether a
 * command edited anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scripted_net_test_support.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
using base::json::Array;
using base::json::Object;
using base::json::Value;

using testing::parse;

// What the fixture's library offers, as "library.add" and "library.list"
// list it.
constexpr std::string_view kKitAssets = R"({
  "components": [{"id": 2, "name": "Button", "set": false, "version": 1},
                 {"id": 4, "name": "Toggle", "set": true, "version": 2}],
  "styles": [{"id": "S:1", "name": "Red", "type": "paint", "version": 1}],
  "collections": [{"id": "VariableCollectionId:1", "name": "Theme", "version": 1,
                   "modes": [{"id": "m1", "name": "Light"}, {"id": "m2", "name": "Dark"}]}],
  "variables": [{"id": "VariableID:1", "name": "bg", "type": "color", "collection": "VariableCollectionId:1", "version": 1},
                {"id": "VariableID:2", "name": "fg", "type": "color", "collection": "VariableCollectionId:1", "version": 1}]
})";

// Returns `v` with the members of `extra` inserted. `v` is taken by value, so a shared constant
// such as `kit_row` stays unchanged and can be extended again.
Value with(Value v, std::initializer_list<base::json::Member> extra) {
  for (const auto& m : extra) v.mut_object().insert(m.key, m.value);
  return v;
}

// `folder` must stay declared before `kit`, whose initializer asks it for a path. `kit` is just a
// path until `SetUp` writes the publication there, and the engine starts with a document that has
// no library enabled.
struct LibraryEnableTest : ::testing::Test {
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  Engine engine = testing::library_engine(doc::Document("Uses Kit"));

  void SetUp() override { testing::write_library_file(kit, testing::kit_publication()); }

  CommandResult run(std::string_view id, std::string_view args) { return execute_command(engine, id, parse(args)); }
  // Builds the argument object directly instead of through JSON text, so a path needs no escaping.
  CommandResult add(const std::string& path) {
    return execute_command(engine, "library.add", Value(Object{{"path", Value(path)}}));
  }
  // Looks the document up again on each call, because a command can replace the tab's document and
  // leave an earlier reference pointing at the old one. The tab must exist: a test that clears
  // `engine.tabs` can't call this or `undo` afterwards.
  const doc::Libraries& libraries() { return *engine.active_tab()->document->libraries; }
  std::size_t undo() { return engine.active_tab()->undo.size(); }
};

TEST_F(LibraryEnableTest, AddEnablesOnceAndAnswersWhatTheLibraryOffers) {
  // The path depends on the temporary folder and so can't be part of the constant.
  const Value expected =
      with(parse(kKitAssets), {{"id", "kit1"}, {"name", "Kit"}, {"version", 2}, {"path", Value(kit)}});
  auto first = add(kit);
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  EXPECT_JSON_EQ(*first, expected);
  ASSERT_EQ(libraries().enabled.size(), 1u);
  EXPECT_EQ(libraries().enabled[0], (doc::LibraryLink{.id = "kit1", .name = "Kit", .path = kit, .version = 2}));
  EXPECT_EQ(undo(), 1u);
  // Nothing is copied in by adding.
  EXPECT_TRUE(libraries().components.empty());
  EXPECT_TRUE(libraries().styles.empty());

  // The same path again: the same answer, and no edit at all.
  const DocHandle before = engine.active_tab()->document;
  // Spaces before the path and a newline after it don't make it a different library.
  auto again = add("  " + kit + "\n");
  ASSERT_TRUE(again.has_value()) << again.error().to_string();
  EXPECT_JSON_EQ(*again, expected);
  // Compares the document with the handle taken before the second call. Together with the
  // unchanged undo count this shows that nothing was edited, not merely that the result looks
  // equal.
  EXPECT_TRUE(engine.active_tab()->document.same_record(before));
  EXPECT_EQ(undo(), 1u);
}

TEST_F(LibraryEnableTest, ARelativePathIsStoredAbsoluteAndOnlyTheStoredFormsFindIt) {
  // Leads from the working directory to the same file. Were it equal to the absolute path, the
  // test would prove nothing, hence the check that follows.
  const std::string relative = fs::relative(kit, fs::current_path()).string();
  ASSERT_NE(relative, kit);
  auto added = add(relative);
  ASSERT_TRUE(added.has_value()) << added.error().to_string();
  // `fs::absolute` may leave `..` parts in place, so the stored path can differ from `kit`
  // although both reach one file. The expectation is therefore built from `relative`.
  EXPECT_EQ(libraries().enabled.at(0).path, fs::absolute(relative).string());

  // The form that was typed is not kept, so it matches neither the id, the name nor the stored
  // path.
  auto by_relative = execute_command(engine, "library.remove", Value(Object{{"id", Value(relative)}}));
  ASSERT_FALSE(by_relative.has_value());
  EXPECT_EQ(by_relative.error().to_string(),
            "invalid parameters for `library.remove`: no enabled library `" + relative + "`");
  // Three forms find the entry: its id, its name and its stored path. The undo after each removal
  // puts the entry back, so the next form has something to remove.
  for (const std::string& name : {std::string("kit1"), std::string("Kit"), fs::absolute(relative).string()}) {
    auto removed = execute_command(engine, "library.remove", Value(Object{{"id", Value(name)}}));
    ASSERT_TRUE(removed.has_value()) << name << ": " << removed.error().to_string();
    EXPECT_JSON_EQ(*removed, Value(Object{{"removed", "kit1"}}));
    EXPECT_TRUE(libraries().enabled.empty());
    ASSERT_TRUE(execute_command(engine, "edit.undo", Value(Object{})).has_value());
    EXPECT_EQ(libraries().enabled.size(), 1u);
  }
}

TEST_F(LibraryEnableTest, TheSameLibraryFromAnotherPlaceRewritesItsEntry) {
  // Enables the library at version 2 first, so the second add meets an existing `kit1` entry.
  ASSERT_TRUE(add(kit).has_value());
  // Its copies were taken at version 2; the moved file is renamed and newer.
  doc::PublishedLibrary moved = testing::kit_publication(5);
  moved.manifest.name = "Kit 2";
  const std::string elsewhere = folder.file("moved.sketvane");
  testing::write_library_file(elsewhere, moved);
  auto r = add(elsewhere);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The answer reports version 5, the one in the file just read, while the entry checked below
  // keeps version 2.
  EXPECT_EQ(r->find("version")->as_u64(), 5u);
  // The moved file has the same id, `kit1`, so the entry gets the new name and path instead of a
  // second one being added. Its version stays 2, since adding takes no new copies.
  ASSERT_EQ(libraries().enabled.size(), 1u);
  EXPECT_EQ(libraries().enabled[0],
            (doc::LibraryLink{.id = "kit1", .name = "Kit 2", .path = elsewhere, .version = 2}));
}

TEST_F(LibraryEnableTest, AddRefusals) {
  const std::string empty_file = folder.file("plain.sketvane");
  // A document file without a publication.
  testing::write_bytes(empty_file, testing::document_file_bytes(doc::Document("Plain")));
  const std::string junk = folder.file("junk.sketvane");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(junk) << "not a zip";
  // Just a path: nothing is written there.
  const std::string missing = folder.file("missing.sketvane");
  struct Case {
    Value args;
    std::string error;
  };
  // An absent `path` and a null one give the same message. The rest are a folder, a path with no
  // file, a document that never published and a server link, which gets an answer of its own
  // instead of a file error.
  const Case cases[] = {
      {Value(Object{}), "invalid parameters for `library.add`: `path` must be a string"},
      {Value(Object{{"path", Value()}}), "invalid parameters for `library.add`: `path` must be a string"},
      {Value(Object{{"path", Value(folder.path.string())}}), folder.path.string() + " is not a file"},
      {Value(Object{{"path", Value(missing)}}), missing + ": No such file or directory"},
      {Value(Object{{"path", Value(empty_file)}}),
       empty_file +
           " has no published library: open it and publish it first (Libraries \u25b8 Publish library\u2026)"},
      {Value(Object{{"path", "wss://team.example/?file=1&token=t"}}),
       "team libraries on a server need the desktop app or the MCP server"},
  };
  // `ASSERT_FALSE` ends the test at the first case that is accepted; a wrong message is merely
  // recorded, and the other cases still run.
  for (const Case& c : cases) {
    auto r = execute_command(engine, "library.add", c.args);
    ASSERT_FALSE(r.has_value()) << base::json::to_string(c.args);
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // A file that is no document file: its path and the reader's words.
  auto unreadable = add(junk);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().to_string().starts_with(junk + ": ")) << unreadable.error().to_string();
  // After seven refusals in the same document there is neither an entry nor an undo step, so a
  // refused add leaves nothing behind.
  EXPECT_TRUE(libraries().enabled.empty());
  EXPECT_EQ(undo(), 0u);
}

TEST_F(LibraryEnableTest, AFileCannotAddItsOwnLibrary) {
  doc::Document self("Kit");
  // This document publishes the library at version 1 while the file on disk holds version 2, so
  // the refusal doesn't depend on equal versions.
  self.published_library = std::make_shared<const doc::PublishedLibrary>(testing::kit_publication(1));
  engine = testing::library_engine(std::move(self));
  const DocHandle before = engine.active_tab()->document;
  auto r = add(kit);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "command `library.add` is not available right now: this file is the library \"Kit\"");
  EXPECT_TRUE(engine.active_tab()->document.same_record(before));
}

TEST_F(LibraryEnableTest, AddWithoutADocumentReadsTheFileFirst) {
  engine.tabs.clear();
  auto r = add(kit);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "no open document");
  // The fetch ran: the cache knows the file now.
  EXPECT_TRUE(engine.library_cache.contains(kit));
  // A missing file gives its own error even with no document open, which shows that reading comes
  // before the check for a document. In the reverse order this would say "no open document".
  auto missing = add(folder.file("none.sketvane"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), folder.file("none.sketvane") + ": No such file or directory");
}

TEST_F(LibraryEnableTest, ListShowsEachLibraryAndThisFilesPublication) {
  auto empty = run("library.list", "{}");
  ASSERT_TRUE(empty.has_value()) << empty.error().to_string();
  EXPECT_JSON_EQ(*empty, parse(R"({"libraries": [], "published": null})"));

  ASSERT_TRUE(add(kit).has_value());
  const std::string other = folder.file("other.sketvane");
  testing::write_library_file(other, testing::publication("o1", "Other"));
  ASSERT_TRUE(add(other).has_value());
  const std::string missing = folder.file("gone.sketvane");
  // Put into the document by hand, because `library.add` refuses a path without a file. The entry
  // is that of a library whose file went away after it was enabled.
  engine.active_tab()->document.make_mut().libraries.make_mut().enabled.push_back(
      {.id = "g1", .name = "Gone", .path = missing, .version = 3});
  // The other file now holds another library.
  testing::write_library_file(other, testing::publication("o2", "Replaced"));

  // `seenVersion` is the version stored in the document and `version` the one read from the file.
  // Both are 2 here, and `updates` is 0.
  const Value kit_row = parse(R"({"id": "kit1", "name": "Kit", "server": false, "seenVersion": 2, "version": 2,
                                  "description": "Buttons and toggles", "updates": 0})");
  // The rows follow the order in which the libraries were enabled. A library that can't be read
  // keeps what the document stores about it and gets `error` in place of `version`, `description`
  // and `updates`, so one bad file doesn't fail the whole list.
  const Value rows = Value(Array{
      with(kit_row, {{"path", Value(kit)}}),
      Value(Object{{"id", "o1"},
                   {"name", "Other"},
                   {"path", Value(other)},
                   {"server", false},
                   {"seenVersion", 1},
                   {"error", "the file now holds another library (\"Replaced\")"}}),
      Value(Object{{"id", "g1"},
                   {"name", "Gone"},
                   {"path", Value(missing)},
                   {"server", false},
                   {"seenVersion", 3},
                   {"error", Value(missing + ": No such file or directory")}}),
  });
  // An absent flag, `false` and an unknown word leave the assets out. The whole answer is
  // compared, so a `publishable` member would fail the check as well.
  for (std::string_view args : {"{}", R"({"assets": "maybe"})", R"({"assets": false})"}) {
    auto r = run("library.list", args);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_JSON_EQ(*r, Value(Object{{"libraries", rows}, {"published", Value()}})) << args;
  }
  Value kit_with_assets = with(kit_row, {{"path", Value(kit)}});
  const Value kit_assets = parse(kKitAssets);
  // The asset lists sit directly in the library's row, next to its name and version.
  for (const auto& m : kit_assets.as_object()) kit_with_assets.mut_object().insert(m.key, m.value);
  // The flag is read loosely: a word, a boolean and a number can turn the assets on.
  for (std::string_view args : {R"({"assets": "yes"})", R"({"assets": true})", R"({"assets": 1})"}) {
    auto r = run("library.list", args);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    const Value listed = *r->find("libraries");
    EXPECT_JSON_EQ(listed.as_array()[0], kit_with_assets) << args;
    // A library that can't be read shows no assets.
    EXPECT_JSON_EQ(listed.as_array()[1], rows.as_array()[1]);
    // `publishable` comes with the assets and describes this document, which has nothing to
    // publish and so gives three empty lists.
    EXPECT_JSON_EQ(*r->find("publishable"), parse(R"({"components": [], "styles": [], "collections": []})"));
  }
  engine.tabs.clear();
  auto none = run("library.list", "{}");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

TEST_F(LibraryEnableTest, ListShowsWhatThisFileCanPublishAndHasPublished) {
  // This file is the library: its publication, and what it offers next.
  doc::Document self = testing::kit_design();
  // The first of two additions that the publication doesn't contain, both with names that hide
  // them: a leading underscore here, a leading dot on the style.
  ASSERT_TRUE(doc::insert_new_node(self, 1, doc::NodeKind::of_type(doc::NodeType::Component), "_Base", 0, 0, 5, 5));
  self.styles.mut().push_back({.id = "S:2", .name = ".draft", .description = {}, .kind = {}, .bound = {}});
  // The publication holds less than the document does by now, so `published` and `publishable`
  // must differ in the answer.
  self.published_library = std::make_shared<const doc::PublishedLibrary>(testing::kit_publication(2));
  engine = testing::library_engine(std::move(self));

  auto r = run("library.list", R"({"assets": "on"})");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The counts cover what was published: 2 components, although the document now holds 4. "Hidden"
  // was carried along and is not counted.
  Value published = parse(R"({"id": "kit1", "name": "Kit", "version": 2, "description": "Buttons and toggles",
                              "time": 1700000000, "components": 2, "styles": 1, "collections": 1, "variables": 2})");
  // Here the assets are nested under a member of their own, unlike in a library's row.
  published.mut_object().insert("assets", parse(kKitAssets));
  EXPECT_JSON_EQ(*r->find("published"), published);
  // "Hidden" was carried, not published, under a name that hides nothing:
  // it stays out of the default; "_Base" is hidden by its name.
  EXPECT_JSON_EQ(*r->find("publishable"), parse(R"({
    "components": [{"id": 2, "name": "Button", "selected": true}, {"id": 4, "name": "Toggle", "selected": true},
                   {"id": 6, "name": "Hidden", "selected": false}, {"id": 7, "name": "_Base", "selected": false}],
    "styles": [{"id": "S:1", "name": "Red", "selected": true}, {"id": "S:2", "name": ".draft", "selected": false}],
    "collections": [{"id": "VariableCollectionId:1", "name": "Theme", "selected": true}]})"));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// Stands where a file library has its path. The tests compare it whole with the link of a request,
// so it has to reach the network layer unchanged.
constexpr std::string_view kTeamLink = "wss://team.example/library?file=k1&token=s3cret";

// Builds the server's answer to a usage request from one report per file. An empty list is a valid
// answer and leads to zero sums, not to an error.
ServerReply usage_reply(std::vector<collab::FileUsage> files) {
  return testing::library_answer({collab::LibraryAnswer::Usage{.files = std::move(files)}});
}
// A pair is a component id and its number of instances in that file, so `{4, 5}` says that
// component 4 is used five times.
collab::FileUsage file_usage(std::string name, std::uint64_t updated,
                             std::vector<std::pair<std::uint64_t, std::uint32_t>> components) {
  return {.usage = {.file = std::move(name), .components = std::move(components)}, .updated = updated};
}

// `net` must be declared before `engine`, because `make` hands it to the engine's services while
// the members are being initialized. It is shared, so a test can queue replies and read the
// recorded requests while the engine holds it.
struct LibraryUsageTest : ::testing::Test {
  std::shared_ptr<testing::ScriptedNet> net = std::make_shared<testing::ScriptedNet>();
  Engine engine = make();

  Engine make() {
    EngineServices services;
    services.net = net;
    services.library = library_file_readers();
    doc::Document d("Uses Kit");
    // One library has a server link and one a file path: the first can be asked for its usage, the
    // second is there for the refusal. Writing them into the document directly means that the
    // setup sends no request.
    d.libraries.make_mut().enabled = {
        {.id = "kit1", .name = "Kit", .path = std::string(kTeamLink), .version = 2},
        {.id = "f1", .name = "File library", .path = "/libs/file.sketvane", .version = 1}};
    return Engine::from_document(std::move(d), std::move(services));
  }
  // The reply to a library fetch. In a script it comes before the usage reply, because the command
  // needs the manifest to put names to component ids.
  ServerReply kit_pack() {
    return testing::library_answer(
        {collab::LibraryAnswer::Library{.version = 2, .archive = testing::library_pack(testing::kit_publication())}});
  }
  CommandResult usage(Value args) { return execute_command(engine, "library.usage", args); }
  // Throws when there was no request `i` or when it was of another kind, so a wrong assumption
  // ends the test instead of reading past the end.
  const ServerRequest::Library& asked(std::size_t i) {
    return std::get<ServerRequest::Library>(net->asked.at(i).value);
  }
};

TEST_F(LibraryUsageTest, SumsWhatEachFileReportsPerComponent) {
  net->script.push_back(kit_pack());
  // 6 is used 7 times; 2 and 4 five times each; 99 is no component the
  // manifest knows.
  net->script.push_back(usage_reply({file_usage("Checkout", 1700000100, {{4, 5}, {2, 3}, {99, 1}}),
                                     file_usage("Settings", 1700000200, {{6, 7}, {2, 2}})}));
  auto r = usage(Value(Object{{"library", "Kit"}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // Checkout sums to 5 + 3 + 1 = 9 and Settings to 7 + 2 = 9, together 18. Button gets 3 + 2 = 5
  // from two files, Toggle 5 from one. Components are listed by falling use, so 6 comes first; 2
  // and 4 tie at five and appear in id order. Component 99 is still counted, with a null name.
  EXPECT_JSON_EQ(*r, parse(R"({"id": "kit1", "name": "Kit", "instances": 18,
    "files": [{"name": "Checkout", "updated": 1700000100, "instances": 9},
              {"name": "Settings", "updated": 1700000200, "instances": 9}],
    "components": [{"id": 6, "name": "Hidden", "instances": 7, "files": 1},
                   {"id": 2, "name": "Button", "instances": 5, "files": 2},
                   {"id": 4, "name": "Toggle", "instances": 5, "files": 1},
                   {"id": 99, "name": null, "instances": 1, "files": 1}]})"));
  // The library is fetched first (with this file's use report), then its
  // usage is asked for under the same link.
  ASSERT_EQ(net->asked.size(), 2u);
  EXPECT_EQ(asked(0).link, kTeamLink);
  const auto& fetch = std::get<LibraryFetch>(asked(0).operation);
  ASSERT_TRUE(fetch.local_state.has_value());
  EXPECT_EQ(fetch.local_state->name, "Uses Kit");
  EXPECT_EQ(asked(1).link, kTeamLink);
  EXPECT_TRUE(std::holds_alternative<LibraryUsage>(asked(1).operation));

  // The library is cached now: a second run asks only for the usage.
  net->script.push_back(usage_reply({}));
  // Names the library by id, where the first run used its name. Without reports the lists are
  // empty instead of missing.
  auto empty = usage(Value(Object{{"library", "kit1"}}));
  ASSERT_TRUE(empty.has_value()) << empty.error().to_string();
  EXPECT_JSON_EQ(*empty, parse(R"({"id": "kit1", "name": "Kit", "instances": 0, "files": [], "components": []})"));
  // Two requests from the first run plus one. A second fetch would have taken the queued usage
  // reply as its own answer.
  EXPECT_EQ(net->asked.size(), 3u);
}

TEST_F(LibraryUsageTest, Failures) {
  struct Case {
    Value args;
    std::vector<ServerReply> script;
    std::string error;
  };
  // A case with an empty script is refused on its arguments, before a reply is needed. The others
  // fail on the first reply, which answers the fetch, or on the second, which answers the usage
  // request.
  std::vector<Case> cases;
  cases.push_back({Value(Object{}), {},
                   "invalid parameters for `library.usage`: name an enabled team library, or open this file from "
                   "its server"});
  // Null counts as no library named, as if the member were absent.
  cases.push_back({Value(Object{{"library", Value()}}), {},
                   "invalid parameters for `library.usage`: name an enabled team library, or open this file from "
                   "its server"});
  // The name has to match exactly: `kit` is neither "Kit" nor the id `kit1`.
  cases.push_back({Value(Object{{"library", "kit"}}), {}, "invalid parameters for `library.usage`: no enabled library `kit`"});
  cases.push_back({Value(Object{{"library", "File library"}}), {},
                   "invalid parameters for `library.usage`: \"File library\" is a library file, not a team library: "
                   "only a server knows which files use it"});
  // The fetch itself finds nothing published, so one reply is enough.
  cases.push_back({Value(Object{{"library", "Kit"}}),
                   {testing::library_answer({collab::LibraryAnswer::Empty{}})},
                   "that file has no library on the server yet: publish it there first (Libraries \u25b8 Publish to "
                   "server)"});
  // A well-formed answer of the wrong kind is reported together with its contents.
  cases.push_back({Value(Object{{"library", "Kit"}}),
                   {kit_pack(), testing::library_answer({collab::LibraryAnswer::Published{.version = 2}})},
                   "the server answered Published { version: 2 }"});
  // The server's own reason is passed on without a prefix, and so is the failed connection in the
  // next case.
  cases.push_back({Value(Object{{"library", "Kit"}}),
                   {kit_pack(), testing::library_answer({collab::LibraryAnswer::Failed{.reason = "no usage kept"}})},
                   "no usage kept"});
  cases.push_back({Value(Object{{"library", "Kit"}}),
                   {kit_pack(), std::unexpected(std::string("connection refused"))},
                   "connection refused"});
  for (Case& c : cases) {
    // Without this, a later case would find the library cached, skip the fetch and take the queued
    // `kit_pack` as the answer to its usage request.
    engine.library_cache.clear();
    // `assign` also throws away replies that an earlier case left unused.
    net->script.assign(c.script.begin(), c.script.end());
    auto r = usage(c.args);
    ASSERT_FALSE(r.has_value()) << base::json::to_string(c.args);
    EXPECT_EQ(r.error().to_string(), c.error) << base::json::to_string(c.args);
  }
  engine.tabs.clear();
  auto none = usage(Value(Object{{"library", "Kit"}}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

// In the editor the command runs in the background: each request leaves
// it waiting, and the arriving answer runs it again from the start.
TEST_F(LibraryUsageTest, WaitsForTheServerInTheBackground) {
  // Turns requests into jobs that the test answers itself, instead of taking replies from the
  // script.
  net->spawn = true;
  const Value args(Object{{"library", "Kit"}});
  // No value means that the command is waiting, not that it failed.
  EXPECT_FALSE(start_waiting_command(engine, "library.usage", args).has_value());
  ASSERT_EQ(net->jobs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LibraryFetch>(asked(0).operation));

  // The rerun finds the fetched library and gets as far as the usage request, which becomes the
  // second job. Had the answer not been kept, the rerun would ask for the library again.
  EXPECT_FALSE(resume_waiting_command(engine, net->jobs[0], kit_pack()).has_value());
  ASSERT_EQ(net->jobs.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<LibraryUsage>(asked(1).operation));

  auto done = resume_waiting_command(engine, net->jobs[1], usage_reply({file_usage("Checkout", 5, {{2, 1}})}));
  // There are two layers: the outer value says that the command has finished, the inner one
  // whether it succeeded.
  ASSERT_TRUE(done.has_value());
  ASSERT_TRUE(done->has_value()) << done->error().to_string();
  EXPECT_EQ((*done)->find("instances")->as_u64(), 1u);
  EXPECT_FALSE(is_command_waiting(engine, "library.usage"));
}

}  // namespace
}  // namespace sketvane::engine
