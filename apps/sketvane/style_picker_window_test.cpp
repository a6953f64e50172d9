// The style picker and the local styles list of the real editor, used as
// people use them: a paint style is made from a rectangle's fill in the
// Fill section's picker, renamed in its editor, found by a search and
// applied to a second rectangle, detached from the section's style row and
// deleted from the editor; with nothing selected two styles of the local
// styles list are reordered by a drag and a folder renamed in place. Every
// step is read back from the document, one undo step each.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class StylePickerWindowTest : public PanelWindowTest {
 protected:
  bool gone(std::string_view role, std::string_view label) {
    for (int i = 0; i < kPanelFrames; ++i)
      if (!find_in(a11y(), role, label)) return true;
    return false;
  }
  json::Value picker() { return member(inspect(), "stylePicker"); }
  bool wait_picker(bool open) {
    for (int i = 0; i < kPanelFrames; ++i)
      if (picker().is_null() != open) return true;
    return false;
  }
  json::Value fill_style(const std::string& id) { return member(member(node(id), "styles"), "fill"); }
  json::Value document() { return editor_->result("document.inspect", R"({"depth":0})"); }
  // The document's styles as "id name" in their order.
  std::vector<std::string> styles() {
    std::vector<std::string> out;
    const json::Value list = member(document(), "styles");
    if (!list.is_array()) return out;
    for (const json::Value& s : list.as_array())
      out.push_back(std::string(member(s, "id").if_string().value_or("")) + " " +
                    std::string(member(s, "name").if_string().value_or("")));
    return out;
  }
  // Waits until the condition holds, one frame per question.
  template <class F>
  bool until(F&& f) {
    for (int i = 0; i < kPanelFrames; ++i) {
      if (f()) return true;
      frames(1);
    }
    return false;
  }

  std::string rectangle(int x, const std::string& fill) {
    const std::string id = make("rectangle", x, 100, 80, 60);
    set_props(id, R"({"fills":")" + fill + R"("})");
    return id;
  }
  // A text layer "Hello" and a text style "Big"; the layer's id.
  std::string text_and_big_style() {
    const std::string text = make_text("Hello", 100, 100);
    exec("style.create", R"({"type":"text","name":"Big","value":{"fontSize":40}})");
    return text;
  }
  void select_only(const std::vector<std::string>& ids) {
    select(ids);
    hover({640, 700});
  }
  // The Fill section's "Styles" button: the first of the sections' buttons.
  void open_fill_picker() {
    click(wait_for("button", "Styles").centre());
    ASSERT_TRUE(wait_picker(true)) << "the picker did not open";
    EXPECT_EQ(picker().if_string(), std::optional<std::string_view>("fill"));
  }
};

TEST_F(StylePickerWindowTest, CreateRenameSearchApplyDetachAndDelete) {
  exec("file.new");
  const std::string a = rectangle(100, "#2255EE");
  const std::string b = rectangle(300, "#00AA00");
  exec("style.create", R"({"type":"paint","name":"Red","value":"#FF0000"})");
  select_only({a});

  // "+" makes "Color 1" from the rectangle's fill and links it.
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  std::size_t steps = undo_steps();
  click(wait_for("button", "Create style").centre());
  ASSERT_TRUE(until([&] { return styles().size() == 2; })) << "no style was made";
  EXPECT_EQ(styles().back().substr(styles().back().find(' ') + 1), "Color 1");
  const std::string id = styles().back().substr(0, styles().back().find(' '));
  EXPECT_EQ(fill_style(a).if_string(), std::optional<std::string_view>(id));
  EXPECT_EQ(undo_steps(), steps + 1);

  // The editor opens with the name selected: typing replaces it, and the
  // back button writes it in one step.
  (void)wait_for("heading", "Edit style");
  input(R"({"text":"Brand/Blue"})");
  frames(3);
  steps = undo_steps();
  click(wait_for("button", "Back to styles").centre());
  ASSERT_TRUE(until([&] { return styles().back() == id + " Brand/Blue"; })) << styles().back();
  EXPECT_EQ(undo_steps(), steps + 1);

  // The grid toggle is the window's view setting.
  click(wait_for("button", "Show as grid").centre());
  EXPECT_TRUE(until([&] { return member(inspect(), "stylePickerView").if_string() == std::optional<std::string_view>("grid"); }));
  click(wait_for("button", "Show as list").centre());
  EXPECT_TRUE(until([&] { return member(inspect(), "stylePickerView").if_string() == std::optional<std::string_view>("list"); }));
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false)) << "Escape closes the picker";

  // A search finds it from the second rectangle; a click applies it.
  select_only({b});
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  input(R"({"text":" BLUE"})");
  EXPECT_TRUE(gone("menuItem", "Red")) << "the search leaves Red out";
  steps = undo_steps();
  click(wait_for("menuItem", "Blue").centre());
  ASSERT_TRUE(wait_picker(false)) << "applying closes the picker";
  ASSERT_TRUE(until([&] { return fill_style(b).if_string() == std::optional<std::string_view>(id); }));
  EXPECT_EQ(json::to_string(member(node(b), "fills")), json::to_string(member(node(a), "fills")));
  EXPECT_EQ(undo_steps(), steps + 1);

  // The Fill section's style row names it; its button detaches it.
  (void)wait_for("button", "Brand/Blue");
  steps = undo_steps();
  click(wait_for("button", "Detach style").centre());
  ASSERT_TRUE(until([&] { return fill_style(b).is_null(); }));
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_TRUE(gone("button", "Brand/Blue")) << "the row goes with the link";

  // Deleted from its editor: the first rectangle keeps its fill.
  select_only({a});
  const std::string fills = json::to_string(member(node(a), "fills"));
  click(wait_for("button", "Brand/Blue").centre());
  ASSERT_TRUE(wait_picker(true)) << "the style row opens the picker";
  hover(wait_for("menuItem", "Blue").centre());
  click(wait_for("button", "Edit style").centre());
  steps = undo_steps();
  click(wait_for("button", "Delete").centre());
  ASSERT_TRUE(until([&] { return styles().size() == 1; }));
  EXPECT_TRUE(fill_style(a).is_null());
  EXPECT_EQ(json::to_string(member(node(a), "fills")), fills);
  EXPECT_EQ(undo_steps(), steps + 1);
}

TEST_F(StylePickerWindowTest, LocalStylesReorderByDragAndRenameAFolder) {
  exec("file.new");
  exec("style.create", R"({"type":"paint","name":"One","value":"#FF0000"})");
  exec("style.create", R"({"type":"paint","name":"Two","value":"#00FF00"})");
  exec("style.create", R"({"type":"paint","name":"Brand/Blog/Title","value":"#0000FF"})");
  select_only({});
  const std::vector<std::string> before = styles();
  ASSERT_EQ(before.size(), 3u);

  // "Two" dragged by its grip above "One".
  const Widget one = wait_for("listItem", "One");
  const Widget two = wait_for("listItem", "Two");
  std::size_t steps = undo_steps();
  drag({two.bounds[0] + 8, two.centre()[1]}, {one.bounds[0] + 8, one.bounds[1] + 3}, 4);
  ASSERT_TRUE(until([&] { return styles() != before; })) << "the drop moved nothing";
  const std::vector<std::string> after = styles();
  EXPECT_EQ(after, (std::vector<std::string>{before[1], before[0], before[2]}));
  EXPECT_EQ(undo_steps(), steps + 1);

  // "Rename folder", typing and Enter rename the folder's styles.
  secondary_click(wait_for("listItem", "Brand/Blog").centre());
  click(wait_for("menuItem", "Rename folder").centre());
  frames(3);
  steps = undo_steps();
  input(R"({"text":"Brand/News"},{"key":"Enter"})");
  ASSERT_TRUE(until([&] { return styles().back().ends_with(" Brand/News/Title"); })) << styles().back();
  EXPECT_EQ(undo_steps(), steps + 1);

  // Escape, and Enter on a blank text, end the rename without a command.
  for (const std::string keys : {R"({"text":"Other"},{"key":"Escape"})", R"({"key":"Backspace"},{"key":"Enter"})"}) {
    secondary_click(wait_for("listItem", "Brand/News").centre());
    click(wait_for("menuItem", "Rename folder").centre());
    frames(3);
    steps = undo_steps();
    if (keys.find("Backspace") != std::string::npos) input(R"({"key":"Delete"})");
    input(keys);
    (void)wait_for("listItem", "Brand/News");
    EXPECT_EQ(undo_steps(), steps) << keys;
    EXPECT_TRUE(styles().back().ends_with(" Brand/News/Title")) << styles().back();
  }
}

// The colour variables of the fill picker bind the layers' fill.
TEST_F(StylePickerWindowTest, AColourVariableRowBindsTheFill) {
  exec("file.new");
  const std::string a = rectangle(100, "#2255EE");
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.create", R"({"collection":"Theme","name":"brand/accent","type":"color","value":"#FF8800"})");
  select_only({a});
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  const std::size_t steps = undo_steps();
  click(wait_for("menuItem", "brand/accent").centre());
  ASSERT_TRUE(wait_picker(false)) << "binding closes the picker";
  ASSERT_TRUE(until([&] { return member(member(node(a), "boundVariables"), "fill").is_string(); }))
      << json::to_string(node(a));
  EXPECT_EQ(undo_steps(), steps + 1);
}

// Typed names are never lost: a change of selection closes the picker
// after writing the editor's name; the request opens an editor on a style
// by name; the row menu duplicates; a folder header folds its styles.
TEST_F(StylePickerWindowTest, EditsSurviveASelectionChangeAndTheRowMenuDuplicates) {
  exec("file.new");
  const std::string a = rectangle(100, "#2255EE");
  const std::string b = rectangle(300, "#00AA00");
  exec("style.create", R"({"type":"paint","name":"Brand/Red","value":"#FF0000"})");
  exec("style.create", R"({"type":"paint","name":"Brand/Green","value":"#00FF00"})");
  select_only({a});
  editor_->result("ui.set", R"({"stylePicker":"fill","stylePickerEdit":"Brand/Red"})");
  (void)wait_for("heading", "Edit style");
  click(wait_for("comboBox", "Name").centre());
  input(R"({"key":"End"},{"text":" 2"})");
  frames(3);
  std::size_t steps = undo_steps();
  select_only({b});
  ASSERT_TRUE(wait_picker(false)) << "a new selection closes the picker";
  ASSERT_TRUE(until([&] { return styles().front().ends_with(" Brand/Red 2"); })) << styles().front();
  EXPECT_EQ(undo_steps(), steps + 1);

  // Folding the folder hides its rows, and the fold outlives the picker.
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  (void)wait_for("menuItem", "Green");
  click(wait_for("button", "Brand").centre());
  EXPECT_TRUE(gone("menuItem", "Green"));
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false));
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  EXPECT_TRUE(gone("menuItem", "Green")) << "the folder stays folded";
  input(R"({"text":"green"})");
  (void)wait_for("menuItem", "Green");  // a search opens every folder
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false));

  // The local styles list's row menu: "Duplicate" copies right below.
  select_only({});
  steps = undo_steps();
  secondary_click(wait_for("listItem", "Green").centre());
  click(wait_for("menuItem", "Duplicate").centre());
  ASSERT_TRUE(until([&] { return styles().size() == 3; }));
  EXPECT_TRUE(styles()[2].ends_with(" Brand/Green copy")) << styles()[2];
  EXPECT_EQ(undo_steps(), steps + 1);
  // A click on a row opens the picker on its editor.
  click(wait_for("listItem", "Red 2").centre());
  ASSERT_TRUE(wait_picker(true));
  (void)wait_for("heading", "Edit style");
  EXPECT_TRUE(find_in(a11y(), "comboBox", "Name").has_value());
}

// Hovering a text style over a selected text previews it on the canvas
// without an undo step; Escape ends the preview with the picker.
TEST_F(StylePickerWindowTest, HoveringATextStylePreviewsIt) {
  exec("file.new");
  const std::string text = text_and_big_style();
  select_only({text});
  const std::size_t steps = undo_steps();
  editor_->result("ui.set", R"({"stylePicker":"text"})");
  ASSERT_TRUE(wait_picker(true));
  hover(wait_for("menuItem", "Big").centre());
  EXPECT_TRUE(until([&] { return json::to_string(member(inspect(), "textPreview")) == "true"; }));
  EXPECT_EQ(undo_steps(), steps);
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false));
  EXPECT_TRUE(until([&] { return json::to_string(member(inspect(), "textPreview")) == "false"; }));
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_TRUE(member(member(node(text), "styles"), "text").is_null());
}

// Reference pictures: the list, the grid, the editor and the local styles.
TEST_F(StylePickerWindowTest, Screenshots) {
  exec("file.new");
  const std::string a = rectangle(100, "#2255EE");
  exec("style.create", R"({"type":"paint","name":"Neutral","value":"#888888"})");
  exec("style.create", R"({"type":"paint","name":"Brand/Primary","value":"#2255EE"})");
  exec("style.create", R"({"type":"paint","name":"Brand/Secondary","value":"#EE5522"})");
  exec("style.apply", R"({"ids":[)" + a + R"(],"style":"Brand/Primary","target":"fill"})");
  select_only({a});
  ASSERT_NO_FATAL_FAILURE(open_fill_picker());
  hover({640, 700});
  ASSERT_NO_FATAL_FAILURE(expect_scene("style_picker_list"));
  click(wait_for("button", "Show as grid").centre());
  hover({640, 700});
  ASSERT_NO_FATAL_FAILURE(expect_scene("style_picker_grid"));
  click(wait_for("button", "Show as list").centre());
  editor_->result("ui.set", R"({"stylePicker":"fill","stylePickerEdit":"Brand/Primary"})");
  (void)wait_for("heading", "Edit style");
  hover({640, 700});
  ASSERT_NO_FATAL_FAILURE(expect_scene("style_picker_editor"));
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false));
  select_only({});
  (void)wait_for("listItem", "Primary");
  ASSERT_NO_FATAL_FAILURE(expect_scene("local_styles"));
}

// The text style editor's size field: a typed size is clamped and sent as
// the whole text style, which reaches the text linked to it; one step.
TEST_F(StylePickerWindowTest, TheTextStyleEditorSetsTheSize) {
  exec("file.new");
  const std::string text = text_and_big_style();
  exec("style.apply", R"({"ids":[)" + text + R"(],"style":"Big"})");
  select_only({text});
  editor_->result("ui.set", R"({"stylePicker":"text","stylePickerEdit":"Big"})");
  (void)wait_for("heading", "Edit style");
  const std::size_t steps = undo_steps();
  type_into(wait_for("button", "Size"), "9000");
  ASSERT_TRUE(until([&] { return number(member(node(text), "fontSize")) == 5000; }))
      << json::to_string(node(text));
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_EQ(member(member(node(text), "styles"), "text").if_string(), std::optional<std::string_view>("S:1"));
}

// The text style editor's font menus: a face from the font style menu and
// a family from the font picker change the style, one step each, and the
// text linked to it follows.
TEST_F(StylePickerWindowTest, TheTextStyleEditorsFontMenus) {
  exec("file.new");
  const std::string text = text_and_big_style();
  exec("style.apply", R"({"ids":[)" + text + R"(],"style":"Big"})");
  select_only({});
  editor_->result("ui.set", R"({"stylePicker":"text","stylePickerEdit":"Big"})");
  (void)wait_for("heading", "Edit style");
  std::size_t steps = undo_steps();
  click(wait_for("comboBox", "Font style").centre());
  click(wait_for("menuItem", "   Bold").centre());
  wait_text([&] { return json::to_string(member(node(text), "fontStyle")); }, R"("Bold")");
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_FALSE(picker().is_null()) << "the menu's click keeps the picker open";

  // The family's drop-down is the type settings' "Font": its picker opens
  // below it, searched and taken with Enter.
  steps = undo_steps();
  const Widget font = wait_for("comboBox", "Font");
  EXPECT_EQ(json::to_string(member(font.node, "value")), R"("Inter")") << json::to_string(font.node);
  click(font.centre());
  const Widget search = wait_for("button", "Search fonts");
  EXPECT_GE(search.bounds[1], font.bounds[3]) << "the picker opens below the drop-down";
  frames(3);
  input(R"({"text":"caladea"})");
  frames(3);
  input(R"({"key":"Enter"})");
  wait_text([&] { return json::to_string(member(node(text), "fontFamily")); }, R"("Caladea")");
  EXPECT_EQ(undo_steps(), steps + 1);
}

// A paint row of the paint style editor points the colour picker at the
// style's paint: a hex typed there updates the style and the layer
// that uses it, and the presses inside the colour picker keep the style
// picker open. Escape closes both.
TEST_F(StylePickerWindowTest, APaintRowEditsTheStylesPaintInTheColourPicker) {
  exec("file.new");
  const std::string a = rectangle(100, "#2255EE");
  exec("style.create", R"({"type":"paint","name":"Brand","value":"#FF0000"})");
  exec("style.apply", R"({"ids":[)" + a + R"(],"style":"Brand"})");
  const std::string id = styles().back().substr(0, styles().back().find(' '));
  select_only({a});
  editor_->result("ui.set", R"({"stylePicker":"fill","stylePickerEdit":"Brand"})");
  (void)wait_for("heading", "Edit style");
  auto colour_picker = [&] { return json::to_string(member(inspect(), "colorPicker")); };
  auto fill = [&] {
    const json::Value fills = member(node(a), "fills");
    return fills.is_array() && !fills.as_array().empty() ? json::to_string(member(fills.as_array()[0], "color"))
                                                         : json::to_string(fills);
  };
  const Widget swatch = wait_for("button", "FF0000  100%");
  EXPECT_NE(json::to_string(member(swatch.node, "disabled")), "true") << json::to_string(swatch.node);
  const std::size_t steps = undo_steps();
  click(swatch.centre());
  wait_text(colour_picker, R"({"index":0,"kind":"stylePaint","style":")" + id + R"("})");
  EXPECT_FALSE(picker().is_null()) << "the editor stays open";

  type_into(wait_for("button", "Hex"), "00CC00");
  wait_text(fill, R"("#00CC00")");
  EXPECT_EQ(member(member(node(a), "styles"), "fill").if_string(), std::optional<std::string_view>(id))
      << "the layer keeps its style";
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_FALSE(picker().is_null()) << "presses in the colour picker count as inside";
  EXPECT_NE(colour_picker(), "null");

  // Escape closes one at a time: the colour picker over the style editor
  // first, then the style picker.
  input(R"({"key":"Escape"})");
  wait_text(colour_picker, "null");
  EXPECT_FALSE(picker().is_null()) << "the style editor stays open";
  input(R"({"key":"Escape"})");
  ASSERT_TRUE(wait_picker(false));

  // Opened again: a press outside both closes both.
  editor_->result("ui.set", R"({"stylePicker":"fill","stylePickerEdit":"Brand"})");
  click(wait_for("button", "00CC00  100%").centre());
  wait_text(colour_picker, R"({"index":0,"kind":"stylePaint","style":")" + id + R"("})");
  click({640, 20});
  ASSERT_TRUE(wait_picker(false)) << "a press outside closes";
  wait_text(colour_picker, "null");
}

}  // namespace
}  // namespace sketvane::app
