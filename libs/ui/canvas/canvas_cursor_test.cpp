/*
 * Checks the cursor code in four layers: the mapping of engine cursors to canvas cursors, the
 * priority of panning and the zoom tool over that mapping, the names given to control clients, and
 * the polylines of the painted cursors. The first three run over tables or single calls and
 * compare whole `CursorCode` values. The geometry tests take the strokes by index, so they also
 * fix the order in which `custom_cursor_strokes` returns them: arc before arrowheads, crosshair
 * arms before badge.
 */
#include "ui/canvas/canvas_cursor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace sketvane::ui {
namespace {

using C = engine::Cursor;

// A resize angle counts modulo 180, since a two-headed arrow looks the same turned half way round,
// and falls into one of four 45-degree sectors. The lower bound belongs to the sector: 22.4 is
// still horizontal, 22.5 is already NW-SE, and 157.5 is horizontal again. -30 becomes 150, which
// lies between 112.5 and 157.5 and so gives NE-SW.
TEST(CanvasCursor, EngineCursorsMapToCanvasCursors) {
  // An angle that is not a number has no sector, so a resize falls back to the default arrow,
  // while a rotate stays a rotate cursor at angle 0.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    C cursor;
    CursorCode expected;
  };
  // Rotate angles wrap at 360 rather than 180 because the arc bulges to one side: -90 + 360 = 270
  // and 400 - 360 = 40.
  const Case cases[] = {
      {"default", {C::Default{}}, StandardCursor::Default},
      {"move", {C::Move{}}, StandardCursor::Move},
      {"resize 0", {C::Resize{0}}, StandardCursor::ResizeHorizontal},
      {"resize 22.4", {C::Resize{22.4}}, StandardCursor::ResizeHorizontal},
      {"resize 22.5", {C::Resize{22.5}}, StandardCursor::ResizeNwSe},
      {"resize 90", {C::Resize{90}}, StandardCursor::ResizeVertical},
      {"resize 112.5", {C::Resize{112.5}}, StandardCursor::ResizeNeSw},
      {"resize -30 is 150", {C::Resize{-30}}, StandardCursor::ResizeNeSw},
      {"resize 157.5", {C::Resize{157.5}}, StandardCursor::ResizeHorizontal},
      {"resize 200 is 20", {C::Resize{200}}, StandardCursor::ResizeHorizontal},
      {"resize not finite", {C::Resize{kNaN}}, StandardCursor::Default},
      {"rotate -90 is 270", {C::Rotate{-90}}, CustomCursor{.kind = CustomCursor::Rotate, .angle = 270}},
      {"rotate 400 is 40", {C::Rotate{400}}, CustomCursor{.kind = CustomCursor::Rotate, .angle = 40}},
      {"rotate not finite", {C::Rotate{kNaN}}, CustomCursor{.kind = CustomCursor::Rotate, .angle = 0}},
      {"pen close",
       {C::Pen{engine::PenCursor::Close}},
       CustomCursor{.kind = CustomCursor::Crosshair, .badge = CustomCursor::Ring}},
      {"pen bend",
       {C::Pen{engine::PenCursor::Bend}},
       CustomCursor{.kind = CustomCursor::Crosshair, .badge = CustomCursor::QuarterArc}},
      {"pointer", {C::Pointer{}}, StandardCursor::PointingHand},
      {"eyedropper", {C::Eyedropper{}}, CustomCursor{.kind = CustomCursor::Eyedropper}},
      {"comment", {C::Comment{}}, CustomCursor{.kind = CustomCursor::Comment}},
      {"not allowed", {C::NotAllowed{}}, StandardCursor::NotAllowed},
  };
  // The row's label is printed on failure, as the line number is the same for the whole table.
  for (const Case& c : cases) EXPECT_EQ(engine_cursor_code(c.cursor), c.expected) << c.what;
}

TEST(CanvasCursor, PanningAndZoomToolOverrideTheEngine) {
  // A rotate cursor equals none of the overrides, so a choice that fell through to the engine
  // would fail the first four checks.
  const C rotate{C::Rotate{10}};
  // Panning is passed together with an active zoom cursor here, which shows that panning ranks
  // above the zoom tool.
  EXPECT_EQ(choose_canvas_cursor(true, false, ZoomCursor::In, rotate), CursorCode(StandardCursor::Grab));
  EXPECT_EQ(choose_canvas_cursor(true, true, ZoomCursor::In, rotate), CursorCode(StandardCursor::Grabbing));
  EXPECT_EQ(choose_canvas_cursor(false, false, ZoomCursor::In, rotate), CursorCode(StandardCursor::ZoomIn));
  // A held button changes grab to grabbing but leaves the zoom cursor as it is.
  EXPECT_EQ(choose_canvas_cursor(false, true, ZoomCursor::Out, rotate), CursorCode(StandardCursor::ZoomOut));
  EXPECT_EQ(choose_canvas_cursor(false, false, ZoomCursor::Engine, rotate), engine_cursor_code(rotate));
}

// Control clients read the cursor by name.
TEST(CanvasCursor, NamesForControlClients) {
  // The rotate name carries the angle rounded to a whole degree, so 44.6 reads as 45. The badge
  // picks the suffix of the pen names, and no badge gives plain "pen".
  const std::pair<CursorCode, const char*> cases[] = {
      {StandardCursor::Default, "default"},
      {StandardCursor::PointingHand, "pointer"},
      {StandardCursor::Crosshair, "crosshair"},
      {StandardCursor::Copy, "copy"},
      {StandardCursor::NotAllowed, "not-allowed"},
      {StandardCursor::Grabbing, "grabbing"},
      {StandardCursor::ResizeHorizontal, "ew-resize"},
      {StandardCursor::ResizeNeSw, "nesw-resize"},
      {StandardCursor::ResizeNwSe, "nwse-resize"},
      {StandardCursor::ResizeVertical, "ns-resize"},
      {StandardCursor::ZoomOut, "zoom-out"},
      {CustomCursor{.kind = CustomCursor::Rotate, .angle = 44.6f}, "rotate 45"},
      {CustomCursor{.kind = CustomCursor::Rotate, .angle = 270}, "rotate 270"},
      {CustomCursor{.kind = CustomCursor::Crosshair}, "pen"},
      {CustomCursor{.kind = CustomCursor::Crosshair, .badge = CustomCursor::Plus}, "pen-add"},
      {CustomCursor{.kind = CustomCursor::Crosshair, .badge = CustomCursor::QuarterArc}, "pen-bend"},
      {CustomCursor{.kind = CustomCursor::Crosshair, .badge = CustomCursor::Ring}, "pen-close"},
      {CustomCursor{.kind = CustomCursor::Eyedropper}, "eyedropper"},
      {CustomCursor{.kind = CustomCursor::Comment}, "comment"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(canvas_cursor_name(code), name);
}

// Straight-line distance, used below to check that points lie on a circle whatever their spacing.
float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(CustomCursorGeometry, RotateArcPassesThroughThePointerAndBulgesAway) {
  // At 0 degrees the centre is 11 points left: the arc's middle is the
  // pointer, its ends lie above and below, to the left of it.
  auto strokes = custom_cursor_strokes(100, 100, {.kind = CustomCursor::Rotate, .angle = 0});
  ASSERT_EQ(strokes.size(), 3u);  // arc and two arrowheads
  const Polyline& arc = strokes[0];
  // Thirteen points make twelve segments, so index 6 is the exact middle of the arc.
  ASSERT_EQ(arc.size(), 13u);
  EXPECT_NEAR(arc[6].x, 100, 1e-4);
  EXPECT_NEAR(arc[6].y, 100, 1e-4);
  // The centre is (100 - 11, 100) = (89, 100), and each point must lie on the circle of radius 11
  // around it.
  for (const Point& p : arc) EXPECT_NEAR(distance(p, {89, 100}), 11, 1e-4);
  // Screen y grows downwards, so the arc starts at its upper end and finishes at its lower one.
  EXPECT_LT(arc.front().y, 100);
  EXPECT_GT(arc.back().y, 100);
  EXPECT_LT(arc.front().x, 100);
  // Each arrowhead's tip lies one point past the arc's end along it.
  EXPECT_NEAR(distance(strokes[1][1], arc.front()), 1, 1e-4);
  EXPECT_NEAR(distance(strokes[2][1], arc.back()), 1, 1e-4);
  // At 90 degrees the centre is above the pointer and the arc bulges down.
  auto down = custom_cursor_strokes(100, 100, {.kind = CustomCursor::Rotate, .angle = 90});
  // The centre moves to (100, 100 - 11) = (100, 89), and the middle point still falls on the hot
  // spot.
  for (const Point& p : down[0]) EXPECT_NEAR(distance(p, {100, 89}), 11, 1e-3);
  EXPECT_NEAR(down[0][6].y, 100, 1e-3);
}

TEST(CustomCursorGeometry, CrosshairLeavesTheCentreOpenAndPlacesTheBadge) {
  auto plain = custom_cursor_strokes(50, 50, {.kind = CustomCursor::Crosshair, .badge = CustomCursor::None});
  // Without a badge there are just the four arms; a badge adds its strokes from index 4 on.
  ASSERT_EQ(plain.size(), 4u);
  for (const Polyline& arm : plain) {
    ASSERT_EQ(arm.size(), 2u);
    // Taking the nearer and the farther end keeps the check independent of the direction in which
    // an arm is drawn.
    const float near_end = std::min(distance(arm[0], {50, 50}), distance(arm[1], {50, 50}));
    const float far_end = std::max(distance(arm[0], {50, 50}), distance(arm[1], {50, 50}));
    EXPECT_FLOAT_EQ(near_end, 2.5f);  // a 5-point gap around the hot spot
    EXPECT_FLOAT_EQ(far_end, 8);
  }
  auto ring = custom_cursor_strokes(50, 50, {.kind = CustomCursor::Crosshair, .badge = CustomCursor::Ring});
  ASSERT_EQ(ring.size(), 5u);
  ASSERT_EQ(ring[4].size(), 14u);  // 13 arc points and the closing one
  // The badge is centred 10 points right of and 10 below the hot spot, here at (60, 60), with a
  // ring radius of 3.
  for (const Point& p : ring[4]) EXPECT_NEAR(distance(p, {60, 60}), 3, 1e-4);
  // The last point repeats the start at 60 + 3 = 63, because the strokes are open polylines and
  // would otherwise leave a gap.
  EXPECT_EQ(ring[4].back(), (Point{63, 60}));
  auto plus = custom_cursor_strokes(50, 50, {.kind = CustomCursor::Crosshair, .badge = CustomCursor::Plus});
  ASSERT_EQ(plus.size(), 6u);
  // The horizontal bar is 7 points long around the badge centre, from 60 - 3.5 to 60 + 3.5.
  EXPECT_EQ(plus[4], (Polyline{{56.5f, 60}, {63.5f, 60}}));
  auto arc =
      custom_cursor_strokes(50, 50, {.kind = CustomCursor::Crosshair, .badge = CustomCursor::QuarterArc});
  ASSERT_EQ(arc.size(), 5u);
  // The quarter arc has radius 7 around the lower left corner of the 7-point box centred on (60,
  // 60).
  for (const Point& p : arc[4]) EXPECT_NEAR(distance(p, {56.5f, 63.5f}), 7, 1e-4);
  // The eyedropper is painted from an icon, so it has no strokes.
  EXPECT_TRUE(custom_cursor_strokes(0, 0, {.kind = CustomCursor::Eyedropper}).empty());
}

}  // namespace
}  // namespace sketvane::ui
