// The Stroke section's weight, sides and advanced settings and the point
// settings of vector edit mode in the real editor, used as a user uses
// them: every widget is found in the accessibility tree and worked through
// synthetic input, and every change is read back from the document with
// "node.get" (or "vector.edit.state" for the points), one undo step each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class DesignStrokeWindowTest : public PanelWindowTest {
 protected:
  // Clicks the field near its right end (a narrow field's variable button
  // covers its middle while the pointer is on it), types and confirms.
  void type_at_end(const Widget& field, const std::string& text) {
    type_at({field.bounds[2] - 2, field.centre()[1]}, text);
  }
  // The widget, the right panel scrolled with the wheel until it shows
  // whole above the window's bottom edge.
  Widget shown(std::string_view role, std::string_view label) {
    Widget w = wait_for(role, label);
    for (int i = 0; i < 40 && w.bounds[3] > kScreenHeight - 40; ++i) {
      input(R"({"move":[1300,500]},{"scroll":[0,-120]})");
      frames(3);
      w = wait_for(role, label);
    }
    return w;
  }
  // Opens the drop-down and picks the entry.
  void pick(std::string_view combo, std::string_view entry) {
    click(shown("comboBox", combo).centre());
    click(wait_for("menuItem", entry).centre());
  }
  std::string combo_value(std::string_view combo) {
    return json::to_string(member(wait_for("comboBox", combo).node, "value"));
  }
  // One undo step more than `before`, titled `title` when one is given.
  void one_step(std::size_t before, std::string_view title = {}) {
    const std::vector<std::string> titles = undo_titles();
    ASSERT_EQ(titles.size(), before + 1);
    if (!title.empty()) { EXPECT_EQ(titles.front(), title); }
  }
  std::string stroked(const std::string& type, double x, double y, double w, double h) {
    return add_stroke(make(type, x, y, w, h));
  }
  // An open path through the points (a JSON list of [x, y]) with a stroke.
  std::string stroked_path(const std::string& points) {
    return add_stroke(create(R"({"type":"vector","points":)" + points + R"(,"closed":false})"));
  }
  std::string add_stroke(const std::string& id) {
    exec("stroke.add", R"({"ids":[)" + id + "]}");
    return id;
  }
};

// A typed weight, then under "Advanced stroke" a dash pattern, an end cap,
// a width profile and its flip, and a join.
TEST_F(DesignStrokeWindowTest, WeightAndAdvancedStroke) {
  exec("file.new");
  // A line is made with its stroke.
  const std::string line = make("line", 100, 100, 200, 0);
  select({line});
  std::size_t steps = undo_titles().size();
  type_at_end(wait_for("button", "Stroke weight"), "4");
  wait_text([&] { return prop_text(line, "strokeWeight"); }, "4.0");
  one_step(steps);

  click(wait_for("button", "Advanced stroke").centre());
  steps = undo_titles().size();
  pick("Stroke style", "Dash");
  wait_text([&] { return prop_text(line, "dashes"); }, "[16.0,16.0]");
  one_step(steps);

  steps = undo_titles().size();
  pick("End point", "Triangle arrow");
  wait_text([&] { return combo_value("End point"); }, R"("Triangle arrow")");
  one_step(steps);

  steps = undo_titles().size();
  pick("Width profile", "Wedge");
  wait_text([&] { return json::to_string(member(member(node(line), "widthProfile"), "preset")); }, R"("wedge")");
  one_step(steps);
  const std::string wedge = json::to_string(member(member(node(line), "widthProfile"), "points"));

  steps = undo_titles().size();
  click(shown("button", "Flip width profile").centre());
  wait_text([&] { return json::to_string(member(member(node(line), "widthProfile"), "preset")) != "\"wedge\"" ? "flipped" : ""; },
            "flipped");
  one_step(steps);
  EXPECT_NE(json::to_string(member(member(node(line), "widthProfile"), "points")), wedge);

  steps = undo_titles().size();
  pick("Join", "Round");
  wait_text([&] { return prop_text(line, "strokeJoin"); }, R"("round")");
  one_step(steps);
}

// The fields of the advanced settings, typed by hand, each one step: the
// dash and the gap of a dash list (a longer one cut to two), the miter
// angle, and a stamped brush's scatter, brought into its range; and the
// stroke position from its menu.
TEST_F(DesignStrokeWindowTest, TypedDashGapMiterAndBrushSettings) {
  exec("file.new");
  const std::string line = make("line", 100, 100, 200, 0);
  set_props(line, R"({"dashes":[4,2,1]})");
  exec("stroke.brush", R"({"ids":[)" + line + R"(],"preset":"confetti"})");
  select({line});
  const Widget advanced = wait_for("button", "Advanced stroke");
  if (json::to_string(member(advanced.node, "toggled")) != "true") click(advanced.centre());

  std::size_t steps = undo_titles().size();
  type_at_end(shown("button", "Dash"), "6");
  wait_text([&] { return prop_text(line, "dashes"); }, "[6.0,2.0]");
  one_step(steps);
  steps = undo_titles().size();
  type_at_end(shown("button", "Gap"), "-3");
  wait_text([&] { return prop_text(line, "dashes"); }, "[6.0,0.0]");
  one_step(steps);

  steps = undo_titles().size();
  type_at_end(shown("button", "Miter angle"), "60");
  wait_text([&] { return prop_text(line, "miterAngle"); }, "60.0");
  one_step(steps);

  steps = undo_titles().size();
  type_at_end(shown("button", "Brush scatter"), "9");
  wait_text([&] { return json::to_string(member(member(node(line), "brush"), "scatter")); }, "4.0");
  one_step(steps);
  EXPECT_EQ(json::to_string(member(member(node(line), "brush"), "preset")), R"("confetti")");

  steps = undo_titles().size();
  pick("Stroke position", "Outside");
  wait_text([&] { return prop_text(line, "strokeAlign"); }, R"("outside")");
  one_step(steps);
}

// "Top" from the "Individual strokes" menu puts the weight on the top side.
TEST_F(DesignStrokeWindowTest, IndividualStrokeSides) {
  exec("file.new");
  const std::string rect = stroked("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"strokeWeight":3})");
  select({rect});
  const std::size_t steps = undo_titles().size();
  click(wait_for("button", "Individual strokes").centre());
  click(wait_for("menuItem", "Top").centre());
  wait_text([&] { return prop_text(rect, "strokeSides"); }, "[3.0,0.0,0.0,0.0]");
  one_step(steps);
  // The four side fields show now.
  EXPECT_EQ(json::to_string(member(wait_for("button", "T").node, "value")), R"("3")");
}

// In vector edit mode with two points selected: a typed X moves them, a
// scrubbed corner radius is one "Edit points" step, and a mirroring is
// chosen from its menu.
TEST_F(DesignStrokeWindowTest, VectorPointFields) {
  exec("file.new");
  const std::string id = stroked_path("[[100,100],[200,100],[200,180]]");
  select({id});
  exec("vector.edit.begin", R"({"id":)" + id + "}");
  exec("vector.edit.select", R"({"vertices":[0,1]})");
  auto vertex = [&](std::size_t v, std::string_view key) {
    const json::Value vertices = member(member(exec("vector.edit.state"), "network"), "vertices");
    return json::to_string(member(vertices.as_array()[v], key));
  };
  const std::string y0 = vertex(0, "y");

  std::size_t steps = undo_titles().size();
  EXPECT_EQ(json::to_string(member(wait_for("button", "X").node, "value")), R"("100")");
  type_into(wait_for("button", "X"), "150");
  wait_text([&] { return json::to_string(member(wait_for("button", "X").node, "value")); }, R"("150")");
  one_step(steps);
  EXPECT_EQ(vertex(0, "y"), y0) << "only x moved";
  EXPECT_NE(vertex(0, "x"), vertex(1, "x")) << "the points keep their distance";

  steps = undo_titles().size();
  const Widget radius = wait_for("button", "Corner radius");
  const std::array<float, 2> lead{radius.bounds[0] - 3, radius.centre()[1]};
  drag(lead, {lead[0] + 20, lead[1]}, 4);
  wait_text([&] { return vertex(0, "radius") != "0.0" && vertex(0, "radius") != "null" ? "rounded" : vertex(0, "radius"); },
            "rounded");
  EXPECT_EQ(vertex(0, "radius"), vertex(1, "radius"));
  one_step(steps, "Edit points");

  steps = undo_titles().size();
  pick("Mirroring", "Mirror angle");
  wait_text([&] { return combo_value("Mirroring"); }, R"("Mirror angle")");
  one_step(steps);
}

// In German the stroke settings carry their German names: the weight
// field, the advanced settings' button and, under it, the end caps.
TEST_F(DesignStrokeWindowTest, TheSettingsShowInTheChosenLanguage) {
  exec("pref.language", R"({"language":"de"})");
  (void)selected_in_new_file("line", 100, 100, 200, 0);
  (void)wait_for("button", "Konturstärke");
  const Widget advanced = wait_for("button", "Erweiterte Kontur");
  if (json::to_string(member(advanced.node, "toggled")) != "true") click(advanced.centre());
  click(shown("comboBox", "Endpunkt").centre());
  (void)wait_for("menuItem", "Dreieckspfeil");
}

// How the stroke settings look, light and dark: the advanced settings of a
// dashed brush stroke, its cap and brush menus open, and the point settings
// of two points in vector edit mode.
TEST_F(DesignStrokeWindowTest, Screenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    const std::string lower = new_file_in_theme(theme);
    const std::string line = make("line", 100, 100, 200, 0);
    set_props(line, R"({"strokeWeight":4,"dashes":[8,4]})");
    exec("stroke.brush", R"({"ids":[)" + line + R"(],"preset":"dots"})");
    select({line});
    // "Advanced stroke" is the window's: the second pass finds it open.
    const Widget advanced = wait_for("button", "Advanced stroke");
    if (json::to_string(member(advanced.node, "toggled")) != "true") click(advanced.centre());
    (void)shown("comboBox", "End point");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_stroke_advanced_" + lower));

    for (const std::string_view menu : {"End point", "Brush"}) {
      const Widget combo = shown("comboBox", menu);
      click(combo.centre());
      (void)wait_for("menuItem", menu == "Brush" ? "Confetti" : "Diamond");
      rest_pointer();
      const std::string name = menu == "Brush" ? "design_stroke_brush_menu_" : "design_stroke_cap_menu_";
      ASSERT_NO_FATAL_FAILURE(expect_scene(name + lower));
      // A second click on the drop-down closes its menu.
      click(combo.centre());
    }

    const std::string vector = stroked_path("[[100,300],[200,300],[200,380]]");
    select({vector});
    exec("vector.edit.begin", R"({"id":)" + vector + "}");
    exec("vector.edit.select", R"({"vertices":[0,1]})");
    (void)wait_for("comboBox", "Mirroring");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_vector_points_" + lower));
    exec("vector.edit.end");
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
