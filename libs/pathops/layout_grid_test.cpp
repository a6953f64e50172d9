/*
 * Checks grid drawing and grid snapping against numbers worked out by hand. The drawing tests pass
 * a grid and a frame size to layout_grid_lines and compare the rectangles; the snapping tests go
 * on to page coordinates, first with an explicit list of transforms and then through a document.
 * Columns feed the x positions, rows the y positions and square grids both. Rotation is judged
 * over the frame and its ancestors together, so a turned parent silences an unturned frame.
 */
#include "pathops/layout_grid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sketvane::pathops {
namespace {

using doc::GridAlign;
using doc::GridKind;
using doc::LayoutGrid;
using ::testing::ElementsAreArray;

// Leaves `visible` at its default, which the snapping tests rely on to get lines from these grids.
LayoutGrid bands(GridKind kind, std::uint32_t count, double size, double gutter, double offset,
                 GridAlign align) {
  LayoutGrid g;
  g.kind = kind;
  g.count = count;
  g.size = size;
  g.gutter = gutter;
  g.offset = offset;
  g.align = align;
  return g;
}

std::vector<double> starts(const std::vector<GridRect>& rects, bool columns) {
  std::vector<double> s;
  for (const GridRect& r : rects) s.push_back(columns ? r.x0 : r.y0);
  return s;
}

// The line at the far edge counts too: 100 wide in steps of 10 gives 0, 10, … 100, which is 11
// lines.
TEST(LayoutGridLines, SquareGrid) {
  LayoutGrid g;
  g.kind = GridKind::Grid;
  struct Case {
    double size;
    double w, h;
    std::size_t vertical, horizontal;
  };
  const Case cases[] = {
      {10, 100, 50, 11, 6},
      {0.5, 100, 50, 11, 6},                                         // below 1: 10
      {std::numeric_limits<double>::quiet_NaN(), 100, 50, 11, 6},  // not finite: 10
      {1, 1e9, 1e9, 4000, 4000},                                      // capped
      {10, -5, 20, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    g.size = c.size;
    auto lines = layout_grid_lines(g, c.w, c.h);
    std::size_t v = 0;
    // Horizontal lines are whatever is left over, so a case with w = 0 would miscount: its
    // horizontal lines would have x0 == x1 as well.
    for (const GridRect& r : lines) v += r.x0 == r.x1 ? 1 : 0;
    EXPECT_EQ(v, c.vertical);
    EXPECT_EQ(lines.size() - v, c.horizontal);
  }
  g.size = 10;
  auto lines = layout_grid_lines(g, 100, 50);
  // Vertical lines come first: indices 0 to 10 hold them, and 11 is the horizontal line at y = 0.
  EXPECT_EQ(lines[10], (GridRect{100, 0, 100, 50}));
  EXPECT_EQ(lines[11], (GridRect{0, 0, 100, 0}));
}

// Centred: 4 × 60 + 3 × 20 = 300, leaving (400 − 300) / 2 = 50 before the first band. Stretched:
// (400 − 2 × 10 − 3 × 20) / 4 = 80 per band, whatever size was given. Max: the bands take 2 × 50 +
// 10 = 110, so the first starts at 200 − 5 − 110 = 85.
TEST(LayoutGridLines, Bands) {
  struct Case {
    const char* name;
    LayoutGrid grid;
    double extent;
    std::vector<double> starts;
    double size;
  };
  const Case cases[] = {
      {"centred columns", bands(GridKind::Columns, 4, 60, 20, 0, GridAlign::Center), 400, {50, 130, 210, 290}, 60},
      {"stretched columns", bands(GridKind::Columns, 4, 60, 20, 10, GridAlign::Stretch), 400, {10, 110, 210, 310}, 80},
      {"min columns fit by count 0", bands(GridKind::Columns, 0, 100, 0, 0, GridAlign::Min), 250, {0, 100}, 100},
      {"max rows", bands(GridKind::Rows, 2, 50, 10, 5, GridAlign::Max), 200, {85, 145}, 50},
      {"stretch with count 0 is one band", bands(GridKind::Rows, 0, 50, 10, 20, GridAlign::Stretch), 200, {20}, 160},
      {"non-positive size uses 60", bands(GridKind::Columns, 2, -3, 0, 0, GridAlign::Min), 400, {0, 60}, 60},
      {"negative gutter and offset count as 0", bands(GridKind::Columns, 2, 10, -5, -5, GridAlign::Min), 400, {0, 10}, 10},
      {"stretch never goes negative", bands(GridKind::Columns, 3, 10, 300, 0, GridAlign::Stretch), 400, {0, 300, 600}, 0},
      {"count 0 in a tiny frame gives one band", bands(GridKind::Columns, 0, 100, 0, 0, GridAlign::Center), 10, {-45}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool columns = c.grid.kind == GridKind::Columns;
    // 77 is the extent across the bands, unlike any other number here, so the check below shows
    // that each band reaches the frame's far side.
    auto rects = layout_grid_lines(c.grid, columns ? c.extent : 77, columns ? 77 : c.extent);
    EXPECT_THAT(starts(rects, columns), ElementsAreArray(c.starts));
    for (const GridRect& r : rects) {
      EXPECT_DOUBLE_EQ(columns ? r.x1 - r.x0 : r.y1 - r.y0, c.size);
      EXPECT_EQ(columns ? r.y1 : r.x1, 77);
    }
  }
  // The cap holds both for a count asked for and for one derived from the frame's width when count
  // is 0.
  EXPECT_EQ(layout_grid_lines(bands(GridKind::Columns, 100'000, 1, 0, 0, GridAlign::Min), 10, 10).size(), 500u);
  EXPECT_EQ(layout_grid_lines(bands(GridKind::Columns, 0, 1, 0, 0, GridAlign::Min), 1e9, 10).size(), 500u);
}

TEST(GridSnapLines, PageLinesOfUnrotatedFrames) {
  const geom::Transform at{1, 0, 0, 1, 100, 200};
  LayoutGrid cols = bands(GridKind::Columns, 2, 10, 5, 0, GridAlign::Min);
  LayoutGrid rows = bands(GridKind::Rows, 1, 20, 0, 0, GridAlign::Min);
  LayoutGrid square;
  square.kind = GridKind::Grid;
  square.size = 25;
  LayoutGrid hidden = cols;
  hidden.visible = false;
  const LayoutGrid grids[] = {cols, rows, square, hidden};
  const geom::Transform chain[] = {at};
  auto lines = grid_snap_lines(grids, 50, 40, chain, at);
  // Lines follow the order of the grids and repeats stay: the columns give both edges of each band
  // (0, 10, 15, 25), then the square grid gives 0, 25, 50, all moved by 100.
  EXPECT_THAT(lines.xs, ElementsAreArray({100.0, 110.0, 115.0, 125.0, 100.0, 125.0, 150.0}));
  EXPECT_THAT(lines.ys, ElementsAreArray({200.0, 220.0, 200.0, 225.0}));
}

TEST(GridSnapLines, RotatedFramesOfferNone) {
  const LayoutGrid grids[] = {bands(GridKind::Columns, 2, 10, 5, 0, GridAlign::Min)};
  const geom::Transform id{};
  const geom::Transform r90{0, 1, -1, 0, 0, 0};
  const geom::Transform r180{-1, 0, 0, -1, 0, 0};
  const geom::Transform back{0, -1, 1, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<geom::Transform> chain;
    bool snaps;
  };
  const Case cases[] = {
      {"unrotated", {id, id}, true},
      {"rotated 90", {r90}, false},
      {"rotated 180", {r180}, false},
      {"unrotated inside a rotated parent", {id, r90}, false},
      {"rotations that cancel", {r90, back}, true},
      {"degenerate", {geom::Transform{0, 0, 0, 0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page transform is the identity in every case, so only the chain decides the outcome.
    auto lines = grid_snap_lines(grids, 100, 100, c.chain, id);
    EXPECT_EQ(!lines.xs.empty(), c.snaps);
  }
  // The sign is opposite to the angle of the matrix's first column: (0, 1) reads as −90.
  EXPECT_DOUBLE_EQ(page_rotation_degrees(std::vector<geom::Transform>{r90}), -90);
}

}  // namespace
}  // namespace sketvane::pathops

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::pathops {
namespace {

TEST(GridSnapLines, FromTheDocument) {
  doc::testing::TestDoc t;
  const doc::NodeId parent = t.add(doc::NodeType::Frame, t.page, 0, 0, 500, 500);
  const doc::NodeId frame = t.add(doc::NodeType::Frame, parent, 20, 30, 100, 100);
  t.edit(frame).rare_mut().grids = {bands(GridKind::Columns, 2, 10, 5, 0, GridAlign::Min)};
  // The frame's own offset plus its parent's, which sits at 0, 0; the band edges 0, 10, 15, 25
  // move by 20.
  const geom::Transform page{1, 0, 0, 1, 20, 30};
  auto lines = layout_grid_snap_lines(t.doc, frame, page);
  EXPECT_THAT(lines.xs, ElementsAreArray({20.0, 30.0, 35.0, 45.0}));
  EXPECT_TRUE(lines.ys.empty());

  EXPECT_TRUE(layout_grid_snap_lines(t.doc, 9999, page).xs.empty());
  // An unrotated frame inside a rotated parent offers nothing.
  t.edit(parent).transform = geom::Transform{0, 1, -1, 0, 0, 0};
  // `page` is still a plain translation, so the empty result must come from walking up to the
  // parent.
  EXPECT_TRUE(layout_grid_snap_lines(t.doc, frame, page).xs.empty());
}

}  // namespace
}  // namespace sketvane::pathops
