/*
 * Checks how a view is fitted to a rectangle, zoomed about a point and used to map coordinates.
 * Each case builds a fresh view with view_of, moves or maps it, and compares zoom and centre with
 * numbers worked out by hand. Infinite, NaN and overflowing input gets cases of its own, because
 * one bad centre or zoom would spoil every later mapping through that view.
 */
#include "ui/canvas/view_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/canvas/canvas_test_fixture.hpp"

namespace sketvane::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using testing::view_of;

TEST(ViewFit, ZoomsToTheRectangleWithinTheMarginAndLimits) {
  struct Case {
    const char* what;
    double w, h;  // canvas
    double x0, y0, x1, y1, max_zoom;
    double zoom;  // expected
  };
  // The expected zooms leave out 128 points of margin per axis. In the first case (1128 - 128) /
  // 500 = 2 is less than (872 - 128) / 100 = 7.44, so the width decides. A canvas of 100 points is
  // smaller than the margin, so 50 points are used instead: 50 / 100 = 0.5.
  const Case cases[] = {
      {"width decides", 1128, 872, 0, 0, 500, 100, 4, 2.0},
      {"height decides", 1128, 328, 0, 0, 100, 100, 4, 2.0},
      {"limited by max_zoom", 1128, 872, 0, 0, 10, 10, 1, 1.0},
      {"never below 0.02", 1128, 872, 0, 0, 1e9, 1e9, 2, 0.02},
      {"small canvas fits into 50 points", 100, 100, 0, 0, 100, 100, 2, 0.5},
      {"vertical segment zooms on the height", 1128, 228, 0, 0, 0, 100, 4, 1.0},
  };
  for (const Case& c : cases) {
    // The starting zoom of 7 is no case's expected result, so a fit that leaves the zoom alone
    // fails.
    engine::ViewState v = view_of(c.w, c.h, 0, 0, 7);
    view_fit(v, c.x0, c.y0, c.x1, c.y1, c.max_zoom);
    EXPECT_DOUBLE_EQ(v.zoom, c.zoom) << c.what;
    EXPECT_DOUBLE_EQ(v.center_x, (c.x0 + c.x1) / 2) << c.what;
    EXPECT_DOUBLE_EQ(v.center_y, (c.y0 + c.y1) / 2) << c.what;
  }
}

TEST(ViewFit, EmptyInvertedOrNonFiniteRectanglesOnlyCentre) {
  const double rects[][4] = {{5, 5, 5, 5}, {10, 10, 0, 0}, {kNaN, 0, 10, 10}, {-kInf, 0, 10, 10}};
  for (const auto& r : rects) {
    engine::ViewState v = view_of(1200, 800, 0, 0, 3);
    view_fit(v, r[0], r[1], r[2], r[3], 2);
    EXPECT_EQ(v.zoom, 3) << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
  }
  // An inverted rectangle still has a middle: (10 + 0) / 2 = 5 and (20 + 0) / 2 = 10.
  engine::ViewState v = view_of(1200, 800, 0, 0, 3);
  view_fit(v, 10, 20, 0, 0, 2);
  EXPECT_EQ(v.center_x, 5);
  EXPECT_EQ(v.center_y, 10);
}

// A rectangle near the largest number still has a middle, though its two
// edges add up to more; one that runs past it has none along that axis,
// which keeps its centre: the view never ends up at a centre that is no
// number.
TEST(ViewFit, AMiddleBeyondTheNumbersKeepsThatAxisCentre) {
  struct Case {
    double x0, y0, x1, y1;
    double cx, cy;  // expected
  };
  // The starting centre (7, 8) shows which axis was kept: the third case keeps x at 7 and still
  // moves y to 5, the fourth moves x to 5 and keeps y at 8.
  const Case cases[] = {
      {1e308, 0, 1.5e308, 10, 1.25e308, 5},
      {-1.5e308, -1e308, -1e308, 10, -1.25e308, -5e307},
      {0, 0, kInf, 10, 7, 5},
      {0, -kInf, 10, kInf, 5, 8},
  };
  for (const Case& c : cases) {
    engine::ViewState v = view_of(1200, 800, 7, 8, 3);
    view_fit(v, c.x0, c.y0, c.x1, c.y1, 2);
    EXPECT_DOUBLE_EQ(v.center_x, c.cx) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    EXPECT_DOUBLE_EQ(v.center_y, c.cy) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    EXPECT_TRUE(std::isfinite(v.zoom));
  }
}

TEST(ViewZoomAbout, KeepsThePagePointOnScreenAndClamps) {
  const ScreenPoint canvas{300, 40};
  struct Case {
    double requested, expected;
  };
  // Requests of 1000 and 0.001 end at the limits 256 and 0.02. The point must stay in place for
  // these too, so the centre has to be computed from the clamped zoom, not the requested one.
  for (const Case c : {Case{2.5, 2.5}, Case{1000, 256}, Case{0.001, 0.02}, Case{256, 256}}) {
    engine::ViewState v = view_of(900, 700, 120, -45, 1.3);
    const PagePoint p{37.5, 210.25};
    const ScreenPoint before = page_to_screen(v, canvas, p);
    view_zoom_about(v, c.requested, p.x, p.y);
    EXPECT_DOUBLE_EQ(v.zoom, c.expected);
    const ScreenPoint after = page_to_screen(v, canvas, p);
    EXPECT_NEAR(after.x, before.x, 1e-9) << c.requested;
    EXPECT_NEAR(after.y, before.y, 1e-9) << c.requested;
  }
}

TEST(ViewZoomAbout, NonFiniteZoomKeepsZoomAndCentre) {
  for (double z : {kNaN, kInf, -kInf}) {
    engine::ViewState v = view_of(900, 700, 12, 34, 1.75);
    view_zoom_about(v, z, 500, -500);
    EXPECT_EQ(v.zoom, 1.75);
    EXPECT_NEAR(v.center_x, 12, 1e-12);
    EXPECT_NEAR(v.center_y, 34, 1e-12);
  }
  // A zoom already broken does not turn the centre into infinity.
  engine::ViewState broken = view_of(900, 700, 12, 34, 0);
  view_zoom_about(broken, kNaN, 500, -500);
  EXPECT_TRUE(std::isfinite(broken.center_x));
}

TEST(ViewMapping, ScreenAndPageAreInverseAndCentreSitsMidCanvas) {
  engine::ViewState v = view_of(800, 600, 100, 50, 2);
  const ScreenPoint canvas{10, 20};
  const ScreenPoint mid = page_to_screen(v, canvas, {100, 50});
  // The view's centre lands half the canvas size from its corner: 800 / 2 across and 600 / 2 down,
  // plus the corner's own offset.
  EXPECT_DOUBLE_EQ(mid.x, 10 + 400);
  EXPECT_DOUBLE_EQ(mid.y, 20 + 300);
  // The x of 123.5 becomes (123.5 - 10) / 2 - 100 = -43.25 on the page and must come back
  // unchanged.
  const PagePoint p = screen_to_page(v, canvas, {123.5, 77.25});
  const ScreenPoint back = page_to_screen(v, canvas, p);
  EXPECT_DOUBLE_EQ(back.x, 123.5);
  EXPECT_DOUBLE_EQ(back.y, 77.25);
}

}  // namespace
}  // namespace sketvane::ui
