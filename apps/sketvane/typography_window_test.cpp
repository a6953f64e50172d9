// The Design tab's Typography section in the real editor, used as a
// person uses it: every control found in the accessibility tree and worked
// with synthetic input, every change read back from the document, one
// undo step per edit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class TypographyWindowTest : public NewFileWindowTest {
 protected:
  std::string text_layer(double x, const std::string& characters = "Hello world") {
    const json::Value made = exec("node.create", R"({"type":"text","text":")" + characters + R"(","x":)" +
                                                     std::to_string(x) + R"(,"y":100})");
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return std::to_string(member(made, "id").as_u64());
  }
  bool text_preview() { return member(editor_->result("ui.inspect"), "textPreview").as_bool(); }
};

// A size typed as "*2" doubles a 12-point text, a line height typed as
// "150%" becomes a percentage, a size dragged over several frames is one
// "Font size" step, and "Align center" centres the text.
TEST_F(TypographyWindowTest, SizeLineHeightDragAndAlignment) {
  const std::string t = text_layer(100);
  select({t});
  std::size_t steps = undo_steps();
  type_into(wait_for("button", "Font size"), "*2");
  wait_text([&] { return prop_text(t, "fontSize"); }, "24.0");
  EXPECT_EQ(undo_steps(), ++steps);

  type_into(wait_for("button", "Line height"), "150%");
  wait_text([&] { return prop_text(t, "lineHeight"); }, R"("150%")");
  EXPECT_EQ(undo_steps(), ++steps);

  const Widget size = wait_for("button", "Font size");
  // The field's unlabelled lead: the 6 points left of its value.
  const std::array<float, 2> lead{size.bounds[0] - 3, size.centre()[1]};
  drag(lead, {lead[0] + 40, lead[1]}, 4);
  wait_text([&] { return prop_text(t, "fontSize") == "24.0" ? "unchanged" : "changed"; }, "changed");
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), ++steps) << "one drag, one step";
  EXPECT_EQ(titles.front(), "Font size");

  click(wait_for("button", "Align center").centre());
  wait_text([&] { return prop_text(t, "textAlign"); }, R"("center")");
  EXPECT_EQ(undo_steps(), ++steps);
}

// Two texts at 12 and 16 points read "Mixed"; "+2" sets both to 2.
TEST_F(TypographyWindowTest, MixedSizes) {
  const std::string a = text_layer(100), b = text_layer(400);
  set_props(b, R"({"fontSize":16})");
  select({a, b});
  const Widget size = wait_for("button", "Font size");
  EXPECT_EQ(json::to_string(member(size.node, "value")), R"("Mixed")") << json::to_string(size.node);
  const std::size_t steps = undo_steps();
  type_into(size, "+2");
  wait_text([&] { return prop_text(a, "fontSize") + " " + prop_text(b, "fontSize"); }, "2.0 2.0");
  EXPECT_EQ(undo_steps(), steps + 1);
}

// "caladea" and Enter in the family popup set Caladea, which is listed
// under "Recent" when the popup opens again.
TEST_F(TypographyWindowTest, FamilyFromTheSearchablePicker) {
  const std::string t = text_layer(100);
  select({t});
  const std::size_t steps = undo_steps();
  pick_font_family("caladea");
  wait_text([&] { return prop_text(t, "fontFamily"); }, R"("Caladea")");
  EXPECT_EQ(undo_steps(), steps + 1);

  click(wait_for("comboBox", "Font family").centre());
  (void)wait_for("heading", "Recent");
  const Widget recent = wait_for("button", "Caladea");
  const Widget all = wait_for("heading", "All fonts");
  EXPECT_LT(recent.bounds[1], all.bounds[1]) << "Caladea is listed under Recent";
  input(R"({"key":"Escape"})");
  frames(3);
}

// Hovering "Bold" in the style menu previews it with no undo step; a click
// sets it.
TEST_F(TypographyWindowTest, StyleHoverPreviewsAndClickApplies) {
  const std::string t = text_layer(100);
  select({t});
  const std::size_t steps = undo_steps();
  click(wait_for("comboBox", "Font style").centre());
  const Widget bold = wait_for("menuItem", "   Bold");
  input(R"({"move":)" + at(bold.centre()) + "}");
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "preview");
  EXPECT_EQ(undo_steps(), steps) << "a preview is no undo step";
  input(R"({"down":)" + at(bold.centre()) + R"(},{"up":)" + at(bold.centre()) + "}");
  wait_text([&] { return prop_text(t, "fontStyle"); }, R"("Bold")");
  wait_text([&] { return text_preview() ? "preview" : "none"; }, "none");
  EXPECT_EQ(undo_steps(), steps + 1);
}

// With three characters selected in the text being edited, a typed size
// changes only their run.
TEST_F(TypographyWindowTest, SizeOfSelectedCharacters) {
  const std::string t = text_layer(100);
  select({t});
  select_characters(t, 3);
  type_into(wait_for("button", "Font size"), "30");
  json::Value runs;
  for (int i = 0; i < kPanelFrames; ++i) {
    runs = member(node(t), "styledRuns");
    if (runs.is_array() && !runs.as_array().empty()) break;
  }
  ASSERT_TRUE(runs.is_array() && runs.as_array().size() == 1) << json::to_string(node(t));
  const json::Value& run = runs.as_array()[0];
  EXPECT_EQ(json::to_string(member(run, "start")), "0");
  EXPECT_EQ(json::to_string(member(run, "end")), "3");
  EXPECT_EQ(json::to_string(member(member(run, "style"), "font_size")), "30.0") << json::to_string(run);
  EXPECT_EQ(prop_text(t, "fontSize"), "12.0") << "the rest of the text keeps its size";
  exec("text.edit.end");
}

// A text and an ellipse offer "Put text on path", which puts the text on
// the ellipse.
TEST_F(TypographyWindowTest, PutTextOnPath) {
  const std::string t = text_layer(100);
  const std::string e = make("ellipse", 300, 300, 200, 120);
  select({t, e});
  const std::size_t steps = undo_steps();
  click(wait_for("button", "Put text on path").centre());
  wait_text([&] { return member(node(t), "textPath").is_object() ? "on path" : "off"; }, "on path");
  EXPECT_EQ(undo_steps(), steps + 1);
}


// Reference pictures of the section for one text, for two texts whose
// sizes and spacings differ ("Mixed"), and of the family popup with the
// built-in fonts, each name drawn in its own face.
TEST_F(TypographyWindowTest, ReferencePictures) {
  const std::string a = text_layer(100);
  select({a});
  (void)wait_for("button", "Paragraph spacing");
  expect_scene("typography_section");

  const std::string b = text_layer(400);
  set_props(b, R"({"fontSize":16,"paragraphSpacing":8,"fontStyle":"Bold"})");
  select({a, b});
  (void)wait_for("button", "Paragraph spacing");
  expect_scene("typography_mixed");

  select({a});
  click(wait_for("comboBox", "Font family").centre());
  (void)wait_for("button", "Search fonts");
  // Away from the rows, so that none is highlighted.
  input(R"({"move":[5,400]})");
  expect_scene("typography_family_popup");
}

}  // namespace
}  // namespace sketvane::app
