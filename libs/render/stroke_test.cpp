#include <gtest/gtest.h>

#include <numbers>

#include "doc/tree/geometry_outline.hpp"
#include "geom/shapes.hpp"
#include "render/geometry_cache.hpp"
#include "render/raster_path.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

doc::Node stroked(NodeType type, double w, double h, double weight, doc::StrokeAlign align) {
  doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(type), "n", w, h);
  n.strokes = {doc::solid_paint({0, 0, 0, 1})};
  n.stroke.mut().weight = weight;
  n.stroke.mut().align = align;
  return n;
}

geom::Bounds bounds_of(const geom::BezierPath& p) { return to_raster_path(p)->bounds; }

std::size_t moves(const geom::BezierPath& p) {
  return std::count_if(p.elements.begin(), p.elements.end(),
                       [](const geom::PathEl& e) { return std::holds_alternative<geom::MoveTo>(e); });
}

TEST(StrokePath, RoutesByShapeAndSettings) {
  stroke_cache().clear();
  struct Case {
    const char* name;
    doc::Node node;
    bool cached;
  };
  auto with = [](doc::Node n, auto edit) {
    edit(n);
    return n;
  };
  const doc::Node rect = stroked(NodeType::Rectangle, 20, 10, 2, doc::StrokeAlign::Inside);
  auto arc = stroked(NodeType::Ellipse, 20, 20, 2, doc::StrokeAlign::Outside);
  arc.as<doc::NodeKind::Ellipse>()->sweep = 3 * std::numbers::pi / 2;
  const Case cases[] = {
      {"per-side weights, square",
       with(rect,
            [](doc::Node& n) {
              n.stroke.mut().sides = {{0, 4, 0, 4}};
            }),
       false},
      {"per-side weights, rounded",
       with(rect,
            [](doc::Node& n) {
              n.stroke.mut().sides = {{0, 4, 0, 4}};
              n.cold_mut().corners.radii = {2, 2, 2, 2};
            }),
       true},
      {"inside, plain", rect, false},
      {"centre", with(rect, [](doc::Node& n) { n.stroke.mut().align = doc::StrokeAlign::Center; }), true},
      {"dashed",
       with(rect,
            [](doc::Node& n) {
              n.stroke.mut().dashes = {2, 2};
            }),
       true},
      {"full ellipse outside", stroked(NodeType::Ellipse, 20, 20, 2, doc::StrokeAlign::Outside), false},
      {"270-degree arc", arc, true},
  };
  for (const Case& c : cases) {
    const std::size_t before = stroke_cache().size();
    const SharedPath outline = stroke_path(c.node, *doc::shape_path(c.node), true);
    ASSERT_NE(outline, nullptr) << c.name;
    EXPECT_FALSE(outline->empty()) << c.name;
    EXPECT_EQ(stroke_cache().size(), before + (c.cached ? 1 : 0)) << c.name;
    EXPECT_EQ(stroke_outlined(c.node, true), c.cached) << c.name;
  }
  // A line is never aligned: closed is false.
  const doc::Node line = stroked(NodeType::Line, 20, 0, 2, doc::StrokeAlign::Inside);
  const std::size_t before = stroke_cache().size();
  stroke_path(line, *doc::shape_path(line), false);
  EXPECT_EQ(stroke_cache().size(), before + 1);
  EXPECT_TRUE(stroke_outlined(line, false));
  // The same stroke again is a hit.
  stroke_path(line, *doc::shape_path(line), false);
  EXPECT_EQ(stroke_cache().size(), before + 1);
}

TEST(StrokePath, AlignedRectangles) {
  // Inside stroke of 10 on 15 × 40: the inner shape vanishes, the whole box
  // is covered.
  const doc::Node thin = stroked(NodeType::Rectangle, 15, 40, 10, doc::StrokeAlign::Inside);
  const SharedPath full = stroke_path(thin, *doc::shape_path(thin), true);
  EXPECT_EQ(moves(*full), 1u);
  EXPECT_EQ(bounds_of(*full), (geom::Bounds{0, 0, 15, 40}));

  doc::Node outside = stroked(NodeType::Rectangle, 20, 20, 3, doc::StrokeAlign::Outside);
  outside.cold_mut().corners.radii = {8, 8, 8, 8};
  const SharedPath ring = stroke_path(outside, *doc::shape_path(outside), true);
  EXPECT_EQ(moves(*ring), 2u);
  EXPECT_EQ(bounds_of(*ring), (geom::Bounds{-3, -3, 23, 23}));
  EXPECT_EQ(*inset_shape_path(outside, -3),
            geom::map_points(geom::rounded_rect_path(26, 26, {11, 11, 11, 11}, 0), [](geom::Point p) {
              return geom::Point{p.x - 3, p.y - 3};
            }));

  doc::Node small_radius = stroked(NodeType::Rectangle, 20, 20, 5, doc::StrokeAlign::Inside);
  small_radius.cold_mut().corners.radii = {2, 2, 2, 2};
  EXPECT_EQ(*inset_shape_path(small_radius, 5),
            geom::map_points(geom::rounded_rect_path(10, 10, {0, 0, 0, 0}, 0), [](geom::Point p) {
              return geom::Point{p.x + 5, p.y + 5};
            }));
  small_radius.cold_mut().corners.smoothing = 0.6;
  EXPECT_FALSE(inset_shape_path(small_radius, 5).has_value());
}

TEST(RectStrokeOutline, SidesPlacedByAlignment) {
  struct Case {
    doc::StrokeAlign align;
    geom::Bounds outer;
  };
  const Case cases[] = {
      {doc::StrokeAlign::Inside, {0, 0, 20, 10}},
      {doc::StrokeAlign::Center, {-2, -0.5, 21.5, 10.5}},
      {doc::StrokeAlign::Outside, {-4, -1, 23, 11}},
  };
  for (const Case& c : cases) {
    const geom::BezierPath p = rect_stroke_outline(20, 10, {1, 3, 1, 4}, c.align);
    EXPECT_EQ(moves(p), 2u);
    EXPECT_EQ(bounds_of(p), c.outer) << static_cast<int>(c.align);
  }
  EXPECT_TRUE(rect_stroke_outline(0, 0, {0, 0, 0, 0}, doc::StrokeAlign::Inside).empty());
}

TEST(NodeStrokePath, NoneWithoutAStroke) {
  doc::Document document;
  doc::Node rect = stroked(NodeType::Rectangle, 10, 10, 1, doc::StrokeAlign::Center);
  EXPECT_TRUE(node_stroke_path(document, rect).has_value());
  doc::Node weightless = rect;
  weightless.stroke.mut().weight = 0;
  EXPECT_FALSE(node_stroke_path(document, weightless).has_value());
  doc::Node hidden = rect;
  hidden.strokes.mut()[0].visible = false;
  EXPECT_FALSE(node_stroke_path(document, hidden).has_value());
  EXPECT_FALSE(node_stroke_path(document, stroked(NodeType::Group, 10, 10, 1, doc::StrokeAlign::Center)));
  EXPECT_FALSE(node_stroke_path(document, stroked(NodeType::Text, 10, 10, 1, doc::StrokeAlign::Center)));
}

}  // namespace
}  // namespace sketvane::render
