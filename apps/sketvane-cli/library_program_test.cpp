// Team libraries as a user of the console program meets them: a library
// file beside the design, enabled, listed, saved, read back, checked for
// updates and removed, each through the real `sketvane-cli run`.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"

namespace sketvane::cli {
namespace {

using base::json::Value;

// Each test writes its scripts and library files into the scratch directory, runs the program and
// parses what it printed. Separate runs share nothing but files: what one saves with `--out`, a
// later one loads with `--in`.
class LibraryProgram : public testing::ScratchTest {
 protected:
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // run can read it.
  void write(std::string_view name, std::string_view text) { std::ofstream(path(name), std::ios::binary) << text; }

  // The result lines of a run, parsed.
  std::vector<Value> results(const testing::ProgramRun& run) {
    // A line that doesn't parse fails the test but is left out of the list, which shifts the later
    // ones. Callers therefore check the size before they index. Lines of failed steps are kept
    // too.
    std::vector<Value> out;
    for (const std::string& line : testing::lines_of(run.out)) {
      auto v = base::json::parse(line);
      EXPECT_TRUE(v.has_value()) << line;
      if (v) out.push_back(*v);
    }
    return out;
  }
  static std::string text(const Value& v) { return base::json::to_string(v); }
  // The line must have a "result" member, as the pointer is dereferenced unchecked; a step
  // expected to fail is read through its "error" instead. The reference points into the line and
  // lasts only as long as it does.
  static const Value& result(const Value& line) { return *line.find("result"); }
};

TEST_F(LibraryProgram, AddListSaveAndRemoveAcrossRuns) {
  engine::testing::write_library_file(path("kit.sketvane"), engine::testing::kit_publication());

  // Enabled by the relative path the user typed; stored absolute.
  write("add.jsonl",
        "{\"command\":\"library.add\",\"params\":{\"path\":\"kit.sketvane\"}}\n"
        "{\"command\":\"library.list\",\"params\":{\"assets\":true}}\n");
  auto added = run({"run", "add.jsonl", "--out", "uses.sketvane"});
  ASSERT_EQ(added.status, 0) << added.err;
  std::vector<Value> lines = results(added);
  ASSERT_EQ(lines.size(), 2u) << added.out;
  // The expected path goes through a JSON value as well, so both sides are escaped in the same
  // way.
  EXPECT_EQ(text(*result(lines[0]).find("path")), text(Value(path("kit.sketvane"))));
  // Components carry versions of their own: Button is at 1 and Toggle at 2, while the library as a
  // whole is at 2.
  EXPECT_EQ(text(*result(lines[0]).find("components")),
            R"([{"id":2,"name":"Button","set":false,"version":1},{"id":4,"name":"Toggle","set":true,"version":2}])");
  // This reference points into `lines`, so it can't be used once `lines` is filled again for the
  // next run.
  const Value& listed = result(lines[1]).find("libraries")->as_array()[0];
  EXPECT_EQ(listed.find("id")->as_string(), "kit1");
  EXPECT_EQ(listed.find("updates")->as_u64(), 0u);
  EXPECT_EQ(listed.find("styles")->as_array().size(), 1u);

  // Read back from the saved file: still enabled, nothing to update, and a
  // library file has no usage to ask a server for.
  write("check.jsonl",
        "{\"command\":\"library.list\"}\n"
        "{\"command\":\"library.updates\"}\n"
        "{\"command\":\"library.usage\",\"params\":{\"library\":\"Kit\"}}\n");
  auto checked = run({"run", "check.jsonl", "--in", "uses.sketvane"});
  // The last step is meant to fail, which makes the whole run end with 1, but the results of the
  // two steps before it are still printed.
  EXPECT_EQ(checked.status, 1);
  lines = results(checked);
  ASSERT_EQ(lines.size(), 3u) << checked.out;
  // The expected JSON is parsed and written again, so the comparison doesn't depend on how it is
  // spelled here.
  EXPECT_EQ(text(result(lines[0])),
            text(*base::json::parse(R"({"libraries":[{"description":"Buttons and toggles","id":"kit1","name":"Kit",)"
                                    R"("path":")" + path("kit.sketvane") +
                                    R"(","seenVersion":2,"server":false,"updates":0,"version":2}],"published":null})")));
  EXPECT_EQ(text(result(lines[1])), R"({"count":0,"errors":[],"libraries":[]})");
  EXPECT_EQ(lines[2].find("error")->as_string(),
            "invalid parameters for `library.usage`: \"Kit\" is a library file, not a team library: only a server "
            "knows which files use it");

  // The library is named by its name here, and the answer gives its id, "kit1". The other removal
  // test passes the id, so both ways are covered.
  write("remove.jsonl",
        "{\"command\":\"library.remove\",\"params\":{\"id\":\"Kit\"}}\n"
        "{\"command\":\"library.list\"}\n");
  // The run loads and saves the same file, replacing the one that still had the library enabled.
  auto removed = run({"run", "remove.jsonl", "--in", "uses.sketvane", "--out", "uses.sketvane"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  lines = results(removed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text(result(lines[0])), R"({"removed":"kit1"})");
  EXPECT_EQ(text(result(lines[1])), R"({"libraries":[],"published":null})");
}

// A team library on a server: the link is added like a file's path, its
// library comes over the library channel, and the list shows its assets.
TEST_F(LibraryProgram, AServerLinksLibraryIsAddedAndListedWithItsAssets) {
  collab_net::testing::FakeTeamServer server;
  // The server knows the library's file as "kit", while the library's own id is "kit1". The hello
  // message must carry the first and the list must show the second.
  server.put_library("kit", 2, engine::testing::library_pack(engine::testing::kit_publication()));
  const std::string link = server.library_link("kit");
  write("add.jsonl",
        "{\"command\":\"library.add\",\"params\":{\"path\":\"" + link + "\"}}\n"
        "{\"command\":\"library.list\",\"params\":{\"assets\":true}}\n");
  auto added = run({"run", "add.jsonl", "--out", "uses.sketvane"});
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  std::vector<Value> lines = results(added);
  ASSERT_EQ(lines.size(), 2u) << added.out;
  // The server hands out the same publication as the file test uses, so the expected components
  // are the same.
  EXPECT_EQ(text(*result(lines[0]).find("components")),
            R"([{"id":2,"name":"Button","set":false,"version":1},{"id":4,"name":"Toggle","set":true,"version":2}])");
  const Value& listed = result(lines[1]).find("libraries")->as_array()[0];
  EXPECT_EQ(listed.find("id")->as_string(), "kit1");
  EXPECT_EQ(text(*listed.find("server")), "true");
  EXPECT_EQ(listed.find("version")->as_u64(), 2u);
  EXPECT_EQ(text(*listed.find("components")), text(*result(lines[0]).find("components")));
  EXPECT_EQ(listed.find("styles")->as_array().size(), 1u);
  // Log lines never show the link's token.
  EXPECT_EQ(added.err.find(collab_net::testing::FakeTeamServer::kToken), std::string::npos) << added.err;

  // One library connection: its hello named the link's file and token.
  const auto messages = server.messages();
  // Stops the test before the first two messages are indexed.
  ASSERT_GE(messages.size(), 2u);
  // `get_if` gives null when the first message is of another kind, so a wrong opening message ends
  // in the assertion below.
  const auto* hello = std::get_if<collab::ClientMessage::LibraryHello>(&messages[0].second.value);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->file, "kit");
  EXPECT_EQ(hello->token, collab_net::testing::FakeTeamServer::kToken);
  // The library message must come after the hello, on second place.
  EXPECT_TRUE(std::holds_alternative<collab::ClientMessage::Library>(messages[1].second.value));
}

TEST_F(LibraryProgram, UpdatesOfCopiesAndRemovingDropsTheUnusedOnes) {
  // A file that took Button and Toggle from Kit at their versions then; an
  // instance on its page uses Button.
  doc::Document uses("Uses Kit");
  // The copies are put on the document's page for library components, apart from page 1, where the
  // instance goes.
  const doc::NodeId store = doc::library_components_page(uses).value();
  auto add = [&](doc::NodeId parent, doc::NodeKind kind, std::string_view name) {
    return doc::insert_new_node(uses, parent, std::move(kind), name, 0, 0, 10, 10).value();
  };
  const doc::NodeId button = add(store, doc::NodeKind::of_type(doc::NodeType::Component), "Button");
  const doc::NodeId toggle = add(store, doc::NodeKind::of_type(doc::NodeType::ComponentSet), "Toggle");
  // This instance is what keeps Button in use. Nothing refers to Toggle, so removing the library
  // should drop that copy.
  const doc::NodeId instance =
      add(1, doc::NodeKind{doc::NodeKind::Instance{.component = button, .props = {}}}, "Button");
  doc::Libraries& libs = uses.libraries.make_mut();
  // The entry and the records below are joined by the id "kit1", and the path must be where the
  // newer library is written further down.
  libs.enabled.push_back({.id = "kit1", .name = "Kit", .path = path("kit.sketvane"), .version = 2});
  // `key` is the component's id in the library's file and `root` the id of its copy here; `ids`
  // maps the one to the other. Button's copy is recorded at version 1 and Toggle's at 2.
  libs.components = {{.library = "kit1", .key = 2, .root = button, .version = 1, .ids = {{2, button}}},
                     {.library = "kit1", .key = 4, .root = toggle, .version = 2, .ids = {{4, toggle}}}};
  engine::testing::write_bytes(path("uses.sketvane"), engine::testing::document_file_bytes(uses));

  // Kit published Button anew in version 4.
  doc::PublishedLibrary newer = engine::testing::kit_publication(4);
  // Only Button's version is raised, from the recorded 1 to 4, so one update is expected and
  // Toggle must not be reported.
  newer.manifest.components[0].version = 4;
  engine::testing::write_library_file(path("kit.sketvane"), newer);

  // The updates are asked for first, since the next step removes the library they come from. The
  // lookups then run in the same session and see the document after the removal.
  write("update.jsonl",
        "{\"command\":\"library.updates\"}\n"
        "{\"command\":\"library.remove\",\"params\":{\"id\":\"kit1\"}}\n"
        "{\"command\":\"node.get\",\"params\":{\"id\":" + std::to_string(button) + "}}\n"
        "{\"command\":\"node.get\",\"params\":{\"id\":" + std::to_string(instance) + "}}\n"
        "{\"command\":\"node.get\",\"params\":{\"id\":" + std::to_string(toggle) + "}}\n");
  auto ran = run({"run", "update.jsonl", "--in", "uses.sketvane"});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  const std::vector<Value> lines = results(ran);
  ASSERT_EQ(lines.size(), 5u) << ran.out << ran.err;
  // "id" is the copy in this file, "key" the component in the library.
  EXPECT_EQ(text(result(lines[0])),
            R"({"count":1,"errors":[],"libraries":[{"collections":[],"components":[{"id":)" + std::to_string(button) +
                R"(,"key":2,"name":"Button"}],"id":"kit1","name":"Kit","styles":[],"variables":[],"version":4}]})");
  EXPECT_EQ(text(result(lines[1])), R"({"removed":"kit1"})");
  // The copy still in use stays with the instance; the unused one is gone.
  EXPECT_EQ(result(lines[2]).find("name")->as_string(), "Button");
  EXPECT_EQ(result(lines[3]).find("mainComponent")->as_u64(), button);
  // Asking for a node that no longer exists is no error: the step succeeds with a null result,
  // which is why the run can end with 0.
  EXPECT_TRUE(result(lines[4]).is_null());
}

TEST_F(LibraryProgram, AcceptingUpdatesRefreshesTheCopiesInstancesShow) {
  engine::testing::write_library_file(path("kit.sketvane"), engine::testing::kit_publication());
  // Importing only brings in the main component's copy, so the next run has to create an instance
  // of it on page 1.
  write("use.jsonl",
        "{\"command\":\"library.add\",\"params\":{\"path\":\"kit.sketvane\"}}\n"
        "{\"command\":\"library.import\",\"params\":{\"library\":\"Kit\",\"component\":\"Button\"}}\n");
  auto used = run({"run", "use.jsonl", "--out", "uses.sketvane"});
  ASSERT_EQ(used.status, 0) << used.err;
  const std::vector<Value> imported = results(used);
  ASSERT_EQ(imported.size(), 2u);
  // The id is kept as JSON text, because it is only joined into later scripts and expected
  // strings.
  const std::string copy = text(*result(imported[1]).find("component"));
  write("place.jsonl", "{\"command\":\"instance.create\",\"params\":{\"component\":" + copy +
                           ",\"parent\":1,\"x\":100,\"y\":100}}\n");
  auto placed = run({"run", "place.jsonl", "--in", "uses.sketvane", "--out", "uses.sketvane"});
  ASSERT_EQ(placed.status, 0) << placed.err;
  // The parsed lines are a temporary that lives to the end of this statement; `text` has made its
  // own string by then.
  const std::string instance = text(*result(results(placed).at(0)).find("id"));

  // Kit publishes Button again with its layer renamed.
  doc::Document design = engine::testing::kit_design();
  // Node 3 is the layer inside Button that the instance shows as its one child, so the new name
  // can be seen through the instance at the end.
  design.get_node_mut(3)->name = "Fill (new)";
  doc::PublishedLibrary newer = engine::testing::publication("kit1", "Kit", 3, std::move(design));
  // The kit's manifest replaces the one `publication` made. Button's version has to be set after
  // this, or the assignment would overwrite it.
  newer.manifest = engine::testing::kit_publication(3).manifest;
  newer.manifest.components[0].version = 3;
  // Written over the old library file, so the path stored in "uses.sketvane" now leads to version
  // 3.
  engine::testing::write_library_file(path("kit.sketvane"), newer);

  // Updates are listed before and after they are accepted: the first list must name Button, the
  // second must be empty.
  write("accept.jsonl",
        "{\"command\":\"library.updates\"}\n"
        "{\"command\":\"library.acceptUpdates\"}\n"
        "{\"command\":\"library.updates\"}\n"
        "{\"command\":\"library.list\"}\n"
        "{\"command\":\"node.get\",\"params\":{\"id\":" + instance + "}}\n");
  auto accepted = run({"run", "accept.jsonl", "--in", "uses.sketvane", "--out", "uses.sketvane"});
  ASSERT_EQ(accepted.status, 0) << accepted.out << accepted.err;
  const std::vector<Value> lines = results(accepted);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(text(*result(lines[0]).find("libraries")->as_array()[0].find("components")),
            R"([{"id":)" + copy + R"(,"key":2,"name":"Button"}])");
  // Button is the only thing this file took from the kit, so the other counts stay 0.
  EXPECT_EQ(text(result(lines[1])), R"({"collections":0,"components":1,"skipped":[],"styles":0,"variables":0})");
  EXPECT_EQ(result(lines[2]).find("count")->as_u64(), 0u);
  const Value& listed = result(lines[3]).find("libraries")->as_array()[0];
  // Accepting also moves the version the file has seen to the library's current 3.
  EXPECT_EQ(listed.find("seenVersion")->as_u64(), 3u);
  EXPECT_EQ(listed.find("updates")->as_u64(), 0u);

  // The instance shows the refreshed layer.
  const Value* children = result(lines[4]).find("children");
  ASSERT_NE(children, nullptr) << text(result(lines[4]));
  // The size is checked first, since the next line takes the first child.
  ASSERT_EQ(children->as_array().size(), 1u);
  EXPECT_EQ(children->as_array()[0].find("name")->as_string(), "Fill (new)");
}

// The whole road of a library: published in one file and saved, enabled
// and used in another, published again with a change, and the change
// taken in.
TEST_F(LibraryProgram, PublishedInOneFileUsedAndUpdatedInAnother) {
  write("publish.jsonl",
        "{\"command\":\"file.rename\",\"params\":{\"name\":\"kit\"}}\n"
        "{\"command\":\"node.create\",\"params\":{\"type\":\"component\",\"name\":\"Button\",\"parent\":1,"
        "\"x\":0,\"y\":0,\"width\":80,\"height\":30}}\n"
        "{\"command\":\"library.publish\",\"params\":{\"description\":\"first\"}}\n");
  auto published = run({"run", "publish.jsonl", "--out", "kit.sketvane"});
  ASSERT_EQ(published.status, 0) << published.out << published.err;
  // Index 1 is the `node.create` step; the rename before it is index 0. The id is used again to
  // edit the component and to match the library's list.
  const std::string button = text(*result(results(published).at(1)).find("id"));

  write("use.jsonl",
        "{\"command\":\"library.add\",\"params\":{\"path\":\"kit.sketvane\"}}\n"
        "{\"command\":\"library.place\",\"params\":{\"library\":\"kit\",\"component\":\"Button\",\"x\":300,"
        "\"y\":300}}\n");
  auto used = run({"run", "use.jsonl", "--out", "uses.sketvane"});
  ASSERT_EQ(used.status, 0) << used.out << used.err;
  const std::vector<Value> lines = results(used);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text(*result(lines[0]).find("components")),
            R"([{"id":)" + button + R"(,"name":"Button","set":false,"version":1}])");
  // This id is the placed instance in "uses.sketvane", whereas `button` belongs to "kit.sketvane".
  const std::string instance = text(*result(lines[1]).find("id"));

  // The library file changes its component and publishes again.
  write("again.jsonl",
        "{\"command\":\"node.set\",\"params\":{\"ids\":[" + button + "],\"props\":{\"width\":120}}}\n"
        "{\"command\":\"library.publish\",\"params\":{}}\n");
  // Loading and saving the library file in place keeps its path, where the using file looks for
  // updates.
  auto again = run({"run", "again.jsonl", "--in", "kit.sketvane", "--out", "kit.sketvane"});
  ASSERT_EQ(again.status, 0) << again.out << again.err;

  write("accept.jsonl",
        "{\"command\":\"library.updates\"}\n"
        "{\"command\":\"library.acceptUpdates\"}\n"
        "{\"command\":\"node.get\",\"params\":{\"id\":" + instance + "}}\n");
  auto accepted = run({"run", "accept.jsonl", "--in", "uses.sketvane"});
  ASSERT_EQ(accepted.status, 0) << accepted.out << accepted.err;
  const std::vector<Value> after = results(accepted);
  ASSERT_EQ(after.size(), 3u);
  // A node that is gone would give a null result, so this is checked before its width is read.
  ASSERT_TRUE(result(after[2]).is_object()) << accepted.out;
  // The one update is Button, whose width went from 80 to 120; the instance was never resized
  // itself, so it can reach 120 only through its main component.
  EXPECT_EQ(result(after[0]).find("count")->as_u64(), 1u) << text(result(after[0]));
  EXPECT_EQ(result(after[1]).find("components")->as_u64(), 1u);
  // The placed instance follows its refreshed main component.
  EXPECT_EQ(result(after[2]).find("width")->as_f64(), 120.0) << text(result(after[2]));
}

}  // namespace
}  // namespace sketvane::cli
