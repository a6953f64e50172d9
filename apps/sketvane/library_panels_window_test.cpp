// A team library's collections, variables and styles used from the
// editor's panels with real input: the Variable modes row picks a library
// collection's mode for a frame, the variables window extends a library
// collection and resets an override, the variable picker binds and aliases
// library variables, and the style picker applies a library style and
// previews a library text style. The library is made in set-up by the
// publishing commands in the editor itself and saved beside the test's
// design; every control is found in the accessibility tree of "ui.inspect",
// pressed through the X server's test extension, and what it did is read
// back through the control protocol, one undo step each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "format/container.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The team-library commands the panels run, and the override reset and
// the text preview wrapper they rely on.
constexpr std::string_view kPanelCommands[] = {
    "library.setVariableMode", "library.extendCollection", "library.bindVariable", "library.aliasVariable",
    "library.applyStyle",      "variable.resetOverride",   "text.preview",
};

class LibraryPanelsWindowTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    RealInputWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(publish_library());
  }

  // The library "Theme kit": a collection Theme (Light, Dark) with the
  // colour "brand" and the number "space", the paint style "Accent", the
  // text style "Heading" and the component "Badge", published and saved;
  // then a new design file that enables it.
  void publish_library() {
    library_file_ = (scratch_.path / "Theme kit.sketvane").string();
    exec("file.new", R"({"name":"Theme kit"})");
    exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
    exec("variable.create",
         R"({"collection":"Theme","name":"brand","type":"color","values":{"Light":"#FF0000","Dark":"#0000FF"}})");
    exec("variable.create", R"({"collection":"Theme","name":"space","type":"number","values":{"Light":8,"Dark":16}})");
    exec("style.create", R"({"type":"paint","name":"Accent","value":"#14AE5C"})");
    exec("style.create", R"({"type":"text","name":"Heading","value":{"fontSize":40}})");
    exec("node.create", R"({"type":"component","name":"Badge","x":0,"y":0,"width":40,"height":40})");
    exec("library.publish");
    exec("file.save", R"({"path":")" + library_file_ + R"("})");
    exec("file.close", R"({"force":true})");
    new_file();
    const json::Value added = exec("library.add", R"({"path":")" + library_file_ + R"("})");
    const json::Value collections = member(added, "collections");
    ASSERT_TRUE(collections.is_array() && collections.as_array().size() == 1) << json::to_string(added);
    const json::Value theme = collections.as_array()[0];
    theme_key_ = text_of(theme, "id");
    light_ = mode_id(theme, "Light");
    dark_ = mode_id(theme, "Dark");
    const json::Value listed = exec("library.list");
    const json::Value libraries = member(listed, "libraries");
    ASSERT_TRUE(libraries.is_array() && libraries.as_array().size() == 1) << json::to_string(listed);
    library_ = std::string(member(libraries.as_array()[0], "id").if_string().value_or(""));
    ASSERT_FALSE(library_.empty()) << json::to_string(listed);
    // Saved, so that a tab left dirty is something a test did.
    exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  }

  json::Value variable_list() { return exec("variable.list"); }
  // The collection or variable named `name` in "variable.list"'s list.
  json::Value named(std::string_view list, std::string_view name) {
    const json::Value all = member(variable_list(), list);
    if (!all.is_array()) return {};
    for (const json::Value& v : all.as_array())
      if (member(v, "name").if_string() == std::optional(name)) return v;
    return {};
  }
  static std::string text_of(const json::Value& v, std::string_view key) {
    return std::string(member(v, key).if_string().value_or(""));
  }
  // The id of the mode named `mode` of the collection.
  static std::string mode_id(const json::Value& collection, std::string_view mode) {
    const json::Value modes = member(collection, "modes");
    if (!modes.is_array()) return "";
    for (const json::Value& m : modes.as_array())
      if (member(m, "name").if_string() == std::optional(mode)) return text_of(m, "id");
    return "";
  }
  // The id the document gives its linked copy of the library's asset.
  std::string copy_of(std::string_view key) const { return library_ + ":" + std::string(key); }
  // The document's styles' ids.
  std::vector<std::string> style_ids() {
    std::vector<std::string> out;
    const json::Value list = member(editor_->result("document.inspect", R"({"depth":0})"), "styles");
    if (!list.is_array()) return out;
    for (const json::Value& s : list.as_array()) out.push_back(text_of(s, "id"));
    return out;
  }
  bool dirty() { return json::to_string(member(status(), "dirty")) == "true"; }
  // The layer's explicit variable modes as the saved file has them, as
  // "collection=mode;" in the collections' order. The design is saved for
  // it, so the tab is clean afterwards.
  std::string saved_modes(const std::string& id) {
    const fs::path file = scratch_.path / "Design.sketvane";
    exec("file.save", R"({"path":")" + file.string() + R"("})");
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto opened = format::read_document_file(bytes);
    if (!opened) return "unreadable";
    const doc::Node* n = opened->document.node(static_cast<doc::NodeId>(std::stoull(id)));
    if (!n) return "no layer";
    std::string out;
    for (const auto& [collection, mode] : n->rare().var_modes) out += collection + "=" + mode + ";";
    return out;
  }
  // Waits until the undo history is `n` steps deep.
  bool steps_become(std::size_t n) {
    return wait_until([&] { return undo_steps() == n; });
  }

  // A click with the hand on the widget, once it stays put.
  void press(std::string_view role, std::string_view label, int n = 0) {
    hand().click(wait_steady(role, label, n).centre());
  }
  void press_secondary(std::string_view role, std::string_view label, int n = 0) {
    hand().click(wait_steady(role, label, n).centre(), Button::Secondary);
  }
  // The pointer resting on the empty canvas, away from every panel.
  void rest_hand() { hand().move({640, 700}); }

  // The variables window, open on nothing in particular.
  void open_variables_window() {
    editor_->result("ui.set", R"({"variables":true})");
    (void)wait_steady("button", "Create collection");
  }
  // The widget labelled `label` whose row is the one of `row`: the value
  // cells are named after their mode's column.
  Widget in_row(std::string_view row_role, std::string_view row, std::string_view label) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      const std::optional<Widget> name = find_in(nodes, row_role, row);
      if (!name || !nodes.is_array()) continue;
      for (const json::Value& node : nodes.as_array()) {
        if (member(node, "label").if_string() != std::optional(label)) continue;
        const Box b = bounds_of(node);
        if (b.cy() > name->bounds[1] - 4 && b.cy() < name->bounds[3] + 4) return Widget{b.b, node};
      }
    }
    ADD_FAILURE() << "no " << label << " on the row " << row;
    return {};
  }

  // The first collection's key and mode ids in the library, as
  // "library.add" listed them.
  std::string theme_key_;
  std::string light_;
  std::string dark_;
  std::string library_file_;
  std::string library_;
};

// No control stays behind "not available in this build": the program's
// command table has every command the library paths of the panels run.
TEST_F(LibraryPanelsWindowTest, TheShippedRegistryHasEveryCommandThePanelsRun) {
  const json::Value list = editor().result("engine.commands");
  ASSERT_TRUE(list.is_array()) << json::to_string(list);
  for (const std::string_view id : kPanelCommands) {
    const bool found = std::any_of(list.as_array().begin(), list.as_array().end(), [&](const json::Value& c) {
      const json::Value name = c.is_string() ? c : member(c, "id");
      return name.if_string() == std::optional(id);
    });
    EXPECT_TRUE(found) << id << " is missing from the shipped command table";
  }
}

// The Variable modes row of a frame lists the library's collection under
// the library's caption; "Dark" chosen in its menu sets the mode of the
// document's linked copy of the collection on the frame, and "Auto" takes
// it off again, one step each that undo takes back.
TEST_F(LibraryPanelsWindowTest, TheVariableModesRowSetsALibraryCollectionsMode) {
  const std::string frame = make("frame", 100, 100, 200, 200);
  select({frame});
  rest_hand();
  const Widget row = wait_steady("comboBox", "Theme");
  EXPECT_EQ(json::to_string(member(row.node, "value")), R"x("Auto (Light)")x") << json::to_string(row.node);
  const std::size_t steps = undo_steps();
  hand().click(row.centre());
  press("checkMenuItem", "Dark");
  ASSERT_TRUE(steps_become(steps + 1)) << "the choice ran no command; log:\n" << editor().log();
  EXPECT_EQ(undo_titles().front(), "Set library variable mode");
  EXPECT_EQ(saved_modes(frame), copy_of(theme_key_) + "=" + dark_ + ";");
  rest_hand();
  wait_text([&] { return json::to_string(member(wait_for("comboBox", "Theme").node, "value")); }, R"("Dark")");

  // Auto again goes through the linked copy: the frame follows its parent.
  hand().click(wait_steady("comboBox", "Theme").centre());
  press("checkMenuItem", "Auto (Light)");
  ASSERT_TRUE(steps_become(steps + 2)) << editor().log();
  EXPECT_EQ(saved_modes(frame), "");

  exec("edit.undo");
  EXPECT_EQ(saved_modes(frame), copy_of(theme_key_) + "=" + dark_ + ";");
  exec("edit.undo");
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(saved_modes(frame), "") << "undo takes the choice back";
}

// A choice the engine refuses reaches the user as the runner's notice
// with the engine's text: here the library file went away after the
// library was read, so its collection can no longer be copied in. The row
// stays listed meanwhile: the files are looked at again only while the
// Assets view shows, and the left panel shows the layers.
TEST_F(LibraryPanelsWindowTest, ARefusedModeChoiceShowsTheEnginesText) {
  const std::string frame = make("frame", 100, 100, 200, 200);
  select({frame});
  rest_hand();
  const Widget row = wait_steady("comboBox", "Theme");
  fs::remove(library_file_);
  const std::size_t steps = undo_steps();
  hand().click(row.centre());
  press("checkMenuItem", "Dark");
  expect_notice(library_file_ + ": No such file or directory");
  EXPECT_EQ(undo_steps(), steps);
}

// "Extend collection" in the header of a library collection makes
// "Theme (extended)" on the document's linked copy and selects it: the
// header then names the collection it extends, and its group row ("All
// variables") is the one under the new collection's row. One step.
TEST_F(LibraryPanelsWindowTest, ExtendCollectionFromTheHeaderSelectsTheNewCollection) {
  open_variables_window();
  press("button", "Theme");
  const std::size_t steps = undo_steps();
  press("button", "Extend collection");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  const json::Value extended = named("collections", "Theme (extended)");
  EXPECT_EQ(text_of(extended, "extends"), copy_of(theme_key_)) << json::to_string(variable_list());
  rest_hand();
  const Widget made = wait_steady("button", "Theme (extended)");
  const Widget all = wait_steady("button", "All variables");
  EXPECT_GE(all.bounds[1], made.bounds[3] - 1) << "the new collection is the selected one";
  EXPECT_LE(all.bounds[1], made.bounds[3] + 40);
  EXPECT_FALSE(find_in(a11y(), "button", "Extend collection")) << "a collection of this file is shown";

  exec("edit.undo");
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_TRUE(named("collections", "Theme (extended)").is_null());
}

// The same from the library collection's context menu.
TEST_F(LibraryPanelsWindowTest, ExtendCollectionFromTheContextMenu) {
  open_variables_window();
  const std::size_t steps = undo_steps();
  press_secondary("button", "Theme");
  press("menuItem", "Extend collection");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  EXPECT_EQ(text_of(named("collections", "Theme (extended)"), "extends"), copy_of(theme_key_));
  rest_hand();
  const Widget made = wait_steady("button", "Theme (extended)");
  const Widget all = wait_steady("button", "All variables");
  EXPECT_GE(all.bounds[1], made.bounds[3] - 1);
  EXPECT_LE(all.bounds[1], made.bounds[3] + 40);
  exec("edit.undo");
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_TRUE(named("collections", "Theme (extended)").is_null());
}

// An overridden value of an extended collection goes back to the library's
// value by the cell's Reset icon, and every override of a variable by its
// row's "Reset overrides"; one step each.
TEST_F(LibraryPanelsWindowTest, ResetIconAndResetOverridesGoBackToTheInheritedValue) {
  const std::string id = text_of(exec("library.extendCollection", R"({"library":"Theme kit","collection":"Theme"})"), "id");
  const auto local_space = [&] {
    const json::Value all = member(variable_list(), "variables");
    for (const json::Value& v : all.as_array())
      if (text_of(v, "collection") == id && text_of(v, "name") == "space") return v;
    return json::Value();
  };
  const std::string variable = text_of(local_space(), "id");
  ASSERT_FALSE(variable.empty()) << json::to_string(variable_list());
  const auto value = [&](const std::string& mode) {
    return json::to_string(member(member(member(local_space(), "values"), mode), "value"));
  };
  exec("variable.set", R"({"variable":")" + variable + R"(","mode":")" + light_ + R"(","value":99})");
  EXPECT_EQ(value(light_), "99.0");
  editor_->result("ui.set", R"({"variables":")" + id + R"("})");
  (void)wait_steady("listItem", "space");

  // The icon shows while the cell is hovered.
  std::size_t steps = undo_steps();
  hand().move(in_row("listItem", "space", "Light").centre());
  press("button", "Reset to the inherited value");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  EXPECT_EQ(value(light_), "8.0");
  EXPECT_TRUE(member(local_space(), "overrides").is_null()) << json::to_string(local_space());

  // Both modes overridden, then both reset from the row's menu.
  exec("variable.set", R"({"variable":")" + variable + R"(","mode":")" + light_ + R"(","value":1})");
  exec("variable.set", R"({"variable":")" + variable + R"(","mode":")" + dark_ + R"(","value":2})");
  steps = undo_steps();
  press_secondary("listItem", "space");
  press("menuItem", "Reset overrides");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  EXPECT_EQ(value(light_), "8.0");
  EXPECT_EQ(value(dark_), "16.0");
  exec("edit.undo");
  EXPECT_EQ(value(dark_), "2.0") << "undo brings the overrides back";
}

// The W field's variable picker lists the library's number variable under
// the library's name; picked, it binds the width to the document's linked
// copy, in one step.
TEST_F(LibraryPanelsWindowTest, TheVariablePickerBindsALibraryVariable) {
  const std::string rect = make("rectangle", 100, 100, 100, 60);
  select({rect});
  rest_hand();
  const Widget width = wait_steady("button", "Width");
  hand().move(width.centre());
  std::optional<Box> apply;
  for (int i = 0; i < kPanelFrames && !apply; ++i) {
    for (const Box& b : find_all("button", "Apply variable"))
      if (b.cy() >= width.bounds[1] && b.cy() <= width.bounds[3] && b.cx() >= width.bounds[0] &&
          b.cx() <= width.bounds[2] + 1)
        apply = b;
  }
  ASSERT_TRUE(apply) << "no Apply variable button in the W field";
  hand().click(apply->centre());
  (void)wait_steady("menuItem", "space");
  EXPECT_TRUE(find_all("menuItem", "brand").empty()) << "a colour is not offered for a width";
  const std::size_t steps = undo_steps();
  press("menuItem", "space");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  const json::Value bound = node(rect);
  EXPECT_EQ(text_of(member(bound, "boundVariables"), "width"), copy_of("VariableID:2")) << json::to_string(bound);
  EXPECT_EQ(number(member(bound, "width")), 8.0);
  exec("edit.undo");
  EXPECT_TRUE(member(member(node(rect), "boundVariables"), "width").is_null());
}

// A local number variable's "Create alias" picker offers the library's
// number variable and not its colour; picked, the value becomes an alias of
// the linked copy, in one step.
TEST_F(LibraryPanelsWindowTest, TheAliasPickerAliasesALibraryVariableOfTheSameType) {
  exec("variable.createCollection", R"({"name":"Local","modes":["Base"]})");
  const std::string gap =
      text_of(exec("variable.create", R"({"collection":"Local","name":"gap","type":"number","value":4})"), "id");
  editor_->result("ui.set", R"({"variables":"Local"})");
  (void)wait_steady("listItem", "gap");
  hand().move(in_row("listItem", "gap", "Base").centre());
  press("button", "Create alias");
  (void)wait_steady("menuItem", "space");
  EXPECT_TRUE(find_all("menuItem", "brand").empty()) << "a colour is not offered for a number";
  const std::size_t steps = undo_steps();
  press("menuItem", "space");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  const json::Value v = named("variables", "gap");
  const json::Value values = member(v, "values");
  ASSERT_TRUE(values.is_object()) << json::to_string(v);
  const json::Value base = values.as_object().begin()->value;
  EXPECT_EQ(json::to_string(base), R"({"type":"alias","value":")" + copy_of("VariableID:2") + R"("})")
      << json::to_string(v);
  exec("edit.undo");
  EXPECT_EQ(json::to_string(member(named("variables", "gap"), "values").as_object().begin()->value),
            R"({"type":"number","value":4.0})");
}

// A pick the engine refuses is the runner's notice with the engine's
// text, and the picker closes all the same: the library file went away
// while the picker listed its variable.
TEST_F(LibraryPanelsWindowTest, ARefusedLibraryPickShowsTheEnginesTextAndClosesThePicker) {
  exec("variable.createCollection", R"({"name":"Local","modes":["Base"]})");
  exec("variable.create", R"({"collection":"Local","name":"gap","type":"number","value":4})");
  editor_->result("ui.set", R"({"variables":"Local"})");
  (void)wait_steady("listItem", "gap");
  hand().move(in_row("listItem", "gap", "Base").centre());
  press("button", "Create alias");
  const Widget space = wait_steady("menuItem", "space");
  EXPECT_FALSE(member(inspect(), "variablePicker").is_null());
  fs::remove(library_file_);
  const std::size_t steps = undo_steps();
  hand().click(space.centre());
  expect_notice(library_file_ + ": No such file or directory");
  EXPECT_TRUE(wait_until([&] { return member(inspect(), "variablePicker").is_null(); }));
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(json::to_string(member(named("variables", "gap"), "values").as_object().begin()->value),
            R"({"type":"number","value":4.0})");
}

// The Fill section's style picker shows the library's section; its paint
// style applies through the library (the fill's style is the linked copy),
// and its colour variable binds the fill to the linked copy. One step each.
TEST_F(LibraryPanelsWindowTest, TheStylePickerAppliesALibraryStyleAndBindsALibraryColour) {
  const std::string rect = make("rectangle", 100, 100, 100, 60);
  select({rect});
  rest_hand();
  press("button", "Styles");
  std::size_t steps = undo_steps();
  press("menuItem", "Accent");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  EXPECT_EQ(text_of(member(node(rect), "styles"), "fill"), copy_of("S:1")) << json::to_string(node(rect));
  exec("edit.undo");
  EXPECT_TRUE(member(member(node(rect), "styles"), "fill").is_null());
  EXPECT_TRUE(std::none_of(style_ids().begin(), style_ids().end(), [&](const std::string& s) { return s == copy_of("S:1"); }))
      << "undo takes the copy out too";

  rest_hand();
  press("button", "Styles");
  steps = undo_steps();
  press("menuItem", "brand");
  ASSERT_TRUE(steps_become(steps + 1)) << editor().log();
  EXPECT_EQ(text_of(member(node(rect), "boundVariables"), "fill"), copy_of("VariableID:1"))
      << json::to_string(node(rect));
}

// Hovering the library's text style previews it on the selected text;
// moving away, and Escape, leave the document as it was: no style copy,
// no undo step, the tab not dirty, however often it is hovered.
TEST_F(LibraryPanelsWindowTest, HoveringALibraryTextStyleLeavesNothingBehind) {
  const std::string text = make_text("Hello", 100, 100);
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  select({text});
  rest_hand();
  ASSERT_FALSE(dirty());
  const std::size_t steps = undo_steps();
  const std::vector<std::string> styles = style_ids();
  const auto preview = [&] { return json::to_string(member(inspect(), "textPreview")); };
  press("button", "Text styles");
  const Widget heading = wait_steady("menuItem", "Heading");
  const auto size = [&] { return json::to_string(member(node(text), "fontSize")); };
  const std::string before = size();
  for (int pass = 0; pass < 3; ++pass) {
    hand().move(heading.centre());
    EXPECT_EQ(wait_text(preview, "true"), "true") << "hovering shows the style";
    EXPECT_EQ(wait_text(size, "40.0"), "40.0") << "the canvas shows the text in the style";
    hand().move({heading.centre()[0], heading.bounds[1] - 40});
    EXPECT_EQ(wait_text(preview, "false"), "false") << "moving away ends the preview";
  }
  hand().move(heading.centre());
  EXPECT_EQ(wait_text(preview, "true"), "true");
  hand().key("Escape");
  EXPECT_EQ(wait_text(preview, "false"), "false");
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(style_ids(), styles) << "no copy of the style is left in the file";
  EXPECT_FALSE(dirty());
  EXPECT_TRUE(member(member(node(text), "styles"), "text").is_null());
  EXPECT_EQ(size(), before);
}

// Reference pictures, light and dark: the Variable modes menu listing the
// library's collection, the variables window on an extended collection
// with an overridden cell hovered, and the style picker's library section.
TEST_F(LibraryPanelsWindowTest, Screenshots) {
  const std::string frame = make("frame", 100, 100, 200, 200);
  const std::string id = text_of(exec("library.extendCollection", R"({"library":"Theme kit","collection":"Theme"})"), "id");
  std::string space;
  for (const json::Value& v : member(variable_list(), "variables").as_array())
    if (text_of(v, "collection") == id && text_of(v, "name") == "space") space = text_of(v, "id");
  exec("variable.set", R"({"variable":")" + space + R"(","mode":")" + dark_ + R"(","value":24})");
  for (const std::string theme : {"Light", "Dark"}) {
    SCOPED_TRACE(theme);
    const std::string lower = theme == "Light" ? "light" : "dark";
    exec("view.theme" + theme);
    select({frame});
    rest_hand();
    hand().click(wait_steady("comboBox", "Theme").centre());
    (void)wait_steady("checkMenuItem", "Dark");
    rest_hand();
    ASSERT_NO_FATAL_FAILURE(expect_scene("library_variable_modes_menu_" + lower));
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return !find_in(a11y(), "checkMenuItem", "Dark"); }));

    editor_->result("ui.set", R"({"variables":")" + id + R"("})");
    (void)wait_steady("listItem", "space");
    hand().move(in_row("listItem", "space", "Dark").centre());
    (void)wait_steady("button", "Reset to the inherited value");
    ASSERT_NO_FATAL_FAILURE(expect_scene("library_extended_collection_" + lower));
    editor_->result("ui.set", R"({"variables":false})");

    select({frame});
    rest_hand();
    press("button", "Styles");
    (void)wait_steady("menuItem", "Accent");
    rest_hand();
    ASSERT_NO_FATAL_FAILURE(expect_scene("library_style_picker_" + lower));
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return !find_in(a11y(), "menuItem", "Accent"); }));
  }
}

}  // namespace
}  // namespace sketvane::app
