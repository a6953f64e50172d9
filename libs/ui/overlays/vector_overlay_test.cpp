// Vector edit mode and the shape builder on the canvas.

#include <cmath>

#include <gtest/gtest.h>

#include "ui/overlays/overlay_test_support.hpp"
#include "ui/overlays/canvas_painter.hpp"
#include "ui/overlays/vector_overlay.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;
using namespace testing;



struct VectorScene : OverlayScene {
  NodeId vector = 0;

  VectorScene() {
    vector = t.add(NodeType::Vector, 1, 100, 100, 100, 100);
    const std::vector<geom::Point> points{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    t.edit(vector).as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, true);
  }
  void open(std::vector<std::uint64_t> vertices, std::vector<std::uint64_t> segments = {},
            std::vector<engine::EditedLayer> others = {}) {
    OverlayScene::open();
    tab().edit.vector_edit = engine::VectorEditSession{
        .vertices = std::move(vertices), .segments = std::move(segments), .others = std::move(others), .id = vector};
  }
};

// Vertex dots: rounded squares 7 or 9 wide with an inside outline.
std::vector<RectShape> dots(const ShapeList& out) {
  std::vector<RectShape> d;
  for (const RectShape& r : all<RectShape>(out)) {
    if (r.radius == 5 && r.stroke_inside) d.push_back(r);
  }
  return d;
}

TEST(VectorOverlay, SelectedPointsAndTheirBox) {
  VectorScene s;
  s.open({1});
  ShapeList one;
  EXPECT_FALSE(paint_vector_edit_step(s.ctx, one));  // one point spans no box
  const auto d = dots(one);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[1].fill, kAccent);
  EXPECT_EQ(d[0].fill, kWhite);

  s.open({0, 1, 2});
  ShapeList three;
  EXPECT_TRUE(paint_vector_edit_step(s.ctx, three));
  std::vector<std::string> texts;
  for (const TextShape& t : all<TextShape>(three)) texts.push_back(t.text);
  EXPECT_EQ(texts, std::vector<std::string>{"100 × 100"});
  // The whole painter draws the points' box instead of the layer box.
  ShapeList painted;
  canvas_view(s.ctx, painted);
  EXPECT_EQ(dots(painted).size(), 4u);
}

TEST(VectorOverlay, HoverAndSelectionWidths) {
  VectorScene s;
  s.open({}, {0});
  s.ctx.overlay.vector_hover = engine::VectorHover{engine::VectorHover::Segment{1, 0.5}};
  ShapeList out;
  paint_vector_edit_step(s.ctx, out);
  // The four segments first (then the box of the selected segment's ends).
  std::vector<float> widths;
  for (const PathShape& p : all<PathShape>(out)) widths.push_back(p.stroke.width);
  widths.resize(4);
  EXPECT_EQ(widths, (std::vector<float>{3, 2.5f, 1.5f, 1.5f}));
  // Selected and hovered: still 3.
  s.ctx.overlay.vector_hover = engine::VectorHover{engine::VectorHover::Segment{0, 0.5}};
  ShapeList again;
  paint_vector_edit_step(s.ctx, again);
  EXPECT_EQ(all<PathShape>(again)[0].stroke.width, 3);
  // A hover that belongs to another layer leaves this one unhovered.
  s.ctx.overlay.vector_hover = engine::VectorHover{engine::VectorHover::Segment{1, 0.5}};
  s.ctx.overlay.vector_hover_on = 999;
  ShapeList other;
  paint_vector_edit_step(s.ctx, other);
  EXPECT_EQ(all<PathShape>(other)[1].stroke.width, 1.5f);
}

// A further layer edited with the main one is drawn under it, with the
// hover that names it, and its selected point filled.
TEST(VectorOverlay, FurtherLayersUnderTheMainOne) {
  VectorScene s;
  const NodeId second = s.t.add(NodeType::Vector, 1, 300, 100, 50, 50);
  const std::vector<geom::Point> points{{0, 0}, {50, 0}, {50, 50}};
  s.t.edit(second).as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, false);
  s.open({0}, {}, {engine::EditedLayer{.vertices = {2}, .id = second}});
  s.ctx.overlay.vector_hover = engine::VectorHover{engine::VectorHover::Segment{0, 0.5}};
  s.ctx.overlay.vector_hover_on = second;
  ShapeList out;
  paint_vector_edit_step(s.ctx, out);
  const auto d = dots(out);
  ASSERT_EQ(d.size(), 7u) << "three points of the further layer, then four of the main one";
  EXPECT_EQ(d[2].fill, kAccent) << "its selected point";
  EXPECT_EQ(d[3].fill, kAccent) << "the main layer's selected point";
  EXPECT_EQ(d[4].fill, kWhite);
  const auto paths = all<PathShape>(out);
  ASSERT_GE(paths.size(), 6u);
  EXPECT_EQ(paths[0].stroke.width, 2.5f) << "the hover names the further layer";
  EXPECT_EQ(paths[2].stroke.width, 1.5f) << "and not the main one";
}

// What the canvas cannot show is left out: segments and points wholly
// beyond it, and a point's mark over the one drawn just before it and
// drawn alike. A straight segment is drawn as its two ends. Points that
// differ in how they are drawn are all kept, however close.
TEST(VectorOverlay, WhatTheCanvasCannotShowIsLeftOut) {
  VectorScene s;
  // From the layer's (100, 100): two points in view, one far beyond the
  // right side, then three on one spot (the middle one selected) and one
  // within a tenth of a pixel of the last.
  const std::vector<geom::Point> points{{0, 0},        {100, 0},       {5000, 0},    {100, 300},
                                        {100.05, 300}, {100.1, 300.1}, {100.15, 300}};
  s.t.edit(s.vector).as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, false);
  s.open({4});
  ShapeList out;
  paint_vector_edit_step(s.ctx, out);
  std::vector<Vec2> centres;
  std::vector<bool> filled;
  for (const RectShape& d : dots(out)) {
    // In hundredths of a pixel.
    centres.push_back(
        {std::round((d.rect.min_x + d.rect.max_x) * 50), std::round((d.rect.min_y + d.rect.max_y) * 50)});
    filled.push_back(d.fill == kAccent);
  }
  EXPECT_EQ(centres, (std::vector<Vec2>{
                         {10000, 10000}, {20000, 10000}, {20000, 40000}, {20005, 40000}, {20010, 40010}}));
  EXPECT_EQ(filled, (std::vector<bool>{false, false, false, true, false}));
  // Six straight segments: the two that reach beyond the canvas from inside
  // it are drawn, each as its two ends.
  const std::vector<PathShape> paths = all<PathShape>(out);
  ASSERT_GE(paths.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(paths[i].points.size(), 2u) << i;

  // Zoomed in on the first point, the others lie beyond the canvas's right
  // or bottom side.
  s.open({}, {}, {});
  s.tab().view.zoom = 16;
  s.tab().view.center_x = 100 + 500.0 / 16;
  s.tab().view.center_y = 100 + 400.0 / 16;
  ShapeList zoomed;
  paint_vector_edit_step(s.ctx, zoomed);
  EXPECT_EQ(dots(zoomed).size(), 1u);
  EXPECT_EQ(all<PathShape>(zoomed).size(), 1u) << "the segment from the first point";
}

TEST(VectorOverlay, AnchorRing) {
  VectorScene s;
  s.open({});
  auto view = engine::vectoredit::vector_edit_overlay(*s.engine->active_tab()->document,
                                                   *s.engine->active_tab()->edit.vector_edit);
  ASSERT_TRUE(view);
  view->anchor = 3;
  ShapeList out;
  paint_vector_edit(s.ctx, out, *view, true, std::nullopt, true);
  const auto rings = all<CircleShape>(out);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].radius, 7.5f);
  EXPECT_EQ(rings[0].centre, (Vec2{100, 200}));
}

// The knobs of one width point, in the order right edge, left edge,
// centre: which one grows under the pointer, and the selected centre.
TEST(VectorOverlay, WidthPointKnobsGrowUnderThePointer) {
  OverlayScene s;
  s.open();
  const engine::vectoredit::WidthMark item{.index = 2, .centre = {100, 100}, .right = {100, 90}, .left = {100, 110}};
  using H = engine::WidthHover;
  struct Case {
    const char* what;
    std::optional<H> hover;
    bool preview;
    std::optional<std::uint64_t> selected;
    std::vector<float> radii;
    Rgba centre_fill;
  };
  const Case cases[] = {
      {"nothing under the pointer", std::nullopt, false, std::nullopt, {3.5f, 3.5f, 4}, kWhite},
      {"its right edge", H{H::Handle{2, engine::HandleSide::Right}}, false, std::nullopt, {4.5f, 3.5f, 4}, kWhite},
      {"its left edge", H{H::Handle{2, engine::HandleSide::Left}}, false, std::nullopt, {3.5f, 4.5f, 4}, kWhite},
      {"its centre, selected", H{H::Point{2}}, false, 2, {3.5f, 3.5f, 5}, kAccent},
      {"another point's edge", H{H::Handle{1, engine::HandleSide::Right}}, false, 1, {3.5f, 3.5f, 4}, kWhite},
      {"a preview never grows nor shows as selected", H{H::Point{2}}, true, 2, {3.5f, 3.5f, 4}, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.ctx.overlay.width_hover = c.hover;
    ShapeList out;
    paint_width_item(s.ctx, out, item, c.preview, c.selected);
    const std::vector<CircleShape> knobs = all<CircleShape>(out);
    ASSERT_EQ(knobs.size(), 3u);
    EXPECT_EQ((std::vector<float>{knobs[0].radius, knobs[1].radius, knobs[2].radius}), c.radii);
    EXPECT_EQ(knobs[2].fill, c.centre_fill);
    EXPECT_EQ(knobs[2].stroke.colour, c.preview ? rgba(7, 77, 128, 128) : kAccent);
  }
}

TEST(VectorOverlay, HatchRowsAndItsCap) {
  auto square = [](float side) {
    return std::vector<std::vector<Vec2>>{{{0, 0}, {side, 0}, {side, side}, {0, side}}};
  };
  ShapeList small;
  paint_region_hatch(small, square(60), kAccent);
  EXPECT_GT(all<LineShape>(small).size(), 10u);
  EXPECT_EQ(all<PathShape>(small).size(), 2u);
  ShapeList fits, huge;
  paint_region_hatch(fits, square(16000), kAccent);
  paint_region_hatch(huge, square(17000), kAccent);
  EXPECT_GT(all<LineShape>(fits).size(), 0u);
  EXPECT_EQ(all<LineShape>(huge).size(), 0u);
  EXPECT_EQ(all<PathShape>(huge).size(), 2u);  // still outlined
}

TEST(VectorOverlay, ShapeBuilderHatchesTheChosenRegions) {
  VectorScene s;
  s.open({});
  s.engine->active_tab()->edit.vector_edit.reset();
  const std::vector<std::vector<std::vector<geom::Point>>> regions = {
      {{{0, 0}, {50, 0}, {50, 50}, {0, 50}}}, {{{60, 0}, {110, 0}, {110, 50}}}, {{{0, 60}, {50, 60}, {50, 110}}}};
  s.ctx.builder_regions = &regions;
  s.ctx.overlay.builder_regions = {0, 2, 7};
  s.ctx.overlay.builder_remove = true;
  ShapeList out;
  paint_shape_builder(s.ctx, out);
  int danger = 0, outlines = 0;
  for (const PathShape& p : all<PathShape>(out)) {
    danger += p.stroke.colour == s.ctx.tokens.danger;
    outlines += p.stroke.colour == kAccent;
  }
  EXPECT_EQ(outlines, 3);  // every region
  EXPECT_EQ(danger, 2);    // the two chosen ones that exist
}

}  // namespace
}  // namespace sketvane::ui
