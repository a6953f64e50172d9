// The "Local variables" window of the real editor, used as people use it:
// opened from the left rail, a collection made with its "+", a mode added,
// a number variable made from "+ Create variable", its value typed and
// dragged in each mode, and the variable deleted from its context menu.
// Controls are found in the accessibility tree of "ui.inspect" and driven
// through "ui.input"; each step is read back with "variable.list" and the
// undo history of "document.inspect".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kFrames = kPanelFrames;

class VariablesWindowTest : public PanelWindowTest {
 protected:
  json::Value list() { return exec("variable.list"); }
  json::Value collections() { return member(list(), "collections"); }
  json::Value variables() { return member(list(), "variables"); }
  bool window_open() {
    const json::Value open = member(editor_->result("ui.inspect"), "variables");
    return open.is_bool() && open.as_bool();
  }
  bool wait_open(bool open) {
    for (int i = 0; i < kFrames; ++i)
      if (window_open() == open) return true;
    return false;
  }

  // Every widget labelled `label`, whatever its role, top to bottom.
  std::vector<Widget> all_labelled(std::string_view label) {
    std::vector<Widget> out;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return out;
    for (const json::Value& node : nodes.as_array()) {
      if (member(node, "label").if_string() != std::optional(label)) continue;
      Widget w;
      const json::Value b = member(node, "bounds");
      for (std::size_t i = 0; i < 4; ++i) w.bounds[i] = static_cast<float>(number(b.as_array()[i]));
      w.node = node;
      out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](const Widget& a, const Widget& b) { return a.bounds[1] < b.bounds[1]; });
    return out;
  }
  // The value field of a variable row in the column of `mode`: the widget
  // named after the mode below the header's.
  Widget value_field(std::string_view mode) {
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<Widget> found = all_labelled(mode);
      if (found.size() >= 2) return found.back();
    }
    ADD_FAILURE() << "no value field under " << mode;
    return {};
  }
  // The editor in the column of `mode` on the row whose name is `row`.
  Widget cell_in_row(std::string_view row, std::string_view mode) {
    for (int i = 0; i < kFrames; ++i) {
      const std::optional<Widget> name = find_in(a11y(), "listItem", row);
      if (!name) continue;
      for (const Widget& w : all_labelled(mode)) {
        const float cy = w.centre()[1];
        if (cy > name->bounds[1] - 12 && cy < name->bounds[3] + 12) return w;
      }
    }
    ADD_FAILURE() << "no " << mode << " cell on the row " << row;
    return {};
  }
  // The variable named `name` as "variable.list" gives it.
  json::Value variable_named(std::string_view name) {
    const json::Value all = variables();
    for (const json::Value& v : all.as_array())
      if (member(v, "name").if_string() == std::optional(name)) return v;
    return {};
  }
  // A collection "Theme" (Light, Dark) with one variable of each kind.
  void theme_file() {
    exec("file.new");
    exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
    exec("variable.create", R"({"collection":"Theme","name":"brand/primary","type":"color","value":"#3366FF"})");
    exec("variable.create", R"({"collection":"Theme","name":"space/md","type":"number","value":8})");
    exec("variable.create", R"({"collection":"Theme","name":"space/lg","type":"number","value":16})");
    exec("variable.create", R"({"collection":"Theme","name":"label","type":"string","value":"Hello"})");
    exec("variable.create", R"({"collection":"Theme","name":"on","type":"boolean","value":true})");
    editor_->result("ui.set", R"({"variables":"Theme"})");
    ASSERT_TRUE(wait_open(true));
    (void)wait_for("listItem", "brand/primary");
  }
  // Opens the context menu of the widget, as a secondary click does.
  void context_click(const Widget& w) { secondary_click(w.centre()); }
  // Types a name into the rename editor that has just opened with the
  // keyboard, and commits it with Enter.
  void type_in_rename(const std::string& text) {
    frames(3);
    input(R"({"key":"A","ctrl":true})");
    frames(2);
    input(R"({"text":")" + text + R"("})");
    frames(2);
    input(R"({"key":"Enter"})");
    frames(3);
  }
  std::string names() {
    std::string out;
    const json::Value all = variables();
    for (const json::Value& v : all.as_array()) out += std::string(member(v, "name").if_string().value_or("")) + ";";
    return out;
  }
  std::string mode_names(std::size_t collection = 0) {
    std::string out;
    const json::Value all = collections();
    if (all.as_array().size() <= collection) return out;
    for (const json::Value& m : member(all.as_array()[collection], "modes").as_array())
      out += std::string(member(m, "name").if_string().value_or("")) + ";";
    return out;
  }
  std::string light_id() {
    return std::string(member(member(collections().as_array()[0], "modes").as_array()[0], "id").if_string().value_or(""));
  }
  json::Value value_in(const json::Value& variable, std::string_view mode_id) {
    return member(member(member(variable, "values"), mode_id), "value");
  }
};

TEST_F(VariablesWindowTest, ACollectionAModeAndANumberVariableMadeEditedAndDeletedInTheWindow) {
  exec("file.new");
  // The rail's "Variables" tab: the third, under the 40-point tab bar.
  click({28, 40 + 64 + 120 + 24});
  ASSERT_TRUE(wait_open(true)) << "the rail opens the window";
  (void)wait_for("button", "Create collection");
  const std::size_t steps = undo_titles().size();

  // "+" beside "Collections" makes "Collection" with one mode.
  click(wait_for("button", "Create collection").centre());
  wait_text([&] { return std::to_string(collections().as_array().size()); }, "1");
  const json::Value made = collections().as_array()[0];
  EXPECT_EQ(member(made, "name").if_string(), std::optional<std::string_view>("Collection")) << json::to_string(made);
  ASSERT_EQ(member(made, "modes").as_array().size(), 1u);
  EXPECT_EQ(undo_titles().size(), steps + 1);

  // "Add mode" adds "Mode" after "Mode 1": no mode has that name yet.
  click(wait_for("button", "Add mode").centre());
  wait_text([&] { return std::to_string(member(collections().as_array()[0], "modes").as_array().size()); }, "2");
  const json::Value modes = member(collections().as_array()[0], "modes");
  EXPECT_EQ(member(modes.as_array()[0], "name").if_string(), std::optional<std::string_view>("Mode 1"));
  EXPECT_EQ(member(modes.as_array()[1], "name").if_string(), std::optional<std::string_view>("Mode"));
  const std::string mode1(member(modes.as_array()[0], "id").if_string().value_or(""));
  const std::string mode2(member(modes.as_array()[1], "id").if_string().value_or(""));
  EXPECT_EQ(undo_titles().size(), steps + 2);

  // "+ Create variable", then "Number" in its menu.
  click(wait_for("button", "+ Create variable").centre());
  click(wait_for("menuItem", "Number").centre());
  wait_text([&] { return std::to_string(variables().as_array().size()); }, "1");
  const json::Value created = variables().as_array()[0];
  EXPECT_EQ(member(created, "name").if_string(), std::optional<std::string_view>("Number"));
  EXPECT_EQ(member(created, "resolvedType").if_string(), std::optional<std::string_view>("number"))
      << json::to_string(created);
  EXPECT_EQ(undo_titles().size(), steps + 3);

  // A value typed in each mode's cell, one step each.
  type_into(value_field("Mode 1"), "12");
  wait_text([&] { return json::to_string(value_in(variables().as_array()[0], mode1)); }, "12.0");
  type_into(value_field("Mode"), "30");
  wait_text([&] { return json::to_string(value_in(variables().as_array()[0], mode2)); }, "30.0");
  EXPECT_EQ(value_in(variables().as_array()[0], mode1).number_as_f64(), 12.0) << "the other mode keeps its value";
  EXPECT_EQ(undo_titles().size(), steps + 5);

  // A drag on the second cell's lead (the 6 points left of its value):
  // several values, one "Edit variable".
  const Widget cell = value_field("Mode");
  drag({cell.bounds[0] - 3, cell.centre()[1]}, {cell.bounds[0] + 37, cell.centre()[1]}, 4);
  frames(3);
  const double dragged = value_in(variables().as_array()[0], mode2).number_as_f64().value_or(NAN);
  EXPECT_GT(dragged, 30.0) << json::to_string(variables());
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 6) << "the whole drag is one step";
  EXPECT_EQ(titles.front(), "Edit variable");

  // The row's context menu deletes the variable.
  context_click(wait_for("listItem", "Number"));
  click(wait_for("menuItem", "Delete variable").centre());
  wait_text([&] { return std::to_string(variables().as_array().size()); }, "0");
  EXPECT_EQ(undo_titles().size(), steps + 7);

  // Close leaves the document as it is.
  click(wait_for("button", "Close").centre());
  ASSERT_TRUE(wait_open(false));
  EXPECT_EQ(collections().as_array().size(), 1u);
  EXPECT_EQ(undo_titles().size(), steps + 7);
}

TEST_F(VariablesWindowTest, ColourStringAndBooleanCellsAndAnAliasMadeThroughThePicker) {
  ASSERT_NO_FATAL_FAILURE(theme_file());
  const std::string light = light_id();
  const std::size_t steps = undo_titles().size();

  // Six hex digits in the colour cell keep the colour's full alpha.
  type_into(cell_in_row("brand/primary", "Light"), "FF0000");
  wait_text([&] { return json::to_string(member(member(variable_named("brand/primary"), "values"), light)); },
            R"({"type":"color","value":{"a":1.0,"b":0.0,"g":0.0,"r":1.0}})");
  type_into(cell_in_row("label", "Light"), "World");
  wait_text([&] { return json::to_string(value_in(variable_named("label"), light)); }, R"("World")");
  click(cell_in_row("on", "True").centre());
  wait_text([&] { return json::to_string(value_in(variable_named("on"), light)); }, "false");
  EXPECT_EQ(undo_titles().size(), steps + 3) << "one step each";

  // "Create alias" on the hovered cell opens the picker for that value;
  // picking space/lg makes space/md's Light value an alias of it.
  const Widget md = cell_in_row("space/md", "Light");
  input(R"({"move":)" + at(md.centre()) + "}");
  frames(3);
  const Widget create = wait_for("button", "Create alias");
  EXPECT_GT(create.centre()[0], md.bounds[2]) << "the corner button sits right of the value";
  click(create.centre());
  for (int i = 0; i < kFrames && member(editor_->result("ui.inspect"), "variablePicker").is_null(); ++i) {
  }
  const json::Value target = member(member(editor_->result("ui.inspect"), "variablePicker"), "target");
  EXPECT_EQ(member(target, "kind").if_string(), std::optional<std::string_view>("alias")) << json::to_string(target);
  click(wait_for("menuItem", "space/lg").centre());
  const std::string lg(member(variable_named("space/lg"), "id").if_string().value_or(""));
  wait_text([&] { return json::to_string(member(member(variable_named("space/md"), "values"), light)); },
            R"({"type":"alias","value":")" + lg + R"("})");
  EXPECT_EQ(undo_titles().size(), steps + 4);
  // The chip names the target; "Detach alias" writes its value back.
  (void)wait_for("button", "Change alias");
  input(R"({"move":)" + at(md.centre()) + "}");
  frames(3);
  click(wait_for("button", "Detach alias").centre());
  wait_text([&] { return json::to_string(member(member(variable_named("space/md"), "values"), light)); },
            R"({"type":"number","value":16.0})");
  EXPECT_EQ(undo_titles().size(), steps + 5);
}

// The swatch of a colour value opens the colour picker on that value in
// that mode; a hex typed in the picker becomes the value, one step, and
// the other mode keeps its own.
TEST_F(VariablesWindowTest, TheColourSwatchOpensThePickerOnTheValue) {
  ASSERT_NO_FATAL_FAILURE(theme_file());
  const std::string light = light_id();
  const std::string primary(member(variable_named("brand/primary"), "id").if_string().value_or(""));
  const std::string dark(
      member(member(collections().as_array()[0], "modes").as_array()[1], "id").if_string().value_or(""));
  const std::string dark_before = json::to_string(member(member(variable_named("brand/primary"), "values"), dark));
  // The row's swatches, Light's first: the leftmost.
  std::optional<Widget> swatch;
  for (int i = 0; i < kFrames && !swatch; ++i) {
    const std::optional<Widget> row = find_in(a11y(), "listItem", "brand/primary");
    if (!row) continue;
    for (const Widget& w : all_labelled("Edit colour")) {
      const bool on_row = w.centre()[1] > row->bounds[1] - 12 && w.centre()[1] < row->bounds[3] + 12;
      if (on_row && (!swatch || w.bounds[0] < swatch->bounds[0])) swatch = w;
    }
  }
  ASSERT_TRUE(swatch) << json::to_string(a11y());
  EXPECT_NE(json::to_string(member(swatch->node, "disabled")), "true");
  const std::size_t steps = undo_titles().size();
  click(swatch->centre());
  wait_text([&] { return json::to_string(member(editor_->result("ui.inspect"), "colorPicker")); },
            R"({"kind":"variableMode","mode":")" + light + R"(","variable":")" + primary + R"("})");
  type_into(wait_for("button", "Hex"), "00FF00");
  wait_text([&] { return json::to_string(member(member(variable_named("brand/primary"), "values"), light)); },
            R"({"type":"color","value":{"a":1.0,"b":0.0,"g":1.0,"r":0.0}})");
  EXPECT_EQ(undo_titles().size(), steps + 1);
  EXPECT_EQ(json::to_string(member(member(variable_named("brand/primary"), "values"), dark)), dark_before);
  EXPECT_TRUE(window_open()) << "the window stays open under the picker";
}

TEST_F(VariablesWindowTest, WindowAndHoveredCellScreenshots) {
  ASSERT_NO_FATAL_FAILURE(theme_file());
  for (const std::string theme : {"Light", "Dark"}) {
    exec("view.theme" + theme);
    input(R"({"move":[700,120]})");
    const std::string lower = theme == "Light" ? "light" : "dark";
    ASSERT_NO_FATAL_FAILURE(expect_scene("variables_window_" + lower));
  }
  exec("view.themeLight");
  const Widget md = cell_in_row("space/md", "Dark");
  input(R"({"move":)" + at(md.centre()) + "}");
  (void)wait_for("button", "Create alias");
  ASSERT_NO_FATAL_FAILURE(expect_scene("variables_cell_hover"));
}

TEST_F(VariablesWindowTest, TheControlRequestOpensOnACollectionByNameAndCloses) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.createCollection", R"({"name":"Space"})");
  exec("variable.create", R"({"collection":"Space","name":"gap/md","type":"number","value":8})");
  editor_->result("ui.set", R"({"variables":"Space"})");
  ASSERT_TRUE(wait_open(true));
  // The group of "gap/md" shows under the selected collection.
  (void)wait_for("button", "All variables");
  (void)wait_for("button", "gap");
  (void)wait_for("listItem", "gap/md");
  // The engine has import and export: their controls are live.
  const Widget import = wait_for("button", "Import…");
  EXPECT_NE(json::to_string(member(import.node, "disabled")), "true") << json::to_string(import.node);
  EXPECT_NE(json::to_string(member(wait_for("button", "Export…").node, "disabled")), "true");
  editor_->result("ui.set", R"({"variables":false})");
  ASSERT_TRUE(wait_open(false));
  editor_->result("ui.set", R"({"variables":{"collection":"Theme"}})");
  ASSERT_TRUE(wait_open(true));
  // Theme is empty: its table has no rows, only the header.
  (void)wait_for("button", "Add mode");
  EXPECT_FALSE(find_in(a11y(), "listItem", "gap/md"));
}

// A mode, a variable and a group renamed in place from their context menus,
// and a variable duplicated from its row's menu: one undo step each, read
// back from the engine.
TEST_F(VariablesWindowTest, ModesVariablesAndGroupsRenamedInPlaceAndAVariableDuplicated) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Mode 2"]})");
  exec("variable.create", R"({"collection":"Theme","name":"brand/primary","type":"color","value":"#3366FF"})");
  exec("variable.create", R"({"collection":"Theme","name":"space/md","type":"number","value":8})");
  exec("variable.create", R"({"collection":"Theme","name":"space/lg","type":"number","value":16})");
  editor_->result("ui.set", R"({"variables":"Theme"})");
  ASSERT_TRUE(wait_open(true));
  (void)wait_for("listItem", "space/md");
  std::size_t steps = undo_titles().size();

  // The header's "Mode 2" (the topmost widget of that name) to "Dark".
  std::vector<Widget> header;
  for (int i = 0; i < kFrames && header.empty(); ++i) header = all_labelled("Mode 2");
  ASSERT_FALSE(header.empty());
  context_click(header.front());
  click(wait_for("menuItem", "Rename mode").centre());
  type_in_rename("Dark");
  wait_text([&] { return mode_names(); }, "Light;Dark;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Rename mode");

  // The row "space/md" to "space/base": the whole name, group included.
  context_click(wait_for("listItem", "space/md"));
  click(wait_for("menuItem", "Rename").centre());
  type_in_rename("space/base");
  wait_text([&] { return names(); }, "brand/primary;space/base;space/lg;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Edit variable");

  // The group "space" to "gap": both of its variables in one step.
  context_click(wait_for("button", "space"));
  click(wait_for("menuItem", "Rename group").centre());
  type_in_rename("gap");
  wait_text([&] { return names(); }, "brand/primary;gap/base;gap/lg;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Rename group");

  // "Duplicate" puts the copy right after its variable.
  context_click(wait_for("listItem", "brand/primary"));
  click(wait_for("menuItem", "Duplicate").centre());
  wait_text([&] { return names(); }, "brand/primary;brand/primary copy;gap/base;gap/lg;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Duplicate variable");
  (void)wait_for("listItem", "brand/primary copy");

  // Undo takes the last step back alone.
  exec("edit.undo");
  wait_text([&] { return names(); }, "brand/primary;gap/base;gap/lg;");
  EXPECT_EQ(mode_names(), "Light;Dark;");
}

// A collection made with "+" opens in rename: "Spacing" and Enter name it.
// Deleted from its menu, it takes its variables along.
TEST_F(VariablesWindowTest, ACollectionNamedInPlaceAndDeletedFromItsMenu) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.create", R"({"collection":"Theme","name":"ink","type":"color","value":"#000000"})");
  editor_->result("ui.set", R"({"variables":"Theme"})");
  ASSERT_TRUE(wait_open(true));
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Create collection").centre());
  type_in_rename("Spacing");
  wait_text([&] { return std::string(member(collections().as_array().back(), "name").if_string().value_or("")); },
            "Spacing");
  steps += 2;
  ASSERT_EQ(undo_titles().size(), steps);
  EXPECT_EQ(undo_titles().front(), "Rename collection");
  exec("variable.create", R"({"collection":"Spacing","name":"gap/md","type":"number","value":8})");
  (void)wait_for("listItem", "gap/md");
  ++steps;
  context_click(wait_for("button", "Spacing"));
  click(wait_for("menuItem", "Delete collection").centre());
  wait_text([&] { return std::to_string(collections().as_array().size()); }, "1");
  EXPECT_EQ(member(collections().as_array()[0], "name").if_string(), std::optional<std::string_view>("Theme"));
  EXPECT_EQ(names(), "ink;");
  ASSERT_EQ(undo_titles().size(), steps + 1);
  EXPECT_EQ(undo_titles().front(), "Delete collection");
  // The window falls back to the file's first collection.
  (void)wait_for("listItem", "ink");
}

// "Export…" writes the variables JSON through the file dialog (a stand-in
// program first on the search path answers with a path); "Import…" in a
// second file reads it back.
TEST_F(VariablesWindowTest, VariablesExportedAsJsonImportIntoASecondFile) {
  ASSERT_TRUE(editor_->quit().has_value());
  const fs::path answer = scratch_.path / "theme.variables.json";
  ASSERT_NO_FATAL_FAILURE(start_with_dialog_program("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                    (scratch_.path / "dialog-args").string() +
                                                    "'\nprintf '%s\\n' '" + answer.string() + "'\n"));

  ASSERT_NO_FATAL_FAILURE(theme_file());
  const std::size_t steps = undo_titles().size();
  click(wait_for("button", "Export…").centre());
  click(wait_for("menuItem", "Variables JSON…").centre());
  for (int i = 0; i < kFrames && !fs::exists(answer); ++i) frames(1);
  ASSERT_TRUE(fs::exists(answer)) << editor_->log();
  EXPECT_EQ(undo_titles().size(), steps) << "an export changes nothing";
  // An independent reader takes the file: five variables of "Theme".
  const std::string jq = "jq -r '[.meta.variables[] | .name] | sort | join(\",\")' '" + answer.string() + "'";
  std::FILE* pipe = ::popen(jq.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(::pclose(pipe), 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(line), "brand/primary,label,on,space/lg,space/md\n");

  exec("file.new");
  editor_->result("ui.set", R"({"variables":true})");
  ASSERT_TRUE(wait_open(true));
  EXPECT_EQ(collections().as_array().size(), 0u);
  const std::size_t fresh = undo_titles().size();
  click(wait_for("button", "Import…").centre());
  wait_text([&] { return std::to_string(variables().as_array().size()); }, "5");
  std::vector<std::string> imported;
  const json::Value all = variables();
  for (const json::Value& v : all.as_array()) imported.emplace_back(member(v, "name").if_string().value_or(""));
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported, (std::vector<std::string>{"brand/primary", "label", "on", "space/lg", "space/md"}));
  EXPECT_EQ(member(collections().as_array()[0], "name").if_string(), std::optional<std::string_view>("Theme"));
  EXPECT_EQ(mode_names(), "Light;Dark;");
  EXPECT_EQ(json::to_string(member(member(variable_named("space/lg"), "values"), light_id())),
            R"({"type":"number","value":16.0})");
  ASSERT_EQ(undo_titles().size(), fresh + 1);
  EXPECT_EQ(undo_titles().front(), "Import variables");
  (void)wait_for("listItem", "space/md");
}

// The header's menu moves a mode and deletes one: values stay with their
// mode, and the other mode becomes the default. The "Edit variable"
// details: every change one "Edit variable" step; the "All supported
// properties" box hides the variable from pickers and then offers it
// everywhere again.
TEST_F(VariablesWindowTest, TheModeMenuAndTheDetailsOfAVariable) {
  ASSERT_NO_FATAL_FAILURE(theme_file());
  std::size_t steps = undo_titles().size();
  const std::string light = light_id();
  const auto header = [&](std::string_view mode) {
    std::vector<Widget> found;
    for (int i = 0; i < kFrames && found.empty(); ++i) found = all_labelled(mode);
    EXPECT_FALSE(found.empty()) << mode;
    return found.empty() ? Widget{} : found.front();
  };
  context_click(header("Light"));
  click(wait_for("menuItem", "Move column right").centre());
  wait_text([&] { return mode_names(); }, "Dark;Light;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Move mode");
  context_click(header("Light"));
  click(wait_for("menuItem", "Delete mode").centre());
  wait_text([&] { return mode_names(); }, "Dark;");
  ASSERT_EQ(undo_titles().size(), ++steps);
  EXPECT_EQ(undo_titles().front(), "Delete mode");
  EXPECT_TRUE(member(member(variable_named("space/md"), "values"), light).is_null()) << "its values went with it";

  const auto settled = [&](std::string_view key) { return json::to_string(member(variable_named("space/md"), key)); };
  context_click(wait_for("listItem", "space/md"));
  click(wait_for("menuItem", "Edit variable").centre());
  // The details window sizes itself to its content over its first frames.
  (void)header("What it's for");
  frames(5);
  type_into(header("What it's for"), "Gap between cards");
  wait_text([&] { return settled("description"); }, R"("Gap between cards")");
  click(header("Hide from publishing").centre());
  wait_text([&] { return settled("hiddenFromPublishing"); }, "true");
  click(header("All supported properties").centre());
  wait_text([&] { return settled("scopes"); }, "[]");
  click(header("All supported properties").centre());
  wait_text([&] { return settled("scopes"); }, "null");
  click(header("Gap and padding").centre());
  wait_text([&] { return settled("scopes"); },
            R"(["CORNER_RADIUS","WIDTH_HEIGHT","OPACITY","STROKE_FLOAT","EFFECT_FLOAT","FONT_WEIGHT","FONT_SIZE",)"
            R"("LINE_HEIGHT","LETTER_SPACING","PARAGRAPH_SPACING","PARAGRAPH_INDENT","TEXT_CONTENT"])");
  steps += 5;
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps);
  EXPECT_TRUE(std::all_of(titles.begin(), titles.begin() + 5, [](const std::string& t) { return t == "Edit variable"; }));
}

}  // namespace
}  // namespace sketvane::app
