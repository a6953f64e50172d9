#include "pathops/grid_layout.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pathops/auto_layout_task.hpp"
#include "pathops/auto_layout_test_fixture.hpp"
#include "pathops/layout_test_support.hpp"

namespace sketvane::pathops {
namespace {

using doc::GridTrack;
using doc::LayoutMode;
using doc::Sizing;
using testing::LayoutDoc;
using testing::NodeId;

GridTrack fixed(double v) { return {Sizing::Fixed, v}; }
GridTrack fill(double v) { return {Sizing::Fill, v}; }
GridTrack hug() { return {Sizing::Hug, 0}; }

struct Child {
  std::optional<std::uint32_t> column;
  std::optional<std::uint32_t> row;
  std::uint32_t column_span = 0;
  std::uint32_t row_span = 0;
};

struct CellsCase {
  std::string name;
  std::uint32_t columns;
  std::vector<Child> children;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> cells;  // (column, row) per child
  std::uint64_t row_count;
};

TEST(GridCells, AnchoredFirstThenFromAForwardCursor) {
  const std::vector<CellsCase> cases = {
      {"automatic", 2, {{}, {}, {}}, {{0, 0}, {1, 0}, {0, 1}}, 2},
      {"around an anchored cell", 2, {{}, {}, {}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2},
      {"anchor past the last column", 3, {{7, 0, 2}}, {{1, 0}}, 2},
      {"row anchor on a full row overlaps at column 0", 2, {{0, 0}, {1, 0}, {std::nullopt, 0}},
       {{0, 0}, {1, 0}, {0, 0}}, 2},
      {"column anchor takes the first free row", 2, {{1, 0}, {1, std::nullopt}}, {{1, 0}, {1, 1}}, 2},
      {"no columns means one", 0, {{}, {}}, {{0, 0}, {0, 1}}, 2},
      {"rows grow to the lowest child", 2, {{0, 4, 1, 2}}, {{0, 4}}, 6},
      {"no child starts below the last row", 2, {{0, 5000, 1, 3}}, {{0, 997}}, 1000},
      {"spans wrap the cursor", 3, {{std::nullopt, std::nullopt, 2}, {std::nullopt, std::nullopt, 2}, {}},
       {{0, 0}, {0, 1}, {2, 1}}, 2},
      {"anchor far past the last column", 3, {{65536, 0}}, {{2, 0}}, 2},
      {"span far past the columns", 3, {{std::nullopt, std::nullopt, 65537}, {}}, {{0, 0}, {0, 1}}, 2},
      {"row span far past the rows", 2, {{0, std::nullopt, 1, 65536}}, {{0, 0}}, 1000},
  };
  for (const CellsCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Grid, 100, 100);
    t.layout(f).grid_columns = c.columns;
    std::vector<NodeId> ids;
    for (const Child& ch : c.children) {
      const NodeId r = t.rect(f, 10, 10);
      t.child(r).grid_column = ch.column;
      t.child(r).grid_row = ch.row;
      t.child(r).grid_column_span = ch.column_span;
      t.child(r).grid_row_span = ch.row_span;
      ids.push_back(r);
    }
    const GridCells cells = grid_cells(t.doc, t.get(f).layout.value(), ids);
    ASSERT_EQ(cells.placements.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(cells.placements[i].node, ids[i]);
      EXPECT_EQ(cells.placements[i].column, c.cells[i].first) << "child " << i;
      EXPECT_EQ(cells.placements[i].row, c.cells[i].second) << "child " << i;
    }
    EXPECT_EQ(cells.row_count, c.row_count);
  }
}

TEST(GridCells, ColumnCountIsLimited) {
  doc::AutoLayout l;
  for (const auto& [given, want] : std::vector<std::pair<std::uint32_t, std::uint64_t>>{
           {0, 1}, {3, 3}, {1000, 1000}, {5000, 1000}}) {
    l.grid_columns = given;
    EXPECT_EQ(grid_column_count(l), want) << given;
  }
}

TEST(GridTrackSizes, FillTracksShareFreeSpaceAboveTheirContent) {
  struct Case {
    std::string name;
    std::vector<GridTrack> tracks;
    std::vector<double> content;
    bool free_known;
    double free;
    std::vector<double> want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"weights", {fixed(100), fill(1), fill(2)}, {0, 0, 0}, true, 700, {100, 200, 400}},
      {"content above its share", {fixed(100), fill(1), fill(2)}, {0, 300, 0}, true, 700, {100, 300, 300}},
      {"implicit track weighs 1", {fill(1)}, {0, 50}, true, 300, {150, 150}},
      {"implicit track keeps its content", {fill(1)}, {0, 200}, true, 300, {100, 200}},
      {"hug tracks keep their content", {hug(), fill(1)}, {50, 0}, true, 300, {50, 250}},
      {"hugging frame ignores weights", {fixed(100), fill(1), fill(2)}, {0, 30, 40}, false, 0, {100, 30, 40}},
      {"no free space", {fill(1), fill(1)}, {10, 0}, true, -50, {10, 0}},
      {"values clamped", {fixed(2e6), fixed(nan), fill(-3)}, {0, 0, 5}, true, 100, {1e6, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finish_track_sizes(c.tracks, c.content, c.free_known, c.free), c.want);
  }
}

TEST(GridTrackSizes, SpanningItemsGrowTheTracksTheyCover) {
  struct Case {
    std::string name;
    std::vector<GridTrack> tracks;
    bool hug;
    std::vector<double> want;
  };
  // Items of 50 and 60 in columns 0 and 1, and one over both that is 250
  // wider than 50 + 60 + the gap of 10.
  const std::vector<GridPlacement> placements = {{1, 0, 0, 1, 1}, {2, 1, 0, 1, 1}, {3, 0, 1, 2, 1}};
  const std::vector<double> contributions = {50, 60, 370};
  const std::vector<Case> cases = {
      {"hug columns share the excess", {hug(), hug()}, false, {175, 185}},
      {"over a fill column in a sized frame: nothing", {hug(), fill(1)}, false, {50, 60}},
      {"past the defined tracks in a sized frame: nothing", {hug()}, false, {50, 60}},
      {"over fill columns in a hugging frame", {fill(1), fill(1)}, true, {175, 185}},
      {"fixed tracks take no share", {fixed(40), hug()}, false, {40, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(track_sizes(placements, contributions, c.tracks, 2, 10, GridAxis::Columns, c.hug), c.want);
  }
}

TEST(GridLayoutPass, FillChildrenTakeTheirCells) {
  for (double gap : {0.0, -20.0}) {  // a negative gap counts as none
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Grid, 700, 100);
    t.layout(f).grid_columns = 3;
    t.layout(f).grid_rows = 1;
    t.layout(f).gap = gap;
    t.layout(f).column_tracks = {fixed(100), fill(1), fill(2)};
    std::vector<NodeId> ids;
    for (int i = 0; i < 3; ++i) {
      ids.push_back(t.rect(f, 10, 10));
      t.child(ids.back()).sizing_h = Sizing::Fill;
      t.child(ids.back()).sizing_v = Sizing::Fill;
    }
    t.run(f);
    const std::vector<double> widths = {100, 200, 400}, xs = {0, 100, 300};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.w(ids[i]), widths[i]);
      EXPECT_EQ(t.x(ids[i]), xs[i]);
      EXPECT_EQ(t.h(ids[i]), 100);
    }
    const std::optional<GridLayout> g = grid_tracks(t.doc, f);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->columns, (std::vector<TrackSpan>{{0, 100}, {100, 300}, {300, 700}}));
    EXPECT_EQ(g->width, 700);
  }
}

TEST(GridLayoutPass, HuggingFrameSizesToItsTracks) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Grid, 500, 500);
  t.layout(f).padding = {5, 5, 5, 5};
  t.layout(f).gap = 10;
  t.layout(f).cross_gap = 10;
  t.layout(f).grid_rows = 1;
  t.layout(f).column_tracks = {fill(1), fill(2)};
  t.child(f).sizing_h = Sizing::Hug;
  t.child(f).sizing_v = Sizing::Hug;
  const NodeId a = t.rect(f, 30, 20);
  const NodeId b = t.rect(f, 40, 25);
  t.run(f);
  EXPECT_EQ(t.w(f), 5 + 30 + 10 + 40 + 5);
  EXPECT_EQ(t.h(f), 5 + 25 + 5);
  EXPECT_EQ(t.x(a), 5);
  EXPECT_EQ(t.x(b), 45);
}

TEST(GridLayoutPass, RowsFitTextsWrappedToTheirCells) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Grid, 100, 500);
  t.layout(f).grid_rows = 1;
  t.child(f).sizing_v = Sizing::Hug;
  const NodeId text = t.text(f, "abcdefghij", doc::TextAutoResize::Height);
  t.child(text).sizing_h = Sizing::Fill;
  const NodeId r = t.rect(f, 10, 10);
  t.run(f);
  EXPECT_EQ(t.w(text), 50);
  EXPECT_EQ(t.h(text), 40);  // two lines of five characters
  EXPECT_EQ(t.h(f), 40);
  EXPECT_EQ(t.x(r), 50);
}

TEST(GridLayoutPass, ChildrenAlignInTheirCells) {
  struct Case {
    std::string name;
    doc::MainAlign main;
    doc::CrossAlign cross;
    std::optional<doc::GridCellAlign> h, v;
    double x, y;
  };
  const std::vector<Case> cases = {
      {"frame default", doc::MainAlign::Min, doc::CrossAlign::Min, std::nullopt, std::nullopt, 100, 0},
      {"frame centre", doc::MainAlign::Center, doc::CrossAlign::Center, std::nullopt, std::nullopt, 140, 45},
      {"frame end", doc::MainAlign::Max, doc::CrossAlign::Max, std::nullopt, std::nullopt, 180, 90},
      {"automatic gaps start at min", doc::MainAlign::SpaceBetween, doc::CrossAlign::Baseline, std::nullopt,
       std::nullopt, 100, 0},
      {"own alignment wins", doc::MainAlign::Center, doc::CrossAlign::Min, doc::GridCellAlign::Max,
       doc::GridCellAlign::Center, 180, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Grid, 200, 100);
    t.layout(f).grid_rows = 1;
    t.layout(f).main_align = c.main;
    t.layout(f).cross_align = c.cross;
    t.rect(f, 20, 10);
    const NodeId r = t.rect(f, 20, 10);
    t.child(r).grid_align_h = c.h;
    t.child(r).grid_align_v = c.v;
    t.run(f);
    EXPECT_EQ(t.x(r), c.x);
    EXPECT_EQ(t.y(r), c.y);
  }
}

// A cell's own layout writes more than the cell's record, and a rotated
// layer sits in its cell by its turned box: the layers after the nested
// layout still take their cells from their records as they are then.
TEST(GridLayoutPass, NestedLayoutsAndTurnedLayersTakeTheirCells) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Grid, 200, 100);
  t.layout(f).grid_columns = 2;
  t.layout(f).grid_rows = 1;
  const NodeId row = t.frame(f, LayoutMode::Horizontal, 10, 10);
  t.child(row).sizing_h = Sizing::Fill;
  t.child(row).sizing_v = Sizing::Fill;
  const NodeId inner = t.rect(row, 10, 10);
  t.child(inner).sizing_h = Sizing::Fill;
  const NodeId turned = t.rect(f, 20, 10);
  t.edit(turned).transform = {0, 1, -1, 0, 0, 0};  // a quarter turn: its box is 10 wide, 20 high
  t.child(turned).grid_align_h = doc::GridCellAlign::Center;
  t.child(turned).grid_align_v = doc::GridCellAlign::Center;
  t.run(f);
  EXPECT_EQ(t.w(row), 100);
  EXPECT_EQ(t.h(row), 100);
  EXPECT_EQ(t.w(inner), 100);
  EXPECT_EQ(t.x(row), 0);
  // The box's corner at (145, 40) is the turned rectangle's (-10, 0).
  EXPECT_EQ(t.x(turned), 155);
  EXPECT_EQ(t.y(turned), 40);
  EXPECT_EQ(t.w(turned), 20);

  // A second pass finds every layer in place and writes none.
  t.doc.take_changed();
  t.run(f);
  EXPECT_TRUE(t.doc.changed.empty());
}

// What few items have (limits, a box other than their upright size, one
// that a new width makes higher, a cell of their own) and the frames that
// let filling items keep their own size (hugging ones): each case's layers
// land where they must.
TEST(GridLayoutPass, LimitedSkewedAnchoredAndHuggedItemsTakeTheirCells) {
  struct Box {
    double x, y, w, h;
  };
  struct Case {
    std::string name;
    // The frame's width before the pass.
    double w0;
    // Makes the frame's children, given the frame, into `ids`.
    std::function<void(LayoutDoc&, NodeId, std::vector<NodeId>&)> make;
    std::vector<Box> want;
    double frame_w, frame_h;
    // A second pass finds every layer in place.
    bool settles = true;
  };
  const std::vector<Case> cases = {
      {"limits",
       300,
       [](LayoutDoc& t, NodeId f, std::vector<NodeId>& ids) {
         t.layout(f).grid_columns = 3;
         // At least 130 wide: its column grows and the others share the rest.
         ids.push_back(t.rect(f, 10, 10));
         t.child(ids.back()).sizing_h = Sizing::Fill;
         t.child(ids.back()).min_w = 130;
         // At most 50 wide and at least 150 high: the row grows.
         ids.push_back(t.rect(f, 10, 10));
         t.child(ids.back()).sizing_h = Sizing::Fill;
         t.child(ids.back()).max_w = 50;
         t.child(ids.back()).sizing_v = Sizing::Fill;
         t.child(ids.back()).min_h = 150;
         // At most 40 high in its 150 of row.
         ids.push_back(t.rect(f, 20, 10));
         t.child(ids.back()).sizing_v = Sizing::Fill;
         t.child(ids.back()).max_h = 40;
       },
       {{0, 0, 130, 10}, {130, 0, 50, 150}, {215, 0, 20, 40}},
       300,
       100},
      {"skewed down",
       200,
       [](LayoutDoc& t, NodeId f, std::vector<NodeId>& ids) {
         t.child(f).sizing_v = Sizing::Hug;
         // Its box is as wide as it is, and 15 high.
         ids.push_back(t.rect(f, 10, 10));
         t.edit(ids.back()).transform = {1, 0.5, 0, 1, 0, 0};
         ids.push_back(t.rect(f, 20, 10));
         t.child(ids.back()).grid_align_v = doc::GridCellAlign::Max;
       },
       {{0, 0, 10, 10}, {100, 5, 20, 10}},
       200,
       15},
      {"skewed down, filling its column",
       200,
       [](LayoutDoc& t, NodeId f, std::vector<NodeId>& ids) {
         t.child(f).sizing_v = Sizing::Hug;
         // 100 wide in its column, its box is 65 high, and so is the row.
         // The layer then takes its box's height, so the next pass grows it
         // again.
         ids.push_back(t.rect(f, 10, 10));
         t.edit(ids.back()).transform = {1, 0.5, 0, 1, 0, 0};
         t.child(ids.back()).sizing_h = Sizing::Fill;
         ids.push_back(t.rect(f, 20, 10));
         t.child(ids.back()).grid_align_v = doc::GridCellAlign::Max;
       },
       {{0, 0, 100, 65}, {100, 55, 20, 10}},
       200,
       65,
       false},
      {"anchored",
       300,
       [](LayoutDoc& t, NodeId f, std::vector<NodeId>& ids) {
         t.layout(f).grid_columns = 3;
         ids.push_back(t.rect(f, 10, 10));
         ids.push_back(t.rect(f, 10, 10));
         // Listed last, it takes the first cell before the others take theirs.
         ids.push_back(t.rect(f, 10, 10));
         t.child(ids.back()).grid_column = 0;
         t.child(ids.back()).grid_row = 0;
       },
       {{100, 0, 10, 10}, {200, 0, 10, 10}, {0, 0, 10, 10}},
       300,
       100},
      {"hugging width",
       500,
       [](LayoutDoc& t, NodeId f, std::vector<NodeId>& ids) {
         t.child(f).sizing_h = Sizing::Hug;
         // Fills its row's height; keeps its width in a hugging grid.
         ids.push_back(t.rect(f, 30, 20));
         t.child(ids.back()).sizing_h = Sizing::Fill;
         t.child(ids.back()).sizing_v = Sizing::Fill;
         ids.push_back(t.rect(f, 40, 25));
       },
       {{0, 0, 30, 100}, {30, 0, 40, 25}},
       70,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Grid, c.w0, 100);
    t.layout(f).grid_rows = 1;
    std::vector<NodeId> ids;
    c.make(t, f, ids);
    t.run(f);
    EXPECT_EQ(t.w(f), c.frame_w);
    EXPECT_EQ(t.h(f), c.frame_h);
    ASSERT_EQ(ids.size(), c.want.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(t.x(ids[i]), c.want[i].x) << i;
      EXPECT_EQ(t.y(ids[i]), c.want[i].y) << i;
      EXPECT_EQ(t.w(ids[i]), c.want[i].w) << i;
      EXPECT_EQ(t.h(ids[i]), c.want[i].h) << i;
    }
    if (!c.settles) continue;
    // A second pass finds every layer in place and writes none.
    t.doc.take_changed();
    t.run(f);
    EXPECT_TRUE(t.doc.changed.empty());
  }
}

// The grid pass takes what items ask of their tracks from the walk that read
// them and passes over the items that do not fill their columns when it
// gives those their widths, where the plain pass walks every item for each.
// Held to the plain pass on random grids, first passes and passes after
// edits: the same layers bit for bit, the same changed set and the same
// outcome.
TEST(GridLayoutPass, WalksThatPassItemsOverMatchEveryWalkOnRandomGrids) {
  using testing::Stream;
  auto sizing = [](Stream& r) {
    const std::size_t k = r.below(10);
    return k < 5 ? Sizing::Fill : k < 7 ? Sizing::Hug : Sizing::Fixed;
  };
  auto same_bits = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  auto compare = [&](const doc::Document& start, NodeId top, const std::string& what) {
    doc::Document fast = start;
    doc::Document plain = start;
    const auto f = auto_layout(fast, top, testing::fixed_measure());
    const auto p = detail::auto_layout_every_walk(plain, top, testing::fixed_measure());
    EXPECT_EQ(f.has_value(), p.has_value()) << what;
    EXPECT_EQ(fast.nodes().size(), plain.nodes().size()) << what;
    for (const auto& [id, ref] : fast.nodes()) {
      const doc::Node* other = plain.node(id);
      if (!other || !(*ref == *other) || !same_bits(ref->width, other->width) ||
          !same_bits(ref->height, other->height) || !same_bits(ref->transform.e, other->transform.e) ||
          !same_bits(ref->transform.f, other->transform.f))
        ADD_FAILURE() << what << ": layer " << id << " differs";
    }
    EXPECT_TRUE(fast.changed == plain.changed) << what;
    // The cells the pass keeps for its children, whose asks it keeps only
    // from the first child that asks for a cell on, are those that placing
    // the flow children from their records gives.
    if (const doc::Node* f = fast.node(top); f && f->layout) {
      std::vector<NodeId> flow;
      for (const NodeId c : f->children) {
        const doc::Node* k = fast.node(c);
        if (k && k->visible && !k->child_layout->absolute) flow.push_back(c);
      }
      const std::optional<GridLayout> kept = grid_tracks(fast, top);
      EXPECT_TRUE(kept && kept->placements == grid_cells(fast, *f->layout, flow).placements) << what;
    }
    return fast;
  };
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    Stream r{seed * 7919};
    LayoutDoc t;
    const NodeId top = t.frame(t.page, LayoutMode::Grid, r.size(600), r.size(600));
    t.layout(top).grid_columns = static_cast<std::uint32_t>(r.below(6));
    t.layout(top).grid_rows = static_cast<std::uint32_t>(r.chance(0.3) ? r.below(4) : 0);
    t.layout(top).gap = static_cast<double>(r.below(6));
    t.layout(top).cross_gap = static_cast<double>(r.below(6));
    t.layout(top).padding = {static_cast<double>(r.below(4)), 1, 2, static_cast<double>(r.below(4))};
    t.child(top).sizing_h = r.chance(0.3) ? Sizing::Hug : Sizing::Fixed;
    t.child(top).sizing_v = r.chance(0.4) ? Sizing::Hug : Sizing::Fixed;
    std::vector<NodeId> made;
    const std::size_t count = r.below(40);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t kind = r.below(20);
      NodeId c = 0;
      if (kind < 2) {
        c = t.text(top, r.chance(0.5) ? "A label" : "Two words and more",
                   r.chance(0.5) ? doc::TextAutoResize::WidthAndHeight : doc::TextAutoResize::Height);
      } else if (kind < 5) {
        // A frame with a layout of its own, laid out in turn.
        c = t.frame(top, r.chance(0.7) ? LayoutMode::Horizontal : LayoutMode::Grid, r.size(200), r.size(200));
        t.layout(c).padding = {1, 2, 3, 4};
        t.child(t.rect(c, r.size(100), r.size(100))).sizing_h = sizing(r);
      } else {
        c = t.rect(top, r.size(200), r.size(200));
      }
      t.child(c).sizing_h = sizing(r);
      t.child(c).sizing_v = sizing(r);
      if (r.chance(0.1)) t.child(c).min_w = r.size(300);
      if (r.chance(0.1)) t.child(c).max_h = r.size(100);
      if (r.chance(0.1)) t.child(c).grid_column = static_cast<std::uint32_t>(r.below(5));
      if (r.chance(0.1)) t.child(c).grid_row = static_cast<std::uint32_t>(r.below(5));
      if (r.chance(0.1)) t.child(c).grid_column_span = static_cast<std::uint32_t>(r.below(3));
      if (r.chance(0.05)) t.child(c).grid_row_span = static_cast<std::uint32_t>(r.below(3));
      if (r.chance(0.1)) t.child(c).grid_align_h = static_cast<doc::GridCellAlign>(r.below(3));
      if (r.chance(0.1)) t.child(c).grid_align_v = static_cast<doc::GridCellAlign>(r.below(3));
      if (r.chance(0.05)) t.edit(c).transform = geom::Transform{0.8, 0.6, -0.6, 0.8, 3, 4};
      if (r.chance(0.03)) t.edit(c).visible = false;
      if (r.chance(0.03)) t.child(c).absolute = true;
      made.push_back(c);
    }
    t.doc.take_changed();
    doc::Document start = t.doc;
    for (int round = 0; round < 3; ++round) {
      doc::Document done = compare(start, top, "seed " + std::to_string(seed) + " round " + std::to_string(round));
      if (HasFailure()) return;
      // The next round starts from this one's layout with a few edits.
      done.take_changed();
      for (std::size_t e = 0; e < 3 && !made.empty(); ++e) {
        doc::Node& n = *done.get_node_mut(r.chance(0.2) ? top : made[r.below(made.size())]);
        switch (r.below(3)) {
          case 0: n.width = r.size(300); break;
          case 1: n.height = r.size(300); break;
          default: n.child_layout.mut().sizing_h = sizing(r); break;
        }
      }
      done.take_changed();
      start = done;
    }
  }
  // Grids fuller than their cells: every child past the last cell takes the
  // first cell of the last row.
  for (const std::uint32_t columns : {1u, 3u}) {
    LayoutDoc t;
    const NodeId top = t.frame(t.page, LayoutMode::Grid, 300, 5000);
    t.layout(top).grid_columns = columns;
    for (std::size_t i = 0; i < columns * kMaxGridTracks + 5; ++i) {
      const NodeId c = t.rect(top, 5 + static_cast<double>(i % 7), 3 + static_cast<double>(i % 5));
      if (i % 3 == 0) t.child(c).sizing_h = Sizing::Fill;
    }
    t.doc.take_changed();
    doc::Document done = compare(t.doc, top, std::to_string(columns) + " columns, first pass");
    if (HasFailure()) return;
    done.take_changed();
    done.get_node_mut(top)->width = 400;
    done.take_changed();
    (void)compare(done, top, std::to_string(columns) + " columns, second pass");
  }
}

TEST(GridLayoutPass, NoGridOutsideGridMode) {
  LayoutDoc t;
  const NodeId row = t.frame(t.page, LayoutMode::Horizontal, 100, 100);
  const NodeId plain = t.add(doc::NodeType::Frame, t.page, 0, 0, 100, 100);
  EXPECT_FALSE(grid_tracks(t.doc, row).has_value());
  EXPECT_FALSE(grid_tracks(t.doc, plain).has_value());
  EXPECT_FALSE(grid_tracks(t.doc, 999).has_value());
}

}  // namespace
}  // namespace sketvane::pathops
