/*
 * Runs the two update commands through the dispatcher against real library files in a temporary
 * folder, and once against a scripted server. The listing tests start from a document whose copies
 * and import records are written by hand, so each recorded version is known exactly. The accepting
 * tests build their document with the real import functions instead, because a refresh depends on
 * the ids and records those leave behind. Most tests publish a changed Kit over the same path, run
 * a command, then compare the JSON answer and the document. Edits made straight on the document
 * bypass the dispatcher and so leave no undo step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/core/library_fetch.hpp"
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
  // The order of these members matters: make() writes to the path and sets the button id while the
  // engine is being initialised, so the folder, path and id must be initialised before it. An id
  // declared after the engine would be reset to 0.
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  NodeId button = 0;
  Engine engine = make();

  // Writes Kit at library version 2 and a document that already holds older copies. Toggle is at
  // version 2 in the manifest but was never copied, so it must not show up in the listings.
  Engine make() {
    testing::write_library_file(kit, testing::kit_publication());
    doc::Document d("Uses Kit");
    const NodeId store = doc::library_components_page(d).value();
    button = doc::insert_new_node(d, store, doc::NodeKind::of_type(doc::NodeType::Component), "Button", 0, 0, 10, 10)
                 .value();
    // Local ids here are the library's id, a colon and the item's key, so the key "S:1" of "kit1"
    // becomes "kit1:S:1". The records below must use the same string, or the copy would count as
    // deleted.
    d.styles.mut().push_back({.id = "kit1:S:1", .name = "Red", .description = {}, .kind = {}, .bound = {}});
    d.variables.collections.mut().push_back({.id = "kit1:VariableCollectionId:1", .name = "Theme", .modes = {}, .extends = {}});
    doc::Variable bg;
    bg.id = "kit1:VariableID:1";
    bg.collection = "kit1:VariableCollectionId:1";
    // Only bg is copied. The missing fg is not pending by itself; it becomes so once a collection
    // of the file extends Theme.
    d.variables.variables.push_back(bg);
    doc::Libraries& libs = d.libraries.make_mut();
    // The link already stands at Kit's published version 2, so later differences come from the
    // versions of single items.
    libs.enabled.push_back({.id = "kit1", .name = "Kit", .path = kit, .version = 2});
    // The ids map leads from the library's node 2 to the local root.
    libs.components.push_back({.library = "kit1", .key = 2, .root = button, .version = 1, .ids = {{2, button}}});
    // No style in the document has the id "gone", which is how a copy deleted by the user looks:
    // the record stays and the style is missing.
    libs.styles = {{.library = "kit1", .key = "S:1", .local = "kit1:S:1", .version = 1},
                   {.library = "kit1", .key = "S:9", .local = "gone", .version = 1}};
    libs.collections = {{.library = "kit1", .key = "VariableCollectionId:1", .local = "kit1:VariableCollectionId:1", .version = 1}};
    libs.variables = {{.library = "kit1", .key = "VariableID:1", .local = "kit1:VariableID:1", .version = 1}};
    return testing::library_engine(std::move(d));
  }
  // Goes through the dispatcher, so argument handling and undo bookkeeping are part of what is
  // tested.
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
  // Version 4 against the recorded 1 makes Button pending, and the next line does the same for
  // Red, which gives the count of 2.
  changed.manifest.components[0].version = 4;
  changed.manifest.styles[0].version = 4;
  testing::write_library_file(kit, changed);
  auto pending = updates();
  ASSERT_TRUE(pending.has_value()) << pending.error().to_string();
  // The raw string needs its own delimiter because the name "Kit (renamed)" contains a closing
  // bracket followed by a quote, which would end a plain one. The button's id is only known at run
  // time and is spliced in.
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
  // One broken link goes before Kit and one after it, so the test shows that an error neither
  // stops the loop nor hides the library that can be read. The file holds "o1" while the link says
  // "x1".
  libs.enabled.insert(libs.enabled.begin(), {.id = "x1", .name = "Was other", .path = other, .version = 1});
  libs.enabled.push_back({.id = "m1", .name = "Missing", .path = missing, .version = 1});
  doc::PublishedLibrary changed = testing::kit_publication(4);
  // Gives Kit one pending item, so that its row can be told from the error rows.
  changed.manifest.styles[0].version = 4;
  testing::write_library_file(kit, changed);

  auto r = updates();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->find("count")->as_u64(), 1u);
  EXPECT_EQ(r->find("libraries")->as_array().size(), 1u);
  // The rows keep the order of the links and use the names stored on them, so "Was other" appears
  // although the file calls itself "Other".
  Value errors(base::json::Array{
      Value(Object{{"id", "x1"}, {"name", "Was other"}, {"error", "the file now holds another library"}}),
      Value(Object{{"id", "m1"}, {"name", "Missing"}, {"error", Value(missing + ": No such file or directory")}})});
  EXPECT_JSON_EQ(*r->find("errors"), errors);

  // With no tab left there is no document to read links from, so the command itself fails instead
  // of answering with error rows.
  engine.tabs.clear();
  auto none = updates();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "no open document");
}

TEST_F(LibraryUpdatesTest, AVariableNewToAnExtendedCollectionIsListedWithoutAnId) {
  doc::Document& d = engine.active_tab()->document.make_mut();
  // The file's own collection extends its copy of Theme. Of Theme's variables, bg already has a
  // copy at version 1, so only fg is new and the count is 1.
  d.variables.collections.mut().push_back(
      {.id = "VariableCollectionId:7", .name = "Brand", .modes = {}, .extends = "kit1:VariableCollectionId:1"});
  auto r = updates();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The library is listed although its version equals the link's 2, because a variable without a
  // copy is pending whatever its version. The id is null since no local copy exists yet.
  EXPECT_JSON_EQ(*r, parse(R"({"count": 1, "errors": [], "libraries": [{"id": "kit1", "name": "Kit", "version": 2,
      "components": [], "styles": [], "collections": [],
      "variables": [{"id": null, "key": "VariableID:2", "name": "fg"}]}]})"));
}

// A library variable is new to the extending file only when none of the
// file's own variables has its id or its name.
TEST_F(LibraryUpdatesTest, AVariableTheFileHasByIdOrNameIsNotNewToAnExtendedCollection) {
  doc::Document& d = engine.active_tab()->document.make_mut();
  d.variables.collections.mut().push_back(
      {.id = "VariableCollectionId:7", .name = "Brand", .modes = {}, .extends = "kit1:VariableCollectionId:1"});
  // The first pair shares only the id with Kit's fg and the second only the name, so each rule is
  // tested by itself.
  const char* const owns[][2] = {{"VariableID:2", "foreground"}, {"VariableID:70", "fg"}};
  for (const auto& [id, name] : owns) {
    doc::Variable own;
    own.id = id;
    own.name = name;
    own.collection = "VariableCollectionId:7";
    // The editable document is asked for again in each round, not kept across a command.
    engine.active_tab()->document.make_mut().variables.variables.push_back(own);
    auto r = updates();
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_JSON_EQ(*r, parse(R"({"count": 0, "libraries": [], "errors": []})")) << id << " " << name;
    // Removes the variable again, or the second round would still pass because of the first one's
    // id.
    engine.active_tab()->document.make_mut().variables.variables.edit().pop_back();
  }
}

// Follows one fetch from a server in three stages: a run that finds the answer missing, a run that
// is parked, and the same run resumed with the answer. The document holds a link but no copies, so
// nothing can be pending and the errors are what counts.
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
  // Hands the scripted answer to the latest job, which carries a whole library file as its
  // archive.
  auto done = resume_waiting_command(
      engine, net->jobs.back(),
      testing::library_answer({collab::LibraryAnswer::Library{.version = 2, .archive = testing::library_pack(lib)}}));
  // The outer value says that the run finished, the inner one that it succeeded, so both are
  // checked.
  ASSERT_TRUE(done.has_value());
  ASSERT_TRUE(done->has_value()) << done->error().to_string();
  EXPECT_JSON_EQ(*done->value().find("errors"), Value(base::json::Array{}));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// A file that enabled Kit and took Button (with an instance on its page)
// and the style Red from it, as the library commands copy them.
struct AcceptUpdatesTest : ::testing::Test {
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  // Starts from an empty document, because the real preparation uses ASSERT macros, which need a
  // function returning void and so can't stand in a constructor or an initialiser.
  Engine engine = testing::library_engine(doc::Document("Uses Kit"));
  NodeId copy = 0;
  NodeId instance = 0;

  void SetUp() override {
    testing::write_library_file(kit, testing::kit_publication());
    // The link is added by the real command, which leaves one undo step. The edits below go
    // straight to the document and leave none.
    ASSERT_TRUE(execute_command(engine, "library.add", Value(Object{{"path", Value(kit)}})).has_value());
    auto library = fetch_team_library(engine, kit, false);
    ASSERT_TRUE(library.has_value());
    doc::Document& d = engine.active_tab()->document.make_mut();
    auto imported = import_components(d, **library, std::vector<NodeId>{2}, false);
    ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
    // The import answers with a map from library ids to local ids; 2 is Button in Kit.
    copy = imported->at(2);
    (void)copy_library_styles(d, **library, AssetIdSet{"S:1"}, false);
    // Placed on the page with id 1, so the component copy has a user and is not dropped as unused
    // when updates are accepted.
    instance = create_instance(d, copy, 1, 0, 0).value();
    // Gives the style copy a user for the same reason, as accepting drops copies that nothing
    // uses.
    d.get_node_mut(instance)->rare_mut().styles.fill = d.libraries->styles.at(0).local;
  }
  CommandResult accept(Value args = Value(Object{})) {
    return execute_command(engine, "library.acceptUpdates", args);
  }
  // Looks the document up afresh each time, since a command may replace the record. A reference
  // taken from here should not be kept across one.
  const doc::Document& document() { return *engine.active_tab()->document; }
  // Kit published again: Button's layer renamed, Red described anew.
  void publish_changes(std::uint64_t version) {
    // The design is changed before it is published, because a publication holds its document as
    // const.
    doc::Document design = testing::kit_design();
    design.get_node_mut(3)->name = "Fill (new)";
    design.styles.mut()[0].description = "now brighter";
    doc::PublishedLibrary changed = testing::publication("kit1", "Kit", version, std::move(design));
    // A bare publication has only its identity set, so the manifest entries are borrowed from the
    // normal Kit. Just Button and Red are then raised to the new version; the others stay as they
    // were.
    changed.manifest.components = testing::kit_publication().manifest.components;
    changed.manifest.styles = testing::kit_publication().manifest.styles;
    changed.manifest.collections = testing::kit_publication().manifest.collections;
    changed.manifest.variables = testing::kit_publication().manifest.variables;
    changed.manifest.components[0].version = version;
    changed.manifest.styles[0].version = version;
    testing::write_library_file(kit, changed);
  }
};

TEST_F(AcceptUpdatesTest, RefreshesCopiesInPlaceAndRecordsTheVersion) {
  publish_changes(3);
  // Index 0 is the component itself and 1 its only layer. The id is taken before accepting, so
  // finding the layer by it afterwards proves that the refresh kept it.
  const NodeId fill = doc::subtree_ids(document(), copy).at(1);
  auto r = accept();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_JSON_EQ(*r, parse(R"({"components": 1, "styles": 1, "collections": 0, "variables": 0, "skipped": []})"));
  // The copy keeps its ids; its layer and the style take the new values.
  ASSERT_NE(document().node(fill), nullptr);
  EXPECT_EQ(document().node(fill)->name, "Fill (new)");
  // The instance must still point at the same root, which a re-import under a new id would break.
  EXPECT_EQ(document().node(instance)->as<doc::NodeKind::Instance>()->component, copy);
  const doc::Style* red = doc::style_by_name(document().styles, document().libraries->styles.at(0).local);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->description, "now brighter");
  // The recorded versions have to move along with the content, or the same items would be pending
  // for ever.
  EXPECT_EQ(document().libraries->components.at(0).version, 3u);
  EXPECT_EQ(document().libraries->styles.at(0).version, 3u);
  EXPECT_EQ(document().libraries->enabled.at(0).version, 3u);
  EXPECT_EQ(engine.active_tab()->undo.size(), 2u);  // the add, then this

  // Nothing is pending a second time.
  auto again = accept();
  ASSERT_TRUE(again.has_value());
  EXPECT_JSON_EQ(*again, parse(R"({"components": 0, "styles": 0, "collections": 0, "variables": 0, "skipped": []})"));
  auto listed = execute_command(engine, "library.updates", Value(Object{}));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->find("count")->as_u64(), 0u);
}

TEST_F(AcceptUpdatesTest, ANewVersionWithNothingChangedOnlyRefreshesTheLink) {
  // Only the library's version and name differ; no item has a newer version.
  doc::PublishedLibrary renamed = testing::kit_publication(4);
  renamed.manifest.name = "Kit 4";
  testing::write_library_file(kit, renamed);
  // Keeps the old record alive, so that the copies can be compared after the command.
  const DocHandle before = engine.active_tab()->document;
  // A single string is accepted in place of a list, and it may be the library's name instead of
  // its id.
  auto r = accept(parse(R"({"ids": "Kit"})"));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_JSON_EQ(*r, parse(R"({"components": 0, "styles": 0, "collections": 0, "variables": 0, "skipped": []})"));
  // Compares the whole link: version and name are new, while id and path must stay as they were.
  EXPECT_EQ(document().libraries->enabled.at(0),
            (doc::LibraryLink{.id = "kit1", .name = "Kit 4", .path = kit, .version = 4}));
  EXPECT_EQ(document().libraries->components, before->libraries->components);
  EXPECT_EQ(document().styles, before->styles);
}

TEST_F(AcceptUpdatesTest, ADeletedStyleCopyStaysDeleted) {
  // Deletes the style but leaves its import record, as a user's deletion would.
  engine.active_tab()->document.make_mut().styles.mut().clear();
  publish_changes(3);
  auto r = accept();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // Red is at version 3 in the library and 1 in the record, yet with no copy left there is nothing
  // to refresh, and the update must not bring the style back.
  EXPECT_EQ(r->find("styles")->as_u64(), 0u);
  EXPECT_TRUE(document().styles.empty());
}

TEST_F(AcceptUpdatesTest, ArgumentsAndLibrariesThatCantBeRead) {
  testing::write_library_file(folder.file("other.sketvane"), testing::publication("o1", "Other"));
  ASSERT_TRUE(execute_command(engine, "library.add", Value(Object{{"path", Value(folder.file("other.sketvane"))}}))
                  .has_value());
  // The other file now holds another library.
  testing::write_library_file(folder.file("other.sketvane"), testing::publication("o2", "Replaced"));
  publish_changes(3);
  const std::string replaced = folder.file("other.sketvane") +
                               " now holds another library (\"Replaced\"): remove \"Other\" and add the file again";

  struct Case {
    std::string_view args;
    std::string error;
  };
  const Case failures[] = {
      {R"({"ids": 5})", "invalid parameters for `library.acceptUpdates`: `ids` must be an array of library ids"},
      {R"({"ids": {"a": 1}})", "invalid parameters for `library.acceptUpdates`: `ids` must be an array of library ids"},
      // Every id is matched before anything is applied.
      {R"({"ids": ["kit1", "nope"]})", "invalid parameters for `library.acceptUpdates`: no enabled library `nope`"},
      // A library named on purpose that can't be resolved fails the command.
      {R"({"ids": ["Other"]})", replaced},
      {R"({"ids": ["Kit", "Other"]})", replaced},
  };
  for (const Case& c : failures) {
    const DocHandle before = engine.active_tab()->document;
    auto r = accept(parse(c.args));
    ASSERT_FALSE(r.has_value()) << c.args;
    EXPECT_EQ(r.error().to_string(), c.error) << c.args;
    // Asks for the very same record, not just equal content, so a failure must leave the document
    // as it was.
    EXPECT_TRUE(engine.active_tab()->document.same_record(before)) << c.args;
  }

  // Numbers among the ids are ignored; an empty list handles nothing.
  auto none = accept(parse(R"({"ids": [7, null]})"));
  ASSERT_TRUE(none.has_value()) << none.error().to_string();
  EXPECT_JSON_EQ(*none, parse(R"({"components": 0, "styles": 0, "collections": 0, "variables": 0, "skipped": []})"));

  // Without ids the other library is skipped and Kit taken in.
  auto all = accept(parse(R"({"ids": null})"));
  ASSERT_TRUE(all.has_value()) << all.error().to_string();
  // Button and Red are still pending here, since each failure above left them untouched.
  Value expected = parse(R"({"components": 1, "styles": 1, "collections": 0, "variables": 0})");
  // Added separately because the error text contains the temporary folder's path.
  expected.mut_object().insert(
      "skipped", Value(base::json::Array{Value(Object{{"id", "o1"}, {"name", "Other"}, {"error", Value(replaced)}})}));
  EXPECT_JSON_EQ(*all, expected);

  engine.tabs.clear();
  // An empty list names no library, so the loop never runs and no document is asked for. The two
  // calls below need the links of an open document and fail.
  auto empty = accept(parse(R"({"ids": []})"));
  ASSERT_TRUE(empty.has_value()) << empty.error().to_string();
  EXPECT_EQ(empty->find("components")->as_u64(), 0u);
  for (std::string_view args : {"{}", R"({"ids": ["Kit"]})"}) {
    auto r = accept(parse(args));
    ASSERT_FALSE(r.has_value()) << args;
    EXPECT_EQ(r.error().to_string(), "no open document") << args;
  }
}

TEST_F(AcceptUpdatesTest, AVariableNewToAnExtendedCollectionArrivesWithItsInheritingVariable) {
  // Extending Theme gives the file its own collection "Brand" that builds on the library's.
  auto extended = execute_command(engine, "library.extendCollection",
                                  parse(R"({"library": "Kit", "collection": "Theme", "name": "Brand"})"));
  ASSERT_TRUE(extended.has_value()) << extended.error().to_string();
  const std::string brand(extended->find("id")->as_string());

  // Kit's Theme gains "accent" in version 3.
  doc::Document design = testing::kit_design();
  // Copies bg with its values and collection, so only the id and name have to change.
  doc::Variable accent = design.variables.variables[0];
  accent.id = "VariableID:3";
  accent.name = "accent";
  design.variables.variables.push_back(accent);
  doc::PublishedLibrary grown = testing::publication("kit1", "Kit", 3, std::move(design));
  grown.manifest.components = testing::kit_publication().manifest.components;
  grown.manifest.styles = testing::kit_publication().manifest.styles;
  grown.manifest.collections = testing::kit_publication().manifest.collections;
  grown.manifest.variables = testing::kit_publication().manifest.variables;
  // The entry must name Theme's key as its collection, as that ties the new variable to the
  // collection the file extends.
  grown.manifest.variables.push_back({.id = "VariableID:3", .name = "accent", .collection = "VariableCollectionId:1",
                                      .type = "color", .version = 3, .published = true});
  testing::write_library_file(kit, grown);

  auto listed = execute_command(engine, "library.updates", Value(Object{}));
  ASSERT_TRUE(listed.has_value()) << listed.error().to_string();
  // Only accent is listed; bg and fg are already in the file.
  EXPECT_JSON_EQ(*listed->find("libraries")->as_array()[0].find("variables"),
                 parse(R"([{"id": null, "key": "VariableID:3", "name": "accent"}])"));

  auto r = accept();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->find("variables")->as_u64(), 1u);
  const doc::ImportedRecord* record = nullptr;
  // Found by the library's key, as the local id is only given when the variable is copied.
  for (const doc::ImportedRecord& v : document().libraries->variables)
    if (v.key == "VariableID:3") record = &v;
  ASSERT_NE(record, nullptr);
  ASSERT_NE(doc::variable_by_id(document().variables, record->local), nullptr);
  // The extending collection inherits the new copy.
  const auto inherits = std::find_if(document().variables.variables.begin(), document().variables.variables.end(),
                                     [&](const doc::Variable& v) { return v.extends == record->local; });
  // A copy alone is not enough: one of the file's variables must extend it and belong to Brand.
  ASSERT_NE(inherits, document().variables.variables.end());
  EXPECT_EQ(inherits->collection, brand);
}

TEST_F(AcceptUpdatesTest, InstancesKeepTheirOverridesWhenTheirComponentIsRefreshed) {
  // Sets the opacity through a command on the instance itself, so that it is an override and not a
  // value of the component.
  ASSERT_TRUE(execute_command(engine, "node.set", parse(R"({"ids": [)" + std::to_string(instance) +
                                                         R"(], "props": {"opacity": 0.5}})"))
                  .has_value());
  publish_changes(3);
  auto r = accept();
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const doc::Node* shown = document().node(instance);
  ASSERT_NE(shown, nullptr);
  // The library's Button never had this opacity, so 0.5 can only be the override that survived.
  EXPECT_EQ(shown->opacity, 0.5f);
  // The instance shows the refreshed component's layer.
  ASSERT_EQ(shown->children.size(), 1u);
  EXPECT_EQ(document().node(shown->children[0])->name, "Fill (new)");
}

// A document with no enabled library is not an error: both loops have nothing to visit and the
// answers keep their full shape with zeros and empty lists.
TEST(AcceptUpdatesWithoutLibraries, AnswersZeros) {
  Engine engine = testing::library_engine(doc::Document("Alone"));
  auto r = execute_command(engine, "library.acceptUpdates", Value(Object{}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_JSON_EQ(*r, parse(R"({"components": 0, "styles": 0, "collections": 0, "variables": 0, "skipped": []})"));
  auto listed = execute_command(engine, "library.updates", Value(Object{}));
  ASSERT_TRUE(listed.has_value());
  EXPECT_JSON_EQ(*listed, parse(R"({"count": 0, "libraries": [], "errors": []})"));
}

}  // namespace
}  // namespace sketvane::engine
