// The drawing tools and vector edit mode under a real mouse and keyboard:
// shapes drawn with Shift and Alt held and by a plain click, and a
// rectangle opened for vector editing by a double click, its point dragged,
// its segment bent with Ctrl, points added with the pen and ended with
// Return, nudged with the arrow keys and deleted with Delete. Input goes
// through the X server (XTEST) at a person's pace; the document and the
// vector edit state are read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputVectorTest : public RealInputWindowTest {
 protected:
  using RealInputWindowTest::RealInputWindowTest;

  // A new file at zoom 1 with no snapping at all, so that every point lands
  // where the hand put it.
  void unsnapped_file() {
    new_file();
    exec("view.snapObjects", R"({"on":false})");
    (void)wait_steady("canvas", "Canvas");
  }
  // The one layer the last gesture left selected, once it is not `before`.
  std::string drawn_after(const std::string& before) {
    std::string id;
    (void)wait_until([&] {
      const std::vector<std::string> ids = selected_ids();
      id = ids.size() == 1 && ids[0] != before ? ids[0] : "";
      return !id.empty();
    });
    return id;
  }
  json::Value state() { return exec("vector.edit.state"); }
  bool editing(const std::string& id) { return json::to_string(member(state(), "id")) == id; }
  // The page positions of the edited layer's points.
  std::vector<std::pair<double, double>> points() {
    std::vector<std::pair<double, double>> out;
    const json::Value v = member(member(state(), "overlay"), "vertices");
    if (!v.is_array()) return out;
    for (const json::Value& p : v.as_array()) out.emplace_back(number(p.as_array()[0]), number(p.as_array()[1]));
    return out;
  }
  bool has_point(double x, double y) {
    for (const auto& [px, py] : points())
      if (std::abs(px - x) < 1e-6 && std::abs(py - y) < 1e-6) return true;
    return false;
  }
  std::string selected_points() { return json::to_string(member(member(state(), "overlay"), "selectedVertices")); }
  std::string network() { return json::to_string(member(state(), "network")); }
  // Whether segment `i` of the edited layer has both handles.
  bool bent(std::size_t i) {
    const json::Value segments = member(member(state(), "network"), "segments");
    if (!segments.is_array() || segments.as_array().size() <= i) return false;
    const json::Value& s = segments.as_array()[i];
    const auto handle = [&](const char* key) {
      const json::Value t = member(s, key);
      return t.is_array() && (number(t.as_array()[0]) != 0 || number(t.as_array()[1]) != 0);
    };
    return handle("ta") && handle("tb");
  }
};

// Each shape tool's drag takes its modifiers from the hand: Shift makes a
// square and lays a line on 45 degrees, Alt centres the shape on the press;
// a click without a drag gives the tool's default size at the click. Each
// drawing is one undo step.
TEST_F(RealInputVectorTest, ShapeToolsTakeShiftAltAndAPlainClick) {
  unsnapped_file();
  struct Case {
    const char* what;
    const char* tool;
    std::array<double, 2> from, to;
    Held held;
    std::array<double, 4> box;  // x, y, width, height in the page
    const char* type;
  };
  const Case cases[] = {
      {"a drag up and left", "rectangle", {300, 100}, {240, 160}, {}, {240, 100, 60, 60}, "\"RECTANGLE\""},
      {"Shift makes a square", "rectangle", {400, 200}, {430, 150}, {.shift = true}, {400, 150, 50, 50},
       "\"RECTANGLE\""},
      {"Alt centres on the press", "ellipse", {200, 400}, {230, 420}, {.alt = true}, {170, 380, 60, 40},
       "\"ELLIPSE\""},
      {"Shift and Alt: a square about the press", "star", {600, 400}, {620, 370}, {.shift = true, .alt = true},
       {570, 370, 60, 60}, "\"STAR\""},
  };
  std::string last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("tool.set", std::string(R"({"tool":")") + c.tool + "\"}");
    const std::size_t steps = undo_steps();
    hand().drag(on_screen(c.from[0], c.from[1]), on_screen(c.to[0], c.to[1]), c.held);
    const std::string id = drawn_after(last);
    ASSERT_FALSE(id.empty()) << selection();
    EXPECT_EQ(json::to_string(member(node(id), "type")), c.type);
    EXPECT_TRUE(wait_until([&] { return box(id) == c.box; }))
        << box(id)[0] << ", " << box(id)[1] << " " << box(id)[2] << " x " << box(id)[3];
    EXPECT_EQ(undo_steps(), steps + 1);
    last = id;
  }

  // A line dragged 100 long at 50 degrees with Shift lies at 45 degrees
  // and keeps its length.
  exec("tool.set", R"({"tool":"line"})");
  const double angle = 50 * M_PI / 180;
  hand().drag(on_screen(100, 300), on_screen(100 + 100 * std::cos(angle), 300 - 100 * std::sin(angle)),
              {.shift = true});
  const std::string line = drawn_after(last);
  ASSERT_FALSE(line.empty()) << selection();
  EXPECT_NEAR(number(prop(line, "width")), 100, 1.5);
  EXPECT_NEAR(std::abs(number(prop(line, "rotation"))), 45, 1e-6) << json::to_string(node(line));
  last = line;

  // A click without a drag gives the default size at the click.
  const struct {
    const char* tool;
    std::array<double, 4> box;
  } clicks[] = {{"polygon", {700, 100, 100, 100}}, {"section", {700, 250, 400, 300}}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.tool);
    exec("tool.set", std::string(R"({"tool":")") + c.tool + "\"}");
    const std::size_t steps = undo_steps();
    hand().click(on_screen(c.box[0], c.box[1]));
    const std::string id = drawn_after(last);
    ASSERT_FALSE(id.empty()) << selection();
    EXPECT_TRUE(wait_until([&] { return box(id) == c.box; }))
        << box(id)[0] << ", " << box(id)[1] << " " << box(id)[2] << " x " << box(id)[3];
    EXPECT_EQ(undo_steps(), steps + 1);
    last = id;
  }
}

// A rectangle opened by a double click: a corner point dragged, the top
// segment bent through the hand with Ctrl, two points added with the pen
// and the path ended with Return, the selected point nudged with Shift and
// the arrow keys, deleted with Delete, and Escape leaving the mode. Every
// edit is one undo step.
TEST_F(RealInputVectorTest, PointsDraggedBentPennedNudgedAndDeletedByHand) {
  unsnapped_file();
  const std::string id = make("rectangle", 100, 100, 200, 100);
  select({id});
  hand().double_click(on_screen(200, 150));
  ASSERT_TRUE(wait_until([&] { return editing(id); })) << json::to_string(state());
  ASSERT_EQ(points().size(), 4u);

  std::size_t steps = undo_steps();
  hand().drag(on_screen(300, 200), on_screen(340, 230));
  EXPECT_TRUE(wait_until([&] { return has_point(340, 230); })) << json::to_string(points().size());
  EXPECT_TRUE(has_point(100, 100));
  EXPECT_EQ(undo_steps(), steps + 1);

  // Ctrl-dragging the middle of the top segment down bends it through the
  // hand: the segment gets handles, its ends stay.
  steps = undo_steps();
  hand().drag(on_screen(200, 100), on_screen(200, 60), {.ctrl = true});
  EXPECT_TRUE(wait_until([&] { return bent(0); })) << network();
  EXPECT_TRUE(has_point(100, 100));
  EXPECT_TRUE(has_point(340, 230));
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_LT(box(id)[1], 100) << "the curve rises above the old top edge";

  // The pen: P, two clicks on empty canvas, Return ends the path and stays
  // in the mode.
  hand().key("P");
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(state(), "tool")) == "\"pen\""; }));
  steps = undo_steps();
  hand().click(on_screen(500, 300));
  hand().click(on_screen(560, 300));
  EXPECT_TRUE(wait_until([&] { return has_point(500, 300) && has_point(560, 300); })) << network();
  EXPECT_EQ(points().size(), 6u);
  EXPECT_EQ(undo_steps(), steps + 2);
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(member(state(), "overlay"), "anchor")) == "null"; }));
  EXPECT_TRUE(editing(id)) << "Return with an open pen path keeps the mode";

  // Back to the move tool; a click picks the pen's last point, Shift+Right
  // nudges it 10, Left 1, and Delete removes it.
  hand().key("V");
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(state(), "tool")) == "\"move\""; }));
  hand().click(on_screen(560, 300));
  EXPECT_TRUE(wait_until([&] { return selected_points() == "[5]"; })) << selected_points();
  steps = undo_steps();
  hand().key("Right", {.shift = true});
  hand().key("Left");
  EXPECT_TRUE(wait_until([&] { return has_point(569, 300); })) << network();
  EXPECT_EQ(undo_steps(), steps + 2);
  hand().key("Delete");
  EXPECT_TRUE(wait_until([&] { return points().size() == 5u; })) << network();
  EXPECT_FALSE(has_point(569, 300));
  EXPECT_TRUE(has_point(500, 300));
  EXPECT_EQ(undo_steps(), steps + 3);

  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return editor_->error("engine.execute", R"({"command":"vector.edit.state"})")
                                          .find("not in vector edit mode") != std::string::npos; }));
  EXPECT_EQ(selected_ids(), std::vector<std::string>{id});
}

}  // namespace
}  // namespace sketvane::app
