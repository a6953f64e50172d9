// The Typography section's "Type settings" popup in the real editor, used
// as a person uses it: opened from its button, every row found in the
// accessibility tree and worked with synthetic input, every change read
// back from the document; an axis drag previews until its release and
// Escape in the middle leaves the document as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class TypeSettingsWindowTest : public NewFileWindowTest {
 protected:
  std::string text_layer(const std::string& characters = "Hello world") {
    const json::Value made =
        exec("node.create", R"({"type":"text","text":")" + characters + R"(","x":100,"y":100})");
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return std::to_string(member(made, "id").as_u64());
  }
  std::string prop_text(const std::string& id, std::string_view key) { return json::to_string(member(node(id), key)); }
  bool text_preview() { return member(editor_->result("ui.inspect"), "textPreview").as_bool(); }
  std::size_t undo_count() { return undo_titles().size(); }
  void open_settings() {
    click(wait_for("button", "Type settings").centre());
    (void)wait_for("button", "Basics");
    settle();
  }
  // A popup measures itself in its first frame and moves to fit the
  // window when its content changes size: positions are read after that.
  void settle() { frames(3); }
  void show_tab(const std::string& label) {
    click(wait_for("button", label).centre());
    settle();
  }
  // The text of the layer's first style-independent property chain, read
  // from the whole-document view.
  std::string inspected(const std::string& id) {
    return json::to_string(editor_->result("document.inspect", R"({"ids":[)" + id + "]}"));
  }
};

// The popup opens 264 points wide; "U" underlines, a typed thickness of 2
// sets 2, "AG" sets uppercase, the bulleted list sets the paragraphs'
// list, and "Truncate with an ellipsis" and a typed max lines of 2.6 limit
// the text to 3 lines. Each edit is one undo step.
TEST_F(TypeSettingsWindowTest, BasicsEditTheDocument) {
  const std::string t = text_layer(R"(One\nTwo)");
  select({t});
  open_settings();
  const Widget basics = wait_for("button", "Basics");
  const Widget features_tab = wait_for("button", "Details");
  EXPECT_LT(basics.bounds[0], features_tab.bounds[0]);

  std::size_t steps = undo_count();
  click(wait_for("button", "Underline").centre());
  wait_text([&] { return prop_text(t, "textDecoration"); }, R"("underline")");
  settle();
  EXPECT_EQ(undo_count(), ++steps);

  type_into(wait_for("button", "Thickness"), "2");
  wait_text([&] { return prop_text(t, "textDecorationThickness"); }, R"("2")");
  EXPECT_EQ(undo_count(), ++steps);

  click(wait_for("button", "Uppercase").centre());
  wait_text([&] { return prop_text(t, "textCase"); }, R"("upper")");
  EXPECT_EQ(undo_count(), ++steps);

  click(wait_for("button", "Bulleted list").centre());
  wait_text([&] { return prop_text(t, "listStyle"); }, R"("bulleted")");
  EXPECT_EQ(undo_count(), ++steps);

  click(wait_for("button", "Truncate with an ellipsis").centre());
  wait_text([&] { return prop_text(t, "textAutoResize"); }, R"("truncate")");
  settle();
  type_into(wait_for("button", "Max lines"), "2.6");
  wait_text([&] { return prop_text(t, "maxLines"); }, "3");
  EXPECT_EQ(undo_count(), steps + 2);

  // The popup stays open while it is worked in, and closes on Escape.
  (void)wait_for("button", "Basics");
  input(R"({"key":"Escape"})");
  frames(3);
  bool closed = false;
  for (int i = 0; i < kPanelFrames && !closed; ++i) closed = !find_in(a11y(), "button", "Basics");
  EXPECT_TRUE(closed) << "Escape closes the popup";
}

// "Tabular numbers" sends {"tnum": true}, and a second click null.
TEST_F(TypeSettingsWindowTest, FeatureTogglesOnAndBackToTheDefault) {
  const std::string t = text_layer();
  select({t});
  open_settings();
  show_tab("Details");
  const Widget tnum = wait_for("toggleButton", "Tabular numbers");
  const std::size_t steps = undo_count();
  click(tnum.centre());
  wait_text([&] { return prop_text(t, "features"); }, R"({"tnum":true})");
  EXPECT_EQ(undo_count(), steps + 1);
  click(wait_for("toggleButton", "Tabular numbers").centre());
  wait_text([&] { return prop_text(t, "features"); }, "null");
  EXPECT_EQ(undo_count(), steps + 2);
}

// In Roboto a "wght" drag leaves the document unchanged until the release
// and then adds one undo step; Escape in the middle of a drag adds none and
// leaves the weight as it was. A named instance sets its style.
TEST_F(TypeSettingsWindowTest, VariableAxisDragAndNamedInstance) {
  const std::string t = text_layer();
  exec("node.set", R"({"ids":[)" + t + R"(],"props":{"fontFamily":"Roboto"}})");
  select({t});
  open_settings();
  show_tab("Variable");
  Widget weight = wait_for("button", "Weight");
  const std::string before = prop_text(t, "fontVariations");
  const float y = weight.centre()[1];
  const std::size_t steps = undo_count();

  // Escape half way: nothing changes.
  input(R"({"move":)" + at({weight.bounds[0] + 20, y}) + "}");
  frames(2);
  input(R"({"down":)" + at({weight.bounds[0] + 20, y}) + "}");
  frames(2);
  for (int i = 1; i <= 4; ++i) {
    input(R"({"move":)" + at({weight.bounds[0] + 20 + 15.0f * static_cast<float>(i), y}) + "}");
    frames(3);
  }
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "preview");
  EXPECT_EQ(undo_count(), steps) << "a drag only previews";
  input(R"({"key":"Escape"})");
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "none");
  input(R"({"move":)" + at({weight.bounds[2] - 8, y}) + "}");
  frames(3);
  input(R"({"up":)" + at({weight.bounds[2] - 8, y}) + "}");
  frames(4);
  EXPECT_EQ(undo_count(), steps) << "Escape cancels the drag";
  EXPECT_EQ(prop_text(t, "fontVariations"), before) << "the preview is gone and nothing was set";
  EXPECT_FALSE(text_preview());
  EXPECT_EQ(json::to_string(member(wait_for("button", "Weight").node, "value")), R"("400")");

  // A whole drag: previews, then one step on release.
  weight = wait_for("button", "Weight");
  const std::array<float, 2> from{weight.bounds[0] + 20, y}, to{weight.bounds[2] - 8, y};
  press_and_move(from, to, 4, 3);
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "preview");
  EXPECT_EQ(undo_count(), steps);
  input(R"({"up":)" + at(to) + "}");
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "none");
  EXPECT_EQ(undo_count(), steps + 1) << "one drag, one step";
  const json::Value weight_value = member(member(node(t), "fontVariations"), "wght");
  ASSERT_TRUE(weight_value.is_number()) << prop_text(t, "fontVariations");
  EXPECT_GT(weight_value.as_f64(), 800);

  // A named instance: its style, and the axes set by hand cleared.
  click(wait_for("comboBox", "Named instance").centre());
  settle();
  click(wait_for("menuItem", "   Bold").centre());
  wait_text([&] { return prop_text(t, "fontStyle"); }, R"("Bold")");
  EXPECT_EQ(prop_text(t, "fontVariations"), "null") << "the axes set by hand are cleared";
  EXPECT_EQ(undo_count(), steps + 2);
  EXPECT_NE(inspected(t).find("Roboto"), std::string::npos);
}

// Reference pictures of the three tabs for a Roboto text.
TEST_F(TypeSettingsWindowTest, ReferencePictures) {
  const std::string t = text_layer();
  exec("node.set", R"({"ids":[)" + t + R"(],"props":{"fontFamily":"Roboto","textDecoration":"underline"}})");
  select({t});
  open_settings();
  input(R"({"move":[5,400]})");
  expect_window_scene(*editor_, scratch_.path, "type_settings_basics", kScreenHeight, 1);
  show_tab("Details");
  input(R"({"move":[5,400]})");
  (void)wait_for("toggleButton", "Tabular numbers");
  expect_window_scene(*editor_, scratch_.path, "type_settings_details", kScreenHeight, 1);
  show_tab("Variable");
  input(R"({"move":[5,400]})");
  (void)wait_for("button", "Weight");
  expect_window_scene(*editor_, scratch_.path, "type_settings_variable", kScreenHeight, 1);
}

}  // namespace
}  // namespace sketvane::app
