// The editor under a real mouse and keyboard, continued: finding one's way
// about the canvas. Space+drag and a middle-button drag pan the view, the
// wheel scrolls it (sideways with Shift) and zooms it with Ctrl, and the
// zoom tool held on Z zooms a step about a click or fits a dragged area.
// None of it reaches the layers under the pointer. Input goes through the
// X server (XTEST) at a person's pace; the view and the document are read
// back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

struct View {
  double cx = 0;
  double cy = 0;
  double zoom = 0;
};

std::string view_text(const View& v) {
  return "centre " + std::to_string(v.cx) + "," + std::to_string(v.cy) + " zoom " + std::to_string(v.zoom);
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool same_view(const View& a, const View& b) {
  return near(a.cx, b.cx, 0.01) && near(a.cy, b.cy, 0.01) && near(a.zoom, b.zoom, 1e-6);
}

class RealInputPanZoomTest : public RealInputWindowTest {
 protected:
  using RealInputWindowTest::RealInputWindowTest;

  View view() {
    const json::Value v = exec("view.get");
    auto number = [&](std::string_view key) { return member(v, key).number_as_f64().value_or(NAN); };
    return {number("cx"), number("cy"), number("zoom")};
  }
  // Waits until the view is `want`; the last view seen.
  View wait_for_view(const View& want) {
    View have;
    wait_until([&] {
      have = view();
      return same_view(have, want);
    });
    return have;
  }
  // A page point's place in the window, on whole points, so that the X
  // server puts the pointer exactly there.
  std::array<float, 2> at(double x, double y) {
    const auto p = on_screen(x, y);
    return {std::round(p[0]), std::round(p[1])};
  }
  // A new file at zoom 2 about (400, 300) with a rectangle under its
  // centre, nothing selected; the rectangle's id.
  std::string rectangle_under_the_centre() {
    new_file();
    const std::string rect = make("rectangle", 350, 250, 100, 100);
    exec("select.set", R"({"ids":[]})");
    exec("view.set", R"({"zoom":2,"cx":400,"cy":300})");
    return rect;
  }
  // Wheel steps with the modifiers held: pressed, and seen by the editor
  // over a few frames, before the first step, as a hand holds them before
  // it turns the wheel; a key pressed at the same instant can reach a busy
  // editor after the wheel.
  void wheel_held(int steps, Held held) {
    const std::pair<bool, const char*> keys[] = {{held.ctrl, "Control_L"}, {held.shift, "Shift_L"}};
    for (const auto& [on, name] : keys) {
      if (on) hand().key_down(name);
    }
    frames(3);
    hand().wheel(steps);
    frames(3);
    for (const auto& [on, name] : keys) {
      if (on) hand().key_up(name);
    }
  }
  std::string cursor() { return json::to_string(member(inspect(), "cursor")); }
  bool shows_cursor(const std::string& name) {
    return wait_until([&] { return cursor() == "\"" + name + "\""; });
  }
  // What a gesture that only moves the view must leave alone.
  void expect_document_untouched(const std::string& rect, std::size_t steps) {
    EXPECT_EQ(box(rect), (std::array<double, 4>{350, 250, 100, 100}));
    EXPECT_EQ(selected_ids(), std::vector<std::string>{});
    EXPECT_EQ(undo_steps(), steps);
  }
};

// Space+drag and a middle-button drag move the view by exactly the
// pointer's movement over the zoom, under the grab cursor that closes while
// the button is down; a Space pan goes on while the button stays down after
// Space is let go. The rectangle pressed on neither moves nor gets selected.
TEST_F(RealInputPanZoomTest, SpaceAndMiddleDragsPanByThePointersMovement) {
  enum class How { Space, SpaceLetGoMidway, Middle };
  const struct {
    const char* what;
    How how;
  } cases[] = {
      {"Space held", How::Space},
      {"Space let go while the button is down", How::SpaceLetGoMidway},
      {"middle button", How::Middle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rect = rectangle_under_the_centre();
    const std::size_t steps = undo_steps();
    const std::array<float, 2> from = at(400, 300);
    const std::array<float, 2> mid = {from[0] + 60, from[1] + 20};
    const std::array<float, 2> to = {from[0] + 120, from[1] - 80};
    hand().move(from);
    if (c.how != How::Middle) {
      hand().key_down("space");
      EXPECT_TRUE(shows_cursor("grab")) << cursor();
    }
    const Button button = c.how == How::Middle ? Button::Middle : Button::Primary;
    hand().press_and_move(from, c.how == How::SpaceLetGoMidway ? mid : to, {}, kDragSteps, button);
    EXPECT_TRUE(shows_cursor("grabbing")) << cursor();
    if (c.how == How::SpaceLetGoMidway) {
      hand().key_up("space");
      hand().move(to);
    }
    hand().finish_drag({}, button);
    if (c.how == How::Space) hand().key_up("space");
    // 120 points right and 80 up at zoom 2 is 60 page units and 40.
    const View want{400 - 60, 300 + 40, 2};
    EXPECT_EQ(view_text(wait_for_view(want)), view_text(want));
    expect_document_untouched(rect, steps);
  }
}

// The wheel scrolls the view 40 points a step, sideways with Shift, and
// Ctrl+wheel zooms about the pointer: the page point under it stays there.
TEST_F(RealInputPanZoomTest, TheWheelScrollsShiftScrollsSidewaysAndCtrlZoomsAboutThePointer) {
  const struct {
    const char* what;
    Held held;
    int steps;
    View want;
  } cases[] = {
      // Two steps towards the user at zoom 2: 80 points, 40 page units down.
      {"wheel", {}, -2, {400, 340, 2}},
      {"wheel away from the user", {}, 1, {400, 280, 2}},
      {"Shift+wheel", {.shift = true}, -2, {440, 300, 2}},
      {"Shift+wheel away from the user", {.shift = true}, 1, {380, 300, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rect = rectangle_under_the_centre();
    const std::size_t steps = undo_steps();
    hand().move(at(400, 300));
    wheel_held(c.steps, c.held);
    EXPECT_EQ(view_text(wait_for_view(c.want)), view_text(c.want));
    expect_document_untouched(rect, steps);
  }

  SCOPED_TRACE("Ctrl+wheel");
  const std::string rect = rectangle_under_the_centre();
  const std::size_t steps = undo_steps();
  // Off the view's centre, so that a zoom about the centre would show.
  const std::array<float, 2> pointer = at(360, 280);
  const View before = view();
  const double page_x = before.cx + (pointer[0] - on_screen(before.cx, before.cy)[0]) / before.zoom;
  const double page_y = before.cy + (pointer[1] - on_screen(before.cx, before.cy)[1]) / before.zoom;
  hand().move(pointer);
  wheel_held(1, {.ctrl = true});
  ASSERT_TRUE(wait_until([&] { return view().zoom > before.zoom * 1.05; })) << view_text(view());
  const std::array<float, 2> after = on_screen(page_x, page_y);
  EXPECT_NEAR(after[0], pointer[0], 0.5);
  EXPECT_NEAR(after[1], pointer[1], 0.5);
  expect_document_untouched(rect, steps);
}

// Held on Z, the zoom tool takes the canvas, under its zoom-in cursor
// (zoom-out with Alt): a click zooms in a step about the page point under
// the pointer, Alt+click zooms back out, and a drag
// fits the dragged area. The layer clicked on is never selected, and once
// Z is let go a click selects again.
TEST_F(RealInputPanZoomTest, TheZoomToolOnZStepsAboutAClickAndFitsADraggedArea) {
  const std::string rect = rectangle_under_the_centre();
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::size_t steps = undo_steps();
  const std::array<float, 2> pointer = at(380, 290);
  const double page_x = 380, page_y = 290;

  hand().move(pointer);
  hand().key_down("z");
  EXPECT_TRUE(shows_cursor("zoom-in")) << cursor();
  hand().key_down("Alt_L");
  EXPECT_TRUE(shows_cursor("zoom-out")) << cursor();
  hand().key_up("Alt_L");
  EXPECT_TRUE(shows_cursor("zoom-in")) << cursor();
  hand().click(pointer);
  ASSERT_TRUE(wait_until([&] { return near(view().zoom, 2, 1e-6); })) << view_text(view());
  std::array<float, 2> now = on_screen(page_x, page_y);
  EXPECT_NEAR(now[0], pointer[0], 0.5);
  EXPECT_NEAR(now[1], pointer[1], 0.5);

  hand().click(pointer, Button::Primary, {.alt = true});
  ASSERT_TRUE(wait_until([&] { return near(view().zoom, 1, 1e-6); })) << view_text(view());
  now = on_screen(page_x, page_y);
  EXPECT_NEAR(now[0], pointer[0], 0.5);
  EXPECT_NEAR(now[1], pointer[1], 0.5);

  // The area from (300, 250) to (500, 350) is fitted into the view but for
  // 64 points on each side; it is twice as wide as tall, so its width
  // decides the zoom, and it shows whole.
  hand().drag(at(300, 250), at(500, 350));
  hand().key_up("z");
  const double vw = member(exec("view.get"), "vw").number_as_f64().value_or(NAN);
  ASSERT_TRUE(wait_until([&] { return near(view().zoom, (vw - 128) / 200, 1e-6); })) << view_text(view());
  EXPECT_NEAR(view().cx, 400, 0.01) << view_text(view());
  const json::Value canvas = member(member(inspect(), "canvas"), "rect");
  const auto edge = [&](std::size_t i) { return canvas.as_array()[i].number_as_f64().value_or(NAN); };
  for (const auto& [x, y] : {std::pair{300.0, 250.0}, std::pair{500.0, 350.0}}) {
    const std::array<float, 2> p = on_screen(x, y);
    EXPECT_TRUE(p[0] >= edge(0) && p[1] >= edge(1) && p[0] <= edge(2) && p[1] <= edge(3))
        << x << "," << y << " shows at " << p[0] << "," << p[1];
  }
  expect_document_untouched(rect, steps);

  hand().click(at(400, 300));
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{rect}; }))
      << "with Z let go a click reaches the layer: " << selection();
}

}  // namespace
}  // namespace sketvane::app
