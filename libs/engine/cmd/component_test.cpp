/*
 * Runs component commands on a small document built in memory and checks their replies, their
 * errors and the state they leave behind. Broad coverage comes from case tables that run_case_file
 * reads; the other command tests mostly adjust the document first, hand it to an engine and go
 * through execute_command. Layer ids are written as plain numbers that follow the order in which
 * the fixture inserts its nodes, so a node inserted earlier there shifts the ids used here. Two
 * further checks compare the command registry with a written list and the saved JSON document with
 * the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "doc/tree/document_json.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Each call builds a new document and engine, so edits made by one test can't reach another.
Engine component_engine() { return testing::engine_with(testing::component_document()); }

// Every row of the table on a fresh engine with the component document.
void run_case_file(std::string_view name) {
  const auto cases = testing::load_command_cases(name);
  // Without this an empty table would pass with nothing checked. The assertion leaves only this
  // helper, which is enough because the tests do nothing after calling it.
  ASSERT_FALSE(cases.empty()) << name;
  // A new engine for each row means a row can't rely on what an earlier row changed.
  for (const auto& c : cases) testing::run_command_case(c, component_engine());
}

TEST(ComponentCommands, CreationAndVariantCases) { run_case_file("engine/component_create.cases"); }

TEST(ComponentCommands, PropertyCases) { run_case_file("engine/component_props.cases"); }

TEST(ComponentCommands, InstanceCases) { run_case_file("engine/component_instances.cases"); }

TEST(ComponentCommands, SlotCases) { run_case_file("engine/component_slots.cases"); }

TEST(ComponentCommands, DetachResetPushRestoreCases) { run_case_file("engine/component_links.cases"); }

TEST(ComponentCommands, PublishListAndNavigationCases) { run_case_file("engine/component_publish.cases"); }

// A main component brought in from a library lives on the library's page:
// it can't be hidden from publishing here, and going to it names the
// library the way the document's list of libraries names it.
TEST(ComponentCommands, LibraryComponentsStayInTheirLibrary) {
  doc::Document d = testing::component_document();
  const NodeId store = doc::library_components_page(d).value();
  // The component has to sit on the library's page, because the hide command refuses by page and
  // not by the list of imports.
  const NodeId kit = doc::insert_new_node(d, store, doc::NodeKind{doc::NodeKind::Component{}}, "Kit Button", 0, 0, 40, 20).value();
  auto& libraries = d.libraries.make_mut();
  // `root` ties the import to the node just made, and its `library` equals the `id` of the link
  // below. That match is how "lib-1" turns into "Kit" in the message.
  libraries.components = {doc::ImportedComponent{.library = "lib-1", .key = 5, .root = kit, .version = 1, .ids = {}}};
  libraries.enabled = {doc::LibraryLink{.id = "lib-1", .name = "Kit", .path = "kit.sketvane", .version = 1}};
  // Instance 17 shows component 13 in the fixture; pointing it at the library component gives
  // goToMain a library main to refuse.
  d.get_node_mut(17)->as<doc::NodeKind::Instance>()->component = kit;
  // Drops the record of the set-up edits, as the fixture does at its own end.
  d.changed.clear();
  Engine engine = testing::engine_with(std::move(d));
  const auto hide = execute_command(engine, "component.hideWhenPublishing", Value(Object{{"ids", Value(Array{Value(kit)})}}));
  // error() may be read only when there is no value, so a command that succeeds by mistake has to
  // stop the test here.
  ASSERT_FALSE(hide.has_value());
  EXPECT_EQ(hide.error().to_string(),
            "command `component.hideWhenPublishing` is not available right now: library components, styles and "
            "variables can't be edited in this file: edit them in their library file and publish it");
  const auto go = execute_command(engine, "component.goToMain", Value(Object{{"id", Value(NodeId{17})}}));
  ASSERT_FALSE(go.has_value());
  EXPECT_EQ(go.error().to_string(),
            "command `component.goToMain` is not available right now: the main component is in the library \"Kit\": "
            "open that file to edit it");
  // Listed with its library and no page.
  const auto list = execute_command(engine, "component.list", Value());
  ASSERT_TRUE(list.has_value());
  // The library component was inserted last and is expected as the last row.
  const Value& last = list->as_array()[list->as_array().size() - 1];
  EXPECT_EQ(*last.find("id"), Value(kit));
  EXPECT_EQ(*last.find("library"), Value("lib-1"));
  EXPECT_TRUE(last.find("page")->is_null());
}

// Going to the main component switches to its page and fits the view to
// it, the zoom held at 2.
TEST(ComponentCommands, GoToMainFitsTheViewToTheMainComponent) {
  Engine engine = component_engine();
  // Layer 28 is a text in instance 24, which is nested in instance 21. The nearest instance
  // counts, so the target is 13, the main of 24, and not 8, the main of 21.
  ASSERT_TRUE(execute_command(engine, "component.goToMain", Value(Object{{"id", Value(NodeId{28})}})).has_value());
  const OpenDoc& tab = *engine.active_tab();
  // The main component replaces the selection; the layer the command started from is not kept in
  // it.
  EXPECT_EQ(tab.selection, std::vector<NodeId>{13});
  EXPECT_EQ(tab.page, std::optional<NodeId>(1));
  // State=On: (20, 20) in the set at (0, 400), 100 x 50.
  EXPECT_DOUBLE_EQ(tab.view.center_x, 70);
  // The centre is the set's position plus the variant's place in it plus half its size: 0 + 20 +
  // 100 / 2 = 70 across and 400 + 20 + 50 / 2 = 445 down.
  EXPECT_DOUBLE_EQ(tab.view.center_y, 445);
  // The expected 2 is the limit kGoToMainMaxZoom, not a zoom worked out from the size of the view.
  EXPECT_DOUBLE_EQ(tab.view.zoom, 2);
}

// The component module's whole command list, in its order, with every
// label, parameter help (double blanks included) and edits flag.
TEST(ComponentCommands, RegisteredRows) {
  // Rows are matched by position and compared as exact text. Adding or moving a command, or
  // changing one blank in its help, needs the same change here.
  const struct Row {
    std::string_view id, label, help;
    bool edits;
  } rows[] = {
      {"component.create", "Create component",
       "{ids?}  (one frame/group becomes a component; several layers are wrapped in one)", true},
      {"component.createMultiple", "Create multiple components", "{ids?}", true},
      {"component.combineVariants", "Combine as variants", "{ids? (components)}", true},
      {"component.addVariant", "Add variant",
       "{id? (component set or variant), property?, value?}  (duplicates the variant; `property`=`value` "
       "names the new one)",
       true},
      {"instance.create", "Create instance",
       "{component (component or set: its default variant), x?, y?, parent?}", true},
      {"instance.place", "Place instance",
       "{component, x, y (page point: the instance is centred there, inside the frame under it; auto layout "
       "frames insert by position)}",
       true},
      {"component.exposeInstance", "Expose nested instance",
       "{id? (an instance inside a main component), exposed? (default true)} — its properties then show on "
       "the main's instances",
       true},
      {"instance.exposed", "Exposed nested instances",
       "{id? (instance)} → the nested instance copies whose properties it exposes", false},
      {"component.makeSlot", "Make slot",
       "{id? (a frame inside a main component), name? (the slot property's name; the frame's by default), "
       "preferred? [component or set ids]}  (its instances take any content there)",
       true},
      {"component.removeSlot", "Remove slot",
       "{id? (a slot frame of a main component)}  (instances lose their own content in it)", true},
      {"instance.slotInsert", "Insert into slot",
       "{id? (a slot inside an instance, or the instance with `slot`), slot? (slot property name), "
       "component, index? (child index; on top when omitted), replace? (clear the slot first)}",
       true},
      {"instance.resetSlot", "Reset slot",
       "{id? (a slot inside an instance, or the instance with `slot`), slot?}  (back to the main's default "
       "content)",
       true},
      {"component.hideWhenPublishing", "Hide when publishing",
       "{ids? (components, sets or layers in them; default the selection), on? (default: toggle, hiding "
       "unless all are hidden)}  keeps them out of the library this file publishes, the way a name starting "
       "with `.` or `_` does: hiding puts a `.` before the name, showing takes the leading `.` and `_` away "
       "→ {ids, hidden}",
       true},
      {"component.detach", "Detach instance", "{ids?}", true},
      {"component.resetInstance", "Reset all changes", "{ids?}", true},
      {"component.resetOverride", "Reset override",
       "{id?, group? "
       "(fills|strokes|effects|opacity|visible|name|corners|characters|textStyle|padding|gap|alignment|grids|"
       "exports|interactions|size|position|component|props|slot; all when omitted)}",
       true},
      {"component.goToMain", "Go to main component", "{id?}", false},
      {"component.pushChanges", "Push changes to main component", "{id?}", true},
      {"component.restoreMain", "Restore main component",
       "{id?}  (an instance whose main was deleted becomes the main again, in its place)", true},
      {"instance.swap", "Swap instance", "{ids?, component}", true},
      {"instance.swapAt", "Swap instance at point",
       "{component (component or set: its default variant), x, y (page point)}  swaps the instance there "
       "(preferring one showing the same component set; Alt-drop from the Assets panel); only text layers "
       "keep their overrides (by matching names)",
       true},
      {"instance.setProperties", "Set instance properties",
       "{ids?, properties {name: value}} (variant properties switch variants)", true},
      {"component.addProperty", "Add component property",
       "{id? (component, set, or a layer inside a component: it gets bound), name, type: "
       "boolean|text|instanceSwap|variant|slot, default?, layer? (node bound to it; a frame for slots), "
       "preferred? (instance swap and slot properties: component or set ids offered first)}",
       true},
      {"component.editProperty", "Edit component property",
       "{id? (component or set), name, newName?, default? (variant properties: that variant takes the "
       "top-left place), value? + newValue? (rename a variant value), index? (variant properties: move to "
       "this place; the variants' names follow), preferred? (instance swap and slot properties: component or "
       "set ids offered first)}",
       true},
      {"component.deleteProperty", "Delete component property", "{id? (component or set), name}", true},
      {"component.bindProperty", "Bind layer to property",
       "{layer?, property (null/\"\" unbinds), field?: visible|characters|mainComponent|slot}", true},
      {"component.properties", "Component properties", "{id? (component, set or instance)}", false},
      {"component.list", "List components",
       "{} → [{id, name, type, page, instances, folder (the Assets panel's folders: page, frames, slash "
       "names), label, library?}]",
       false},
  };
  // Pointers to the registry's own entries are collected, not copies, because the last check in
  // the loop compares addresses.
  std::vector<const CommandEntry*> listed;
  for (const CommandEntry& e : command_registry().entries())
    if (e.id.starts_with("component.") || e.id.starts_with("instance.")) listed.push_back(&e);
  // "component.playground" is the registry's own entry, not the module's.
  std::erase_if(listed, [](const CommandEntry* e) { return e->id == "component.playground"; });
  // This has to stop the test on a mismatch: with fewer entries than rows, listed[i] would read
  // past the end.
  ASSERT_EQ(listed.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const CommandEntry* e = listed[i];
    EXPECT_EQ(e->id, row.id) << i;
    EXPECT_EQ(e->label, row.label) << row.id;
    EXPECT_EQ(e->params_help, row.help) << row.id;
    EXPECT_EQ(e->edits_document, row.edits) << row.id;
    // Looking the id up must give this very entry, not just one with equal text.
    EXPECT_EQ(find_command(row.id), e) << row.id;
  }
}

TEST(ComponentCommands, GroupBecomesAComponentThatNeitherClipsNorBlends) {
  doc::Document d = testing::component_document();
  // Node 4 is the group "G" with rectangle 5 in it. The clip, blend mode and fill set here are
  // what the conversion has to clear; untouched, the group might pass without any clearing.
  doc::Node* g = d.get_node_mut(4);
  g->clip = true;
  g->blend = doc::BlendMode::Multiply;
  g->fills = {doc::solid_paint(doc::Color{1, 0, 0, 1})};
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "component.create", Value(Object{{"ids", Value(Array{Value(4)})}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The component is read under the group's id: the group is converted in place, and its child 5
  // stays with it.
  const doc::Node& c = *e.active_tab()->document->node(4);
  EXPECT_TRUE(c.is(doc::NodeType::Component));
  EXPECT_FALSE(c.clip);
  EXPECT_EQ(c.blend, doc::BlendMode::PassThrough);
  EXPECT_TRUE(c.fills.empty());
  EXPECT_EQ(c.children, (std::vector<NodeId>{5}));
}

TEST(ComponentCommands, PreferredListsKeepTheFirst500) {
  doc::Document d = testing::component_document();
  Array preferred;
  // New ids start at 29, so entry i holds id 29 + i and the 600 components run from 29 to 628.
  for (int i = 0; i < 600; ++i) {
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "C", 0, 0, 1, 1);
    ASSERT_TRUE(id.has_value());
    preferred.push_back(Value(*id));
  }
  // Entry 1 now repeats id 29, and id 30 is no longer in the list.
  preferred[1] = preferred[0];
  // Past the 500th entry even a wrong element is never looked at.
  preferred[550] = Value(2);
  Engine e = testing::engine_with(std::move(d));
  // Component 8 is "Button", which has no property "Pick" yet; the default 13 is a variant of the
  // set "Toggle".
  auto r = execute_command(e, "component.addProperty",
                           Value(Object{{"id", Value(8)},
                                        {"name", Value("Pick")},
                                        {"type", Value("instanceSwap")},
                                        {"default", Value(13)},
                                        {"preferred", Value(std::move(preferred))}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const auto* main = e.active_tab()->document->node(8)->as<doc::NodeKind::Component>();
  // Both at() and std::get throw if the property is missing or of another kind, so either fault
  // fails the test.
  const auto& def = std::get<doc::InstanceSwapProp>(main->props.at("Pick"));
  // The list is cut to 500 entries first and the repeat dropped after that, which leaves 499.
  // Dropping repeats before the cut would let entry 500 in and give 500.
  ASSERT_EQ(def.preferred.size(), 499u);
  EXPECT_EQ(def.preferred.front(), 29u);
  // The last entry kept is number 499, counted from 0, so its id is 29 + 499 = 528.
  EXPECT_EQ(def.preferred.back(), 29u + 499);
}

TEST(ComponentCommands, PropertiesOfAnInstanceWithReplacedSlotContent) {
  doc::Document d = testing::component_document();
  // Node 23 is the copy of Button's slot frame in instance 21. The mark is set by hand, since the
  // layer below is inserted straight into the document and not by a command.
  d.get_node_mut(23)->rare_mut().overrides = {"slot"};
  ASSERT_TRUE(
      doc::insert_new_node(d, 23, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Mine", 0, 0, 5, 5));
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "component.properties", Value(Object{{"id", Value(21)}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // "Content" is expected as the first property. In its value, `edited` follows from the mark, and
  // `layers` is 1 because the copy is empty in the fixture and holds only "Mine" here.
  const Value& slot = r->find("properties")->as_array()[0];
  EXPECT_EQ(
      base::json::to_string(slot),
      R"({"name":"Content","preferred":[],"type":"slot","value":{"edited":true,"layer":23,"layers":1}})");
}

// The command scripts open this document from a file; the file must stay
// the fixture. SKETVANE_UPDATE_SCRIPTS=1 rewrites it.
TEST(ComponentCommands, ScriptFixtureIsTheTestDocument) {
  // The path is made from the test data directory, so the test doesn't depend on the folder it is
  // run from.
  const std::string path = std::string(SKETVANE_TEST_DATA_DIR) + "/components/instances.json";
  auto text = doc::serialize_document_pretty(testing::component_document());
  // The text is dereferenced in both branches below, so a failed serialisation has to end the test
  // before the file is touched.
  ASSERT_TRUE(text.has_value());
  // Only the presence of the variable counts: setting it to 0 rewrites the file as well.
  if (std::getenv("SKETVANE_UPDATE_SCRIPTS")) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    // Binary mode keeps line ends from being converted on Windows.
    std::ofstream(path, std::ios::binary) << *text;
    // The skip ends the test, so a run that rewrites the file is reported as skipped and not as a
    // passed comparison.
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  // A missing file would otherwise read as empty text and show up as one long difference.
  ASSERT_TRUE(in) << "cannot read " << path;
  std::stringstream kept;
  kept << in.rdbuf();
  // The comparison is byte for byte, so a change in how documents are written out fails here too,
  // even when the fixture is the same.
  EXPECT_EQ(kept.str(), *text) << "run with SKETVANE_UPDATE_SCRIPTS=1 to rewrite " << path;
}

}  // namespace
}  // namespace sketvane::engine
