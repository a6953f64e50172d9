// The drawing tools and vector edit mode under a real mouse and keyboard:
// shapes drawn with Shift and Alt held and by a plain click, and a
// rectangle opened for vector editing by a double click, its point dragged,
// its segment bent with Ctrl, points added with the pen and ended with
// Return, nudged with the arrow keys and deleted with Delete. Input goes
// through the X server (XTEST) at a person's pace; the document and the
// vector edit state are read back through the control protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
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
  // A 200 by 100 rectangle at (100, 100) on a fresh unsnapped file, opened
  // in vector edit mode by a double click in its middle; empty when the
  // mode did not open.
  std::string rectangle_in_vector_edit() {
    unsnapped_file();
    const std::string id = make("rectangle", 100, 100, 200, 100);
    select({id});
    hand().double_click(on_screen(200, 150));
    if (!wait_until([&] { return editing(id); })) {
      ADD_FAILURE() << "vector edit mode did not open: " << json::to_string(state());
      return {};
    }
    return id;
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
  // Whether the layer is being edited; asked while the editor may still be
  // on its way into vector edit mode, so a refusal is an answer, not a
  // failure.
  bool editing(const std::string& id) {
    auto reply = editor_->call("engine.execute", R"({"command":"vector.edit.state"})");
    const json::Value* result = reply ? reply->find("result") : nullptr;
    return result && json::to_string(member(*result, "id")) == id;
  }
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
  std::vector<std::string> children(const std::string& id) {
    std::vector<std::string> out;
    const json::Value k = member(node(id), "children");
    if (k.is_array())
      for (const json::Value& c : k.as_array()) out.push_back(json::to_string(member(c, "id")));
    return out;
  }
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
    EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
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
  EXPECT_TRUE(wait_until([&] {
    return std::abs(number(prop(line, "width")) - 100) < 1.5 &&
           std::abs(std::abs(number(prop(line, "rotation"))) - 45) < 1e-6;
  })) << json::to_string(node(line));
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
    EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
    last = id;
  }
}

// A frame drawn by hand around layers takes in those wholly inside it
// that are visible and unlocked, in their order; a section pressed over a
// frame lands on the page, pressed over a section it nests inside it.
TEST_F(RealInputVectorTest, DrawnFramesAndSectionsTakeInWhatTheyEnclose) {
  unsnapped_file();
  const std::string a = make("rectangle", 120, 120, 40, 40);
  const std::string b = make("rectangle", 200, 130, 40, 40);
  const std::string half = make("rectangle", 280, 120, 60, 40);
  const std::string hidden = make("rectangle", 130, 200, 20, 20, R"(,"props":{"visible":false})");
  const std::string locked = make("rectangle", 200, 200, 20, 20, R"(,"props":{"locked":true})");
  exec("select.set", R"({"ids":[]})");
  std::string page;
  for (const json::Value& p : exec("page.list").as_array())
    if (member(p, "current").is_bool() && member(p, "current").as_bool()) page = json::to_string(member(p, "id"));

  exec("tool.set", R"({"tool":"frame"})");
  hand().drag(on_screen(100, 100), on_screen(300, 250));
  const std::string frame = drawn_after("");
  ASSERT_FALSE(frame.empty()) << selection();
  EXPECT_TRUE(wait_until([&] { return children(frame).size() == 2; })) << json::to_string(node(frame));
  EXPECT_EQ(children(frame), (std::vector<std::string>{a, b}));
  EXPECT_EQ(box(a), (std::array<double, 4>{20, 20, 40, 40})) << "kept its place on the page";
  const std::vector<std::string> on_page = children(page);
  for (const std::string& stays : {half, hidden, locked}) {
    EXPECT_NE(std::find(on_page.begin(), on_page.end(), stays), on_page.end()) << stays << " stays on the page";
  }

  exec("tool.set", R"({"tool":"section"})");
  hand().drag(on_screen(150, 150), on_screen(250, 230));
  const std::string section = drawn_after(frame);
  ASSERT_FALSE(section.empty()) << selection();
  EXPECT_TRUE(children(frame).size() == 2 && children(page).back() == section)
      << "a section over a frame goes on the page: " << json::to_string(node(page));

  exec("tool.set", R"({"tool":"section"})");
  hand().drag(on_screen(170, 170), on_screen(200, 200));
  const std::string inner = drawn_after(section);
  ASSERT_FALSE(inner.empty()) << selection();
  EXPECT_EQ(children(section), std::vector<std::string>{inner}) << "a section over a section nests";
}

// The pen by hand: with three points placed, a click a few points from the
// first closes the path; with Shift, a click at 50 degrees from the last
// point lands at 45 degrees, as far away.
TEST_F(RealInputVectorTest, PenClicksCloseOnTheFirstPointAndShiftKeepsFortyFiveDegrees) {
  unsnapped_file();
  exec("tool.set", R"({"tool":"pen"})");
  const std::size_t steps = undo_steps();
  hand().click(on_screen(100, 100));
  hand().click(on_screen(200, 100));
  hand().click(on_screen(200, 200));
  hand().click(on_screen(104, 103));
  std::string closed;
  EXPECT_TRUE(wait_until([&] {
    closed = drawn_after("");
    return !closed.empty() && editor_->error("engine.execute", R"({"command":"vector.edit.state"})")
                                      .find("not in vector edit mode") != std::string::npos &&
           json::to_string(member(inspect(), "tool")).find("\"pen\":[]") != std::string::npos;
  })) << json::to_string(member(inspect(), "tool"));
  ASSERT_FALSE(closed.empty());
  EXPECT_EQ(number(prop(closed, "vertices")), 3) << json::to_string(node(closed));
  EXPECT_EQ(number(prop(closed, "segments")), 3) << "closed onto the first point";
  EXPECT_EQ(box(closed), (std::array<double, 4>{100, 100, 100, 100}));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();

  exec("tool.set", R"({"tool":"pen"})");
  exec("select.set", R"({"ids":[]})");
  const double angle = 50 * M_PI / 180;
  hand().click(on_screen(400, 300));
  hand().click(on_screen(400 + 100 * std::cos(angle), 300 - 100 * std::sin(angle)), Button::Primary, {.shift = true});
  hand().key("Escape");
  const std::string open = drawn_after(closed);
  ASSERT_FALSE(open.empty()) << selection();
  EXPECT_TRUE(wait_until([&] { return number(prop(open, "vertices")) == 2; })) << json::to_string(node(open));
  const std::array<double, 4> got = box(open);
  const double side = 100 / std::sqrt(2.0);
  EXPECT_NEAR(got[0], 400, 1e-6);
  EXPECT_NEAR(got[1], 300 - side, 1.0);
  EXPECT_NEAR(got[2], side, 1.0);
  EXPECT_NEAR(got[3], got[2], 1e-6) << "on the diagonal";
}

// The pen chosen again while it draws, with its key, goes on with the same
// path: three clicks around one press of P make one vector of three points,
// one undo step.
TEST_F(RealInputVectorTest, ChoosingThePenAgainGoesOnWithThePath) {
  unsnapped_file();
  hand().key("p");
  ASSERT_TRUE(wait_until([&] { return tool() == R"("pen")"; })) << tool();
  const std::size_t steps = undo_steps();
  hand().click(on_screen(100, 100));
  hand().click(on_screen(200, 100));
  hand().key("p");
  frames(3);
  hand().click(on_screen(200, 200));
  hand().key("Escape");
  const std::string drawing = drawn_after("");
  ASSERT_FALSE(drawing.empty()) << selection();
  EXPECT_TRUE(wait_until([&] { return number(prop(drawing, "vertices")) == 3; })) << json::to_string(node(drawing));
  EXPECT_EQ(number(prop(drawing, "segments")), 2) << json::to_string(node(drawing));
  EXPECT_EQ(box(drawing), (std::array<double, 4>{100, 100, 100, 100}));
  EXPECT_EQ(selected_ids(), std::vector<std::string>{drawing});
  EXPECT_EQ(undo_steps(), steps + 1) << "one path, one step";
}

// The selection box's handles by hand: a corner dragged with Shift keeps
// the proportions, with Alt it resizes about the centre, a drag in the ring
// outside a corner turns the layer about its centre, and a corner-radius
// handle dragged inwards rounds the corners; each drag is one undo step
// and undoing it gives the square back.
TEST_F(RealInputVectorTest, BoxHandlesResizeTurnAndRoundByHand) {
  unsnapped_file();
  const std::string id = make("rectangle", 200, 200, 100, 100);
  select({id});
  const std::array<double, 4> square{200, 200, 100, 100};
  struct Case {
    const char* what;
    std::array<double, 2> from, to;
    Held held;
    std::array<double, 4> box;
  };
  const Case resizes[] = {
      {"a corner", {300, 300}, {350, 330}, {}, {200, 200, 150, 130}},
      {"Shift keeps the proportions", {300, 300}, {350, 380}, {.shift = true}, {200, 200, 180, 180}},
      {"Alt resizes about the centre", {300, 300}, {350, 330}, {.alt = true}, {150, 170, 200, 160}},
      {"an edge moves one side", {300, 250}, {340, 280}, {}, {200, 200, 140, 100}},
  };
  for (const Case& c : resizes) {
    SCOPED_TRACE(c.what);
    const std::size_t steps = undo_steps();
    hand().drag(on_screen(c.from[0], c.from[1]), on_screen(c.to[0], c.to[1]), c.held);
    EXPECT_TRUE(wait_until([&] { return box(id) == c.box; }))
        << box(id)[0] << ", " << box(id)[1] << " " << box(id)[2] << " x " << box(id)[3];
    EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
    exec("edit.undo");
    EXPECT_EQ(box(id), square);
  }

  // 10 points out from the top-right corner along its diagonal, then round
  // to below the bottom-right one: a quarter turn about the centre.
  const double out = 10 / std::sqrt(2.0);
  std::size_t steps = undo_steps();
  hand().drag(on_screen(300 + out, 200 - out), on_screen(300 + out, 300 + out));
  EXPECT_TRUE(wait_until([&] { return std::abs(std::abs(number(prop(id, "rotation"))) - 90) < 1.5; }))
      << json::to_string(node(id));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
  exec("edit.undo");
  EXPECT_EQ(box(id), square);

  // The top-left radius handle sits 10 points in along the diagonal; pulled
  // 20 points further in it rounds the corners.
  const json::Value handles = member(member(inspect(), "tool"), "shapeHandles");
  ASSERT_TRUE(handles.is_array() && !handles.as_array().empty()) << json::to_string(handles);
  const json::Value at = member(handles.as_array()[0], "at");
  const double hx = number(at.as_array()[0]);
  const double hy = number(at.as_array()[1]);
  steps = undo_steps();
  hand().drag(on_screen(hx, hy), on_screen(hx + 20, hy + 20));
  EXPECT_TRUE(wait_until([&] { return number(prop(id, "cornerRadius")) > 5; })) << json::to_string(node(id));
  EXPECT_EQ(box(id), square) << "rounding keeps the box";
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
}

// A rectangle opened by a double click: a corner point dragged, the top
// segment bent through the hand with Ctrl, two points added with the pen
// and the path ended with Return, the selected point nudged with Shift and
// the arrow keys, deleted with Delete, and Escape leaving the mode. Every
// edit is one undo step.
TEST_F(RealInputVectorTest, PointsDraggedBentPennedNudgedAndDeletedByHand) {
  const std::string id = rectangle_in_vector_edit();
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(points().size(), 4u);

  std::size_t steps = undo_steps();
  hand().drag(on_screen(300, 200), on_screen(340, 230));
  EXPECT_TRUE(wait_until([&] { return has_point(340, 230); })) << json::to_string(points().size());
  EXPECT_TRUE(has_point(100, 100));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();

  // Ctrl-dragging the middle of the top segment down bends it through the
  // hand: the segment gets handles, its ends stay.
  steps = undo_steps();
  hand().drag(on_screen(200, 100), on_screen(200, 60), {.ctrl = true});
  EXPECT_TRUE(wait_until([&] { return bent(0); })) << network();
  EXPECT_TRUE(has_point(100, 100));
  EXPECT_TRUE(has_point(340, 230));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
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
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps();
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
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps();
  hand().key("Delete");
  EXPECT_TRUE(wait_until([&] { return points().size() == 5u; })) << network();
  EXPECT_FALSE(has_point(569, 300));
  EXPECT_TRUE(has_point(500, 300));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 3; })) << undo_steps();

  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return editor_->error("engine.execute", R"({"command":"vector.edit.state"})")
                                          .find("not in vector edit mode") != std::string::npos; }));
  EXPECT_EQ(selected_ids(), std::vector<std::string>{id});
}

// The vector tools chosen by their keys and used by hand: B and a click in
// the closed area empties it and a second click in it fills it again, Q and a
// loop around the top two points selects them, X and a drag across the
// rectangle cuts it, and Shift+E and a drag across a line erases its
// middle; each edit is one undo step.
TEST_F(RealInputVectorTest, ToolKeysThenPaintLassoCutAndErase) {
  const std::string id = rectangle_in_vector_edit();
  ASSERT_FALSE(id.empty());
  const auto tool_is = [&](const char* name) {
    return wait_until([&] { return json::to_string(member(state(), "tool")) == std::string("\"") + name + "\""; });
  };
  const auto regions = [&] { return json::to_string(member(member(state(), "network"), "regions")); };

  hand().key("B");
  ASSERT_TRUE(tool_is("paint"));
  std::size_t steps = undo_steps();
  hand().click(on_screen(200, 150));
  EXPECT_TRUE(wait_until([&] { return regions() == "[]"; })) << regions();
  // The second click only once the first has ended, as a hand that looks
  // before it clicks again: on a busy machine the editor could otherwise
  // see the release and the next press in one frame, as one long press.
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
  // Elsewhere in the same area, so that it is no double click.
  hand().click(on_screen(250, 170));
  EXPECT_TRUE(wait_until([&] { return regions() != "[]"; })) << regions();
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps();

  hand().key("Q");
  ASSERT_TRUE(tool_is("lasso"));
  steps = undo_steps();
  hand().press_and_move(on_screen(80, 80), on_screen(320, 80));
  for (const auto& [x, y] : {std::pair{320.0, 120.0}, {200.0, 125.0}, {80.0, 120.0}}) {
    hand().move(on_screen(x, y));
    std::this_thread::sleep_for(kDragStep);
  }
  hand().finish_drag();
  json::Value both;
  EXPECT_TRUE(wait_until([&] {
    both = member(member(state(), "overlay"), "selectedVertices");
    return both.is_array() && both.as_array().size() == 2u;
  })) << json::to_string(both);
  ASSERT_TRUE(both.is_array() && both.as_array().size() == 2u);
  for (const json::Value& v : both.as_array()) {
    EXPECT_NEAR(points().at(v.as_u64()).second, 100, 1e-6) << "a top point: " << json::to_string(both);
  }
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps; })) << undo_steps() << "selecting records nothing";

  hand().key("X");
  ASSERT_TRUE(tool_is("cut"));
  steps = undo_steps();
  hand().drag(on_screen(200, 60), on_screen(200, 240));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; }));
  exec("edit.undo");

  exec("vector.edit.end");
  const std::string line = make("line", 100, 300, 300, 0);
  select({line});
  exec("vector.edit.begin", R"({"id":)" + line + "}");
  hand().key("E", {.shift = true});
  ASSERT_TRUE(tool_is("eraser"));
  steps = undo_steps();
  hand().drag(on_screen(250, 280), on_screen(250, 320));
  EXPECT_TRUE(wait_until([&] {
    const json::Value segments = member(member(state(), "network"), "segments");
    return segments.is_array() && segments.as_array().size() == 2u;
  })) << network();
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
}

// A layer dragged by hand between two neighbours snaps to the middle of the
// gap, and while it is held there the canvas shows the two equal gaps with
// their length; next to two neighbours it continues their spacing.
TEST_F(RealInputVectorTest, AMovedLayerSnapsToEqualGapsAndShowsThem) {
  new_file();
  exec("view.snapObjects", R"({"on":true})");
  make("rectangle", 100, 200, 100, 100);
  make("rectangle", 300, 200, 100, 100);
  make("rectangle", 100, 450, 50, 50);
  make("rectangle", 175, 450, 50, 50);
  const std::string moved = make("rectangle", 500, 220, 60, 60);
  select({moved});
  (void)wait_steady("canvas", "Canvas");
  const auto labels = [&] {
    std::vector<std::string> out;
    const json::Value guides = member(member(member(inspect(), "tool"), "overlay"), "guides");
    if (guides.is_array())
      for (const json::Value& g : guides.as_array())
        if (member(g, "label").is_string()) out.emplace_back(member(g, "label").as_string());
    return out;
  };

  // Its left edge 2 short of the middle of the 100 wide gap (220).
  const std::size_t steps = undo_steps();
  hand().press_and_move(on_screen(530, 250), on_screen(248, 250));
  EXPECT_TRUE(wait_until([&] { return labels() == std::vector<std::string>{"20", "20"}; }))
      << json::to_string(member(member(member(inspect(), "tool"), "overlay"), "guides"));
  hand().finish_drag();
  const std::array<double, 4> centred{220, 220, 60, 60};
  EXPECT_TRUE(wait_until([&] { return box(moved) == centred; })) << box(moved)[0] << ", " << box(moved)[1];
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
  EXPECT_TRUE(wait_until([&] { return labels().empty(); })) << "the gaps go with the release";

  // Below: two squares 25 apart at 100 and 175; dropped 3 short of 250 it
  // continues their spacing.
  hand().drag(on_screen(250, 250), on_screen(277, 480));
  const std::array<double, 4> continued{250, 450, 60, 60};
  EXPECT_TRUE(wait_until([&] { return box(moved) == continued; })) << box(moved)[0] << ", " << box(moved)[1];
}

// With the pen, a click near an open end of the selected path carries on
// drawing that path: the editor opens it for vector editing with the pen,
// the canvas tool becomes Move, and the next click adds a point joined to
// that end.
TEST_F(RealInputVectorTest, ThePenCarriesOnFromAnOpenEndOfTheSelectedPath) {
  unsnapped_file();
  exec("tool.set", R"({"tool":"pen"})");
  hand().click(on_screen(100, 100));
  hand().click(on_screen(200, 100));
  hand().key("Escape");
  const std::string path = drawn_after("");
  ASSERT_FALSE(path.empty()) << selection();
  ASSERT_TRUE(wait_until([&] { return number(prop(path, "segments")) == 1; })) << json::to_string(node(path));
  // The keys come through the window and the commands below through the
  // control connection: the Escape must have ended the path first.
  ASSERT_TRUE(wait_until([&] {
    return json::to_string(member(member(member(inspect(), "tool"), "overlay"), "pen")) == "[]";
  })) << json::to_string(member(inspect(), "tool"));

  exec("tool.set", R"({"tool":"pen"})");
  select({path});
  // A hand that comes back to the path after a moment: a click this close
  // to the last one within a double click's interval would be its second
  // half, which ends the path it just carried on.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  hand().click(on_screen(204, 103));
  EXPECT_TRUE(wait_until([&] { return editing(path); })) << json::to_string(state());
  EXPECT_EQ(json::to_string(member(state(), "tool")), "\"pen\"");
  EXPECT_EQ(tool(), "\"move\"");
  EXPECT_TRUE(wait_until([&] { return json::to_string(member(member(state(), "overlay"), "anchor")) == "1"; }))
      << "the pen's open end is the end clicked: " << json::to_string(state());
  EXPECT_EQ(json::to_string(member(member(state(), "overlay"), "selectedVertices")), "[1]")
      << "the end it carries on from shows selected";
  const std::size_t steps = undo_steps();
  hand().click(on_screen(300, 150));
  EXPECT_TRUE(wait_until([&] { return has_point(300, 150); })) << network();
  EXPECT_EQ(number(prop(path, "vertices")), 3);
  EXPECT_EQ(number(prop(path, "segments")), 2) << "joined to the end it carried on from";
  EXPECT_TRUE(has_point(100, 100));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();
}

// The point keys with a real keyboard: Delete on a clicked segment opens the
// outline, Ctrl+A selects every point and Ctrl+J joins the two open ends
// again, and Shift+Delete on a corner removes it and bridges its two
// neighbours; each edit is one undo step.
TEST_F(RealInputVectorTest, SelectAllJoinAndHealWithTheKeyboard) {
  const std::string id = rectangle_in_vector_edit();
  ASSERT_FALSE(id.empty());
  const auto count = [&](const char* key) {
    const json::Value list = member(member(state(), "network"), key);
    return list.is_array() ? list.as_array().size() : std::size_t{0};
  };
  const auto selected_count = [&] {
    const json::Value list = member(member(state(), "overlay"), "selectedVertices");
    return list.is_array() ? list.as_array().size() : std::size_t{0};
  };

  std::size_t steps = undo_steps();
  hand().click(on_screen(200, 100));
  EXPECT_TRUE(wait_until([&] {
    return json::to_string(member(member(state(), "overlay"), "selectedSegments")) != "[]";
  })) << json::to_string(member(state(), "overlay"));
  hand().key("Delete");
  EXPECT_TRUE(wait_until([&] { return count("segments") == 3; })) << network();
  EXPECT_EQ(count("vertices"), 4u);
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();

  hand().key("A", {.ctrl = true});
  EXPECT_TRUE(wait_until([&] { return selected_count() == 4; })) << selected_points();
  hand().key("J", {.ctrl = true});
  EXPECT_TRUE(wait_until([&] { return count("segments") == 4; })) << network();
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps();

  // With every point selected a corner is a corner of their box, so the
  // one corner is picked by a small marquee from the empty canvas beside
  // it (a press farther out would leave vector edit mode).
  hand().drag(on_screen(315, 215), on_screen(290, 190));
  EXPECT_TRUE(wait_until([&] { return selected_count() == 1; })) << selected_points();
  hand().key("Delete", {.shift = true});
  EXPECT_TRUE(wait_until([&] { return count("vertices") == 3; })) << network();
  EXPECT_EQ(count("segments"), 3u) << "the neighbours are bridged: " << network();
  EXPECT_FALSE(has_point(300, 200));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 3; })) << undo_steps();
}

// The point keys with no point selected: Delete, Shift+Delete, an arrow
// and Ctrl+J act on nothing, so they change nothing and leave no undo step
// that would make the next Undo seem to do nothing. P after them picks the
// pen: once it shows, the keys before it have been taken.
TEST_F(RealInputVectorTest, PointKeysWithNothingSelectedLeaveNoStep) {
  const std::string id = rectangle_in_vector_edit();
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(selected_points(), "[]");
  const std::size_t steps = undo_steps();
  hand().key("Delete");
  hand().key("BackSpace");
  hand().key("Delete", {.shift = true});
  hand().key("Up");
  hand().key("Right", {.shift = true});
  hand().key("J", {.ctrl = true});
  hand().key("P");
  ASSERT_TRUE(wait_until([&] { return json::to_string(member(state(), "tool")) == "\"pen\""; }));
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(points().size(), 4u) << network();
  EXPECT_TRUE(has_point(100, 100) && has_point(300, 200)) << network();
  EXPECT_TRUE(editing(id));
}

}  // namespace
}  // namespace sketvane::app
