// The padding bands, gap handles and grid tracks of a selected auto-layout
// frame.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/gap_handles.hpp"
#include "ui/overlays/gap_geometry.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;

struct Frame : OverlayScene {
  NodeId frame = 0;

  explicit Frame(doc::LayoutMode mode = doc::LayoutMode::Horizontal, double w = 300, double h = 100) {
    frame = t.add(NodeType::Frame, 1, 0, 0, w, h, "Row");
    doc::AutoLayout layout;
    layout.mode = mode;
    t.edit(frame).layout = layout;
  }
  NodeId child(double x, double y, double w, double h) { return t.add(NodeType::Rectangle, frame, x, y, w, h); }
  doc::AutoLayout& layout() { return *t.edit(frame).layout.mut(); }
  std::optional<LayoutHandles> handles(double zoom = 1) {
    open(zoom);
    tab().selection = {frame};
    return gap_handles(ctx);
  }
};

TEST(GapHandles, NoneWithoutOneUnturnedLayoutFrame) {
  Frame f;
  f.child(10, 10, 50, 50);
  ASSERT_TRUE(f.handles());
  // A turned frame has none, a mirrored-upside-down one keeps them.
  f.t.edit(f.frame).transform = {std::cos(0.001), std::sin(0.001), -std::sin(0.001), std::cos(0.001), 0, 0};
  EXPECT_FALSE(f.handles());
  f.t.edit(f.frame).transform = {-1, 0, 0, 1, 300, 0};
  EXPECT_FALSE(f.handles());
  f.t.edit(f.frame).transform = {1, 0, 0, -1, 0, 100};
  EXPECT_TRUE(f.handles());
  f.t.edit(f.frame).transform = {};
  // Two layers selected, no auto layout, text or vector editing: nothing.
  ASSERT_TRUE(f.handles());
  f.engine->active_tab()->selection = {f.frame, 1};
  EXPECT_FALSE(gap_handles(f.ctx));
  f.engine->active_tab()->selection = {f.frame};
  f.engine->active_tab()->edit.vector_edit = engine::VectorEditSession{.id = f.frame};
  EXPECT_FALSE(gap_handles(f.ctx));
  f.t.edit(f.frame).layout = std::nullopt;
  EXPECT_FALSE(f.handles());
}

TEST(GapHandles, PaddingBandsAreAtLeastFourUnits) {
  Frame f;
  f.layout().padding = {0, 0, 0, 0};
  const auto h = f.handles();
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->gaps.empty());
  EXPECT_EQ(h->padding[0].rect, (Rect{0, 0, 300, 4}));
  EXPECT_EQ(h->padding[1].rect, (Rect{296, 0, 300, 100}));
  EXPECT_EQ(h->padding[2].rect, (Rect{0, 96, 300, 100}));
  EXPECT_EQ(h->padding[3].rect, (Rect{0, 0, 4, 100}));
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(h->padding[i].side, i);
    EXPECT_EQ(h->padding[i].value, 0);
  }
}

TEST(GapHandles, FlowGapsBetweenInFlowNeighbours) {
  Frame f;
  f.child(10, 10, 50, 80);
  const NodeId hidden = f.child(70, 10, 20, 80);
  const NodeId absolute = f.child(75, 10, 20, 80);
  f.child(100, 10, 50, 80);
  f.child(140, 10, 40, 80);  // overlaps the one before by 10
  f.child(180, 10, 40, 80);  // touches: a gap of 0 is dropped
  f.t.edit(hidden).visible = false;
  f.t.edit(absolute).child_layout.mut().absolute = true;
  const auto h = f.handles();
  ASSERT_TRUE(h);
  ASSERT_EQ(h->gaps.size(), 2u);
  EXPECT_EQ(h->gaps[0].key, "gap");
  EXPECT_EQ(h->gaps[0].rect, (Rect{60, 10, 100, 90}));  // the cross band inside the padding
  EXPECT_EQ(h->gaps[0].value, 10);                       // the stored gap
  EXPECT_FALSE(h->gaps[0].vertical);
  EXPECT_EQ(h->gaps[1].rect, (Rect{140, 10, 150, 90}));  // over the overlap
  f.layout().main_align = doc::MainAlign::SpaceBetween;
  const auto between = f.handles();
  EXPECT_EQ(between->gaps[0].value, 40);
  EXPECT_EQ(between->gaps[1].value, -10);
  // At a low zoom a gap of half a screen point or less goes.
  EXPECT_EQ(f.handles(0.01)->gaps.size(), 0u);
}

TEST(GapHandles, WrappedLinesGetCrossGaps) {
  Frame f(doc::LayoutMode::Horizontal, 120, 200);
  f.layout().wrap = true;
  for (int line = 0; line < 3; ++line) {
    f.child(10, 10 + line * 60, 40, 40);
    f.child(60, 10 + line * 60, 40, 40);
  }
  const auto h = f.handles();
  ASSERT_TRUE(h);
  int gaps = 0, cross = 0;
  for (const GapHandle& g : h->gaps) {
    if (g.key == "gap") ++gaps;
    if (g.key == "crossGap") {
      ++cross;
      EXPECT_EQ(g.rect.min_x, 10);
      EXPECT_EQ(g.rect.max_x, 110);
      EXPECT_TRUE(g.vertical);
    }
  }
  EXPECT_EQ(gaps, 3);
  EXPECT_EQ(cross, 2);
}

TEST(GapHandles, GridTracksAndGaps) {
  Frame f(doc::LayoutMode::Grid, 340, 230);
  f.layout().grid_columns = 3;
  f.layout().grid_rows = 2;
  auto h = f.handles();
  ASSERT_TRUE(h);
  int gaps = 0, cross = 0;
  for (const GapHandle& g : h->gaps) (g.key == "gap" ? gaps : cross)++;
  EXPECT_EQ(gaps, 2);
  EXPECT_EQ(cross, 1);
  EXPECT_EQ(h->track_lines.size(), 10u);
  f.layout().gap = 0;
  f.layout().cross_gap = 0;
  h = f.handles();
  EXPECT_TRUE(h->gaps.empty());
  EXPECT_EQ(h->track_lines.size(), 10u);
}

}  // namespace
}  // namespace sketvane::ui

namespace sketvane::ui {
namespace {

// Handles half a point thin or less, or with a NaN extent, are dropped;
// the others keep their order.
TEST(GapHandles, PruneDropsThinHandlesInOrder) {
  const float nan = std::nanf("");
  std::vector<GapHandle> handles = {
      {"a", {0, 0, 0.6f, 0.6f}}, {"thin", {0, 0, 0.5f, 10}},  {"b", {5, 5, 15, 6}},
      {"flat", {0, 0, 10, 0.5f}}, {"nan", {0, 0, nan, 10}},   {"c", {0, 0, 3, 3}},
  };
  prune_gap_handles(handles);
  std::vector<std::string> kept;
  for (const GapHandle& g : handles) kept.push_back(g.key);
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace sketvane::ui
