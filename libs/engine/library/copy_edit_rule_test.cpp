#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/copy_edit_rule.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using testing::parse;

constexpr std::string_view kRefusal =
    "library components, styles and variables can't be edited in this file: edit them in their library file and "
    "publish it";

// The ids of the copies a fixture file took from Kit.
struct Copies {
  NodeId button = 0;  // the copy of Button on the store page
  NodeId fill = 0;    // its rectangle
  std::string style;
  std::string collection;
  std::string variable;
};

// A file with a local component "Local" (2) holding the rectangle "Dot"
// (3), the rectangle "Shape" (4) on its page, the style "S:own" and the
// collection "VariableCollectionId:9" with the variable "VariableID:9";
// it enables Kit and takes from it, through the library commands, the style
// Red (applied to Shape), the variable bg with its collection, and (when
// `place`) an instance of Button, whose copy lies on the store page.
struct RuleFixture {
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");
  std::string extra = folder.file("extra.sketvane");

  RuleFixture() {
    // Kit's style Red paints red, so that converting colours changes it.
    doc::PublishedLibrary library = testing::kit_publication();
    doc::Document design = testing::kit_design();
    doc::StyleKind::Paint red;
    red.paints.push_back(doc::solid_paint(doc::Color{1, 0, 0, 1}));
    design.styles.mut()[0].kind.value = red;
    library.document = std::make_shared<const doc::Document>(std::move(design));
    testing::write_library_file(kit, library);
    testing::write_bytes(extra, testing::document_file_bytes(doc::Document("Extra")));
  }

  static doc::Document local_file() {
    doc::Document d("Uses Kit");
    const NodeId local = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Local", 0, 0,
                                              40, 40)
                             .value();
    (void)doc::insert_new_node(d, local, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Dot", 0, 0, 10, 10);
    (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Shape", 100, 0, 10, 10);
    d.styles.mut().push_back({.id = "S:own", .name = "Own", .description = {}, .kind = {}, .bound = {}});
    d.variables.collections.mut().push_back(
        {.id = "VariableCollectionId:9", .name = "Mine", .modes = {{"m1", "Light"}}, .extends = {}});
    doc::Variable mine;
    mine.id = "VariableID:9";
    mine.name = "mine";
    mine.collection = "VariableCollectionId:9";
    mine.values = {{"m1", doc::VariableValue{doc::VariableValue::Color{{1, 1, 1, 1}}}}};
    d.variables.variables.push_back(std::move(mine));
    d.changed.clear();
    return d;
  }

  Engine engine(bool place) const {
    Engine e = testing::library_engine(local_file());
    std::vector<std::pair<std::string, std::string>> steps = {
        {"library.add", fmt::format(R"({{"path": "{}"}})", kit)},
        {"library.applyStyle", R"({"library": "Kit", "style": "Red", "ids": [4]})"},
        {"library.importVariable", R"({"library": "Kit", "variable": "bg"})"},
    };
    if (place) steps.emplace_back("library.place", R"({"library": "Kit", "component": "Button", "x": 0, "y": 200})");
    for (const auto& [id, args] : steps) {
      auto r = execute_command(e, id, parse(args));
      EXPECT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
    }
    return e;
  }

  static Copies copies(const Engine& e) {
    const doc::Libraries& libs = *e.active_tab()->document->libraries;
    Copies c;
    if (!libs.components.empty()) {
      c.button = libs.components[0].root;
      c.fill = libs.components[0].ids.at(3);
    }
    c.style = libs.styles.at(0).local;
    c.collection = libs.collections.at(0).local;
    c.variable = libs.variables.at(0).local;
    return c;
  }
};

struct RuleRow {
  bool place;
  std::vector<std::pair<std::string, std::string>> setup;
  std::string id;
  std::string args;
  bool refused;
};

testing::CommandCase command_case(const RuleRow& row) {
  testing::CommandCase c;
  c.where = row.id + " " + row.args;
  for (const auto& [id, args] : row.setup) c.setup.emplace_back(id, parse(args));
  c.id = row.id;
  c.args = parse(row.args);
  if (row.refused) c.error = fmt::format("command `{}` is not available right now: {}", row.id, kRefusal);
  return c;
}

// Every edit of a copy is refused, whichever command makes it, and leaves
// the document, the selection and the undo list as they were (the runner
// checks); the same edits of the file's own things pass, and so do the
// commands that may change copies.
TEST(LibraryCopyRule, DispatcherTable) {
  const RuleFixture f;
  const Copies c = RuleFixture::copies(f.engine(true));
  ASSERT_NE(c.button, 0u);
  const std::string copy_root = std::to_string(c.button);
  const std::string copy_fill = std::to_string(c.fill);
  const auto ids = [](const std::string& id, std::string_view rest) {
    return fmt::format(R"({{"ids": [{}]{}}})", id, rest);
  };
  const std::vector<RuleRow> rows = {
      // Layers inside the store page's copy: rename, move, recolour, delete.
      {true, {}, "node.set", ids(copy_root, R"(, "props": {"name": "X"})"), true},
      {true, {}, "transform.move", ids(copy_fill, R"(, "dx": 5, "dy": 0)"), true},
      {true, {}, "fill.set", ids(copy_fill, R"(, "color": "#00FF00")"), true},
      {true, {}, "edit.delete", ids(copy_fill, ""), true},
      // The same on the file's own component.
      {true, {}, "node.set", ids("2", R"(, "props": {"name": "X"})"), false},
      {true, {}, "transform.move", ids("3", R"(, "dx": 5, "dy": 0)"), false},
      {true, {}, "fill.set", ids("3", R"(, "color": "#00FF00")"), false},
      {true, {}, "edit.delete", ids("3", ""), false},
      // Copied variables and collections, beside the file's own.
      {false, {}, "variable.update", fmt::format(R"({{"variable": "{}", "name": "renamed"}})", c.variable), true},
      {false, {}, "variable.update", R"({"variable": "VariableID:9", "name": "renamed"})", false},
      {false, {}, "variable.renameCollection", fmt::format(R"({{"collection": "{}", "name": "X"}})", c.collection),
       true},
      {false, {}, "variable.renameCollection", R"({"collection": "VariableCollectionId:9", "name": "X"})", false},
      {false,
       {},
       "variable.create",
       fmt::format(R"({{"collection": "{}", "name": "extra", "type": "color", "value": "#FF0000"}})", c.collection),
       true},
      {false,
       {},
       "variable.create",
       R"({"collection": "VariableCollectionId:9", "name": "extra", "type": "color", "value": "#FF0000"})",
       false},
      // A copied style, by its own command and by one that rewrites every
      // colour of the file; the profile alone changes no copy.
      {false, {}, "style.update", fmt::format(R"({{"style": "{}", "name": "X"}})", c.style), true},
      {false, {}, "style.update", R"({"style": "S:own", "name": "X"})", false},
      {false, {}, "file.colorProfile", R"({"profile": "displayP3"})", true},
      {false, {}, "file.colorProfile", R"({"profile": "displayP3", "convert": false})", false},
      {true, {}, "file.colorProfile", R"({"profile": "displayP3"})", true},
      // What may change copies: the library commands, pasting (into the copy
      // itself), importing a file, and repeating such a command.
      {true, {}, "library.place", R"({"library": "Kit", "component": "Toggle"})", false},
      {true, {{"edit.copy", R"({"ids": [4]})"}}, "edit.paste", fmt::format(R"({{"parent": {}}})", copy_root), false},
      {true,
       {{"edit.copy", R"({"ids": [4]})"}, {"edit.paste", fmt::format(R"({{"parent": {}}})", copy_root)}},
       "edit.repeat",
       "{}",
       false},
      {true, {}, "file.import", fmt::format(R"({{"path": "{}"}})", f.extra), false},
  };
  for (const RuleRow& row : rows) testing::run_command_case(command_case(row), f.engine(row.place));
}

// Undo and redo of the library commands that rewrite copies, reverting the
// file and restoring a version all swap whole documents the commits left
// behind, which carry no changed layers: none of them is refused.
TEST(LibraryCopyRule, UndoRevertAndRestorePass) {
  const RuleFixture f;
  const std::string second = f.folder.file("kit2.sketvane");
  {
    doc::PublishedLibrary two = testing::kit_publication(1);
    two.manifest.id = "kit2";
    two.manifest.name = "Kit Two";
    testing::write_library_file(second, two);
  }
  Engine e = f.engine(true);
  const std::string saved = f.folder.file("uses.sketvane");
  auto run = [&](std::string_view id, const std::string& args) {
    auto r = execute_command(e, id, parse(args));
    EXPECT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
    EXPECT_TRUE(e.active_tab()->document->changed.empty()) << "after " << id;
    return r ? *r : Value();
  };
  run("file.saveAs", fmt::format(R"({{"path": "{}"}})", saved));

  // Kit publishes Button again; the file accepts it, then swaps to Kit Two.
  doc::Document design = testing::kit_design();
  design.get_node_mut(3)->name = "Fill (new)";
  doc::PublishedLibrary newer = testing::publication("kit1", "Kit", 3, std::move(design));
  newer.manifest = testing::kit_publication(3).manifest;
  newer.manifest.components[0].version = 3;
  testing::write_library_file(f.kit, newer);
  run("library.acceptUpdates", "{}");
  run("library.add", fmt::format(R"({{"path": "{}"}})", second));
  run("library.swap", R"({"from": "Kit", "to": "Kit Two"})");
  run("library.place", R"({"library": "Kit Two", "component": "Toggle"})");

  for (int i = 0; i < 4; ++i) EXPECT_EQ(base::json::to_string(run("edit.undo", "{}")), R"({"undone":true})");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(base::json::to_string(run("edit.redo", "{}")), R"({"redone":true})");

  run("file.saveVersion", R"({"name": "placed"})");
  run("library.place", R"({"library": "Kit Two", "component": "Button"})");
  run("version.restore", R"({"index": 0})");
  run("file.revert", "{}");
  EXPECT_EQ(e.active_tab()->document->libraries->enabled.size(), 1u);
}

// The rule itself, on documents made by hand.
TEST(LibraryCopyRule, ComparesOnlyWhatTheCommandChanged) {
  doc::Document base("File");
  const NodeId store = doc::library_components_page(base).value();
  const NodeId copy =
      doc::insert_new_node(base, store, doc::NodeKind::of_type(doc::NodeType::Component), "Copy", 0, 0, 10, 10)
          .value();
  const NodeId own = doc::insert_new_node(base, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Own", 0, 0, 10, 10)
                         .value();
  base.styles.mut().push_back({.id = "L:s", .name = "Copied", .description = {}, .kind = {}, .bound = {}});
  doc::Variable v;
  v.id = "L:v";
  v.name = "copied";
  v.collection = "L:c";
  base.variables.collections.mut().push_back({.id = "L:c", .name = "Copied", .modes = {{"m", "M"}}, .extends = {}});
  base.variables.variables.push_back(v);
  {
    doc::Libraries& libs = base.libraries.make_mut();
    libs.components.push_back({.library = "L", .key = 2, .root = copy, .version = 1, .ids = {{2, copy}}});
    libs.styles.push_back({.library = "L", .key = "s", .local = "L:s", .version = 1});
    libs.collections.push_back({.library = "L", .key = "c", .local = "L:c", .version = 1});
    libs.variables.push_back({.library = "L", .key = "v", .local = "L:v", .version = 1});
  }
  // An earlier edit nobody committed: the rule judges the command's own writes.
  base.changed.clear();
  base.changed.insert(copy);

  struct Row {
    std::string_view what;
    std::string_view command;
    std::function<void(doc::Document&)> edit;
    bool refused;
  };
  const std::vector<Row> rows = {
      {"nothing", "node.set", [](doc::Document&) {}, false},
      {"own layer", "node.set", [&](doc::Document& d) { d.get_node_mut(own)->name = "X"; }, false},
      {"copy taken for writing", "node.set", [&](doc::Document& d) { (void)d.get_node_mut(copy); }, true},
      {"store page", "node.set", [&](doc::Document& d) { d.get_node_mut(store)->name = "X"; }, true},
      {"layer moved in",
       "layer.move",
       [&](doc::Document& d) { (void)doc::move_node(d, own, store, std::nullopt); },
       true},
      {"copy moved out to the file's own frame",
       "layer.move",
       [&](doc::Document& d) { (void)doc::move_node(d, copy, own, std::nullopt); },
       true},
      {"new layer under the store page",
       "node.create",
       [&](doc::Document& d) {
         (void)doc::insert_new_node(d, copy, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 1, 1);
       },
       true},
      {"copy deleted", "edit.delete", [&](doc::Document& d) { (void)doc::remove_node(d, copy); }, true},
      {"copy deleted by a library command", "library.remove", [&](doc::Document& d) { (void)doc::remove_node(d, copy); },
       false},
      {"copy deleted by a paste", "edit.pasteReplace", [&](doc::Document& d) { (void)doc::remove_node(d, copy); },
       false},
      {"copy deleted by an import", "file.import", [&](doc::Document& d) { (void)doc::remove_node(d, copy); }, false},
      {"copied style renamed", "style.rename", [](doc::Document& d) { d.styles.mut()[0].name = "X"; }, true},
      {"copied style deleted", "style.delete", [](doc::Document& d) { d.styles.mut().clear(); }, true},
      {"own style added in front of the copy",
       "style.create",
       [](doc::Document& d) {
         d.styles.mut().insert(d.styles.begin(), {.id = "own", .name = "Own", .description = {}, .kind = {}, .bound = {}});
       },
       false},
      {"copied variable renamed", "variable.update", [](doc::Document& d) { d.variables.variables[0].name = "X"; },
       true},
      {"copied variable deleted", "variable.delete", [](doc::Document& d) { d.variables.variables.clear(); }, true},
      {"copied variable deleted with its record",
       "variable.delete",
       [](doc::Document& d) {
         d.variables.variables.clear();
         d.libraries.make_mut().variables.clear();
       },
       false},
      {"copied collection renamed", "variable.renameCollection",
       [](doc::Document& d) { d.variables.collections.mut()[0].name = "X"; }, true},
      {"variable added to the copied collection",
       "variable.create",
       [&](doc::Document& d) {
         doc::Variable extra = v;
         extra.id = "own";
         d.variables.variables.push_back(extra);
       },
       true},
      {"own collection with a variable",
       "variable.create",
       [&](doc::Document& d) {
         d.variables.collections.mut().push_back({.id = "own", .name = "Own", .modes = {{"m", "M"}}, .extends = {}});
         doc::Variable extra = v;
         extra.id = "own";
         extra.collection = "own";
         d.variables.variables.push_back(extra);
       },
       false},
  };
  // Once the variables' index is built, copies that share it skip the
  // comparison of the variables; a change drops it, so both ways judge alike.
  for (const bool indexed : {false, true}) {
    if (indexed) (void)base.variables.variables.expr_name_index();
    for (const Row& row : rows) {
      doc::Document after = base;
      row.edit(after);
      const auto got = check_library_copy_edits(row.command, base, after);
      EXPECT_EQ(got.has_value(), row.refused) << row.what << (indexed ? " (indexed)" : "");
      if (got) { EXPECT_EQ(*got, kRefusal) << row.what; }
    }
  }

  // More changed layers than are walked one by one: those walks share what
  // they found, with the same judgement.
  for (const bool one_in_the_copy : {false, true}) {
    doc::Document after = base;
    for (int i = 0; i < 40; ++i)
      (void)doc::insert_new_node(after, own, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 1, 1);
    if (one_in_the_copy) (void)after.get_node_mut(copy);
    EXPECT_EQ(check_library_copy_edits("node.create", base, after).has_value(), one_in_the_copy);
  }

  // A file without a store page and without copy records passes whatever
  // a command does to it.
  doc::Document plain("Plain");
  doc::Document changed = plain;
  changed.get_node_mut(1)->name = "X";
  changed.styles.mut().push_back({.id = "s", .name = "S", .description = {}, .kind = {}, .bound = {}});
  EXPECT_FALSE(check_library_copy_edits("node.set", plain, changed));
}

// Every engine installs the rule unless its owner brought one of its own.
TEST(LibraryCopyRule, InstalledByTheEngine) {
  EXPECT_TRUE(static_cast<bool>(Engine().services().dispatch.library_rule));
  EngineServices own;
  bool asked = false;
  own.dispatch.library_rule = [&](const doc::Document&, const doc::Document&, std::string_view) {
    asked = true;
    return std::optional<std::string>();
  };
  Engine e = Engine::from_document(doc::Document("File"), std::move(own));
  ASSERT_TRUE(execute_command(e, "node.set", parse(R"({"ids": [1], "props": {"name": "P"}})")).has_value());
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace sketvane::engine
