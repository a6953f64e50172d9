#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/scripted_net_test_support.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

using testing::parse;

// A file that took Button, Red, Theme and bg from Kit at version 1 of each,
// and whose copy of the style "S:9" was deleted since.
struct LibraryUpdatesTest : ::testing::Test {
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  NodeId button = 0;
  Engine engine = make();

  Engine make() {
    testing::write_library_file(kit, testing::kit_publication());
    doc::Document d("Uses Kit");
    const NodeId store = doc::library_components_page(d).value();
    button = doc::insert_new_node(d, store, doc::NodeKind::of_type(doc::NodeType::Component), "Button", 0, 0, 10, 10)
                 .value();
    d.styles.push_back({.id = "kit1:S:1", .name = "Red", .description = {}, .kind = {}, .bound = {}});
    d.variables.collections.push_back({.id = "kit1:VariableCollectionId:1", .name = "Theme", .modes = {}, .extends = {}});
    doc::Variable bg;
    bg.id = "kit1:VariableID:1";
    bg.collection = "kit1:VariableCollectionId:1";
    d.variables.variables.push_back(bg);
    doc::Libraries& libs = d.libraries.make_mut();
    libs.enabled.push_back({.id = "kit1", .name = "Kit", .path = kit, .version = 2});
    libs.components.push_back({.library = "kit1", .key = 2, .root = button, .version = 1, .ids = {{2, button}}});
    libs.styles = {{.library = "kit1", .key = "S:1", .local = "kit1:S:1", .version = 1},
                   {.library = "kit1", .key = "S:9", .local = "gone", .version = 1}};
    libs.collections = {{.library = "kit1", .key = "VariableCollectionId:1", .local = "kit1:VariableCollectionId:1", .version = 1}};
    libs.variables = {{.library = "kit1", .key = "VariableID:1", .local = "kit1:VariableID:1", .version = 1}};
    return testing::library_engine(std::move(d));
  }
  CommandResult updates() { return execute_command(engine, "library.updates", Value(Object{})); }
};

TEST_F(LibraryUpdatesTest, ListsOnlyCopiesWithANewerPublishedVersion) {
  auto same = updates();
  ASSERT_TRUE(same.has_value()) << same.error().to_string();
  EXPECT_JSON_EQ(*same, parse(R"({"count": 0, "libraries": [], "errors": []})"));

  // Published again with nothing changed but the description: nothing is
  // pending, though the library's version is greater.
  doc::PublishedLibrary again = testing::kit_publication(3);
  again.manifest.description = "New words";
  testing::write_library_file(kit, again);
  auto unchanged = updates();
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_JSON_EQ(*unchanged, parse(R"({"count": 0, "libraries": [], "errors": []})"));

  // Button and Red changed in version 4; S:9 too, but its copy is gone.
  doc::PublishedLibrary changed = testing::kit_publication(4);
  changed.manifest.name = "Kit (renamed)";
  changed.manifest.components[0].version = 4;
  changed.manifest.styles[0].version = 4;
  testing::write_library_file(kit, changed);
  auto pending = updates();
  ASSERT_TRUE(pending.has_value()) << pending.error().to_string();
  const Value expected = parse(R"j({"count": 2, "errors": [], "libraries": [{"id": "kit1", "name": "Kit (renamed)",
      "version": 4, "components": [{"id": )j" + std::to_string(button) + R"j(, "key": 2, "name": "Button"}],
      "styles": [{"id": "kit1:S:1", "key": "S:1", "name": "Red"}], "collections": [], "variables": []}]})j");
  EXPECT_JSON_EQ(*pending, expected);
  // Listing changes nothing.
  EXPECT_EQ(engine.active_tab()->undo.size(), 0u);
}

TEST_F(LibraryUpdatesTest, UnreadableOrReplacedLibrariesAreErrorsBesideTheOthers) {
  const std::string other = folder.file("other.sketvane");
  testing::write_library_file(other, testing::publication("o1", "Other"));
  const std::string missing = folder.file("missing.sketvane");
  doc::Libraries& libs = engine.active_tab()->document.make_mut().libraries.make_mut();
  libs.enabled.insert(libs.enabled.begin(), {.id = "x1", .name = "Was other", .path = other, .version = 1});
  libs.enabled.push_back({.id = "m1", .name = "Missing", .path = missing, .version = 1});
  doc::PublishedLibrary changed = testing::kit_publication(4);
  changed.manifest.styles[0].version = 4;
  testing::write_library_file(kit, changed);

  auto r = updates();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->find("count")->as_u64(), 1u);
  EXPECT_EQ(r->find("libraries")->as_array().size(), 1u);
  Value errors(base::json::Array{
      Value(Object{{"id", "x1"}, {"name", "Was other"}, {"error", "the file now holds another library"}}),
      Value(Object{{"id", "m1"}, {"name", "Missing"}, {"error", Value(missing + ": No such file or directory")}})});
  EXPECT_JSON_EQ(*r->find("errors"), errors);

  engine.tabs.clear();
  auto none = updates();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

TEST_F(LibraryUpdatesTest, AVariableNewToAnExtendedCollectionIsListedWithoutAnId) {
  doc::Document& d = engine.active_tab()->document.make_mut();
  d.variables.collections.push_back(
      {.id = "VariableCollectionId:7", .name = "Brand", .modes = {}, .extends = "kit1:VariableCollectionId:1"});
  auto r = updates();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_JSON_EQ(*r, parse(R"({"count": 1, "errors": [], "libraries": [{"id": "kit1", "name": "Kit", "version": 2,
      "components": [], "styles": [], "collections": [],
      "variables": [{"id": null, "key": "VariableID:2", "name": "fg"}]}]})"));
}

TEST(LibraryUpdatesWaiting, AServerLibraryOnItsWayIsAnErrorUntilItsAnswerIsIn) {
  auto net = std::make_shared<testing::ScriptedNet>();
  net->spawn = true;
  EngineServices services;
  services.net = net;
  services.library = library_file_readers();
  doc::Document d("Uses Kit");
  d.libraries.make_mut().enabled.push_back(
      {.id = "kit1", .name = "Kit", .path = "wss://team.example/library?file=k1", .version = 1});
  Engine engine = Engine::from_document(std::move(d), std::move(services));

  // A run in the background: the fetch is out.
  engine.request_context = RequestContext{};
  auto waiting = execute_command(engine, "library.updates", Value(Object{}));
  engine.request_context.reset();
  ASSERT_TRUE(waiting.has_value()) << waiting.error().to_string();
  EXPECT_JSON_EQ(*waiting, parse(R"({"count": 0, "libraries": [], "errors": [
      {"id": "kit1", "name": "Kit", "error": "waiting for the server"}]})"));

  // Once the answer is in, the run lists the library's updates.
  EXPECT_FALSE(start_waiting_command(engine, "library.updates", Value(Object{})).has_value());
  doc::PublishedLibrary lib = testing::kit_publication(2);
  auto done = resume_waiting_command(
      engine, net->jobs.back(),
      testing::library_answer({LibraryServerAnswer::Library{.version = 2, .archive = testing::library_pack(lib)}}));
  ASSERT_TRUE(done.has_value());
  ASSERT_TRUE(done->has_value()) << done->error().to_string();
  EXPECT_JSON_EQ(*done->value().find("errors"), Value(base::json::Array{}));
}

}  // namespace
}  // namespace sketvane::engine
