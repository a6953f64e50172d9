// The Design tab's Appearance section and its Fill and Stroke lists in the
// real editor, driven as a user drives them: every widget is found in the
// accessibility tree and used through synthetic input, and every change
// is read back from the document, one undo step each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class DesignPaintsWindowTest : public PanelWindowTest {
 protected:
  // Every enabled widget with the role and label, top to bottom (the
  // "Color" buttons are the hex texts: the swatches are colour wells).
  std::vector<Widget> enabled(std::string_view role, std::string_view label) {
    std::vector<Widget> out;
    const json::Value nodes = a11y();
    for (int n = 0;; ++n) {
      const std::optional<Widget> w = find_in(nodes, role, label, n);
      if (!w) return out;
      if (json::to_string(member(w->node, "disabled")) != "true") out.push_back(*w);
    }
  }
  // Waits until at least `count` of them show.
  std::vector<Widget> wait_for_enabled(std::string_view role, std::string_view label, std::size_t count) {
    for (int i = 0; i < kPanelFrames; ++i) {
      std::vector<Widget> all = enabled(role, label);
      if (all.size() >= count) return all;
    }
    ADD_FAILURE() << count << " of " << role << " \"" << label << "\" in " << json::to_string(a11y());
    return std::vector<Widget>(count);
  }
  // The colours of a paint list as node.get writes them, bottom first.
  std::string colours(const std::string& id, std::string_view list) {
    const json::Value paints = prop(id, list);
    std::string out;
    if (!paints.is_array()) return out;
    for (const json::Value& p : paints.as_array()) {
      const json::Value c = member(p, "color");
      out += (out.empty() ? "" : " ") + std::string(c.is_string() ? c.as_string() : "?");
    }
    return out;
  }
};

// A typed opacity, an individual corner and a blend mode from the menu.
TEST_F(DesignPaintsWindowTest, AppearanceFieldsAndBlendMenu) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 120, 80);
  const std::size_t steps = undo_titles().size();
  type_into(wait_for("button", "Opacity"), "50");
  wait_text([&] { return prop_text(rect, "opacity"); }, "0.5");
  EXPECT_EQ(undo_titles().size(), steps + 1);

  click(wait_for("button", "Individual corners").centre());
  type_into(wait_for("button", "Top left radius"), "12");
  wait_text([&] { return prop_text(rect, "cornerRadius"); }, "[12.0,0.0,0.0,0.0]");
  EXPECT_EQ(undo_titles().size(), steps + 2);

  click(wait_for("button", "Blend mode").centre());
  click(wait_for("comboBox", "Blend mode").centre());
  click(wait_for("menuItem", "Multiply").centre());
  wait_text([&] { return prop_text(rect, "blend"); }, R"("multiply")");
  EXPECT_EQ(undo_titles().size(), steps + 3);
}

// In German the corner fields read in German where they are drawn, and a
// typed radius still goes to its corner. Their names, kept in a table, had
// no row and read English in every language.
TEST_F(DesignPaintsWindowTest, TheCornerFieldsReadInGerman) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 120, 80);
  exec("pref.language", R"({"language":"de"})");
  click(wait_for("button", "Einzelne Ecken").centre());
  type_into(wait_for("button", "Radius unten rechts"), "9");
  wait_text([&] { return prop_text(rect, "cornerRadius"); }, "[0.0,0.0,9.0,0.0]");
  for (const char* name : {"Radius oben links", "Radius oben rechts", "Radius unten links"})
    (void)wait_for("button", name);
  EXPECT_TRUE(find_all("button", "Bottom right radius").empty());
  exec("pref.language", R"({"language":"en"})");
}

// The Appearance header's Show/Hide shows every selected layer when one is
// hidden, then hides them all, one step each.
TEST_F(DesignPaintsWindowTest, ShowHideFromTheAppearanceHeader) {
  exec("file.new");
  const std::string a = make("rectangle", 100, 100, 60, 60);
  const std::string b = make("rectangle", 200, 100, 60, 60);
  set_props(b, R"({"visible":false})");
  select({a, b});
  // A hidden layer is written with "visible": false, a shown one without.
  const auto visible = [&] { return prop_text(a, "visible") + " " + prop_text(b, "visible"); };
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Show/Hide").centre());
  wait_text(visible, "null null");
  EXPECT_EQ(undo_titles().size(), ++steps);
  click(wait_for("button", "Show/Hide").centre());
  wait_text(visible, "false false");
  EXPECT_EQ(undo_titles().size(), ++steps);
}

// A mask's type from its menu, and the corner smoothing under the
// individual corners typed past its range, each one step.
TEST_F(DesignPaintsWindowTest, MaskTypeAndCornerSmoothing) {
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"isMask":true,"cornerRadius":8})");
  select({rect});
  std::size_t steps = undo_titles().size();
  wait_text([&] { return json::to_string(member(wait_for("comboBox", "Mask").node, "value")); }, R"("Alpha")");
  click(wait_for("comboBox", "Mask").centre());
  click(wait_for("menuItem", "Luminance").centre());
  wait_text([&] { return prop_text(rect, "maskType"); }, R"("luminance")");
  EXPECT_EQ(undo_titles().size(), ++steps);

  const Widget corners = wait_for("button", "Individual corners");
  if (json::to_string(member(corners.node, "toggled")) != "true") click(corners.centre());
  type_into(wait_for("button", "Corner smoothing"), "60");
  wait_text([&] { return prop_text(rect, "cornerSmoothing"); }, "0.6");
  EXPECT_EQ(undo_titles().size(), ++steps);
  type_into(wait_for("button", "Corner smoothing"), "150");
  wait_text([&] { return prop_text(rect, "cornerSmoothing"); }, "1.0");
  EXPECT_EQ(undo_titles().size(), ++steps);
}

// Add fill puts a paint on top, whose hex takes "abc"; a paint's opacity
// scrubbed from 40 to 70 is one "Opacity" step; the bottom row dragged
// above the top one moves that paint to the top.
TEST_F(DesignPaintsWindowTest, FillListAddTypeScrubAndReorder) {
  exec("file.new");
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"fills":["#112233"]})");
  select({rect});
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Add fill").centre());
  wait_text([&] { return colours(rect, "fills"); }, "#112233 #D9D9D9");
  EXPECT_EQ(undo_titles().size(), steps + 1);
  // The rows run topmost first: the new paint's hex is the first.
  std::vector<Widget> hexes = wait_for_enabled("button", "Color", 2);
  type_into(hexes[0], "abc");
  wait_text([&] { return colours(rect, "fills"); }, "#112233 #AABBCC");
  EXPECT_EQ(undo_titles().size(), steps + 2);

  exec("fill.set", R"({"ids":[)" + rect + R"(],"index":1,"opacity":0.4})");
  steps = undo_titles().size();
  // The layer's own Opacity field comes first, then one per row.
  wait_text([&] { return json::to_string(member(wait_for("button", "Opacity", 1).node, "value")); }, R"("40%")");
  const Widget paint_opacity = wait_for("button", "Opacity", 1);
  const std::array<float, 2> lead{paint_opacity.bounds[0] - 3, paint_opacity.centre()[1]};
  drag(lead, {lead[0] + 30, lead[1]}, 4);
  wait_text([&] { return json::to_string(member(wait_for("button", "Opacity", 1).node, "value")); }, R"("70%")");
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Opacity");

  // The grip is the row's left inset, 36 points left of the hex text.
  hexes = wait_for_enabled("button", "Color", 2);
  steps = undo_titles().size();
  const float grip = hexes[1].bounds[0] - 36;
  drag({grip, hexes[1].centre()[1]}, {grip, hexes[0].bounds[1] - 4}, 4);
  wait_text([&] { return colours(rect, "fills"); }, "#AABBCC #112233");
  EXPECT_EQ(undo_titles().size(), steps + 1);
}

// A stroke hidden with its eye, then removed.
TEST_F(DesignPaintsWindowTest, StrokeHideAndRemove) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 120, 80);
  const std::size_t steps = undo_titles().size();
  click(wait_for("button", "Add stroke").centre());
  wait_text([&] { return colours(rect, "strokes"); }, "#000000");
  // One eye for the fill, then one for the stroke.
  // The new stroke's rows grow the panel past the window's bottom: a frame
  // later the panel's scrollbar shows and moves the rows' buttons 14 points
  // left, so the eye is read once that has happened (read in the first
  // frame, its old centre lies right of the moved eye and the press is
  // lost).
  rest_pointer();
  frames(5);
  click(wait_for_enabled("button", "Toggle visibility", 2)[1].centre());
  wait_text([&] { return prop_text(rect, "strokes"); }, R"([{"color":"#000000","type":"solid","visible":false}])");
  EXPECT_EQ(undo_titles().size(), steps + 2);
  click(wait_for_enabled("button", "Remove", 2)[1].centre());
  wait_text([&] { return prop_text(rect, "strokes"); }, "null");
  EXPECT_EQ(colours(rect, "fills"), "#D9D9D9") << "the fill stays";
  EXPECT_EQ(undo_titles().size(), steps + 3);
}

// Two characters of an edited text selected by keys: a colour typed in the
// Fill row goes to those characters only.
TEST_F(DesignPaintsWindowTest, FillOfSelectedCharacters) {
  exec("file.new");
  const std::string text = make_text("Hello", 100, 100);
  select({text});
  select_characters(text, 2);
  (void)wait_for("button", "Use the layer's fill");
  type_into(wait_for_enabled("button", "Color", 1)[0], "ff0000");
  json::Value runs;
  for (int i = 0; i < kPanelFrames; ++i) {
    runs = prop(text, "styledRuns");
    if (runs.is_array() && !runs.as_array().empty()) break;
  }
  ASSERT_TRUE(runs.is_array() && !runs.as_array().empty()) << json::to_string(node(text));
  const json::Value& run = runs.as_array()[0];
  EXPECT_EQ(json::to_string(member(run, "start")), "0") << json::to_string(run);
  EXPECT_EQ(json::to_string(member(run, "end")), "2") << json::to_string(run);
  const json::Value fills = member(member(run, "style"), "fills");
  ASSERT_TRUE(fills.is_array() && fills.as_array().size() == 1) << json::to_string(run);
  EXPECT_EQ(json::to_string(member(fills.as_array()[0], "color")), R"({"a":1.0,"b":0.0,"g":0.0,"r":1.0})");
}

// Characters whose fills differ show "Mixed"; a click there opens the
// colour picker on those characters, and the colour typed in it becomes
// the fill of all of them.
TEST_F(DesignPaintsWindowTest, MixedFillOfSelectedCharactersOpensThePicker) {
  exec("file.new");
  const std::string text = make_text("Hello", 100, 100);
  exec("text.style", R"({"id":)" + text + R"(,"start":2,"end":5,"textFills":["#0000FF"]})");
  select({text});
  select_characters(text, 4);
  const Widget mixed = wait_for("button", "Mixed");
  const std::size_t steps = undo_titles().size();
  click(mixed.centre());
  wait_text([&] { return json::to_string(member(inspect(), "colorPicker")); },
            R"({"end":4,"id":)" + text + R"(,"kind":"textRange","start":0})");
  type_into(wait_for("button", "Hex"), "00FF00");
  // Characters 0 to 4 share the new fill; the last keeps its blue.
  auto run_fills = [&] {
    std::string out;
    const json::Value runs = prop(text, "styledRuns");
    if (!runs.is_array()) return out;
    for (const json::Value& run : runs.as_array()) {
      const json::Value fills = member(member(run, "style"), "fills");
      const json::Value colour = fills.is_array() && !fills.as_array().empty() ? member(fills.as_array()[0], "color")
                                                                             : json::Value();
      out += json::to_string(member(run, "start")) + "-" + json::to_string(member(run, "end")) + " " +
             json::to_string(colour) + ";";
    }
    return out;
  };
  wait_text(run_fills, R"(0-4 {"a":1.0,"b":0.0,"g":1.0,"r":0.0};4-5 {"a":1.0,"b":1.0,"g":0.0,"r":0.0};)");
  EXPECT_EQ(undo_titles().size(), steps + 1);
}

// The sections as they look, light and dark: Appearance with its four
// corners open; a fill list of a solid colour bound to a variable, a
// gradient and an image; and the hint over two layers whose fills differ
// only in one paint's opacity.
TEST_F(DesignPaintsWindowTest, AppearanceAndFillListScreenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    const std::string lower = new_file_in_theme(theme);
    const std::string rect = make("rectangle", 100, 100, 120, 80);
    set_props(rect, R"({"cornerRadius":[4,4,4,8]})");
    select({rect});
    click(wait_for("button", "Individual corners").centre());
    (void)wait_for("button", "Bottom left radius");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_appearance_corners_" + lower));
    click(wait_for("button", "Individual corners").centre());
    rest_pointer();

    exec("variable.createCollection", R"({"name":"Theme"})");
    exec("variable.create", R"({"collection":"Theme","name":"brand","type":"color","value":"#FF8800"})");
    const std::string painted = make("rectangle", 300, 100, 120, 80);
    set_props(painted, R"({"fills":["#112233","#445566","#778899"]})");
    exec("fill.set", R"({"ids":[)" + painted +
                         R"(],"index":1,"paint":{"type":"gradient","kind":"linear","from":[0,0.5],"to":[1,0.5],)"
                         R"("width":[0,1],"stops":[{"position":0,"color":[1,0,0,1]},{"position":1,"color":[0,0,1,1]}]}})");
    exec("fill.set", R"({"ids":[)" + painted + R"(],"index":2,"paint":{"type":"image","image":"ab12"}})");
    exec("variable.bind", R"({"ids":[)" + painted + R"(],"field":"fill","variable":"brand"})");
    select({painted});
    // Three rows: the layer's Opacity and the solid row's paint opacity
    // show at least.
    (void)wait_for_enabled("button", "Opacity", 2);
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_fill_list_" + lower));

    const std::string dimmer = make("rectangle", 500, 100, 120, 80);
    set_props(dimmer, R"({"fills":["#112233"]})");
    set_props(rect, R"({"fills":["#112233"]})");
    exec("fill.set", R"({"ids":[)" + dimmer + R"(],"index":0,"opacity":0.5})");
    select({rect, dimmer});
    (void)wait_for("listItem", "Click + to replace mixed content");
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_fill_mixed_" + lower));
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
