// The Design panel of the real editor, driven as a user drives it: fields,
// buttons and menus are found by role and label in the accessibility tree
// that "ui.inspect" reports, clicked, typed into and dragged through
// "ui.input", and the document is read back through the control protocol.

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

constexpr int kFrames = kPanelFrames;

using Found = Widget;

class DesignPanelWindowTest : public PanelWindowTest {
 protected:
  // A sweep in degrees as node.get reports it (a full ellipse reports none).
  double sweep(const std::string& id) {
    const json::Value arc = prop(id, "arc");
    return arc.is_object() ? number(member(arc, "sweep")) : 360.0;
  }

  // Presses on the field's lead (left of its value), moves by the steps in
  // turn, a few frames each, and leaves the button down.
  void press_lead(const Found& field) {
    const std::array<float, 2> lead{field.bounds[0] - 12, field.centre()[1]};
    input(R"({"move":)" + at(lead) + "}");
    frames(2);
    input(R"({"down":)" + at(lead) + "}");
    frames(2);
    lead_ = lead;
  }
  void drag_by(float dx) {
    lead_[0] += dx;
    input(R"({"move":)" + at(lead_) + "}");
    frames(3);
  }
  void release() {
    input(R"({"up":)" + at(lead_) + "}");
    frames(3);
  }
  std::array<float, 2> lead_{};

  // Waits, a frame per question, until the layer's value under `key` (a
  // member path such as {"layout", "gap"}) reads `want`.
  json::Value wait_value(const std::string& id, std::vector<std::string_view> path, const std::string& want) {
    json::Value v;
    for (int i = 0; i < kFrames; ++i) {
      v = editor_->result("node.get", R"({"id":)" + id + "}");
      for (std::string_view key : path) v = member(v, key);
      if (json::to_string(v) == want) return v;
    }
    ADD_FAILURE() << "waited for " << want << ", have " << json::to_string(v);
    return v;
  }

  // Shows page point (500, 350) at the canvas centre at zoom 1 and reads
  // back the view and the canvas rectangle for `to_screen`.
  void show_page_at_zoom_1() {
    exec("view.set", R"({"zoom":1,"cx":500,"cy":350})");
    frames(3);
    const json::Value view = exec("view.get");
    const json::Value canvas = member(member(editor_->result("ui.inspect"), "canvas"), "rect");
    ASSERT_TRUE(canvas.is_array() && canvas.as_array().size() == 4) << json::to_string(canvas);
    canvas_left_ = number(canvas.as_array()[0]);
    canvas_top_ = number(canvas.as_array()[1]);
    zoom_ = number(member(view, "zoom"));
    page_x0_ = number(member(view, "cx")) - number(member(view, "vw")) / (2 * zoom_);
    page_y0_ = number(member(view, "cy")) - number(member(view, "vh")) / (2 * zoom_);
  }
  std::array<float, 2> to_screen(double px, double py) const {
    return {static_cast<float>((px - page_x0_) * zoom_ + canvas_left_),
            static_cast<float>((py - page_y0_) * zoom_ + canvas_top_)};
  }
  double canvas_left_ = 0, canvas_top_ = 0, zoom_ = 1, page_x0_ = 0, page_y0_ = 0;

  // Press at `from` and move to `to` in steps, a few frames each, leaving
  // the button down; Alt held on every event when asked.
  void press_and_move(std::array<float, 2> from, std::array<float, 2> to, bool alt) {
    const std::string mods = alt ? R"(,"alt":true)" : "";
    input(R"({"move":)" + at(from) + mods + "}");
    frames(2);
    input(R"({"down":)" + at(from) + mods + "}");
    frames(2);
    for (int step = 1; step <= 4; ++step) {
      const float t = static_cast<float>(step) / 4;
      input(R"({"move":)" + at({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t}) + mods + "}");
      frames(2);
    }
  }
  void release_at(std::array<float, 2> to, bool alt) {
    input(R"({"up":)" + at(to) + (alt ? R"(,"alt":true)" : "") + "}");
    frames(3);
  }

  std::string first_child(const std::string& id) {
    const json::Value children = prop(id, "children");
    EXPECT_TRUE(children.is_array() && !children.as_array().empty()) << json::to_string(children);
    if (!children.is_array() || children.as_array().empty()) return "0";
    const json::Value& c = children.as_array()[0];
    return c.is_object() ? std::to_string(member(c, "id").as_u64()) : std::to_string(c.as_u64());
  }

  // A frame at (100, 100) holding two rectangles.
  std::string frame_with_two() {
    const std::string frame = make("frame", 100, 100, 300, 200);
    for (int i = 0; i < 2; ++i) {
      exec("node.create", R"({"type":"rectangle","parent":)" + frame + R"(,"width":40,"height":30})");
    }
    return frame;
  }
};

// A star's Count field: a click starts typing, 7.5 and Enter set 8 points
// in one undo step under the command's title.
TEST_F(DesignPanelWindowTest, TypedCountIsOneStep) {
  const std::string star = selected_in_new_file("star", 100, 100, 200, 200);
  const Found count = wait_for("button", "Count");
  EXPECT_EQ(json::to_string(member(count.node, "value")), R"("5")") << json::to_string(count.node);
  const std::size_t steps = undo_titles().size();

  click(count.centre());
  frames(3);
  input(R"({"text":"7.5"})");
  frames(3);
  input(R"({"key":"Enter"})");
  int waited = 0;
  while (number(prop(star, "pointCount")) != 8)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(star, "pointCount"));
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Set properties") << "the step of node.set";
  EXPECT_EQ(json::to_string(member(wait_for("button", "Count").node, "value")), R"("8")");
}

// Scrubbing an ellipse's sweep over several frames changes it live and
// leaves one "Edit" step, which one undo reverts.
TEST_F(DesignPanelWindowTest, ScrubbedSweepIsOneEditStep) {
  const std::string ellipse = selected_in_new_file("ellipse", 100, 100, 200, 200);
  const Found field = wait_for("button", "Arc sweep");
  const std::size_t steps = undo_titles().size();
  press_lead(field);
  drag_by(-10);
  drag_by(-10);
  const double during = sweep(ellipse);
  drag_by(-10);
  release();
  EXPECT_LT(during, 360.0) << "the drag changes the layer as it goes";
  EXPECT_NEAR(sweep(ellipse), 70 * 3.6, 1e-6) << "30 points left of a full sweep";
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");
  exec("edit.undo");
  EXPECT_EQ(sweep(ellipse), 360.0);
}

// The selection changes while the field is dragged: the drag ends there,
// the newly selected layer is left alone, and the next edit is a step of
// its own.
TEST_F(DesignPanelWindowTest, ChangingTheSelectionEndsTheScrub) {
  exec("file.new");
  const std::string first = make("ellipse", 100, 100, 200, 200);
  const std::string second = make("ellipse", 400, 100, 200, 200);
  select({first});
  const Found field = wait_for("button", "Arc sweep");
  const std::size_t steps = undo_titles().size();
  press_lead(field);
  drag_by(-20);
  select({second});
  drag_by(-20);
  release();
  EXPECT_NEAR(sweep(first), 80 * 3.6, 1e-6);
  EXPECT_EQ(sweep(second), 360.0) << "the drag did not carry over";
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");

  click(wait_for("button", "Arc sweep").centre());
  frames(3);
  input(R"({"text":"50"})");
  frames(3);
  input(R"({"key":"Enter"})");
  int waited = 0;
  while (sweep(second) != 180.0) ASSERT_LT(++waited, kFrames) << sweep(second);
  titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 2);
  EXPECT_EQ(titles.front(), "Set properties");
}

// The kind menus: a group becomes a frame; a frame takes a phone's size;
// the swap button turns it.
TEST_F(DesignPanelWindowTest, KindMenusConvertAndSize) {
  exec("file.new");
  const std::string a = make("rectangle", 100, 100, 50, 50);
  const std::string b = make("rectangle", 200, 100, 50, 50);
  select({a, b});
  const json::Value grouped = exec("object.group");
  int waited = 0;
  std::string group;
  for (;;) {
    const json::Value selection = member(editor_->result("document.inspect"), "selection");
    if (selection.is_array() && selection.as_array().size() == 1) {
      group = std::to_string(selection.as_array()[0].as_u64());
      break;
    }
    ASSERT_LT(++waited, kFrames) << json::to_string(grouped);
  }
  click(wait_for("comboBox", "Group").centre());
  click(wait_for("checkMenuItem", "Frame").centre());
  waited = 0;
  while (json::to_string(prop(group, "type")) != R"("FRAME")")
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "type"));

  const std::size_t steps = undo_titles().size();
  click(wait_for("comboBox", "Frame").centre());
  const Found phone = wait_for("menuItem", "iPhone 16");
  click(phone.centre());
  waited = 0;
  while (number(prop(group, "width")) != 393)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "width"));
  EXPECT_EQ(number(prop(group, "height")), 852);
  EXPECT_EQ(undo_titles().size(), steps + 1) << "one node.set";

  click(wait_for("button", "Swap orientation").centre());
  waited = 0;
  while (number(prop(group, "width")) != 852)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "width"));
  EXPECT_EQ(number(prop(group, "height")), 393);
}

// Menus stay inside the window: the frame menu, wider than the panel it
// opens from, is moved in from the right edge; a layout grid's type menu
// opened near the bottom edge shows above its field.
TEST_F(DesignPanelWindowTest, MenusStayInsideTheWindow) {
  const auto inside = [](const Found& w) {
    return w.bounds[0] >= 0 && w.bounds[1] >= 0 && w.bounds[2] <= kScreenWidth && w.bounds[3] <= kScreenHeight;
  };
  const std::string frame = selected_in_new_file("frame", 100, 100, 400, 300);
  const Found kind = wait_for("comboBox", "Frame");
  click(kind.centre());
  const Found phone = wait_for("menuItem", "iPhone 16");
  const Found ticked = wait_for("checkMenuItem", "Frame");
  EXPECT_GT(kind.bounds[0] + 260, kScreenWidth) << "the menu would cross the right edge where it is anchored";
  for (const Found& w : {phone, ticked}) EXPECT_TRUE(inside(w)) << json::to_string(w.node);
  EXPECT_GE(ticked.bounds[1], kind.bounds[3]) << "still below its field";
  click(kind.centre());
  frames(2);

  // The panel is scrolled until the Layout grid section starts in the upper
  // half of the window, so that its grids have room to reach the bottom.
  for (int turn = 0; turn < 40; ++turn) {
    const std::optional<Found> add = find_in(a11y(), "button", "Add layout grid");
    if (!add || add->bounds[1] < kScreenHeight / 2) break;
    input(R"({"move":[1300,600]},{"scroll":[0,-120]})");
    frames(3);
  }
  // Grids are added until the last type field sits near the bottom edge,
  // with no room below it for its three entries.
  std::optional<Found> lowest;
  for (int added = 0; added < 40; ++added) {
    const std::optional<Found> add = find_in(a11y(), "button", "Add layout grid");
    ASSERT_TRUE(add) << "the Layout grid section shows";
    click(add->centre());
    frames(3);
    const json::Value nodes = a11y();
    lowest.reset();
    for (int n = 0; auto w = find_in(nodes, "comboBox", "Layout grid type", n); ++n) {
      if (w->bounds[3] <= kScreenHeight && (!lowest || w->bounds[1] > lowest->bounds[1])) lowest = w;
    }
    if (lowest && lowest->bounds[3] > kScreenHeight - 60) break;
  }
  ASSERT_TRUE(lowest && lowest->bounds[3] > kScreenHeight - 60) << json::to_string(a11y());
  click(lowest->centre());
  (void)wait_for("menuItem", "Rows");
  for (const char* entry : {"Grid", "Columns", "Rows"}) {
    const Found w = wait_for("menuItem", entry);
    EXPECT_TRUE(inside(w)) << entry << " " << json::to_string(w.node);
    EXPECT_LE(w.bounds[3], lowest->bounds[1]) << entry << " shows above its field";
  }
}

// The right panel is the properties region: a jump there gives the
// keyboard focus to one of its controls, and the focus reports the region.
TEST_F(DesignPanelWindowTest, TheRightPanelIsThePropertiesRegion) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 100, 80);
  (void)wait_for("button", "Width");
  editor_->result("ui.set", R"({"focusRegion":"properties"})");
  const double panel = number(member(member(editor_->result("ui.inspect"), "panels"), "right"));
  json::Value focus;
  std::optional<Found> focused;
  for (int i = 0; i < kFrames && !focused; ++i) {
    focus = member(editor_->result("ui.inspect"), "focus");
    const json::Value control = member(focus, "control");
    if (!control.is_string() || control.as_string().empty()) continue;
    // The toolbar's mode switch shares the tabs' names; the focused control
    // is the one of that name in the right panel.
    const json::Value nodes = a11y();
    for (const char* role : {"button", "comboBox", "toggleButton", "heading"}) {
      for (int n = 0; !focused; ++n) {
        const std::optional<Found> w = find_in(nodes, role, control.as_string(), n);
        if (!w) break;
        if (w->bounds[0] >= kScreenWidth - panel - 1) focused = w;
      }
    }
  }
  EXPECT_EQ(json::to_string(member(focus, "region")), R"("properties")") << json::to_string(focus);
  ASSERT_TRUE(focused) << "the focused control lies in the right panel: " << json::to_string(focus);
}

// The tab row switches the body; the play control presents the frame, and
// Escape brings the editor back.
TEST_F(DesignPanelWindowTest, TabsAndThePlayControl) {
  exec("file.new");
  exec("node.create", R"({"type":"frame","x":0,"y":0,"width":200,"height":200})");
  click(wait_for("button", "Prototype").centre());
  int waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "rightTab")) != R"("Prototype")") {
    ASSERT_LT(++waited, kFrames);
  }
  const Found play = wait_for("button", "Present");
  EXPECT_NE(json::to_string(member(play.node, "disabled")), "true") << json::to_string(play.node);
  click(play.centre());
  waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "presenting")) != "true") ASSERT_LT(++waited, kFrames);
  editor_->result("ui.input", R"({"events":[{"key":"Escape"}]})");
  waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "presenting")) != "false") ASSERT_LT(++waited, kFrames);
  const Found share = wait_for("button", "Share");
  EXPECT_NE(json::to_string(member(share.node, "disabled")), "true") << "the Share button opens its popover";
  click(wait_for("button", "Design").centre());
  waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "rightTab")) != R"("Design")") {
    ASSERT_LT(++waited, kFrames);
  }
}

// The Dimensions block: a typed W is one "node.set" step, a scrubbed H one
// "Edit" step, and with the proportions locked a typed W scales H too.
TEST_F(DesignPanelWindowTest, DimensionsTypedScrubbedAndLocked) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 100, 80);
  const std::size_t steps = undo_titles().size();
  type_into(wait_for("button", "Width"), "120");
  wait_value(rect, {"width"}, "120.0");
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Set properties");

  press_lead(wait_for("button", "Height"));
  drag_by(10);
  drag_by(10);
  release();
  EXPECT_NEAR(number(prop(rect, "height")), 100, 1e-6) << "20 points right of 80";
  titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 2);
  EXPECT_EQ(titles.front(), "Edit");

  click(wait_for("button", "Constrain proportions").centre());
  int waited = 0;
  while (json::to_string(member(wait_for("button", "Constrain proportions").node, "toggled")) != "true")
    ASSERT_LT(++waited, kFrames) << "the lock shows on";
  type_into(wait_for("button", "Width"), "240");
  wait_value(rect, {"width"}, "240.0");
  EXPECT_NEAR(number(prop(rect, "height")), 200, 1e-6) << "the ratio of 120 × 100 kept";
  EXPECT_EQ(undo_titles().size(), steps + 4);
}

// A typed expression sets the width in one step; a division by zero (even
// one whose infinite result would vanish in the rest of the sum) and an
// exponent the fields do not read are refused and change nothing.
TEST_F(DesignPanelWindowTest, TypedArithmeticAndRefusedEntries) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 100, 80);
  const std::size_t steps = undo_titles().size();
  type_into(wait_for("button", "Width"), "100/4+5");
  wait_value(rect, {"width"}, "30.0");
  ASSERT_EQ(undo_titles().size(), steps + 1);
  for (const char* refused : {"1/(2-2)", "1/0", "5+1/(1/0)", "1e3"}) {
    type_into(wait_for("button", "Width"), refused);
    frames(3);
    EXPECT_EQ(json::to_string(prop(rect, "width")), "30.0") << refused;
    EXPECT_EQ(undo_titles().size(), steps + 1) << refused;
  }
  // The field still takes a good entry afterwards.
  type_into(wait_for("button", "Width"), "*2");
  wait_value(rect, {"width"}, "60.0");
  EXPECT_EQ(undo_titles().size(), steps + 2);
}

// Auto layout from the panel: the header's Plus adds it, a click on the
// selected direction again leaves no step, a cell of the alignment grid
// and a typed padding and gap are one step each.
TEST_F(DesignPanelWindowTest, AutoLayoutFromThePanel) {
  exec("file.new");
  const std::string frame = frame_with_two();
  select({frame});
  std::size_t steps = undo_titles().size();
  click(wait_for("button", "Add auto layout").centre());
  (void)wait_for("heading", "Auto layout");
  EXPECT_TRUE(member(prop(frame, "layout"), "mode").is_string()) << json::to_string(prop(frame, "layout"));
  ASSERT_EQ(undo_titles().size(), steps + 1);

  click(wait_for("button", "Horizontal").centre());
  wait_value(frame, {"layout", "mode"}, R"("horizontal")");
  set_props(frame, R"({"paddingHorizontal":0,"paddingVertical":0})");
  steps = undo_titles().size();
  click(wait_for("button", "Horizontal").centre());
  frames(3);
  EXPECT_EQ(undo_titles().size(), steps) << "the selected segment again changes nothing";

  click(wait_for("button", "Align middle center").centre());
  wait_value(frame, {"layout", "mainAlign"}, R"("center")");
  EXPECT_EQ(json::to_string(member(prop(frame, "layout"), "crossAlign")), R"("center")");
  EXPECT_EQ(undo_titles().size(), steps + 1);

  type_into(wait_for("button", "Horizontal padding"), "12");
  const json::Value padding = wait_value(frame, {"layout", "padding"}, "[0.0,12.0,0.0,12.0]");
  type_into(wait_for("button", "Gap between items"), "-8");
  wait_value(frame, {"layout", "gap"}, "-8.0");
  EXPECT_EQ(undo_titles().size(), steps + 3);
  exec("edit.undo");
  EXPECT_EQ(json::to_string(member(prop(frame, "layout"), "padding")), json::to_string(padding))
      << "one undo takes back the gap alone";
}

// A grid frame: typed Columns 3; a child's typed Column 3 pins it to
// column index 2 and its shown row.
TEST_F(DesignPanelWindowTest, GridCountsAndACellFromThePanel) {
  exec("file.new");
  const std::string frame = frame_with_two();
  exec("layout.add", R"({"ids":[)" + frame + "]}");
  set_props(frame, R"({"layout":"grid"})");
  select({frame});
  type_into(wait_for("button", "Columns"), "3");
  wait_value(frame, {"layout", "gridColumns"}, "3");
  (void)wait_for("comboBox", "Column sizes");

  const std::string child = first_child(frame);
  select({child});
  const std::size_t steps = undo_titles().size();
  type_into(wait_for("button", "Column"), "3");
  wait_value(child, {"gridCell", "column"}, "2");
  EXPECT_EQ(json::to_string(member(prop(child, "gridCell"), "anchored")), "true");
  EXPECT_EQ(undo_titles().size(), steps + 1);
  (void)wait_for("button", "Place automatically");
}

// The panel as it looks, light and dark: a star selected, and a frame's
// menu of sizes open.
TEST_F(DesignPanelWindowTest, PanelScreenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    exec("file.new");
    exec("view.theme" + theme);
    const std::string star = make("star", 100, 100, 200, 200);
    select({star});
    (void)wait_for("button", "Count");
    const std::string lower = theme == "Light" ? "light" : "dark";
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_panel_star_" + lower));

    const std::string frame = make("frame", 400, 100, 200, 200);
    select({frame});
    click(wait_for("comboBox", "Frame").centre());
    (void)wait_for("menuItem", "iPhone 16");
    ASSERT_NO_FATAL_FAILURE(expect_scene("design_panel_frame_menu_" + lower));
    input(R"({"key":"Escape"})");
    frames(2);
    exec("file.close", R"({"force":true})");
  }
}

// The Layout section as it looks, light and dark: a stack, a wrapped
// stack, a grid with its track editor, and a selected instance with its
// disabled blocks.
TEST_F(DesignPanelWindowTest, LayoutSectionScreenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    const std::string lower = new_file_in_theme(theme);
    const std::string frame = frame_with_two();
    exec("layout.add", R"({"ids":[)" + frame + "]}");
    exec("node.set", R"({"ids":[)" + frame +
                         R"(],"props":{"layout":"horizontal","gap":12,"paddingHorizontal":16,"paddingVertical":8}})");
    select({frame});
    (void)wait_for("button", "Gap between items");
    ASSERT_NO_FATAL_FAILURE(expect_scene("layout_section_stack_" + lower));

    set_props(frame, R"({"wrap":true,"contentAlign":"spaceBetween"})");
    (void)wait_for("button", "Gap between rows");
    ASSERT_NO_FATAL_FAILURE(expect_scene("layout_section_wrapped_" + lower));

    set_props(frame, R"({"layout":"grid","gridColumns":3})");
    (void)wait_for("comboBox", "Row sizes");
    ASSERT_NO_FATAL_FAILURE(expect_scene("layout_section_grid_" + lower));

    set_props(frame, R"({"layout":"horizontal"})");
    exec("component.create", R"({"ids":[)" + frame + "]}");
    const json::Value made = exec("instance.create", R"({"component":)" + frame + R"(,"x":500,"y":100})");
    ASSERT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    select({std::to_string(member(made, "id").as_u64())});
    const Found vertical = wait_for("button", "Vertical");
    EXPECT_EQ(json::to_string(member(vertical.node, "disabled")), "true") << json::to_string(vertical.node);
    // The pointer rests on the disabled direction row: its hover text shows.
    input(R"({"move":)" + at(vertical.centre()) + "}");
    frames(3);
    ASSERT_NO_FATAL_FAILURE(expect_scene("layout_section_instance_" + lower));
    exec("file.close", R"({"force":true})");
  }
}

// "*2" typed into W over three layers of different widths doubles each
// one's own width in one "Edit" step that one undo takes back.
TEST_F(DesignPanelWindowTest, ArithmeticOverMixedWidths) {
  exec("file.new");
  const std::vector<std::string> ids{make("rectangle", 100, 100, 100, 40), make("rectangle", 100, 200, 200, 40),
                                     make("rectangle", 100, 300, 50.5, 40)};
  select(ids);
  const Found width = wait_for("button", "Width");
  EXPECT_EQ(json::to_string(member(width.node, "value")), R"("Mixed")") << json::to_string(width.node);
  const std::size_t steps = undo_titles().size();
  type_into(width, "*2");
  wait_value(ids[2], {"width"}, "101.0");
  EXPECT_EQ(json::to_string(prop(ids[0], "width")), "200.0");
  EXPECT_EQ(json::to_string(prop(ids[1], "width")), "400.0");
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");
  exec("edit.undo");
  EXPECT_EQ(json::to_string(prop(ids[0], "width")), "100.0");
  EXPECT_EQ(json::to_string(prop(ids[1], "width")), "200.0");
  EXPECT_EQ(json::to_string(prop(ids[2], "width")), "50.5");
}

// The Position section: "Align left" on two layers in a frame, a typed X,
// and "Left & right" from the horizontal constraint menu.
TEST_F(DesignPanelWindowTest, AlignPositionAndConstraints) {
  exec("file.new");
  const std::string frame = make("frame", 100, 100, 400, 300);
  std::vector<std::string> kids;
  for (const char* x : {"30", "90"}) {
    const json::Value made = exec("node.create", R"({"type":"rectangle","parent":)" + frame + R"(,"x":)" + x +
                                                     R"(,"y":20,"width":40,"height":30})");
    kids.push_back(std::to_string(member(made, "id").as_u64()));
  }
  select(kids);
  click(wait_for("button", "Align left").centre());
  wait_value(kids[1], {"x"}, "30.0");

  type_into(wait_for("button", "X"), "120");
  wait_value(kids[0], {"x"}, "120.0");
  EXPECT_EQ(json::to_string(prop(kids[1], "x")), "120.0");

  exec("node.set", R"({"ids":[)" + kids[1] + R"(],"props":{"constraints":{"vertical":"bottom"}}})");
  const Found horizontal = wait_for("comboBox", "Horizontal constraint");
  EXPECT_EQ(json::to_string(member(horizontal.node, "value")), R"("Mixed")") << "the pair differs, so both mix";
  EXPECT_EQ(json::to_string(member(wait_for("comboBox", "Vertical constraint").node, "value")), R"("Mixed")");
  rest_pointer();
  ASSERT_NO_FATAL_FAILURE(expect_scene("position_section_constraints"));
  click(horizontal.centre());
  click(wait_for("menuItem", "Left & right").centre());
  wait_value(kids[0], {"constraints", "horizontal"}, R"("leftRight")");
  EXPECT_EQ(json::to_string(member(prop(kids[1], "constraints"), "horizontal")), R"("leftRight")");
  EXPECT_EQ(json::to_string(member(prop(kids[1], "constraints"), "vertical")), R"("bottom")");
}

// A frame gets a layout grid from the section header, turned into columns
// from its type menu; its settings open under the row and take a count.
TEST_F(DesignPanelWindowTest, LayoutGridFromThePanel) {
  // Waits until the first grid's `key` reads `want`.
  auto wait_grid = [this](const std::string& frame, std::string_view key, const std::string& want) {
    std::string have;
    for (int i = 0; i < kFrames; ++i) {
      const json::Value grids = prop(frame, "grids");
      have = grids.is_array() && !grids.as_array().empty() ? json::to_string(member(grids.as_array()[0], key)) : "";
      if (have == want) return;
    }
    ADD_FAILURE() << "waited for " << key << " " << want << ", have " << have;
  };
  const std::string frame = selected_in_new_file("frame", 100, 100, 400, 300);
  // The panel is scrolled until the Layout grid section starts in the upper
  // half of the window, with room below it for the grid and its settings.
  for (int turn = 0; turn < 40; ++turn) {
    const std::optional<Found> add = find_in(a11y(), "button", "Add layout grid");
    if (!add || add->bounds[1] < kScreenHeight / 2) break;
    input(R"({"move":[1300,600]},{"scroll":[0,-120]})");
    frames(3);
  }
  click(wait_for("button", "Add layout grid").centre());
  wait_grid(frame, "kind", R"("grid")");
  click(wait_for("comboBox", "Layout grid type").centre());
  click(wait_for("menuItem", "Columns").centre());
  wait_grid(frame, "kind", R"("columns")");
  click(wait_for("button", "Layout grid settings").centre());
  const Found count = wait_for("button", "Count");
  rest_pointer();
  ASSERT_NO_FATAL_FAILURE(expect_scene("layout_grid_settings"));
  const std::size_t steps = undo_titles().size();
  type_into(count, "12");
  wait_grid(frame, "count", "12");
  EXPECT_EQ(undo_titles().size(), steps + 1);
}

// With the Scale tool the Scale section shows; a typed factor of 2 scales
// the layer about the anchor.
TEST_F(DesignPanelWindowTest, ScaleSectionWithTheScaleTool) {
  const std::string rect = selected_in_new_file("rectangle", 100, 100, 100, 80);
  exec("tool.scale");
  exec("tool.scaleAnchor", R"({"anchor":"tl"})");
  type_into(wait_for("button", "Scale factor"), "2");
  wait_value(rect, {"width"}, "200.0");
  EXPECT_EQ(json::to_string(prop(rect, "height")), "160.0");
  EXPECT_EQ(json::to_string(prop(rect, "x")), "100.0") << "the top-left corner stays";
}

// Ruler guides as a user drags them: out of the top ruler into a frame
// (a guide of the frame, in its coordinates), duplicated by an Alt drag,
// and the duplicate dragged back onto the ruler, which removes it.
TEST_F(DesignPanelWindowTest, GuidesDraggedFromTheRuler) {
  exec("file.new");
  exec("view.rulers", R"({"on":true})");
  const std::string frame = make("frame", 300, 200, 400, 300);
  exec("select.none");
  frames(3);
  ASSERT_NO_FATAL_FAILURE(show_page_at_zoom_1());
  auto screen = [&](double px, double py) { return to_screen(px, py); };
  const double top = canvas_top_;
  auto guides = [&] { return json::to_string(saved_guides(*editor_, scratch_.path, std::stoull(frame))); };
  auto wait_guides = [&](const std::string& want) {
    for (int i = 0; i < kFrames && guides() != want; ++i) {
    }
    EXPECT_EQ(guides(), want);
  };
  auto drag = [&](std::array<float, 2> from, std::array<float, 2> to, bool shot = false, bool alt = false) {
    press_and_move(from, to, alt);
    if (shot) {
      ASSERT_NO_FATAL_FAILURE(expect_scene("guide_drag_preview"));
    }
    release_at(to, alt);
  };

  const std::array<float, 2> ruler{screen(500, 0)[0], static_cast<float>(top + 10)};
  drag(ruler, screen(500, 350), true);
  wait_guides(R"([{"offset":150.0,"vertical":false}])");

  drag(screen(450, 350), screen(450, 400), false, true);
  wait_guides(R"([{"offset":150.0,"vertical":false},{"offset":200.0,"vertical":false}])");

  drag(screen(450, 400), ruler);
  wait_guides(R"([{"offset":150.0,"vertical":false}])");
}

// With Alt held while a guide is dragged out of the left ruler into a
// frame, the canvas shows (and reports) the distances from the guide to
// the child's edge on its left and the frame's edge on its right; the
// release makes the guide and clears them.
TEST_F(DesignPanelWindowTest, AltShowsTheDistancesOfADraggedGuide) {
  exec("file.new");
  exec("view.rulers", R"({"on":true})");
  const std::string frame = make("frame", 300, 200, 400, 300);
  exec("node.create", R"({"type":"rectangle","parent":)" + frame + R"(,"x":40,"y":60,"width":100,"height":80})");
  exec("select.none");
  frames(3);
  ASSERT_NO_FATAL_FAILURE(show_page_at_zoom_1());
  auto distances = [&] {
    return json::to_string(member(member(editor_->result("ui.inspect"), "canvas"), "guideDistances"));
  };
  auto wait_distances = [&](const std::string& want) {
    for (int i = 0; i < kFrames && distances() != want; ++i) {
    }
    EXPECT_EQ(distances(), want);
  };
  const std::array<float, 2> ruler{static_cast<float>(canvas_left_ + 10), to_screen(0, 350)[1]};
  const std::array<float, 2> inside = to_screen(500, 350);

  press_and_move(ruler, inside, false);
  wait_distances("[]");
  input(R"({"hold":{"alt":true}})");
  wait_distances(R"([{"dashed":false,"label":"60","x0":440.0,"x1":500.0,"y0":300.0,"y1":300.0},)"
                 R"({"dashed":false,"label":"200","x0":500.0,"x1":700.0,"y0":350.0,"y1":350.0}])");
  ASSERT_NO_FATAL_FAILURE(expect_scene("guide_drag_distances"));
  release_at(inside, true);
  input(R"({"hold":{}})");
  wait_distances("[]");
  EXPECT_EQ(json::to_string(saved_guides(*editor_, scratch_.path, std::stoull(frame))),
            R"([{"offset":200.0,"vertical":true}])");
}

// Select-all on a page of 2^15 rectangles: the Design tab sums up so long a
// selection (and the canvas and layers panel read it) within the frame and
// shows it; the selection changes back and forth, and the editor, told to
// quit in the frame right after the last select-all, ends by itself and
// cleanly (checked as every test here ends).
TEST_F(DesignPanelWindowTest, QuitsRightAfterSummingUpALongSelection) {
  (void)selected_in_new_file("rectangle", 100, 100, 10, 10);
  for (int i = 0; i < 15; ++i) {
    exec("select.all");
    exec("edit.duplicate");
  }
  exec("select.all");
  ASSERT_EQ(member(status(), "selection").as_array().size(), std::size_t{1} << 15);
  (void)wait_for("comboBox", "Rectangles");
  for (int round = 0; round < 3; ++round) {
    exec("select.none");
    exec("select.all");
  }
}

}  // namespace
}  // namespace sketvane::app
