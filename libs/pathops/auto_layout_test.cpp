#include "pathops/auto_layout.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "doc/vector/vector_network.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/auto_layout_test_fixture.hpp"
#include "pathops/record_prefetch_p.hpp"

namespace sketvane::pathops {
namespace {

using doc::CrossAlign;
using doc::LayoutMode;
using doc::MainAlign;
using doc::Sizing;
using doc::TextAutoResize;
using testing::LayoutDoc;
using testing::NodeId;
using testing::NodeType;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

std::optional<double> opt(double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); }

TEST(ClampSize, MinimumWinsAndBadValuesBecomeZero) {
  struct Case {
    double x, min, max, want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : std::vector<Case>{
           {150, 200, 100, 200},   // min over max
           {150, kNone, 100, 100},
           {50, 60, kNone, 60},
           {-5, kNone, kNone, 0},
           {kNone, kNone, kNone, 0},
           {inf, kNone, 30, 0},   // not finite: 0
           {50, kNone, inf, 50},  // a non-finite limit is ignored
       }) {
    EXPECT_EQ(clamp_size(c.x, opt(c.min), opt(c.max)), c.want) << c.x << " " << c.min << " " << c.max;
  }
}

// One child of a horizontal row: a rectangle that fills or keeps its width.
struct Item {
  bool fill;
  double width;
  double min = kNone;
  double max = kNone;
};

struct FillCase {
  std::string name;
  double frame_width;
  double gap;
  MainAlign align;
  std::vector<Item> items;
  std::vector<double> widths;
  std::vector<double> xs;
};

TEST(AutoLayoutFill, SharesFreeSpaceWithinLimits) {
  const std::vector<FillCase> cases = {
      {"limits close items, rest shared", 300, 0, MainAlign::Min,
       {{true, 10, kNone, 50}, {true, 10, kNone, 80}, {true, 10}}, {50, 80, 170}, {0, 50, 130}},
      {"a minimum above the share", 300, 0, MainAlign::Min,
       {{true, 10, 200}, {true, 10}, {true, 10}}, {200, 50, 50}, {0, 200, 250}},
      {"no free space: minimums, then overflow", 300, 0, MainAlign::Min,
       {{false, 400}, {true, 10, 30}, {true, 10}}, {400, 30, 0}, {0, 400, 430}},
      {"packed alignment keeps the gaps", 320, 10, MainAlign::Min,
       {{true, 1}, {true, 1}, {true, 1}}, {100, 100, 100}, {0, 110, 220}},
      {"automatic gaps leave the gaps out", 300, 10, MainAlign::SpaceBetween,
       {{true, 1}, {true, 1}, {true, 1}}, {100, 100, 100}, {0, 100, 200}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, c.frame_width, 50);
    t.layout(f).gap = c.gap;
    t.layout(f).main_align = c.align;
    std::vector<NodeId> ids;
    for (const Item& it : c.items) {
      const NodeId r = t.rect(f, it.width, 20);
      if (it.fill) t.child(r).sizing_h = Sizing::Fill;
      t.child(r).min_w = opt(it.min);
      t.child(r).max_w = opt(it.max);
      ids.push_back(r);
    }
    t.run(f);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_NEAR(t.w(ids[i]), c.widths[i], 1e-9) << "item " << i;
      EXPECT_NEAR(t.x(ids[i]), c.xs[i], 1e-9) << "item " << i;
    }
    EXPECT_EQ(t.w(f), c.frame_width);
  }
}

// Each wrapped line shares its own free space, over as many rounds as its
// limits need, without touching the items of other lines.
TEST(AutoLayoutFill, EachWrappedLineSharesItsOwnSpace) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, 200);
  t.layout(f).wrap = true;
  struct Item {
    bool fill;
    double width;
    double min, max;
    double want_w, want_x;
  };
  const std::vector<Item> items = {
      // Line 1: a maximum closes the first item, the other two share the rest.
      {true, 5, 30, 31, 31, 0},
      {true, 5, 30, kNone, 34.5, 31},
      {true, 5, 30, kNone, 34.5, 65.5},
      // Line 2: one filling item beside a fixed one.
      {true, 5, 50, kNone, 80, 0},
      {false, 20, kNone, kNone, 20, 80},
      // Line 3: a minimum above the share closes the first item.
      {true, 5, 60, 70, 60, 0},
      {true, 5, 30, kNone, 40, 60},
  };
  std::vector<NodeId> ids;
  for (const Item& it : items) {
    const NodeId r = t.rect(f, it.width, 20);
    if (it.fill) t.child(r).sizing_h = Sizing::Fill;
    t.child(r).min_w = opt(it.min);
    t.child(r).max_w = opt(it.max);
    ids.push_back(r);
  }
  t.run(f);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NEAR(t.w(ids[i]), items[i].want_w, 1e-9) << "item " << i;
    EXPECT_NEAR(t.x(ids[i]), items[i].want_x, 1e-9) << "item " << i;
  }
  EXPECT_EQ(t.y(ids[0]), t.y(ids[2]));
  EXPECT_LT(t.y(ids[2]), t.y(ids[3]));
  EXPECT_LT(t.y(ids[4]), t.y(ids[5]));
}

TEST(AutoLayoutFill, HuggingFrameDoesNotLetItemsFill) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 300, 50);
  t.layout(f).gap = 10;
  t.child(f).sizing_h = Sizing::Hug;
  const NodeId a = t.rect(f, 40, 20);
  const NodeId b = t.rect(f, 30, 20);
  t.child(a).sizing_h = Sizing::Fill;
  t.run(f);
  EXPECT_EQ(t.w(a), 40);
  EXPECT_EQ(t.x(b), 50);
  EXPECT_EQ(t.w(f), 80);
}

// Every target lies within the tolerance of the share, yet together they
// miss it by more: such a round closes no item and must still end.
TEST(AutoLayoutFill, RoundThatClosesNothingEnds) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 1000, 50);
  const double max = 100 - 9e-10;
  std::vector<NodeId> ids;
  for (int i = 0; i < 10; ++i) {
    const NodeId r = t.rect(f, 5, 20);
    t.child(r).sizing_h = Sizing::Fill;
    t.child(r).max_w = max;
    ids.push_back(r);
  }
  t.run(f);
  for (NodeId id : ids) EXPECT_EQ(t.w(id), max);
}

// A turned or skewed layer that fills across the frame is sized in its own
// axes, so its box along the frame changes too: the layer after it starts
// where that box ends, on the first pass and on the next (which sizes the
// layer again from the box the first one left). One that comes first, with
// its translation already at the frame's start, still moves so that its box
// starts there.
TEST(AutoLayoutFill, LayersAfterATurnedFillingLayerStartWhereItsBoxEnds) {
  struct Case {
    std::string name;
    LayoutMode mode;
    geom::Transform turn;
    bool first;
  };
  const std::vector<Case> cases = {
      {"row, quarter turn", LayoutMode::Horizontal, {0, 1, -1, 0, 0, 0}, false},
      {"column, quarter turn", LayoutMode::Vertical, {0, 1, -1, 0, 0, 0}, false},
      {"row, skewed", LayoutMode::Horizontal, {1, 0, 0.5, 1, 0, 0}, false},
      {"column, half turn", LayoutMode::Vertical, {-1, 0, 0, -1, 0, 0}, false},
      {"row, quarter turn first", LayoutMode::Horizontal, {0, 1, -1, 0, 3, 3}, true},
      {"column, half turn first", LayoutMode::Vertical, {-1, 0, 0, -1, 3, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, c.mode, 300, 200);
    t.layout(f).gap = 5;
    t.layout(f).padding = {3, 3, 3, 3};
    const bool row = c.mode == LayoutMode::Horizontal;
    auto add_turned = [&] {
      const NodeId turned = t.rect(f, 16, 8);
      t.edit(turned).transform = c.turn;
      (row ? t.child(turned).sizing_v : t.child(turned).sizing_h) = Sizing::Fill;
    };
    if (c.first) add_turned();
    t.rect(f, 12, 6);
    if (!c.first) add_turned();
    t.rect(f, 10, 10);
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      t.run(f);
      double start = 3;
      for (const NodeId id : t.get(f).children) {
        const geom::Bounds b = full_box(t.get(id));
        EXPECT_EQ(row ? b.x0 : b.y0, start) << "layer " << id;
        EXPECT_EQ(row ? b.y0 : b.x0, 3) << "layer " << id;
        start = (row ? b.x1 : b.y1) + 5;
      }
    }
  }
}

TEST(AutoLayoutInsets, HuggingFrameWithoutChildrenShrinksToInsets) {
  struct Case {
    std::string name;
    bool stroke_paint;
    bool paint_visible;
    doc::StrokeAlign align;
    bool included;
    std::optional<std::array<double, 4>> sides;
    double want_w, want_h;
  };
  const std::vector<Case> cases = {
      {"padding only", false, true, doc::StrokeAlign::Inside, true, std::nullopt, 6, 4},
      {"inside stroke", true, true, doc::StrokeAlign::Inside, true, std::nullopt, 16, 14},
      {"per-side stroke", true, true, doc::StrokeAlign::Inside, true, std::array<double, 4>{1, 2, 3, 4}, 12, 8},
      {"outside stroke", true, true, doc::StrokeAlign::Outside, true, std::nullopt, 6, 4},
      {"hidden stroke", true, false, doc::StrokeAlign::Inside, true, std::nullopt, 6, 4},
      {"stroke not included", true, true, doc::StrokeAlign::Inside, false, std::nullopt, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 300, 200);
    t.layout(f).padding = {1, 2, 3, 4};
    t.layout(f).strokes_included = c.included;
    t.child(f).sizing_h = Sizing::Hug;
    t.child(f).sizing_v = Sizing::Hug;
    doc::Node& n = t.edit(f);
    n.strokes.mut().clear();
    if (c.stroke_paint) {
      n.strokes.mut().push_back(doc::solid_paint({0, 0, 0, 1}));
      n.strokes.mut().back().visible = c.paint_visible;
    }
    n.stroke.mut().weight = 5;
    n.stroke.mut().align = c.align;
    n.stroke.mut().sides = c.sides;
    t.run(f);
    EXPECT_EQ(t.w(f), c.want_w);
    EXPECT_EQ(t.h(f), c.want_h);
  }
}

// A frame takes the size of its content on the axes it hugs, and on every
// axis stays within its own limits and at least its insets. Two boxes of
// 30x10 and 20x15, 5 apart, inside padding of 1, 2, 3 and 4.
TEST(AutoLayoutLimits, AFrameStaysWithinItsOwnLimits) {
  struct Case {
    std::string name;
    LayoutMode mode;
    Sizing sizing_h, sizing_v;
    double min_w, max_w, min_h, max_h;
    double want_w, want_h;
  };
  const std::vector<Case> cases = {
      {"row hugging, no limits", LayoutMode::Horizontal, Sizing::Hug, Sizing::Hug, kNone, kNone, kNone, kNone, 61, 19},
      {"row narrower than its content", LayoutMode::Horizontal, Sizing::Hug, Sizing::Hug, kNone, 40, kNone, kNone, 40,
       19},
      {"row wider than its content", LayoutMode::Horizontal, Sizing::Hug, Sizing::Hug, 100, kNone, kNone, kNone, 100, 19},
      {"row lower than its content", LayoutMode::Horizontal, Sizing::Hug, Sizing::Hug, kNone, kNone, kNone, 12, 61, 12},
      {"row taller than its content", LayoutMode::Horizontal, Sizing::Hug, Sizing::Hug, kNone, kNone, 30, kNone, 61, 30},
      {"row hugging its height only", LayoutMode::Horizontal, Sizing::Fixed, Sizing::Hug, kNone, kNone, kNone, 10, 300,
       10},
      {"row limited below its insets", LayoutMode::Horizontal, Sizing::Hug, Sizing::Fixed, kNone, 2, kNone, kNone, 6,
       200},
      {"fixed row", LayoutMode::Horizontal, Sizing::Fixed, Sizing::Fixed, kNone, 100, kNone, kNone, 100, 200},
      {"column hugging, no limits", LayoutMode::Vertical, Sizing::Hug, Sizing::Hug, kNone, kNone, kNone, kNone, 36, 34},
      {"column narrower and taller", LayoutMode::Vertical, Sizing::Hug, Sizing::Hug, kNone, 20, 50, kNone, 20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, c.mode, 300, 200);
    t.layout(f).gap = 5;
    t.layout(f).padding = {1, 2, 3, 4};
    t.rect(f, 30, 10);
    t.rect(f, 20, 15);
    t.edit(f).child_layout.update([&](doc::ChildLayout& cl) {
      cl.sizing_h = c.sizing_h;
      cl.sizing_v = c.sizing_v;
      cl.min_w = opt(c.min_w);
      cl.max_w = opt(c.max_w);
      cl.min_h = opt(c.min_h);
      cl.max_h = opt(c.max_h);
    });
    t.run(f);
    EXPECT_EQ(t.w(f), c.want_w);
    EXPECT_EQ(t.h(f), c.want_h);
  }
}

struct WrapCase {
  std::string name;
  double gap;
  bool hug;
  std::vector<double> widths;
  std::vector<std::pair<double, double>> positions;
};

TEST(AutoLayoutWrap, GreedyLinesInFlowOrder) {
  const std::vector<WrapCase> cases = {
      {"third item opens a line", 10, false, {40, 40, 40}, {{0, 0}, {50, 0}, {0, 15}}},
      {"wide item alone", 10, false, {150, 30}, {{0, 0}, {0, 15}}},
      {"tolerance of the break", 0, false, {50, 50.0000001}, {{0, 0}, {50, 0}}},
      {"negative gap: 0 for the break, overlap when placed", -10, false, {50, 50, 10}, {{0, 0}, {40, 0}, {0, 15}}},
      {"hugging along the flow keeps one line", 10, true, {80, 80}, {{0, 0}, {90, 0}}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, 200);
    t.layout(f).wrap = true;
    t.layout(f).gap = c.gap;
    t.layout(f).cross_gap = 5;
    if (c.hug) t.child(f).sizing_h = Sizing::Hug;
    std::vector<NodeId> ids;
    for (double w : c.widths) ids.push_back(t.rect(f, w, 10));
    t.run(f);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_NEAR(t.x(ids[i]), c.positions[i].first, 1e-9) << "item " << i;
      EXPECT_NEAR(t.y(ids[i]), c.positions[i].second, 1e-9) << "item " << i;
    }
  }
}

TEST(AutoLayoutPlacement, MainAlignStartAndSpacing) {
  struct Case {
    MainAlign align;
    std::vector<double> widths;
    std::vector<double> xs;
  };
  const std::vector<Case> cases = {
      {MainAlign::Min, {20, 20}, {0, 30}},
      {MainAlign::Center, {20, 20}, {25, 55}},
      {MainAlign::Max, {20, 20}, {50, 80}},
      {MainAlign::SpaceBetween, {20, 20}, {0, 80}},
      {MainAlign::SpaceAround, {20, 20}, {15, 65}},
      {MainAlign::SpaceEvenly, {20, 20}, {20, 60}},
      {MainAlign::SpaceBetween, {20}, {0}},
      // Overflowing rows: automatic spacing 0, centre and end overflow.
      {MainAlign::SpaceAround, {80, 80}, {0, 80}},
      {MainAlign::SpaceEvenly, {80, 80}, {0, 80}},
      {MainAlign::Center, {80, 80}, {-35, 55}},
      {MainAlign::Max, {80, 80}, {-70, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, 40);
    t.layout(f).gap = 10;
    t.layout(f).main_align = c.align;
    std::vector<NodeId> ids;
    for (double w : c.widths) ids.push_back(t.rect(f, w, 10));
    t.run(f);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_NEAR(t.x(ids[i]), c.xs[i], 1e-9) << "item " << i;
  }
}

// Gaps and paddings near the largest double sum past it from the third
// child on: such a place is not written, so no layer ever holds a
// translation that is not finite, and the first children keep theirs.
TEST(AutoLayoutPlacement, PlacesPastTheLargestNumberAreNotWritten) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, vertical ? LayoutMode::Vertical : LayoutMode::Horizontal, 100, 40);
    t.layout(f).gap = 1.7e308;
    std::vector<NodeId> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(t.rect(f, 20, 10));
    t.run(f);
    for (NodeId id : ids) {
      const geom::Transform& m = t.doc.node(id)->transform;
      EXPECT_TRUE(std::isfinite(m.e) && std::isfinite(m.f)) << "layer " << id;
    }
    EXPECT_EQ(vertical ? t.y(ids[0]) : t.x(ids[0]), 0);
    // The second child's place is still a number (the first size is lost
    // in its rounding).
    EXPECT_EQ(vertical ? t.y(ids[1]) : t.x(ids[1]), 1.7e308);
  }
}

TEST(AutoLayoutPlacement, CrossAlignInTheFramesInnerBox) {
  struct Case {
    LayoutMode mode;
    CrossAlign align;
    bool fill;
    double want_cross, want_size;
  };
  const std::vector<Case> cases = {
      {LayoutMode::Horizontal, CrossAlign::Min, false, 5, 10},
      {LayoutMode::Horizontal, CrossAlign::Center, false, 25, 10},
      {LayoutMode::Horizontal, CrossAlign::Max, false, 45, 10},
      {LayoutMode::Horizontal, CrossAlign::Center, true, 15, 30},  // stretched up to max 30
      {LayoutMode::Vertical, CrossAlign::Center, false, 50, 10},
      {LayoutMode::Vertical, CrossAlign::Baseline, false, 5, 10},  // like min
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    LayoutDoc t;
    const NodeId f = t.frame(t.page, c.mode, 110, 60);
    t.layout(f).padding = {5, 5, 5, 5};
    t.layout(f).cross_align = c.align;
    const NodeId r = t.rect(f, 10, 10);
    const bool horizontal = c.mode == LayoutMode::Horizontal;
    if (c.fill) {
      (horizontal ? t.child(r).sizing_v : t.child(r).sizing_h) = Sizing::Fill;
      (horizontal ? t.child(r).max_h : t.child(r).max_w) = 30;
    }
    t.run(f);
    EXPECT_NEAR(horizontal ? t.y(r) : t.x(r), c.want_cross, 1e-9);
    EXPECT_NEAR(horizontal ? t.h(r) : t.w(r), c.want_size, 1e-9);
  }
}

TEST(AutoLayoutBaseline, AlignsFirstBaselinesOfUprightChildren) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 400, 100);
  t.layout(f).cross_align = CrossAlign::Baseline;
  // Bottom-aligned line in a 60-high box: baseline 40 + 16.
  const NodeId tall = t.text(f, "ab", TextAutoResize::None);
  t.edit(tall).width = 100;
  t.edit(tall).height = 60;
  t.edit(tall).as<doc::NodeKind::Text>()->align_v = doc::TextAlignV::Bottom;
  const NodeId small = t.text(f, "ab", TextAutoResize::None);
  t.edit(small).width = 100;
  t.edit(small).height = 20;
  const NodeId turned = t.rect(f, 30, 10);
  t.edit(turned).transform = {0, 1, -1, 0, 0, 0};
  t.run(f);
  EXPECT_EQ(t.y(tall), 0);
  EXPECT_EQ(t.y(small), 40);
  EXPECT_EQ(full_box(t.get(turned)).y0, 0);  // no baseline: shift 0
  EXPECT_EQ(baseline_of(t.doc, f, testing::test_measure(), 0), 56);
  EXPECT_EQ(baseline_of(t.doc, turned, testing::test_measure(), 0), std::nullopt);
}

TEST(AutoLayoutBaseline, SearchesNestedFramesThirtyTwoLevelsDeep) {
  for (const auto& [frames, want] : std::vector<std::pair<int, std::optional<double>>>{{32, 48}, {33, std::nullopt}}) {
    LayoutDoc t;
    NodeId top = t.frame(t.page, LayoutMode::Vertical, 100, 100);
    NodeId parent = top;
    for (int i = 1; i < frames; ++i) {
      const NodeId next = t.frame(parent, LayoutMode::Vertical, 100, 100);
      t.edit(next).transform.f = 1;
      parent = next;
    }
    const NodeId text = t.text(parent, "a", TextAutoResize::None);
    t.edit(text).transform.f = 1;
    EXPECT_EQ(baseline_of(t.doc, top, testing::test_measure(), 0), want) << frames << " frames";
  }
}

TEST(AutoLayoutBaseline, ChildListsThatLeadBackAreSearchedOnce) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, 100);
  const NodeId g = t.frame(f, LayoutMode::Horizontal, 100, 100);
  // Each frame lists both frames a dozen times: searched naively, 32 levels
  // of this would not finish.
  std::vector<NodeId> loop;
  for (int i = 0; i < 12; ++i) loop.insert(loop.end(), {f, g});
  t.edit(f).children = loop;
  t.edit(g).children = loop;
  EXPECT_EQ(baseline_of(t.doc, f, testing::test_measure(), 0), std::nullopt);
  const NodeId text = t.text(g, "a", TextAutoResize::None);
  t.edit(text).transform.f = 3;
  EXPECT_EQ(baseline_of(t.doc, f, testing::test_measure(), 0), 19);
}

TEST(AutoLayoutLines, CrossSpaceBetweenWrappedLines) {
  struct Case {
    std::string name;
    doc::ContentAlign content;
    CrossAlign cross;
    double frame_h;
    bool fill;
    double y0, y1, h;
  };
  const std::vector<Case> cases = {
      {"packed at the start", doc::ContentAlign::Auto, CrossAlign::Min, 100, false, 0, 30, 20},
      {"packed in the centre", doc::ContentAlign::Auto, CrossAlign::Center, 100, false, 25, 55, 20},
      {"packed at the end", doc::ContentAlign::Auto, CrossAlign::Max, 100, false, 50, 80, 20},
      {"spare space between", doc::ContentAlign::SpaceBetween, CrossAlign::Min, 100, false, 0, 80, 20},
      {"no spare space: shift applies", doc::ContentAlign::SpaceBetween, CrossAlign::Center, 30, false, -5, 15, 20},
      {"filling lines stretch", doc::ContentAlign::Auto, CrossAlign::Min, 100, true, 0, 55, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, c.frame_h);
    t.layout(f).wrap = true;
    t.layout(f).cross_gap = 10;
    t.layout(f).content_align = c.content;
    t.layout(f).cross_align = c.cross;
    std::vector<NodeId> ids;
    for (int i = 0; i < 4; ++i) {
      ids.push_back(t.rect(f, 50, 20));
      if (c.fill) t.child(ids.back()).sizing_v = Sizing::Fill;
    }
    t.run(f);
    EXPECT_NEAR(t.y(ids[0]), c.y0, 1e-9);
    EXPECT_NEAR(t.y(ids[1]), c.y0, 1e-9);
    EXPECT_NEAR(t.y(ids[2]), c.y1, 1e-9);
    EXPECT_NEAR(t.x(ids[3]), 50, 1e-9);
    EXPECT_NEAR(t.h(ids[3]), c.h, 1e-9);
  }
}

// A wrapped line is as tall as its items that keep their height; those that
// fill it then take that height, whatever theirs was. Only a line whose
// items all fill is as tall as the tallest of them.
TEST(AutoLayoutLines, ALineIsAsTallAsTheItemsThatKeepTheirHeight) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 100, 200);
  t.layout(f).wrap = true;
  struct Child {
    double w, h;
    bool fill;
    double want_y, want_h;
  };
  const std::vector<Child> children = {
      {50, 10, false, 0, 10}, {50, 40, true, 0, 10},  // the kept height wins over a taller filling one
      {60, 30, true, 10, 30}, {40, 20, true, 10, 30},  // every item fills: the tallest
      {100, 5, false, 40, 5},
  };
  std::vector<NodeId> ids;
  for (const Child& c : children) {
    ids.push_back(t.rect(f, c.w, c.h));
    if (c.fill) t.child(ids.back()).sizing_v = Sizing::Fill;
  }
  t.run(f);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(t.y(ids[i]), children[i].want_y) << i;
    EXPECT_EQ(t.h(ids[i]), children[i].want_h) << i;
  }
}

// The layers after a text are placed from the size the text took, whether
// it took a new one (a first pass) or kept its own (a second pass, which
// reads the records found before it), in a row and in a column.
TEST(AutoLayoutText, LayersAfterATextFollowTheSizeItTook) {
  struct Case {
    LayoutMode mode;
    // Where the second text and the last layer go, before and after the
    // first text loses two characters: texts are 10 wide a character and
    // 20 tall.
    double kept, after, kept_shorter, after_shorter;
  };
  for (const Case& c : {Case{LayoutMode::Horizontal, 60, 80, 40, 60}, Case{LayoutMode::Vertical, 30, 50, 30, 50}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const bool row = c.mode == LayoutMode::Horizontal;
    LayoutDoc t;
    const NodeId f = t.frame(t.page, c.mode, 300, 300);
    const NodeId before = t.rect(f, 10, 10);
    const NodeId text = t.text(f, "abcde", TextAutoResize::WidthAndHeight);
    const NodeId kept = t.text(f, "ab", TextAutoResize::WidthAndHeight);
    const NodeId after = t.rect(f, 10, 10);
    auto at = [&](NodeId id) { return row ? t.x(id) : t.y(id); };
    // Each pass runs on records shared with a copy, so that a write copies
    // the record and one found before it shows the layer as it was.
    doc::Document shared = t.doc;
    t.run(f);
    EXPECT_EQ(at(kept), c.kept);
    EXPECT_EQ(at(after), c.after);
    t.edit(text).as<doc::NodeKind::Text>()->characters = "abc";
    t.doc.take_changed();
    shared = t.doc;
    t.run(f);
    EXPECT_EQ(at(before), 0);
    EXPECT_EQ(at(kept), c.kept_shorter);
    EXPECT_EQ(at(after), c.after_shorter);
    // A pass over what is laid out keeps every record.
    t.doc.take_changed();
    shared = t.doc;
    t.run(f);
    EXPECT_TRUE(t.doc.changed.empty()) << t.doc.changed.size();
  }
}

TEST(AutoLayoutText, MeasuredTextTakesItsSizeWithinLimits) {
  struct Case {
    std::string name;
    TextAutoResize mode;
    Sizing sizing_h;
    double max_w;
    double want_w, want_h;
    TextAutoResize want_mode;
  };
  const std::vector<Case> cases = {
      {"own size", TextAutoResize::WidthAndHeight, Sizing::Hug, kNone, 100, 20, TextAutoResize::WidthAndHeight},
      {"wider than max: wraps", TextAutoResize::WidthAndHeight, Sizing::Hug, 60, 60, 40, TextAutoResize::Height},
      {"height mode hugging", TextAutoResize::Height, Sizing::Hug, kNone, 100, 20, TextAutoResize::WidthAndHeight},
      {"height mode at a fixed width", TextAutoResize::Height, Sizing::Fixed, kNone, 1, 1, TextAutoResize::Height},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 300, 100);
    const NodeId text = t.text(f, "abcdefghij", c.mode);
    t.child(text).sizing_h = c.sizing_h;
    t.child(text).max_w = opt(c.max_w);
    t.run(f);
    EXPECT_EQ(t.w(text), c.want_w);
    EXPECT_EQ(t.h(text), c.want_h);
    EXPECT_EQ(t.get(text).as<doc::NodeKind::Text>()->auto_resize, c.want_mode);
  }
}

TEST(AutoLayoutChildren, HiddenAndAbsoluteChildrenStayOutOfTheFlow) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 200, 100);
  t.layout(f).padding = {10, 10, 10, 10};
  t.child(f).sizing_h = Sizing::Hug;
  const NodeId a = t.rect(f, 50, 20);
  const NodeId hidden = t.add(NodeType::Rectangle, f, 77, 77, 20, 20);
  t.edit(hidden).visible = false;
  const NodeId pinned = t.add(NodeType::Rectangle, f, 150, 40, 20, 20);
  t.child(pinned).absolute = true;
  t.edit(pinned).constraints.horizontal = doc::HConstraint::Right;
  EXPECT_EQ(layout_children(t.doc, f), std::vector<NodeId>{a});
  t.run(f);
  EXPECT_EQ(t.x(a), 10);
  EXPECT_EQ(t.y(a), 10);
  EXPECT_EQ(t.x(hidden), 77);
  EXPECT_EQ(t.w(f), 70);
  // The frame lost 130 of width; the right-pinned child follows its edge.
  EXPECT_EQ(t.x(pinned), 20);
  EXPECT_EQ(t.y(pinned), 40);
}

// A layer whose stored size and transform are finite but whose box overflows
// (1e200 wide, scaled by 1e200) must not push its siblings or the frame to
// infinity: its extent counts as 0.
TEST(AutoLayoutChildren, OverflowingChildKeepsSiblingsFinite) {
  struct Case {
    LayoutMode mode;
    double after_x, after_y;  // where the sibling after the huge child lands
  };
  for (const Case& c : std::vector<Case>{
           {LayoutMode::Horizontal, 20, 0}, {LayoutMode::Vertical, 0, 10}, {LayoutMode::Grid, 0, 10}}) {
    LayoutDoc t;
    const NodeId f = t.frame(t.page, c.mode, 200, 100);
    t.layout(f).grid_columns = 2;
    t.child(f).sizing_h = Sizing::Hug;
    t.child(f).sizing_v = Sizing::Hug;
    const NodeId before = t.rect(f, 20, 10);
    const NodeId huge = t.rect(f, 1e200, 1e200);
    t.edit(huge).transform = {1e200, 0, 0, 1e200, 0, 0};
    const NodeId after = t.rect(f, 20, 10);
    t.run(f);
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(t.x(before), 0) << mode;
    EXPECT_EQ(t.y(before), 0) << mode;
    EXPECT_EQ(t.x(after), c.after_x) << mode;
    EXPECT_EQ(t.y(after), c.after_y) << mode;
    EXPECT_TRUE(std::isfinite(t.x(huge)) && std::isfinite(t.y(huge))) << mode;
    EXPECT_TRUE(std::isfinite(t.w(f)) && std::isfinite(t.h(f))) << mode;
  }
}

TEST(AutoLayoutChildren, FrameWithoutLayoutIsLeftAlone) {
  LayoutDoc t;
  const NodeId f = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId r = t.add(NodeType::Rectangle, f, 30, 30, 10, 10);
  t.doc.take_changed();
  t.run(f);
  t.run(12345);  // no such layer
  EXPECT_TRUE(t.doc.changed.empty());
  EXPECT_EQ(t.x(r), 30);
}

// A frame with gaps and padding that hugs its content vertically.
NodeId padded_frame(LayoutDoc& t, LayoutMode mode, bool wrap) {
  const NodeId f = t.frame(t.page, mode, 120, 200);
  t.layout(f).wrap = wrap;
  t.layout(f).gap = 3;
  t.layout(f).padding = {1, 2, 3, 4};
  t.layout(f).grid_columns = 2;
  t.child(f).sizing_v = Sizing::Hug;
  return f;
}

// A 10 × 10 rectangle in `f` that fills it on both axes.
NodeId filling_rect(LayoutDoc& t, NodeId f) {
  const NodeId id = t.rect(f, 10, 10);
  t.child(id).sizing_h = Sizing::Fill;
  t.child(id).sizing_v = Sizing::Fill;
  return id;
}

// A frame's flow: a row, wrapped or not, a column or a grid.
struct FrameCase {
  LayoutMode mode;
  bool wrap;
};
const std::vector<FrameCase> kEveryFlow{
    {LayoutMode::Horizontal, false}, {LayoutMode::Horizontal, true}, {LayoutMode::Vertical, false}, {LayoutMode::Grid, false}};

// Every layer of `a` has the place and size, bit for bit, of the same layer
// of `b`.
void expect_same_boxes(const LayoutDoc& a, const LayoutDoc& b, const std::string& where) {
  for (const auto& [id, record] : a.doc.nodes()) {
    const doc::Node& other = b.get(id);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(record->transform.e), std::bit_cast<std::uint64_t>(other.transform.e))
        << id << ", " << where;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(record->transform.f), std::bit_cast<std::uint64_t>(other.transform.f))
        << id << ", " << where;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(record->width), std::bit_cast<std::uint64_t>(other.width)) << id << ", " << where;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(record->height), std::bit_cast<std::uint64_t>(other.height))
        << id << ", " << where;
  }
}

// The walks over a frame's flow children read a layer's sizing from the
// summary its record keeps when the sizing was written whole (as reading a
// file writes it), and from the shared ChildLayout when it was written
// through mut(): frames of every flow whose children differ in sizing,
// limits and absoluteness lay out alike either way, on a first pass and a
// second.
TEST(AutoLayoutRead, SizingSummaryAndSharedSizingLayOutAlike) {
  const std::vector<doc::ChildLayout> sizings = {
      doc::ChildLayout{},
      doc::ChildLayout{.sizing_h = Sizing::Fill},
      doc::ChildLayout{.sizing_v = Sizing::Fill},
      doc::ChildLayout{.sizing_h = Sizing::Fill, .sizing_v = Sizing::Fill},
      doc::ChildLayout{.absolute = true},
      doc::ChildLayout{.min_w = 25},
      doc::ChildLayout{.sizing_h = Sizing::Fill, .max_w = 6},
      doc::ChildLayout{.min_h = 30},
      doc::ChildLayout{.sizing_v = Sizing::Fill, .max_h = 5},
      doc::ChildLayout{.max_h = 4},
  };
  auto build = [&](LayoutDoc& t, const FrameCase& c, bool whole) {
    const NodeId f = padded_frame(t, c.mode, c.wrap);
    for (std::size_t i = 0; i < sizings.size(); ++i) {
      const NodeId r = t.rect(f, 10 + static_cast<double>(i), 12);
      if (whole) {
        t.edit(r).child_layout = sizings[i];
      } else {
        t.child(r) = sizings[i];
      }
      EXPECT_EQ(t.get(r).child_layout.summary_known(), whole);
    }
    const NodeId label = t.text(f, "Label", TextAutoResize::WidthAndHeight);
    if (whole) {
      t.edit(label).child_layout = doc::ChildLayout{.max_w = 30};
    } else {
      t.child(label).max_w = 30;
    }
    t.doc.take_changed();
    return f;
  };
  for (const FrameCase& c : kEveryFlow) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " wrap " + std::to_string(c.wrap));
    LayoutDoc known, unknown;
    const NodeId f = build(known, c, true);
    ASSERT_EQ(build(unknown, c, false), f);
    for (int pass = 1; pass <= 2; ++pass) {
      known.run(f);
      unknown.run(f);
      expect_same_boxes(known, unknown, "pass " + std::to_string(pass));
      EXPECT_EQ(known.doc.take_changed(), unknown.doc.take_changed()) << "pass " << pass;
    }
  }
}

// A frame's pass reads the frame's own sizing from the summary its record
// keeps when the sizing was written whole, and from the shared ChildLayout
// when it was written through mut(): either way the frame takes the size
// that its sizing and limits give it, laid out itself or by its parent's
// pass, in every flow, and lays out its children alike.
TEST(AutoLayoutRead, AFramesOwnSizingFromItsSummaryOrItsSharedSizing) {
  struct Case {
    doc::ChildLayout sizing;
    // The size of a row of 100 × 100, gap 3 and padding {1, 2, 3, 4} that
    // holds a 20 × 10 and a 30 × 15 rectangle.
    double width, height;
  };
  const std::vector<Case> cases = {
      {{}, 100, 100},
      {{.sizing_h = Sizing::Hug, .sizing_v = Sizing::Hug}, 59, 19},
      {{.sizing_h = Sizing::Hug, .sizing_v = Sizing::Hug, .min_w = 80}, 80, 19},
      {{.sizing_h = Sizing::Hug, .sizing_v = Sizing::Hug, .max_w = 40}, 40, 19},
      {{.sizing_h = Sizing::Hug, .min_h = 120}, 59, 120},
      {{.sizing_v = Sizing::Hug, .max_h = 10}, 100, 10},
      {{.sizing_h = Sizing::Fill, .max_w = 70}, 70, 100},
      {{.min_w = 150, .max_h = 50}, 150, 50},
  };
  // The frame laid out, below the page or in a column that it may fill.
  auto build = [](LayoutDoc& t, const FrameCase& flow, const doc::ChildLayout& sizing, bool nested, bool whole) {
    const NodeId outer = t.frame(t.page, LayoutMode::Vertical, 300, 300);
    const NodeId f = t.frame(nested ? outer : t.page, flow.mode, 100, 100);
    t.layout(f).wrap = flow.wrap;
    t.layout(f).gap = 3;
    t.layout(f).padding = {1, 2, 3, 4};
    t.rect(f, 20, 10);
    t.rect(f, 30, 15);
    if (whole) {
      t.edit(f).child_layout = sizing;
    } else {
      t.child(f) = sizing;
    }
    EXPECT_EQ(t.get(f).child_layout.summary_known(), whole);
    t.doc.take_changed();
    return std::pair{nested ? outer : f, f};
  };
  for (const FrameCase& flow : kEveryFlow) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      for (const bool nested : {false, true}) {
        const std::string where = "flow " + std::to_string(static_cast<int>(flow.mode)) + " wrap " +
                                  std::to_string(flow.wrap) + ", case " + std::to_string(i) +
                                  (nested ? ", nested" : "");
        LayoutDoc known, unknown;
        const auto [top, f] = build(known, flow, cases[i].sizing, nested, true);
        ASSERT_EQ(build(unknown, flow, cases[i].sizing, nested, false), std::pair(top, f));
        for (int pass = 1; pass <= 2; ++pass) {
          known.run(top);
          unknown.run(top);
          expect_same_boxes(known, unknown, where + ", pass " + std::to_string(pass));
          EXPECT_EQ(known.doc.take_changed(), unknown.doc.take_changed()) << where << ", pass " << pass;
        }
        // A pass from the top lays out no frame that hugs its content: the
        // commit lays those out one by one, deepest first.
        const bool hugs = cases[i].sizing.sizing_h == Sizing::Hug || cases[i].sizing.sizing_v == Sizing::Hug;
        if (flow.mode != LayoutMode::Horizontal || flow.wrap || (nested && hugs)) continue;
        for (const LayoutDoc* t : {&known, &unknown}) {
          EXPECT_EQ(t->w(f), cases[i].width) << where;
          EXPECT_EQ(t->h(f), cases[i].height) << where;
        }
      }
    }
  }
}

// Laying out a frame that is already laid out must leave every record
// shared with the document before and the changed set empty, whatever the
// children are: the commit after an edit lays out frames whose layers mostly
// stay where they are.
TEST(AutoLayoutWrites, ASecondPassWritesNothing) {
  for (const FrameCase& c : kEveryFlow) {
    LayoutDoc t;
    const NodeId f = padded_frame(t, c.mode, c.wrap);
    const NodeId filling = filling_rect(t, f);
    const NodeId limited = t.rect(f, 10, 10);
    t.child(limited).min_w = 25;
    const NodeId label = t.text(f, "Label", TextAutoResize::WidthAndHeight);
    const NodeId boxed = t.text(f, "Wider label", TextAutoResize::WidthAndHeight);
    t.child(boxed).max_w = 40;
    const NodeId inner = t.frame(f, LayoutMode::Vertical, 30, 30);
    t.child(inner).sizing_h = Sizing::Fill;
    const NodeId inner_child = t.rect(inner, 5, 5);
    t.child(inner_child).sizing_h = Sizing::Fill;
    const NodeId pinned = t.add(NodeType::Rectangle, f, 60, 60, 8, 8);
    t.child(pinned).absolute = true;
    t.edit(pinned).constraints.horizontal = doc::HConstraint::Right;
    t.run(f);
    t.doc.take_changed();
    const doc::Document before = t.doc;
    t.run(f);
    const int mode = static_cast<int>(c.mode);
    EXPECT_TRUE(t.doc.changed.empty()) << mode << " " << c.wrap << ": " << t.doc.changed.size();
    for (NodeId id : {f, filling, limited, label, boxed, inner, inner_child, pinned})
      EXPECT_TRUE(t.doc.node_ref(id)->same_record(*before.node_ref(id))) << mode << " " << c.wrap << ": " << id;
  }
}

// A frame with auto layout given less room than its insets takes back the
// size it had: a second pass must not write it (a size given and then taken
// back) nor report it changed, whatever flow gives it the room.
TEST(AutoLayoutWrites, AFrameGivenLessThanItsInsetsIsNotWrittenAgain) {
  for (const FrameCase& c : kEveryFlow) {
    for (const LayoutMode inner_mode : {LayoutMode::Horizontal, LayoutMode::Grid}) {
      LayoutDoc t;
      const NodeId f = t.frame(t.page, c.mode, 30, 30);
      t.layout(f).wrap = c.wrap;
      t.layout(f).grid_columns = 2;
      const NodeId wide = t.rect(f, 30, 30);
      const NodeId squeezed = t.frame(f, inner_mode, 10, 10);
      t.layout(squeezed).padding = {10, 10, 10, 10};
      t.child(squeezed).sizing_h = Sizing::Fill;
      t.child(squeezed).sizing_v = Sizing::Fill;
      const NodeId inner = t.rect(squeezed, 4, 4);
      t.run(f);
      const std::string what = std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.wrap) + " in " +
                               std::to_string(static_cast<int>(inner_mode));
      // Given no more than the 15 of a grid cell along some axis, it keeps
      // its insets.
      EXPECT_EQ(c.mode == LayoutMode::Vertical ? t.h(squeezed) : t.w(squeezed), 20) << what;
      t.doc.take_changed();
      const doc::Document before = t.doc;
      t.run(f);
      EXPECT_TRUE(t.doc.changed.empty()) << what << ": " << t.doc.changed.size();
      for (NodeId id : {f, wide, squeezed, inner})
        EXPECT_TRUE(t.doc.node_ref(id)->same_record(*before.node_ref(id))) << what << ": " << id;
    }
  }
}

// A frame that ends its pass at the size its record had when the pass began
// keeps that record, but only while it is still the frame's own: a size
// given and written at once (which an absolute child follows, or which the
// frame listed among its own children reads) must be taken back. Laid out
// twice, a filling frame whose share is less than its insets ends at its
// insets either way, as the plain pass leaves it.
TEST(AutoLayoutWrites, AFrameTakesBackASizeWrittenDuringItsPass) {
  struct Case {
    const char* what;
    bool absolute;
    bool lists_itself;
  };
  for (const Case& c : {Case{"absolute child", true, false}, Case{"listed in itself", false, true},
                        Case{"flow children only", false, false}}) {
    LayoutDoc t;
    const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 30, 30);
    t.rect(f, 25, 10);
    const NodeId squeezed = t.frame(f, LayoutMode::Vertical, 10, 10);
    t.layout(squeezed).padding = {10, 10, 10, 10};
    t.child(squeezed).sizing_h = Sizing::Fill;
    t.child(squeezed).sizing_v = Sizing::Fill;
    t.rect(squeezed, 4, 4);
    if (c.absolute) {
      const NodeId pinned = t.add(NodeType::Rectangle, squeezed, 12, 12, 4, 4);
      t.child(pinned).absolute = true;
      t.edit(pinned).constraints.horizontal = doc::HConstraint::Right;
    }
    if (c.lists_itself) t.edit(squeezed).children.push_back(squeezed);
    (void)t.auto_layout_frame(f);
    // A share of 5 across, less than the insets.
    EXPECT_EQ(t.w(squeezed), 20) << c.what;
    EXPECT_EQ(t.h(squeezed), 30) << c.what;
    t.doc.take_changed();
    LayoutDoc plain = t;
    const auto r = t.auto_layout_frame(f);
    const auto p = detail::auto_layout_every_walk(plain.doc, f, testing::test_measure());
    EXPECT_EQ(r.has_value(), p.has_value()) << c.what;
    EXPECT_EQ(t.w(squeezed), 20) << c.what;
    EXPECT_EQ(t.h(squeezed), 30) << c.what;
    expect_same_boxes(t, plain, c.what);
    EXPECT_TRUE(t.doc.changed == plain.doc.changed) << c.what;
    if (!c.absolute && !c.lists_itself) { EXPECT_TRUE(t.doc.changed.empty()) << c.what; }
  }
}

// The pass keeps the records it found for as long as they are the layers'
// own. In a document that owns its records alone a write lands in place, so
// a record found before it still shows the layer; in one that shares them
// with a copy a write copies the record, and one found before shows the
// layer as it was. Both must end alike, on a first pass and a second, also
// when the frame lists a layer twice or out of id order.
TEST(AutoLayoutWrites, SharedAndOwnedRecordsEndAlike) {
  enum class List { Ascending, Repeated, Descending };
  struct Case {
    LayoutMode mode;
    bool wrap;
    List list;
  };
  auto build = [](LayoutDoc& t, const Case& c) {
    const NodeId f = padded_frame(t, c.mode, c.wrap);
    const NodeId a = t.rect(f, 10, 10);
    t.child(a).sizing_h = Sizing::Fill;
    t.child(a).sizing_v = Sizing::Fill;
    const NodeId b = t.rect(f, 14, 10);
    const NodeId g = t.rect(f, 12, 8);
    t.child(g).sizing_h = Sizing::Fill;
    const NodeId e = t.frame(f, LayoutMode::Vertical, 30, 30);
    t.child(e).sizing_h = Sizing::Fill;
    t.child(t.rect(e, 5, 5)).sizing_h = Sizing::Fill;
    switch (c.list) {
      case List::Ascending: break;
      case List::Repeated: t.edit(f).children = {a, b, a, g, e, b}; break;
      case List::Descending: t.edit(f).children = {e, g, b, a}; break;
    }
    t.doc.take_changed();
    return f;
  };
  auto boxes_alike = [](const doc::Document& x, const doc::Document& y) {
    for (const auto& [id, record] : x.nodes()) {
      const doc::Node* other = y.node(id);
      if (!other) return false;
      for (auto [u, v] : {std::pair{record->transform.e, other->transform.e}, {record->transform.f, other->transform.f},
                          {record->width, other->width}, {record->height, other->height}}) {
        if (std::bit_cast<std::uint64_t>(u) != std::bit_cast<std::uint64_t>(v)) return false;
      }
    }
    return x.nodes().size() == y.nodes().size();
  };
  for (const LayoutMode mode : {LayoutMode::Horizontal, LayoutMode::Vertical, LayoutMode::Grid}) {
    for (const bool wrap : {false, true}) {
      for (const List list : {List::Ascending, List::Repeated, List::Descending}) {
        const Case c{mode, wrap, list};
        const std::string what = "mode " + std::to_string(static_cast<int>(mode)) + " wrap " +
                                 std::to_string(wrap) + " list " + std::to_string(static_cast<int>(list));
        LayoutDoc owned, shared;
        const NodeId f = build(owned, c);
        ASSERT_EQ(build(shared, c), f);
        for (int pass = 1; pass <= 2; ++pass) {
          const doc::Document keep = shared.doc;  // every write of the pass copies a record
          owned.run(f);
          shared.run(f);
          EXPECT_TRUE(boxes_alike(owned.doc, shared.doc)) << what << ", pass " << pass;
          EXPECT_EQ(owned.doc.take_changed(), shared.doc.take_changed()) << what << ", pass " << pass;
        }
      }
    }
  }
}

// A frame of plain layers only (no text that sizes itself, no frame): the
// pass decides a layer's size before its place, and takes its record once
// for both. Counted by the document's record writes, which count every take.
TEST(AutoLayoutWrites, EachPlainLayerIsTakenOnce) {
  for (const FrameCase& c : kEveryFlow) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " wrap " + std::to_string(c.wrap));
    LayoutDoc t;
    const NodeId f = padded_frame(t, c.mode, c.wrap);
    filling_rect(t, f);
    const NodeId main = t.rect(f, 30, 10);
    t.child(main).sizing_h = Sizing::Fill;
    t.child(main).min_w = 30;
    const NodeId cross = t.rect(f, 10, 10);
    t.child(cross).sizing_v = Sizing::Fill;
    t.rect(f, 14, 10);
    t.doc.take_changed();
    const doc::Document before = t.doc;  // every take copies a record
    const std::uint64_t writes = t.doc.record_writes();
    t.run(f);
    EXPECT_EQ(t.doc.record_writes() - writes, t.doc.changed.size());
    EXPECT_EQ(t.doc.changed.size(), 5u);
  }
}

// The size that waits for the place must end as the two writes one after
// the other end: the same records bit for bit and the same changed set.
// An absolute child keeps the pass from letting sizes wait (a resize of the
// frame moves it on the way), so the same frame with one laid out beside it
// is the reference. Layers whose size writes more than their box (turned,
// flipped by a negative zero, a vector) are among them.
TEST(AutoLayoutWrites, WaitingSizesEndAsWritesOneByOne) {
  struct Case {
    LayoutMode mode;
    bool wrap;
    CrossAlign cross;
  };
  auto build = [](LayoutDoc& t, const Case& c, bool pinned) {
    const NodeId f = padded_frame(t, c.mode, c.wrap);
    t.layout(f).cross_align = c.cross;
    t.layout(f).main_align = MainAlign::Center;
    filling_rect(t, f);
    const NodeId limited = t.rect(f, 10, 10);
    t.child(limited).sizing_h = Sizing::Fill;
    t.child(limited).min_w = 30;
    t.child(limited).max_h = 6;
    const NodeId turned = t.rect(f, 16, 8);
    t.edit(turned).transform = {0, 1, -1, 0, 0, 0};
    t.child(turned).sizing_h = Sizing::Fill;
    const NodeId negative_zero = t.rect(f, 12, 8);
    t.edit(negative_zero).transform.b = -0.0;
    t.child(negative_zero).sizing_v = Sizing::Fill;
    const NodeId vector = t.add(NodeType::Vector, f, 0, 0, 20, 10);
    const std::vector<geom::Point> points{{0, 0}, {20, 10}, {5, 10}};
    t.edit(vector).as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(points, false);
    t.child(vector).sizing_h = Sizing::Fill;
    const NodeId fixed_text = t.text(f, "Label", TextAutoResize::None);
    t.child(fixed_text).sizing_h = Sizing::Fill;
    t.rect(f, 14, 10);
    if (pinned) {
      const NodeId p = t.add(NodeType::Rectangle, f, 60, 60, 8, 8);
      t.child(p).absolute = true;
    }
    t.doc.take_changed();
    return f;
  };
  auto same_bits = [](double u, double v) { return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v); };
  for (const LayoutMode mode : {LayoutMode::Horizontal, LayoutMode::Vertical, LayoutMode::Grid}) {
    for (const bool wrap : {false, true}) {
      for (const CrossAlign cross : {CrossAlign::Min, CrossAlign::Center}) {
        const Case c{mode, wrap, cross};
        SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " wrap " + std::to_string(wrap) + " cross " +
                     std::to_string(static_cast<int>(cross)));
        LayoutDoc waits, reference;
        const NodeId f = build(waits, c, false);
        ASSERT_EQ(build(reference, c, true), f);
        const NodeId pinned = reference.get(f).children.back();
        for (int pass = 1; pass <= 2; ++pass) {
          const doc::Document keep_waits = waits.doc, keep_reference = reference.doc;
          waits.run(f);
          reference.run(f);
          for (const NodeId id : waits.get(f).children) {
            SCOPED_TRACE("layer " + std::to_string(id) + ", pass " + std::to_string(pass));
            const doc::Node& u = waits.get(id);
            const doc::Node& v = reference.get(id);
            EXPECT_EQ(u, v);
            EXPECT_TRUE(same_bits(u.width, v.width) && same_bits(u.height, v.height) &&
                        same_bits(u.transform.e, v.transform.e) && same_bits(u.transform.f, v.transform.f));
          }
          std::set<NodeId> changed = reference.doc.take_changed();
          EXPECT_EQ(changed.erase(pinned), 0u);
          EXPECT_EQ(waits.doc.take_changed(), changed);
        }
      }
    }
  }
}

TEST(AutoLayoutNesting, FillSizesFlowDownAndHugSizesFlowUp) {
  LayoutDoc t;
  const NodeId outer = t.frame(t.page, LayoutMode::Vertical, 300, 500);
  t.layout(outer).padding = {10, 10, 10, 10};
  t.child(outer).sizing_v = Sizing::Hug;
  const NodeId inner = t.frame(outer, LayoutMode::Horizontal, 50, 50);
  t.child(inner).sizing_h = Sizing::Fill;
  t.child(inner).sizing_v = Sizing::Hug;
  const NodeId a = t.rect(inner, 10, 30);
  const NodeId b = t.rect(inner, 10, 25);
  t.child(a).sizing_h = Sizing::Fill;
  t.child(b).sizing_h = Sizing::Fill;
  t.run(outer);
  EXPECT_EQ(t.w(inner), 280);
  EXPECT_EQ(t.h(inner), 30);
  EXPECT_EQ(t.w(a), 140);
  EXPECT_EQ(t.x(b), 140);
  EXPECT_EQ(t.h(outer), 50);
}

TEST(AutoLayoutNesting, VeryDeepTreeLaysOutCompletely) {
  constexpr int levels = 5000;
  LayoutDoc t;
  const NodeId top = t.frame(t.page, LayoutMode::Horizontal, 20000, 50);
  t.layout(top).padding = {1, 1, 1, 1};
  NodeId parent = top;
  for (int i = 0; i < levels; ++i) {
    const NodeId next = t.frame(parent, LayoutMode::Horizontal, 5, 40);
    t.layout(next).padding = {1, 1, 1, 1};
    t.child(next).sizing_h = Sizing::Fill;
    parent = next;
  }
  t.run(top);
  EXPECT_EQ(t.w(parent), 20000 - 2 * levels);
  EXPECT_EQ(t.x(parent), 1);
  EXPECT_EQ(t.y(parent), 1);
}

TEST(AutoLayoutNesting, ChildListThatLeadsBackIsAnErrorNotAHang) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, LayoutMode::Horizontal, 300, 100);
  const NodeId g = t.frame(f, LayoutMode::Horizontal, 50, 50);
  const NodeId r = t.rect(f, 20, 20);
  t.child(g).sizing_h = Sizing::Fill;
  t.child(f).sizing_h = Sizing::Fill;
  t.edit(g).children.push_back(f);  // f is now inside itself
  auto result = auto_layout(t.doc, f, testing::test_measure());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message.find(std::to_string(f)), std::string::npos) << result.error().message;
  // The rest of the row was still laid out.
  EXPECT_EQ(t.x(r), t.w(g));
}

// The frames being laid out are held apart from a set while they are few:
// a list that leads back is caught at any depth, on either side of that.
TEST(AutoLayoutNesting, ChildListThatLeadsBackIsCaughtAtAnyDepth) {
  for (const int depth : {1, 6, 7, 8, 9, 30}) {
    LayoutDoc t;
    const NodeId top = t.frame(t.page, LayoutMode::Horizontal, 300, 100);
    NodeId parent = top;
    for (int i = 0; i < depth; ++i) {
      const NodeId next = t.frame(parent, i % 2 == 0 ? LayoutMode::Vertical : LayoutMode::Horizontal, 50, 50);
      t.child(next).sizing_h = Sizing::Fill;
      t.child(next).sizing_v = Sizing::Fill;
      parent = next;
    }
    t.child(top).sizing_h = Sizing::Fill;
    t.child(top).sizing_v = Sizing::Fill;
    t.edit(parent).children.push_back(top);  // the deepest frame holds the top one
    auto result = auto_layout(t.doc, top, testing::test_measure());
    ASSERT_FALSE(result.has_value()) << depth;
    EXPECT_NE(result.error().message.find("layer " + std::to_string(top) + " "), std::string::npos)
        << depth << ": " << result.error().message;
  }
}

// A measurer that fails deep inside nested layouts stops the pass with an
// error; every suspended layout is unwound and freed.
TEST(AutoLayoutNesting, FailingMeasurerStopsThePassWithAnError) {
  LayoutDoc t;
  NodeId parent = t.frame(t.page, LayoutMode::Horizontal, 300, 100);
  const NodeId top = parent;
  for (int i = 0; i < 3; ++i) {
    const NodeId next = t.frame(parent, LayoutMode::Horizontal, 10, 10);
    t.child(next).sizing_h = Sizing::Fill;
    parent = next;
  }
  t.text(parent, "abc", TextAutoResize::WidthAndHeight);
  TextMeasure failing = testing::test_measure();
  failing.auto_size = [](const doc::Document&, NodeId) -> std::optional<TextSize> {
    throw std::runtime_error("no fonts");
  };
  auto result = auto_layout(t.doc, top, failing);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "auto layout stopped: no fonts");
}

TEST(NormalizeSizing, ModesFollowWhatTheLayerCanDoWhereItSits) {
  struct Case {
    std::string name;
    NodeType type;
    bool own_layout;
    bool parent_layout;
    Sizing parent_h;
    bool absolute;
    TextAutoResize text_mode;
    Sizing h, v;
    Sizing want_h, want_v;
  };
  const auto W = TextAutoResize::WidthAndHeight;
  const std::vector<Case> cases = {
      {"a rectangle cannot hug", NodeType::Rectangle, false, true, Sizing::Fixed, false, W, Sizing::Hug, Sizing::Fixed,
       Sizing::Fixed, Sizing::Fixed},
      {"a layout frame hugs", NodeType::Frame, true, true, Sizing::Fixed, false, W, Sizing::Hug, Sizing::Hug,
       Sizing::Hug, Sizing::Hug},
      {"fill in a flow", NodeType::Rectangle, false, true, Sizing::Fixed, false, W, Sizing::Fill, Sizing::Fill,
       Sizing::Fill, Sizing::Fill},
      {"fill in a hugging parent", NodeType::Rectangle, false, true, Sizing::Hug, false, W, Sizing::Fill, Sizing::Fill,
       Sizing::Fixed, Sizing::Fill},
      {"fill while absolute", NodeType::Rectangle, false, true, Sizing::Fixed, true, W, Sizing::Fill, Sizing::Fixed,
       Sizing::Fixed, Sizing::Fixed},
      {"fill without a flow", NodeType::Rectangle, false, false, Sizing::Fixed, false, W, Sizing::Fill, Sizing::Fixed,
       Sizing::Fixed, Sizing::Fixed},
      {"text sizing itself", NodeType::Text, false, true, Sizing::Fixed, false, W, Sizing::Fixed, Sizing::Fill,
       Sizing::Hug, Sizing::Fill},
      {"text growing downwards", NodeType::Text, false, true, Sizing::Fixed, false, TextAutoResize::Height,
       Sizing::Fixed, Sizing::Fixed, Sizing::Fixed, Sizing::Hug},
      {"text in a fixed box", NodeType::Text, false, true, Sizing::Fixed, false, TextAutoResize::Truncate, Sizing::Hug,
       Sizing::Hug, Sizing::Fixed, Sizing::Fixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId p = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
    if (c.parent_layout) t.edit(p).layout = doc::AutoLayout{};
    t.child(p).sizing_h = c.parent_h;
    const NodeId n = t.add(c.type, p, 0, 0, 10, 10);
    if (c.own_layout) t.edit(n).layout = doc::AutoLayout{};
    if (auto* text = t.edit(n).as<doc::NodeKind::Text>()) text->auto_resize = c.text_mode;
    t.child(n).sizing_h = c.h;
    t.child(n).sizing_v = c.v;
    t.child(n).absolute = c.absolute;
    const bool want_change = c.want_h != c.h || c.want_v != c.v;
    EXPECT_EQ(normalize_sizing(t.doc, p), want_change);
    EXPECT_EQ(t.get(n).child_layout->sizing_h, c.want_h);
    EXPECT_EQ(t.get(n).child_layout->sizing_v, c.want_v);
  }
}


// The lines of a text's kind data that the walks ask for ahead are those
// of the fields the pass reads there: the resize mode, the variant's bytes
// past the text's data, where its index is kept, and the path's bytes past
// its value, where the optional keeps whether it holds one. Texts whose data
// lies in the kind's own block or in a record's, short and long, plain
// and with runs.
TEST(RecordPrefetch, TextKindLinesAreThoseOfTheFieldsThePassReads) {
  doc::NodeKind::Text plain;
  doc::NodeKind::Text long_text;
  long_text.characters = std::string(300, 'x');
  long_text.runs.resize(3);
  long_text.auto_resize = TextAutoResize::Height;
  const doc::Node record = doc::Node::make(7, doc::NodeKind{long_text}, "text", 10, 10);
  const doc::NodeKind own_plain{plain};
  const doc::NodeKind own_long{long_text};
  for (const doc::NodeKind* kind : {&own_plain, &own_long, &record.kind.get()}) {
    const auto* start = reinterpret_cast<const std::byte*>(kind);
    const doc::NodeKind::Text* text = std::get_if<doc::NodeKind::Text>(&kind->value);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(start + detail::text_kind_lines_kept().resize, reinterpret_cast<const std::byte*>(&text->auto_resize));
    // Past the text's own bytes, within the variant.
    const auto* index = start + detail::text_kind_lines_kept().index;
    EXPECT_GE(index, reinterpret_cast<const std::byte*>(text) + sizeof(*text));
    EXPECT_LT(index, reinterpret_cast<const std::byte*>(&kind->value) + sizeof(kind->value));
    const auto* path = start + detail::text_kind_lines_kept().path;
    EXPECT_GE(path, reinterpret_cast<const std::byte*>(&text->path) + sizeof(doc::TextPath));
    EXPECT_LT(path, reinterpret_cast<const std::byte*>(&text->path) + sizeof(text->path));
  }
}

}  // namespace
}  // namespace sketvane::pathops

namespace sketvane::pathops {
namespace {

using testing::LayoutDoc;

// Nested hugging and filling frames holding texts that size themselves,
// rectangles and a star, every one of which a pass moves or sizes.
struct NestedLayouts {
  LayoutDoc t;
  NodeId top = 0;
  NodeId inner = 0;
  NodeId rect = 0;

  NestedLayouts() {
    top = t.frame(t.page, doc::LayoutMode::Vertical, 400, 400);
    t.layout(top).gap = 3;
    for (int i = 0; i < 3; ++i) {
      const NodeId row = t.frame(top, doc::LayoutMode::Horizontal, 10, 10);
      t.child(row) = doc::ChildLayout{.sizing_h = i == 1 ? Sizing::Fill : Sizing::Hug, .sizing_v = Sizing::Hug};
      t.layout(row).gap = 2;
      inner = t.frame(row, doc::LayoutMode::Vertical, 10, 10);
      t.child(inner) = doc::ChildLayout{.sizing_h = Sizing::Hug, .sizing_v = Sizing::Hug};
      t.text(inner, "some words", doc::TextAutoResize::WidthAndHeight);
      rect = t.rect(inner, 20 + i, 8);
      const NodeId star = t.add(NodeType::Star, row, 0, 0, 5, 5);
      t.edit(star).as<doc::NodeKind::Star>()->count = 5;
      t.text(row, "a label", doc::TextAutoResize::WidthAndHeight);
    }
    t.doc.take_changed();
  }
};

// A pass over a copy of a document, whose records the document before
// shares, writes the same records as a pass over a document that holds
// its records alone, and so does a second pass after an edit over a copy
// of that copy; the documents before may go first or last.
TEST(AutoLayoutCopies, APassOverASharedCopyWritesWhatAPassInPlaceWrites) {
  for (const bool drop_before_first : {true, false}) {
    SCOPED_TRACE(drop_before_first ? "the documents before dropped first" : "the copies dropped first");
    NestedLayouts alone;
    NestedLayouts shared;
    auto before = std::make_unique<doc::Document>(shared.t.doc);
    ASSERT_TRUE(auto_layout(alone.t.doc, alone.top, testing::test_measure()));
    ASSERT_TRUE(auto_layout(shared.t.doc, shared.top, testing::test_measure()));
    auto before_edit = std::make_unique<doc::Document>(shared.t.doc);
    for (NestedLayouts* n : {&alone, &shared}) {
      n->t.edit(n->rect).width = 70;
      ASSERT_TRUE(auto_layout(n->t.doc, n->top, testing::test_measure()));
    }
    if (drop_before_first) {
      before.reset();
      before_edit.reset();
    }
    ASSERT_EQ(shared.t.doc.nodes().size(), alone.t.doc.nodes().size());
    for (const auto& [id, record] : alone.t.doc.nodes()) {
      SCOPED_TRACE(::testing::Message() << "layer " << id);
      ASSERT_NE(shared.t.doc.node(id), nullptr);
      EXPECT_EQ(*shared.t.doc.node(id), record.get());
    }
    EXPECT_EQ(shared.t.w(shared.rect), 70);
    if (before) {
      EXPECT_EQ(before->node(shared.rect)->width, 22);
      EXPECT_EQ(before_edit->node(shared.rect)->width, 22);
    }
  }
}

}  // namespace
}  // namespace sketvane::pathops
