// Drags on the editor's panels and paint handles under a real mouse: a
// layer row dropped on a frame's row, the left panel's edge, a numeric
// field's label and a gradient's handles on the canvas. Every gesture goes
// through the X server as a mouse gives it (XTEST), at a person's pace;
// widgets are found in the accessibility tree and the document and the
// panel widths are read back through the control protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The gradient tests' rectangle on the page: x, y, width, height.
constexpr std::array<double, 4> kGradientBox{200, 150, 400, 240};

class RealInputDragTest : public RealInputWindowTest {
 protected:
  std::vector<std::string> child_ids(const std::string& id) {
    std::vector<std::string> out;
    const json::Value kids = member(node(id), "children");
    if (!kids.is_array()) return out;
    for (const json::Value& k : kids.as_array()) out.push_back(json::to_string(member(k, "id")));
    return out;
  }
  // "left" or "right".
  float panel_width(const char* panel) {
    return static_cast<float>(number(member(member(inspect(), "panels"), panel)));
  }
  // The panel widths as the preferences file holds them; the file is
  // written at the end of a frame, so each read lets one more finish.
  std::string stored_panel_widths() {
    frames(1);
    std::ifstream in(scratch_.path / "config" / "tallowbay UI" / "state.json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    return parsed ? json::to_string(member(member(*parsed, "prefs"), "panel_widths")) : "<unreadable>";
  }
  double value_of(const std::string& id, std::string_view key) { return number(prop(id, key)); }
  // 2^9 = 512 copies of a square far from the rest (select everything and
  // duplicate, nine times), for a page of many layers.
  void add_far_squares() {
    make("rectangle", -4000, -4000, 20, 20);
    for (int i = 0; i < 9; ++i) {
      exec("select.all");
      exec("edit.duplicate");
    }
  }
  // A rectangle in kGradientBox whose linear gradient runs from the middle
  // of its left edge to the middle of its right one with `stops` (their
  // JSON objects), selected at actual size with its right edge in the
  // canvas's middle, clear of the colour picker's window, which edits it.
  std::string gradient_in_picker(const std::string& stops) {
    new_file();
    const std::string rect =
        make("rectangle", kGradientBox[0], kGradientBox[1], kGradientBox[2], kGradientBox[3]);
    exec("fill.set",
         R"({"ids":[)" + rect +
             R"(],"index":0,"paint":{"type":"gradient","kind":"linear","from":[0,0.5],"to":[1,0.5],)"
             R"("width":[0,2.1666666666666665],"stops":[)" +
             stops + "]}}");
    select({rect});
    exec("view.set", R"({"zoom":1,"cx":600,"cy":270})");
    editor_->result("ui.set", R"({"colorPicker":{"fills":true,"index":0}})");
    // The hand waits for the picker's window to settle beside the canvas.
    (void)wait_steady("button", "Close");
    return rect;
  }
  // Nothing selected, the page at 1:1 around (400, 300) and snapping to
  // objects only, as the snapping drags below expect it.
  void show_for_snapping() {
    exec("select.set", R"({"ids":[]})");
    exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
    exec("view.snapPixel", R"({"on":false})");
    (void)wait_steady("canvas", "Canvas");
  }
};

// A layer row dragged onto a frame's row goes into the frame, in one undo
// step; dropped on its own row it stays where it was.
TEST_F(RealInputDragTest, ALayerRowDroppedOnAFrameRowReparentsIt) {
  new_file();
  const std::string frame = create(R"({"type":"frame","name":"Card","x":0,"y":0,"width":200,"height":200})");
  const std::string rect =
      create(R"({"type":"rectangle","name":"Chip","x":300,"y":0,"width":40,"height":40})");
  exec("select.set", R"({"ids":[]})");
  const std::size_t steps = undo_steps();

  // A short drag within the row itself: no drop target, nothing moves.
  const Widget chip = wait_steady("treeItem", "Chip");
  hand().drag(chip.centre(), {chip.centre()[0] + 30, chip.centre()[1] + 2});
  EXPECT_TRUE(child_ids(frame).empty()) << json::to_string(node(frame));
  EXPECT_EQ(undo_steps(), steps);

  const Widget card = wait_steady("treeItem", "Card");
  hand().drag(wait_steady("treeItem", "Chip").centre(), card.centre());
  EXPECT_TRUE(wait_until([&] { return child_ids(frame) == std::vector<std::string>{rect}; }))
      << json::to_string(node(frame));
  EXPECT_EQ(undo_steps(), steps + 1);
  // Its place on the page lies wholly outside the frame, where the clip
  // would hide it: it comes in against the frame's near edge.
  EXPECT_EQ(box(rect), (std::array<double, 4>{160, 0, 40, 40}));
  exec("edit.undo");
  EXPECT_TRUE(child_ids(frame).empty()) << "one undo takes the layer out again";

  // The same drop flicked: the press, the moves and the release reach the
  // editor at once.
  hand().flick(wait_steady("treeItem", "Chip").centre(), wait_steady("treeItem", "Card").centre());
  EXPECT_TRUE(wait_until([&] { return child_ids(frame) == std::vector<std::string>{rect}; }))
      << json::to_string(node(frame));
  EXPECT_EQ(undo_steps(), steps + 1);
}

// Whether a disclosure triangle's pixels point down (open) rather than
// right (closed): the strokes, the pixels far from the square's corner
// colour whatever its background, spread wider than they are tall.
bool chevron_points_down(const std::vector<std::uint32_t>& pixels, std::array<float, 4> box) {
  const int w = static_cast<int>(box[2] - box[0]), h = static_cast<int>(box[3] - box[1]);
  if (w <= 0 || h <= 0 || pixels.size() != std::size_t(w) * std::size_t(h)) return false;
  auto distance = [](std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return d;
  };
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (distance(pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)], pixels[0]) < 150) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  return x1 >= 0 && x1 - x0 > y1 - y0;
}

// A drag held still over a collapsed frame's row opens the frame after a
// moment, with no more input to wake the editor; Escape cancels a drag.
TEST_F(RealInputDragTest, ADragRestingOnACollapsedFrameOpensItAndEscapeCancels) {
  new_file();
  const std::string frame = create(R"({"type":"frame","name":"Card","x":0,"y":0,"width":200,"height":200})");
  const std::string inner = create(
      R"({"type":"rectangle","name":"Inner","x":10,"y":10,"width":20,"height":20,"parent":)" + frame + "}");
  const std::string rect =
      create(R"({"type":"rectangle","name":"Chip","x":300,"y":0,"width":40,"height":40})");
  exec("select.set", R"({"ids":[]})");
  exec("layers.collapseAll");
  ASSERT_TRUE(wait_until([&] { return !find_in(a11y(), "treeItem", "Inner"); })) << "the frame is collapsed";
  const Widget card = wait_steady("treeItem", "Card");
  ASSERT_EQ(json::to_string(member(card.node, "expanded")), "false") << json::to_string(card.node);
  const std::size_t steps = undo_steps();

  // Escape while the row is over the frame: the drop is called off, and
  // the frame stays selected.
  select({frame});
  hand().press_and_move(wait_steady("treeItem", "Chip").centre(), card.centre());
  hand().key("Escape");
  hand().finish_drag();
  ASSERT_EQ(child_ids(frame), std::vector<std::string>{inner});
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(selection(), "[" + frame + "]") << "the Escape went to the drag alone";

  // The frame's disclosure triangle, read from the X server while the hand
  // rests: asking the editor would draw a frame.
  std::optional<Box> triangle;
  for (const Box& b : find_all("button", "Expand"))
    if (b.cy() >= card.bounds[1] && b.cy() <= card.bounds[3]) triangle = b;
  ASSERT_TRUE(triangle) << "the frame's row has a triangle";
  const std::array<float, 4> chevron{triangle->b[0] + 2, triangle->b[1] + 2, triangle->b[2] - 2,
                                     triangle->b[3] - 2};
  auto points_down = [&] { return chevron_points_down(hand().shown(chevron), chevron); };
  ASSERT_FALSE(points_down()) << "the triangle shows the frame closed";
  hand().press_and_move(wait_steady("treeItem", "Chip").centre(), card.centre());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool opened = false;
  while (!opened && std::chrono::steady_clock::now() < give_up) {
    opened = points_down();
    if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(opened) << "the frame never opened while the hand rested";
  hand().finish_drag();
  EXPECT_TRUE(wait_until([&] { return find_in(a11y(), "treeItem", "Inner").has_value(); }))
      << "the frame is open";
  EXPECT_TRUE(wait_until([&] {
    return child_ids(frame) == std::vector<std::string>{inner, rect};
  })) << json::to_string(node(frame));
  EXPECT_EQ(undo_steps(), steps + 1);
}

// The side panels' edges, where the canvas begins and ends, drag the
// panels' widths, held between their limits; the widths are stored in the
// preferences when the drag ends.
TEST_F(RealInputDragTest, ThePanelEdgesResizeThePanels) {
  new_file();
  const Widget canvas = wait_steady("canvas", "Canvas");
  const float y = (canvas.bounds[1] + canvas.bounds[3]) / 2;
  ASSERT_EQ(panel_width("left"), 240.0f);
  ASSERT_EQ(panel_width("right"), 240.0f);
  struct Case {
    const char* panel;
    float by;
    float want;
    bool flicked = false;
  };
  // From 240: wider, narrower, past each limit, and once in one flick; the
  // right panel grows as its edge goes left.
  const Case cases[] = {{"left", 60, 300},   {"left", -100, 200},     {"left", 400, 480},
                        {"left", -400, 200}, {"left", 50, 250, true}, {"right", -60, 300},
                        {"right", 300, 240}, {"right", -30, 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " by " + std::to_string(c.by) + (c.flicked ? " flicked" : ""));
    const bool left = std::string_view(c.panel) == "left";
    // The edge is the canvas's side, as the panels lay it out now.
    auto edge_x = [&](const Widget& w) { return left ? w.bounds[0] : w.bounds[2]; };
    const float edge = edge_x(wait_steady("canvas", "Canvas"));
    const float before = panel_width(c.panel);
    if (c.flicked) {
      hand().flick({edge, y}, {edge + c.by, y});
    } else {
      hand().press_and_move({edge, y}, {edge + c.by, y});
      EXPECT_TRUE(wait_until([&] { return panel_width(c.panel) == c.want; }))
          << "mid-drag " << panel_width(c.panel);
      // The preferences are written once the drag ends, not on every step.
      EXPECT_EQ(stored_panel_widths().find(std::to_string(static_cast<int>(c.want)) + ".0"),
                std::string::npos)
          << stored_panel_widths();
      hand().finish_drag();
    }
    EXPECT_TRUE(wait_until([&] { return panel_width(c.panel) == c.want; })) << panel_width(c.panel);
    const float moved = (left ? 1 : -1) * (c.want - before);
    EXPECT_TRUE(wait_until([&] {
      const auto now = find_in(a11y(), "canvas", "Canvas");
      return now && edge_x(*now) == edge + moved;
    })) << "the canvas meets the panel at its new edge";
  }
  EXPECT_TRUE(wait_until([&] { return stored_panel_widths() == "[250.0,270.0]"; })) << stored_panel_widths();
}

// Dragging a numeric field's label sideways scrubs its value, live while
// the button is held: a point a unit, ten with Shift, a tenth with Alt;
// each drag is one undo step titled "Edit".
TEST_F(RealInputDragTest, DraggingAFieldsLabelScrubsItsValue) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  select({rect});
  struct Case {
    const char* field;
    const char* key;
    float by;
    Held held;
    double want;
    bool flicked = false;
  };
  const Case cases[] = {
      {"Width", "width", 40, {}, 240},
      {"Width", "width", -25, {}, 215},
      {"Width", "width", 20, {}, 235, true},
      {"X", "x", 30, {}, 130},
      // Under the toolkit's drag threshold a press on the label is no scrub.
      {"X", "x", 4, {}, 130},
      {"X", "x", 8, {.shift = true}, 210},
      {"X", "x", 20, {.alt = true}, 212},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " by " + std::to_string(c.by) + (c.held.shift ? " with Shift" : "") +
                 (c.held.alt ? " with Alt" : "") + (c.flicked ? " flicked" : ""));
    const std::size_t steps = undo_steps();
    const bool scrubs = value_of(rect, c.key) != c.want;
    // The label is the strip left of the value, 24 points wide for one
    // letter.
    const Widget value = wait_steady("button", c.field);
    const std::array<float, 2> lead{value.bounds[0] - 12, (value.bounds[1] + value.bounds[3]) / 2};
    if (c.flicked) {
      hand().flick(lead, {lead[0] + c.by, lead[1]});
    } else {
      // The layer follows the drag before the release.
      hand().press_and_move(lead, {lead[0] + c.by, lead[1]}, c.held);
      EXPECT_TRUE(wait_until([&] { return value_of(rect, c.key) == c.want; }))
          << "mid-drag " << value_of(rect, c.key);
      hand().finish_drag(c.held);
    }
    EXPECT_TRUE(wait_until([&] { return value_of(rect, c.key) == c.want; })) << value_of(rect, c.key);
    const std::vector<std::string> titles = undo_titles();
    if (!scrubs) {
      EXPECT_EQ(titles.size(), steps);
      continue;
    }
    ASSERT_EQ(titles.size(), steps + 1);
    EXPECT_EQ(titles.front(), "Edit");
  }
  exec("edit.undo");
  EXPECT_EQ(value_of(rect, "x"), 210) << "one undo takes back the whole last scrub";
}

// With a linear gradient fill open in the colour picker, its end points and
// colour stops drag on the canvas, each drag one "Edit gradient" step, and
// a press on the line between them adds a stop that the same drag moves.
TEST_F(RealInputDragTest, GradientHandlesDragOnTheCanvas) {
  const std::string rect =
      gradient_in_picker(R"({"position":0,"color":[1,0,0,1]},)"
                         R"({"position":0.5,"color":[0,1,0,1]},{"position":1,"color":[0,0,1,1]})");
  const double x = kGradientBox[0], y = kGradientBox[1], w = kGradientBox[2], h = kGradientBox[3];
  auto fill = [&] {
    const json::Value fills = prop(rect, "fills");
    return fills.is_array() && !fills.as_array().empty() ? fills.as_array()[0] : json::Value();
  };
  auto near = [](const json::Value& p, std::array<double, 2> want) {
    return p.is_array() && p.as_array().size() == 2 && std::abs(number(p.as_array()[0]) - want[0]) < 0.01 &&
           std::abs(number(p.as_array()[1]) - want[1]) < 0.01;
  };
  auto unit = [&](double u, double v) { return on_screen(x + u * w, y + v * h); };
  auto stop_position = [&](std::size_t k) {
    const json::Value stops = member(fill(), "stops");
    return stops.is_array() && stops.as_array().size() > k ? number(member(stops.as_array()[k], "position"))
                                                           : NAN;
  };

  // The "to" end point, from the right edge's middle to the top edge's.
  std::size_t steps = undo_steps();
  hand().press_and_move(unit(1, 0.5), unit(0.75, 0));
  EXPECT_TRUE(wait_until([&] {
    return near(member(fill(), "to"), {0.75, 0});
  })) << "mid-drag "
      << json::to_string(fill());
  hand().finish_drag();
  EXPECT_TRUE(wait_until([&] { return near(member(fill(), "to"), {0.75, 0}); })) << json::to_string(fill());
  EXPECT_TRUE(near(member(fill(), "from"), {0, 0.5})) << "only the dragged end moved";
  EXPECT_EQ(box(rect), (std::array<double, 4>{x, y, w, h})) << "the handle took the drag, not the layer";
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit gradient");

  // The middle stop, a quarter of the way further along from → to.
  steps = undo_steps();
  hand().drag(unit(0.375, 0.25), unit(0.5625, 0.125));
  EXPECT_TRUE(wait_until([&] { return std::abs(stop_position(1) - 0.75) < 0.01; }))
      << json::to_string(fill());
  EXPECT_EQ(stop_position(0), 0);
  EXPECT_EQ(stop_position(2), 1);
  titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit gradient");
  exec("edit.undo");
  EXPECT_EQ(stop_position(1), 0.5) << "one undo takes back the whole stop drag";

  // A press on the line away from the stops adds one there, and the same
  // drag moves it: from a quarter of the way along to an eighth.
  steps = undo_steps();
  hand().drag(unit(0.1875, 0.375), unit(0.09375, 0.4375));
  EXPECT_TRUE(wait_until([&] { return std::abs(stop_position(3) - 0.125) < 0.01; }))
      << json::to_string(fill());
  EXPECT_EQ(stop_position(1), 0.5);
  titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Add gradient stop");
  exec("edit.undo");
  EXPECT_TRUE(std::isnan(stop_position(3))) << "one undo takes the new stop away";

  // The "from" end point flicked to the box's bottom-left corner.
  steps = undo_steps();
  hand().flick(unit(0, 0.5), unit(0, 1));
  EXPECT_TRUE(wait_until([&] { return near(member(fill(), "from"), {0, 1}); })) << json::to_string(fill());
  EXPECT_TRUE(near(member(fill(), "to"), {0.75, 0})) << json::to_string(fill());
  EXPECT_EQ(undo_steps(), steps + 1);
}

// The pixels in a box that show the canvas accent (#0D99FF) or close to
// it; X gives them as 0xRRGGBB.
int accent_pixels(const std::vector<std::uint32_t>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
    const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
    return r < 80 && g >= 120 && g <= 190 && b >= 220;
  }));
}

// A click on a gradient's stop on the canvas makes it the stop the colour
// picker edits, and the canvas rings that stop in the accent, and no other.
TEST_F(RealInputDragTest, AClickedGradientStopIsRingedOnTheCanvas) {
  const std::string rect =
      gradient_in_picker(R"({"position":0,"color":[1,0,0,1]},)"
                         R"({"position":0.3,"color":[1,1,0,1]},{"position":0.7,"color":[0,1,0,1]},)"
                         R"({"position":1,"color":[0,0,1,1]})");
  auto stop_at = [&](double t) {
    return on_screen(kGradientBox[0] + t * kGradientBox[2], kGradientBox[1] + 0.5 * kGradientBox[3]);
  };
  // The accent around the stop at `t`, once the editor drew one more frame.
  auto ring_at = [&](double t) {
    frames(1);
    const auto c = stop_at(t);
    return accent_pixels(hand().shown({c[0] - 14, c[1] - 14, c[0] + 14, c[1] + 14}));
  };
  EXPECT_EQ(ring_at(0.3), 0) << "the first stop is the picker's until another is picked";
  EXPECT_EQ(ring_at(0.7), 0);

  hand().click(stop_at(0.3));
  EXPECT_TRUE(wait_until([&] { return ring_at(0.3) >= 20; })) << ring_at(0.3);
  EXPECT_EQ(ring_at(0.7), 0);
  hand().click(stop_at(0.7));
  EXPECT_TRUE(wait_until([&] { return ring_at(0.7) >= 20; })) << ring_at(0.7);
  EXPECT_EQ(ring_at(0.3), 0) << "one stop is ringed at a time";
  const json::Value stops = member(prop(rect, "fills").as_array()[0], "stops");
  ASSERT_TRUE(stops.is_array());
  ASSERT_EQ(stops.as_array().size(), 4u);
  EXPECT_NEAR(number(member(stops.as_array()[1], "position")), 0.3, 1e-6)
      << "a click picks the stop, not moves it";
  EXPECT_NEAR(number(member(stops.as_array()[2], "position")), 0.7, 1e-6);
}

// The first drag on a large page of a file just opened, whose box index
// the editor makes on its worker meanwhile, moves the layer under the hand
// by the drag, and nothing else, in one undo step.
TEST_F(RealInputDragTest, TheFirstDragOnALargeFileJustOpenedMovesTheLayerUnderTheHand) {
  new_file();
  // The squares, then the layer to drag, alone where it lies.
  add_far_squares();
  const std::string target = make("rectangle", 300, 200, 60, 40);
  exec("select.all");
  ASSERT_EQ(selected_ids().size(), 513u) << "a page of many layers";
  const std::filesystem::path file = scratch_.path / "Large.sketvane";
  exec("file.saveAs", R"({"path":")" + file.string() + R"("})");
  ASSERT_TRUE(std::filesystem::exists(file));
  // Closed and opened again: a tab of its own, no drag ever made on it.
  exec("file.close", R"({"index":0})");
  const json::Value opened = exec("file.open", R"({"path":")" + file.string() + R"("})");
  ASSERT_EQ(json::to_string(member(opened, "index")), "0") << json::to_string(opened);
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  (void)wait_steady("canvas", "Canvas");
  ASSERT_EQ(box(target), (std::array<double, 4>{300, 200, 60, 40})) << "the opened file's own layer";
  const std::size_t steps = undo_steps();

  hand().drag(on_screen(330, 220), on_screen(420, 270));
  auto moved = [&] {
    const std::array<double, 4> b = box(target);
    return std::abs(b[0] - 390) < 1 && std::abs(b[1] - 250) < 1 && b[2] == 60 && b[3] == 40;
  };
  EXPECT_TRUE(wait_until(moved)) << box(target)[0] << ", " << box(target)[1];
  EXPECT_EQ(selected_ids(), std::vector<std::string>{target});
  EXPECT_EQ(undo_steps(), steps + 1);
  exec("select.all");
  EXPECT_EQ(selected_ids().size(), 513u) << "the drag added and removed nothing";
}

// An Alt-drag on a page of many layers, whose drop container the editor
// finds through the page's box index while the copy is new to the page,
// leaves the layer where it was and drops the copy into the frame under
// the hand, nested in another, in one undo step.
TEST_F(RealInputDragTest, AnAltDragOnACrowdedPageDropsTheCopyInTheFrameUnderTheHand) {
  new_file();
  add_far_squares();
  const std::string board = make("frame", 500, 100, 300, 300);
  const std::string card = make("frame", 100, 100, 120, 120, R"(,"parent":)" + board);
  const std::string chip = make("rectangle", 300, 200, 60, 40);
  exec("select.all");
  ASSERT_EQ(selected_ids().size(), 514u) << "a page of many layers";
  exec("select.set", R"({"ids":[]})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  (void)wait_steady("canvas", "Canvas");
  ASSERT_EQ(box(card), (std::array<double, 4>{100, 100, 120, 120})) << "inside the board, at (600, 200) on the page";
  const std::size_t steps = undo_steps();

  hand().drag(on_screen(330, 220), on_screen(660, 260), {.alt = true});
  EXPECT_TRUE(wait_until([&] { return child_ids(card).size() == 1; })) << json::to_string(node(card));
  const std::vector<std::string> in_card = child_ids(card);
  ASSERT_EQ(in_card.size(), 1u) << json::to_string(node(card));
  EXPECT_NE(in_card[0], chip) << "a copy, not the layer";
  EXPECT_EQ(box(chip), (std::array<double, 4>{300, 200, 60, 40})) << "the layer stays";
  EXPECT_EQ(child_ids(board), std::vector<std::string>{card}) << "into the inner frame, not the outer";
  EXPECT_EQ(selected_ids(), in_card);
  EXPECT_EQ(undo_steps(), steps + 1);
  // With nothing selected, everything on the page.
  exec("select.set", R"({"ids":[]})");
  exec("select.all");
  EXPECT_EQ(selected_ids().size(), 514u) << "nothing new at the top of the page";
  exec("edit.undo");
  EXPECT_TRUE(child_ids(card).empty()) << "one undo takes the copy away";
}

// An Alt-drag of a frame released over the frame itself leaves the copy
// beside it on the page, whole, not inside its original; released over
// another frame, the copy goes into that one.
TEST_F(RealInputDragTest, AnAltDraggedFramesCopyNeverLandsInsideItsOriginal) {
  new_file();
  const std::string board = make("frame", 100, 100, 200, 200);
  const std::string other = make("frame", 500, 100, 250, 250);
  exec("select.set", R"({"ids":[]})");
  exec("view.snapPixel", R"({"on":false})");
  (void)wait_steady("canvas", "Canvas");
  const std::size_t steps = undo_steps();
  const std::string page = json::to_string(member(status(), "page"));

  hand().drag(on_screen(150, 150), on_screen(230, 210), {.ctrl = true, .alt = true});
  std::vector<std::string> picked;
  ASSERT_TRUE(wait_until([&] {
    picked = selected_ids();
    return picked.size() == 1 && picked[0] != board;
  })) << selection();
  const std::string copy = picked[0];
  EXPECT_TRUE(child_ids(board).empty()) << json::to_string(node(board));
  const std::vector<std::string> on_page = child_ids(page);
  EXPECT_NE(std::find(on_page.begin(), on_page.end(), copy), on_page.end()) << json::to_string(node(page));
  EXPECT_EQ(box(copy), (std::array<double, 4>{180, 160, 200, 200})) << "moved by the drag, whole";
  EXPECT_EQ(box(board), (std::array<double, 4>{100, 100, 200, 200})) << "the original stays";
  EXPECT_EQ(undo_steps(), steps + 1);

  // The copy's own copy, dropped over the other frame, goes into it.
  hand().drag(on_screen(250, 250), on_screen(600, 200), {.ctrl = true, .alt = true});
  EXPECT_TRUE(wait_until([&] { return child_ids(other).size() == 1; })) << json::to_string(node(other));
  EXPECT_TRUE(child_ids(copy).empty()) << json::to_string(node(copy));
  EXPECT_TRUE(child_ids(board).empty()) << json::to_string(node(board));
}

// A component dragged from the assets panel onto the canvas lands on whole
// pixels, as a drawn layer does, wherever the view and the hand put its
// centre; a layer row dropped on a clipping frame's row from a place the
// frame still shows keeps that place.
TEST_F(RealInputDragTest, DropsLandOnWholePixelsAndWhereTheyShow) {
  new_file();
  exec("view.snapPixel", R"({"on":true})");
  create(R"({"type":"component","name":"Chip","x":300,"y":0,"width":41,"height":27})");
  exec("select.set", R"({"ids":[]})");
  exec("view.set", R"({"zoom":1.37,"cx":400.3,"cy":299.71})");
  editor().result("ui.set", R"({"leftTab":"assets"})");
  const std::size_t steps = undo_steps();
  const std::array<float, 2> drop = on_screen(335.03, 349.94);
  hand().drag(wait_steady("button", "Chip").centre(), drop);
  std::vector<std::string> placed;
  ASSERT_TRUE(wait_until([&] {
    placed = selected_ids();
    return placed.size() == 1 && undo_steps() == steps + 1;
  })) << selection();
  const std::array<double, 4> b = box(placed[0]);
  EXPECT_EQ(b[0], std::round(b[0])) << "x " << b[0];
  EXPECT_EQ(b[1], std::round(b[1])) << "y " << b[1];
  EXPECT_NEAR(b[0] + b[2] / 2, 335.03, 1.5) << "centred near the drop";
  EXPECT_NEAR(b[1] + b[3] / 2, 349.94, 1.5) << "centred near the drop";

  editor().result("ui.set", R"({"leftTab":"layers"})");
  const std::string frame = create(R"({"type":"frame","name":"Card","x":0,"y":600,"width":200,"height":200})");
  const std::string rect =
      create(R"({"type":"rectangle","name":"Edge","x":180,"y":580,"width":40,"height":40})");
  exec("select.set", R"({"ids":[]})");
  hand().drag(wait_steady("treeItem", "Edge").centre(), wait_steady("treeItem", "Card").centre());
  EXPECT_TRUE(wait_until([&] { return child_ids(frame) == std::vector<std::string>{rect}; }))
      << json::to_string(node(frame));
  EXPECT_EQ(box(rect), (std::array<double, 4>{180, -20, 40, 40})) << "partly shown, so where it was";
}

// A component held with Alt over an instance of another one that the
// component itself covers, and let go there, swaps that instance: the
// drop looks through the component being dragged to the instance below,
// rather than placing a new instance over it.
TEST_F(RealInputDragTest, AnAltDropOfAComponentOverAnInstanceItCoversSwapsTheInstance) {
  new_file();
  const std::string pill = create(R"({"type":"component","name":"Pill","x":0,"y":450,"width":60,"height":60})");
  const json::Value placed = exec("instance.place", R"({"component":)" + pill + R"(,"x":300,"y":300})");
  ASSERT_EQ(member(placed, "id").kind(), json::Kind::U64) << json::to_string(placed);
  const std::string instance = json::to_string(member(placed, "id"));
  // Made after the instance, so it lies over it.
  const std::string badge = create(R"({"type":"component","name":"Badge","x":250,"y":250,"width":100,"height":100})");
  exec("select.set", R"({"ids":[]})");
  const std::string page = json::to_string(member(status(), "page"));
  const std::size_t layers = child_ids(page).size();
  ASSERT_EQ(layers, 3u) << json::to_string(node(page));
  editor().result("ui.set", R"({"leftTab":"assets"})");
  const std::size_t steps = undo_steps();

  hand().drag(wait_steady("button", "Badge").centre(), on_screen(300, 300), {.alt = true});
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << selection();
  EXPECT_EQ(json::to_string(member(node(instance), "mainComponentName")), R"("Badge")")
      << json::to_string(node(instance));
  EXPECT_EQ(child_ids(page).size(), layers) << "swapped in place, nothing new on the page";
}

// On a page of many layers, whose box index the editor makes ahead, the
// rectangle tool's press finds the frame under the hand and its drag snaps
// to the page's layers (a neighbour's left edge, the frame's middle), and a
// marquee from the empty canvas selects the layers it touches and nothing
// else.
TEST_F(RealInputDragTest, OnACrowdedPageTheRectangleToolAndTheMarqueeFindTheirLayers) {
  new_file();
  add_far_squares();
  const std::string board = make("frame", 300, 100, 300, 300);
  make("rectangle", 650, 450, 60, 40);
  const std::string a = make("rectangle", 100, 450, 40, 40);
  const std::string b = make("rectangle", 200, 450, 40, 40);
  make("rectangle", 400, 450, 40, 40);
  show_for_snapping();

  exec("tool.set", R"({"tool":"rectangle"})");
  const std::size_t steps = undo_steps();
  // 647 is 3 from the neighbour's left edge (650), 247 as far from the
  // frame's middle (250).
  hand().drag(on_screen(350, 150), on_screen(647, 247));
  EXPECT_TRUE(wait_until([&] { return child_ids(board).size() == 1; })) << json::to_string(node(board));
  const std::vector<std::string> drawn = child_ids(board);
  ASSERT_EQ(drawn.size(), 1u) << "drawn into the frame under the press";
  EXPECT_EQ(json::to_string(member(node(drawn[0]), "type")), "\"RECTANGLE\"");
  const std::array<double, 4> want{50, 50, 300, 100};
  EXPECT_TRUE(wait_until([&] { return box(drawn[0]) == want; }))
      << box(drawn[0])[0] << ", " << box(drawn[0])[1] << " " << box(drawn[0])[2] << " x " << box(drawn[0])[3]
      << ": in the frame, snapped";
  EXPECT_EQ(selected_ids(), drawn);
  EXPECT_EQ(undo_steps(), steps + 1);
  exec("edit.undo");
  EXPECT_TRUE(child_ids(board).empty());

  exec("tool.set", R"({"tool":"move"})");
  exec("select.set", R"({"ids":[]})");
  hand().drag(on_screen(80, 430), on_screen(300, 520));
  std::vector<std::string> ids;
  std::vector<std::string> touched{a, b};
  std::sort(touched.begin(), touched.end());
  EXPECT_TRUE(wait_until([&] {
    ids = selected_ids();
    std::sort(ids.begin(), ids.end());
    return ids == touched;
  })) << selection();
  EXPECT_EQ(json::to_string(member(member(inspect(), "tool"), "overlay")).find("\"marquee\":["), std::string::npos)
      << "the marquee ends with the release";
}

// On a page of many layers, whose box index the editor makes ahead, a
// layer dragged with the move tool snaps to a neighbour's edge, and the
// pen's points snap to a neighbour's corner and edge.
TEST_F(RealInputDragTest, OnACrowdedPageAMovedLayerAndThePenSnapToNeighbours) {
  new_file();
  add_far_squares();
  make("rectangle", 500, 200, 60, 40);
  const std::string moved = make("rectangle", 200, 200, 40, 40);
  show_for_snapping();

  exec("tool.set", R"({"tool":"move"})");
  const std::size_t steps = undo_steps();
  // 297 across leaves the left edge 3 short of the neighbour's (500); 100
  // down keeps the top, middle and bottom far from every layer's.
  hand().drag(on_screen(220, 220), on_screen(517, 320));
  const std::array<double, 4> snapped{500, 300, 40, 40};
  EXPECT_TRUE(wait_until([&] { return box(moved) == snapped; }))
      << box(moved)[0] << ", " << box(moved)[1] << ": snapped to the neighbour's left edge";
  EXPECT_EQ(undo_steps(), steps + 1);

  // 563, 197 is 3 from the neighbour's top right corner (560, 200); the
  // second point lies under it, 40 below the moved layer's bottom.
  exec("tool.set", R"({"tool":"pen"})");
  exec("select.set", R"({"ids":[]})");
  hand().click(on_screen(563, 197));
  hand().click(on_screen(563, 380));
  std::vector<std::string> drawn;
  EXPECT_TRUE(wait_until([&] {
    drawn = selected_ids();
    return drawn.size() == 1 && drawn[0] != moved;
  })) << selection();
  ASSERT_EQ(drawn.size(), 1u) << "the pen's path is selected";
  const std::array<double, 4> path{560, 200, 0, 180};
  EXPECT_TRUE(wait_until([&] { return box(drawn[0]) == path; }))
      << box(drawn[0])[0] << ", " << box(drawn[0])[1] << " " << box(drawn[0])[2] << " x " << box(drawn[0])[3]
      << ": both points snapped to the neighbour's right edge, the first to its corner";
  hand().key("Escape");
}

// Two new documents, whose first pages share an id, each large enough for
// the editor to make its page's box index ahead whichever tab is shown,
// and built alike so that their layers share ids too, but for the one
// dragged, which lies elsewhere in each: a drag in either tab moves the
// layer under the hand in that document, and leaves the other's alone.
TEST_F(RealInputDragTest, DragsInTwoDocumentsWhosePagesShareAnIdMoveEachItsOwnLayer) {
  new_file();
  add_far_squares();
  const std::string first = make("rectangle", 300, 200, 60, 40);
  const std::string first_page = json::to_string(member(status(), "page"));
  exec("select.set", R"({"ids":[]})");
  new_file();
  add_far_squares();
  const std::string second = make("rectangle", 500, 350, 60, 40);
  exec("select.set", R"({"ids":[]})");
  ASSERT_EQ(json::to_string(member(status(), "page")), first_page) << "every new document's first page";
  ASSERT_EQ(json::to_string(member(status(), "documents")), "2");
  (void)wait_steady("canvas", "Canvas");
  const std::size_t second_steps = undo_steps();

  hand().drag(on_screen(530, 370), on_screen(600, 400));
  auto at = [&](const std::string& id, double x, double y) {
    const std::array<double, 4> b = box(id);
    return std::abs(b[0] - x) < 1 && std::abs(b[1] - y) < 1 && b[2] == 60 && b[3] == 40;
  };
  EXPECT_TRUE(wait_until([&] { return at(second, 570, 380); })) << box(second)[0] << ", " << box(second)[1];
  EXPECT_EQ(selected_ids(), std::vector<std::string>{second});
  EXPECT_EQ(undo_steps(), second_steps + 1);

  exec("doc.switch", R"({"index":0})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  (void)wait_steady("canvas", "Canvas");
  ASSERT_TRUE(at(first, 300, 200)) << "the first document's layer, where it was made";
  const std::size_t first_steps = undo_steps();
  hand().drag(on_screen(330, 220), on_screen(420, 270));
  EXPECT_TRUE(wait_until([&] { return at(first, 390, 250); })) << box(first)[0] << ", " << box(first)[1];
  EXPECT_EQ(selected_ids(), std::vector<std::string>{first});
  EXPECT_EQ(undo_steps(), first_steps + 1);

  exec("doc.switch", R"({"index":1})");
  EXPECT_TRUE(at(second, 570, 380)) << "the other tab's drag left it alone";
  EXPECT_EQ(undo_steps(), second_steps + 1);
}

// A guide dragged out of the left ruler and let go over a loose rectangle
// that lies above a frame belongs to the frame, in the frame's own
// coordinates: the rectangle cannot hold guides, so it does not hide the
// frame. Over a locked frame the guide goes to the page.
TEST_F(RealInputDragTest, AGuideDroppedOverAShapeOnAFrameGoesToTheFrame) {
  new_file();
  exec("view.rulers", R"({"on":true})");
  exec("view.snapPixel", R"({"on":true})");
  const std::string frame = make("frame", 100, 100, 400, 300);
  const std::string note = make("rectangle", 120, 120, 100, 100);
  exec("select.set", R"({"ids":[]})");
  (void)wait_steady("canvas", "Canvas");
  const json::Value canvas = member(member(inspect(), "canvas"), "rect");
  ASSERT_TRUE(canvas.is_array() && canvas.as_array().size() == 4) << json::to_string(canvas);
  const float ruler_x = static_cast<float>(number(canvas.as_array()[0]) + 10);
  const std::array<float, 2> over_note = on_screen(150, 150);
  const std::size_t steps = undo_steps();

  hand().drag({ruler_x, over_note[1]}, over_note);
  const auto guides = [&](const std::string& id) { return saved_guides(*editor_, scratch_.path, std::stoull(id)); };
  ASSERT_TRUE(wait_until([&] { return guides(frame).is_array() && guides(frame).as_array().size() == 1; }))
      << json::to_string(guides(frame));
  const json::Value made = guides(frame).as_array()[0];
  EXPECT_EQ(json::to_string(member(made, "vertical")), "true");
  EXPECT_NEAR(number(member(made, "offset")), 50, 1) << "measured from the frame's left edge";
  EXPECT_FALSE(guides(note).is_array() && !guides(note).as_array().empty()) << json::to_string(guides(note));
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_EQ(box(note), (std::array<double, 4>{120, 120, 100, 100})) << "the rectangle stays where it was";

  set_props(frame, R"({"locked":true})");
  const std::string page = json::to_string(member(status(), "page"));
  hand().drag({ruler_x, over_note[1]}, on_screen(300, 150));
  ASSERT_TRUE(wait_until([&] { return guides(page).is_array() && guides(page).as_array().size() == 1; }))
      << json::to_string(guides(page));
  EXPECT_EQ(guides(frame).as_array().size(), 1u) << "the locked frame takes no new guide";
}

}  // namespace
}  // namespace sketvane::app
