/*
 * Checks the facts worked out for a selection and the behaviour of the alignment grid. Each facts
 * test builds a small document in memory through a helper, asks for the facts of some ids and
 * compares them with expected values. The facts are computed anew on each request, so a test can
 * edit a layer between two requests and see the change. Id 999 is used for a layer the document
 * does not have. The alignment tests need no document and draw the nine cells as a short string.
 */
#include "ui/layout_panel/layout_facts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using T = doc::NodeType;

// A page of layers made for one case.
struct Page {
  doc::Document document{"Test"};
  doc::NodeId page = 0;

  // New layers without a given parent go on this page, which has no auto layout in these tests, so
  // they count as outside one.
  Page() { page = document.pages.front(); }

  doc::NodeId add(doc::NodeKind kind, std::optional<doc::NodeId> parent = std::nullopt, double w = 10,
                  double h = 10) {
    auto id = doc::insert_new_node(document, parent.value_or(page), std::move(kind), "layer", 0, 0, w, h);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns an id. A failed insert is reported and yields 0.
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }
  doc::NodeId of(T type, std::optional<doc::NodeId> parent = std::nullopt, double w = 10, double h = 10) {
    return add(doc::NodeKind::of_type(type), parent, w, h);
  }
  doc::NodeId frame(std::optional<doc::AutoLayout> layout, std::optional<doc::NodeId> parent = std::nullopt) {
    const doc::NodeId id = of(T::Frame, parent, 200, 200);
    // Without a layout the frame is left as inserted, which gives the plain frame that several
    // cases rely on.
    if (layout) node(id).layout = *layout;
    return id;
  }
  doc::NodeId instance_of(doc::NodeId main) {
    doc::NodeKind kind = doc::NodeKind::of_type(T::Instance);
    // The component reference must be set before add() moves the kind into the document.
    std::get<doc::NodeKind::Instance>(kind.value).component = main;
    return add(std::move(kind));
  }
  // Dereferences the lookup directly, so the id must exist; 999 may go to facts() but not here.
  doc::Node& node(doc::NodeId id) { return *document.get_node_mut(id); }
  doc::ChildLayout& child(doc::NodeId id) { return node(id).child_layout.mut(); }
  // Goes through the overload that gathers the selected layers itself, so the tests cover that
  // step too.
  LayoutFacts facts(std::vector<doc::NodeId> ids) const { return layout_facts(document, ids); }
};

doc::AutoLayout stack(doc::LayoutMode mode = doc::LayoutMode::Horizontal) {
  doc::AutoLayout l;
  l.mode = mode;
  return l;
}

// Sets the counts but stores no tracks, so the computed tracks have no stored setting unless a
// test adds one.
doc::AutoLayout grid(std::uint32_t columns, std::uint32_t rows) {
  doc::AutoLayout l = stack(doc::LayoutMode::Grid);
  l.grid_columns = columns;
  l.grid_rows = rows;
  return l;
}

// The shared auto layout: every field counts, the tracks included; a layer
// without auto layout only agrees with another without.
TEST(LayoutFacts, SharedAutoLayoutComparesEveryField) {
  doc::AutoLayout other_gap = stack();
  other_gap.gap = 11;
  // Has the same 2 by 2 counts as the grid it is compared with, so the stored track alone must
  // break the agreement.
  doc::AutoLayout other_track = grid(2, 2);
  other_track.column_tracks = {doc::GridTrack{doc::Sizing::Fixed, 40}};
  doc::AutoLayout other_mode = stack();
  other_mode.main_align = doc::MainAlign::SpaceBetween;
  struct Case {
    const char* name;
    std::optional<doc::AutoLayout> first, second;
    bool shared;
  };
  // The last field expects a shared auto layout, not mere agreement: in the "neither" case both
  // frames agree, but on having none.
  const Case cases[] = {
      {"equal stacks", stack(), stack(), true},
      {"gaps differ", stack(), other_gap, false},
      {"a track differs", grid(2, 2), other_track, false},
      {"the gap mode differs", stack(), other_mode, false},
      {"one without", stack(), std::nullopt, false},
      {"neither", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Page p;
    const doc::NodeId a = p.frame(c.first), b = p.frame(c.second);
    const LayoutFacts f = p.facts({a, b});
    EXPECT_EQ(f.has_auto_layout(), c.shared) << c.name;
    EXPECT_TRUE(f.frame_like) << c.name;
  }
  Page p;
  const doc::NodeId a = p.frame(stack());
  // The unknown id is passed over before layouts are compared, so the stack of the first frame
  // stays the candidate.
  EXPECT_TRUE(p.facts({a, 999}).has_auto_layout()) << "a missing id is skipped";
  EXPECT_FALSE(p.facts({a, 999}).frame_like) << "but is not frame-like";
  EXPECT_FALSE(p.facts({999}).has_auto_layout()) << "no id resolves";
  // With no ids nothing clears the flag, so it keeps its starting value of true.
  EXPECT_TRUE(p.facts({}).frame_like);
}

// An instance is locked but not inside one; a layer in it is both; a group
// is not frame-like.
TEST(LayoutFacts, InstanceLocksAndFrameKinds) {
  Page p;
  const doc::NodeId main = p.of(T::Component);
  const doc::NodeId instance = p.instance_of(main);
  // Inserted directly under the instance, so it is locked by the layer around it and not by its
  // own type.
  const doc::NodeId inside = p.of(T::Rectangle, instance);
  const doc::NodeId group = p.of(T::Group);
  const doc::NodeId frame = p.frame(std::nullopt);
  LayoutFacts f = p.facts({instance});
  EXPECT_TRUE(f.locked);
  EXPECT_FALSE(f.inside_instance);
  EXPECT_TRUE(f.frame_like);
  f = p.facts({inside});
  EXPECT_TRUE(f.locked);
  EXPECT_TRUE(f.inside_instance);
  // The frame alone would be frame-like; the group beside it clears the flag for the whole
  // selection.
  f = p.facts({frame, group});
  EXPECT_FALSE(f.frame_like);
  EXPECT_FALSE(f.locked);
}

// Shown values: sizes to two decimals, spans with 0 read as 1, limits that
// one layer lacks, and the Add entries judged on the first layer.
TEST(LayoutFacts, CommonValuesOfTheSelection) {
  Page p;
  // The widths 100.004 and 100.001 both round to 100.0 and agree, while the heights 50 and 60 do
  // not.
  const doc::NodeId a = p.of(T::Rectangle, std::nullopt, 100.004, 50);
  const doc::NodeId b = p.of(T::Rectangle, std::nullopt, 100.001, 60);
  // Only the second layer gets a minimum, which separates the three answers below: some layer has
  // one, none is common, and the first layer has none.
  p.child(b).min_w = 20;
  p.child(a).grid_column_span = 0;
  p.child(b).grid_column_span = 1;
  p.child(a).grid_row_span = 2;
  p.node(a).constrain_proportions = true;
  // The other layer keeps no horizontal cell alignment, so center against absent is mixed.
  // Vertically both are absent, which counts as agreement on an empty value.
  p.child(a).grid_align_h = doc::GridCellAlign::Center;
  const LayoutFacts f = p.facts({a, b});
  EXPECT_EQ(f.width, 100.0);
  EXPECT_EQ(f.height, std::nullopt);
  EXPECT_EQ(f.column_span, 1u) << "a stored 0 counts as 1";
  EXPECT_EQ(f.row_span, std::nullopt);
  EXPECT_EQ(f.proportions, std::nullopt);
  EXPECT_TRUE(f.align_h.mixed);
  EXPECT_FALSE(f.align_v.mixed);
  EXPECT_EQ(f.align_v.value, std::nullopt);
  EXPECT_TRUE(f.limits_h.any_min);
  EXPECT_FALSE(f.limits_h.any_max);
  EXPECT_EQ(f.limits_h.min, std::nullopt) << "the first layer lacks it";
  EXPECT_FALSE(f.limits_h.first_has_min);
  // The first layer's size is reported unrounded, although the common width above is 100.0.
  EXPECT_DOUBLE_EQ(f.limits_h.first_size, 100.004);
  const LayoutFacts missing_first = p.facts({999, b});
  EXPECT_EQ(missing_first.limits_h.first_size, 0) << "the menu judges the first id alone";
  EXPECT_DOUBLE_EQ(missing_first.limits_h.slot_size, 100.001) << "an empty slot takes the first existing layer";
  EXPECT_FALSE(f.limits_v.any());

  // Now both layers have a minimum, and 20.004 rounds to the other's 20.
  p.child(a).min_w = 20.004;
  EXPECT_EQ(p.facts({a, b}).limits_h.min, 20.0);
  p.node(a).width = std::nan("");
  EXPECT_EQ(p.facts({a}).width, std::nullopt) << "NaN never agrees, not even with itself";
  // No layer was seen, so there is no common width, although nothing disagreed.
  EXPECT_EQ(p.facts({}).width, std::nullopt);
}

// The conditions of the Dimensions block and the entries of the sizing
// menu follow the selection's kinds and parents.
TEST(LayoutFacts, SizingMenuOffersWhatTheSelectionAllows) {
  Page p;
  const doc::NodeId plain_frame = p.frame(std::nullopt);
  const doc::NodeId stack_frame = p.frame(stack());
  const doc::NodeId text = p.of(T::Text);
  const doc::NodeId rect = p.of(T::Rectangle);
  const doc::NodeId child = p.of(T::Rectangle, stack_frame);
  const doc::NodeId absolute = p.of(T::Rectangle, stack_frame);
  // Its parent still has auto layout, so the sizing control shows, but leaving the flow takes away
  // both fill and the limits.
  p.child(absolute).absolute = true;
  const doc::NodeId other_stack = p.frame(stack());
  // One changed gap is enough to lose the shared layout. Both frames sit on the page, so neither
  // hug nor fill is left.
  p.node(other_stack).layout.mut()->gap = 3;
  struct Case {
    const char* name;
    std::vector<doc::NodeId> ids;
    bool sizing, limits;
    std::vector<std::string_view> entries;
  };
  // Hug comes from a shared auto layout or from text alone, fill from an in-flow place in a parent
  // with auto layout. The stack frame gets hug but not fill because its own parent is the page.
  const Case cases[] = {
      {"text outside auto layout", {text}, true, false, {"Fixed", "Hug contents"}},
      {"rectangle outside auto layout", {rect}, false, false, {"Fixed"}},
      {"rectangle in auto layout", {child}, true, true, {"Fixed", "Fill container"}},
      {"auto-layout frame", {stack_frame}, true, true, {"Fixed", "Hug contents"}},
      {"frames whose layouts differ", {stack_frame, other_stack}, false, false, {"Fixed"}},
      {"absolute child", {absolute}, true, false, {"Fixed"}},
      {"plain frame", {plain_frame}, false, false, {"Fixed"}},
  };
  for (const Case& c : cases) {
    const LayoutFacts f = p.facts(c.ids);
    EXPECT_EQ(f.shows_sizing(), c.sizing) << c.name;
    EXPECT_EQ(f.show_limits(), c.limits) << c.name;
    std::vector<std::string_view> labels;
    for (const SizingEntry& e : sizing_menu_entries(f)) labels.push_back(e.label);
    // Compares whole vectors, so the order of the menu entries is checked as well.
    EXPECT_EQ(labels, c.entries) << c.name;
  }
}

// A grid's children: the cell the layout gave a single child, pinned or
// not; the grid-children condition needs every layer in flow in a grid.
TEST(LayoutFacts, GridChildrenAndTheirCells) {
  Page p;
  const doc::NodeId g = p.frame(grid(3, 2));
  const doc::NodeId first = p.of(T::Rectangle, g);
  const doc::NodeId second = p.of(T::Rectangle, g);
  const doc::NodeId pinned = p.of(T::Rectangle, g);
  // Only the column is stored; the row is left to the layout, yet one stored coordinate is enough
  // to count as pinned.
  p.child(pinned).grid_column = 2;
  const doc::NodeId outside = p.of(T::Rectangle);
  LayoutFacts f = p.facts({second});
  EXPECT_TRUE(f.grid_children);
  // ASSERT stops the test here if there is no cell, before the lines below dereference it.
  ASSERT_TRUE(f.cell);
  EXPECT_EQ(f.cell->id, second);
  EXPECT_FALSE(f.cell->pinned);
  f = p.facts({pinned});
  ASSERT_TRUE(f.cell);
  EXPECT_TRUE(f.cell->pinned) << "pinned by its column alone";
  f = p.facts({first, second});
  EXPECT_TRUE(f.grid_children);
  EXPECT_FALSE(f.cell) << "no cell group for two layers";
  // One layer outside the grid is enough to clear the condition for both.
  EXPECT_FALSE(p.facts({first, outside}).grid_children);
  // The running flag starts out true, so the empty selection has to be excluded separately.
  EXPECT_FALSE(p.facts({}).grid_children);
  p.child(first).absolute = true;
  // A lone absolute layer has nothing to differ from and is ruled out by its own flag, whereas the
  // pair below fails because the flags disagree.
  EXPECT_FALSE(p.facts({first}).grid_children);
  EXPECT_FALSE(p.facts({first, second}).grid_children) << "absolute flags differ";
}

// The track editor: at most 24 rows an axis; computed tracks past the
// stored ones read as fill 1; sizes are laid out, to two decimals.
TEST(LayoutFacts, TracksOfASingleGridFrame) {
  Page p;
  doc::AutoLayout wide = grid(30, 2);
  const doc::NodeId g = p.frame(wide);
  // The grid has 30 columns, of which the first 24 are kept.
  EXPECT_EQ(p.facts({g}).column_tracks.size(), kMaxTrackRows);

  doc::AutoLayout fixed = grid(3, 1);
  fixed.gap = 0;
  fixed.padding = {0, 0, 0, 0};
  // One stored track for three columns: the first keeps its fixed setting, with 33.333 shown as
  // 33.33, and the others fall back to the default.
  fixed.column_tracks = {doc::GridTrack{doc::Sizing::Fixed, 33.333}};
  const doc::NodeId f3 = p.frame(fixed);
  const LayoutFacts f = p.facts({f3});
  ASSERT_EQ(f.track_frame, f3);
  // Must hold before the indexing below, which reaches element 2.
  ASSERT_EQ(f.column_tracks.size(), 3u);
  EXPECT_EQ(f.column_tracks[0].setting.sizing, doc::Sizing::Fixed);
  EXPECT_DOUBLE_EQ(f.column_tracks[0].size, 33.33);
  EXPECT_EQ(f.column_tracks[2].setting, (doc::GridTrack{doc::Sizing::Fill, 1}));
  EXPECT_EQ(f.row_tracks.size(), 1u);

  // Has the same layout as f3, so the shared layout survives and only the number of ids keeps the
  // tracks away.
  const doc::NodeId twin = p.frame(fixed);
  EXPECT_FALSE(p.facts({f3, twin}).track_frame) << "two grid frames share the flags only";
  EXPECT_TRUE(p.facts({f3, twin}).has_auto_layout());
}

// The alignment grid: one bar for the alignment, a line of three for one
// distributed axis, nine for two; clicks keep an automatic gap and replace
// a baseline.
TEST(AlignmentGrid, BarsAndClicks) {
  // Writes the rows from top to bottom, parted by slashes, with '#' for a bar and '.' for a dot,
  // so "#../.../..." is a bar in the top left cell.
  auto bars = [](const doc::AutoLayout& l) {
    std::string out;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out += align_cell_look(l, c, r) == AlignCellLook::Bar ? '#' : '.';
      out += r < 2 ? "/" : "";
    }
    return out;
  };
  doc::AutoLayout h = stack();
  EXPECT_EQ(bars(h), "#../.../...");
  // Main max picks column 2 and cross center picks row 1.
  h.main_align = doc::MainAlign::Max;
  h.cross_align = doc::CrossAlign::Center;
  EXPECT_EQ(bars(h), ".../..#/...");
  // The axes swap: main center is now row 1 and cross max is column 2, which lands on the same
  // cell as the horizontal case above.
  doc::AutoLayout v = stack(doc::LayoutMode::Vertical);
  v.main_align = doc::MainAlign::Center;
  v.cross_align = doc::CrossAlign::Max;
  EXPECT_EQ(bars(v), ".../..#/...") << "vertical: main down the rows";
  doc::AutoLayout between = stack();
  between.main_align = doc::MainAlign::SpaceBetween;
  // The distributed main axis matches all columns, while cross max limits the bars to the bottom
  // row.
  between.cross_align = doc::CrossAlign::Max;
  EXPECT_EQ(bars(between), ".../.../###");
  // Column 0 would mean "min", but the automatic gap is kept and only the row takes effect.
  EXPECT_EQ(align_cell_click(between, 0, 1), (AlignClick{"spaceBetween", "center"}));
  doc::AutoLayout wrapped = stack();
  wrapped.wrap = true;
  wrapped.content_align = doc::ContentAlign::SpaceBetween;
  wrapped.main_align = doc::MainAlign::Center;
  // The wrapped lines are spread over the cross axis, so main center marks column 1 in all three
  // rows.
  EXPECT_EQ(bars(wrapped), ".#./.#./.#.");
  wrapped.main_align = doc::MainAlign::SpaceEvenly;
  EXPECT_EQ(bars(wrapped), "###/###/###");
  doc::AutoLayout baseline = stack();
  baseline.cross_align = doc::CrossAlign::Baseline;
  EXPECT_EQ(bars(baseline), "#../.../...");
  // Baseline is drawn as min, yet a click sends the clicked row, so the baseline is given up.
  EXPECT_EQ(align_cell_click(baseline, 2, 2), (AlignClick{"max", "max"}));
  doc::AutoLayout g = grid(2, 2);
  g.wrap = true;
  g.content_align = doc::ContentAlign::SpaceBetween;
  EXPECT_EQ(bars(g), "#../.../...") << "a grid never distributes its cross axis";
  // In a vertical layout row 0 gives the main value "min" and column 2 the cross value "max".
  EXPECT_EQ(align_cell_click(v, 2, 0), (AlignClick{"min", "max"}));
}

}  // namespace
}  // namespace sketvane::ui
