// Shape recognition, layer kinds under transforms, strokes and dashes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geom/svg_path.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

// Uses EXPECT because a function that returns a value cannot use ASSERT. Page is a type that none
// of the cases expect, so a failed import fails the comparison too.
doc::NodeType type_of(const std::string& body) {
  const auto r = import_text(svg_doc(body));
  EXPECT_EQ(r.count(), 1u) << body << " " << r.error;
  return r.count() ? r.child(0).type() : doc::NodeType::Page;
}

TEST(SvgShapes, KindsUnderTransforms) {
  struct Case {
    std::string body;
    doc::NodeType type;
  };
  // The near misses matter as much as the hits. Radii of 4 and 9 do not fit one corner radius,
  // skewX breaks the right angle between the columns, and a zero-length line is no line. The
  // unclosed square is a rectangle until a stroke is added.
  const Case cases[] = {
      {"<rect x='1' y='2' width='30' height='20'/>", doc::NodeType::Rectangle},
      {"<rect width='30' height='20' rx='4'/>", doc::NodeType::Rectangle},
      {"<rect width='30' height='20' rx='4' ry='9'/>", doc::NodeType::Vector},
      {"<circle cx='20' cy='20' r='10' transform='rotate(30) scale(2)'/>", doc::NodeType::Ellipse},
      {"<circle cx='20' cy='20' r='10' transform='skewX(20)'/>", doc::NodeType::Vector},
      {"<ellipse cx='20' cy='20' rx='10' ry='4' transform='scale(1 3)'/>", doc::NodeType::Ellipse},
      {"<polyline points='0,0 10,10' stroke='black'/>", doc::NodeType::Line},
      {"<line x1='5' y1='5' x2='5' y2='5' stroke='black'/>", doc::NodeType::Vector},
      {"<path d='M0 0 L10 0 L10 10 L0 10 L0 0'/>", doc::NodeType::Rectangle},
      {"<path d='M0 0 L10 0 L10 10 L0 10 L0 0' stroke='red'/>", doc::NodeType::Vector},
      {"<path d='M0 0 L10 0 L10 10 Z M20 20 L30 30 L20 30 Z'/>", doc::NodeType::Vector},
      {"<polygon points='0,0 10,0 5,9'/>", doc::NodeType::Vector},
  };
  for (const Case& c : cases) EXPECT_EQ(type_of(c.body), c.type) << c.body;

  // 41 elements is always a vector, even when they trace a rectangle.
  std::string d = "M0 0";
  // One move, 10 + 10 + 10 + 9 lines and the close make 41 elements, one more than
  // classify_svg_shape accepts.
  for (int i = 1; i <= 10; ++i) d += " L" + std::to_string(i) + " 0";
  for (int i = 1; i <= 10; ++i) d += " L10 " + std::to_string(i);
  for (int i = 9; i >= 0; --i) d += " L" + std::to_string(i) + " 10";
  for (int i = 9; i >= 1; --i) d += " L0 " + std::to_string(i);
  d += " Z";
  // Pins the count, so that the Vector result below comes from the limit and not from a slip in
  // building the path.
  EXPECT_EQ(geom::parse_svg_path(d)->size(), 41u);
  EXPECT_EQ(type_of("<path d='" + d + "'/>"), doc::NodeType::Vector);
}

TEST(SvgShapes, RectangleGeometry) {
  // The rotation is about the rectangle's own corner, so that corner stays at 10,10. The turn
  // shows up in the columns (a is 0, b is 1), while the size remains 30 by 20 and is not swapped.
  const auto r = import_text(svg_doc("<rect x='10' y='10' width='30' height='20' rx='4' transform='rotate(90 10 10)'/>"));
  ASSERT_EQ(r.count(), 1u);
  const doc::Node& n = r.child(0);
  EXPECT_NEAR(n.width, 30, 1e-9);
  EXPECT_NEAR(n.height, 20, 1e-9);
  for (double radius : n.cold().corners.radii) EXPECT_NEAR(radius, 4, 1e-6);
  EXPECT_NEAR(n.transform.a, 0, 1e-12);
  EXPECT_NEAR(n.transform.b, 1, 1e-12);
  EXPECT_NEAR(n.transform.e, 10, 1e-9);
  EXPECT_NEAR(n.transform.f, 10, 1e-9);

  // A line layer has its length as width, no height, and its direction in the transform: pointing
  // down the y axis, b is 1.
  const auto line = import_text(svg_doc("<line x1='10' y1='10' x2='10' y2='40' stroke='black' stroke-width='2'/>"));
  ASSERT_EQ(line.count(), 1u);
  const doc::Node& l = line.child(0);
  EXPECT_NEAR(l.width, 30, 1e-9);
  EXPECT_EQ(l.height, 0);
  EXPECT_NEAR(l.transform.b, 1, 1e-12);
  EXPECT_DOUBLE_EQ(l.stroke->weight, 2);
}

TEST(SvgShapes, FillsStrokesAndPaintOrder) {
  // Without a fill the network keeps its lines, but its regions are cleared.
  const auto none = import_text(svg_doc("<path d='M0 0 L10 5 L3 9' fill='none' stroke='blue'/>"));
  ASSERT_EQ(none.count(), 1u);
  const auto* v = none.child(0).as<doc::NodeKind::Vector>();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->network.regions.empty());
  EXPECT_TRUE(none.child(0).fills.empty());

  const auto evenodd = import_text(svg_doc("<path d='M0 0 L10 5 L3 9 Z' fill-rule='evenodd'/>"));
  const auto* ve = evenodd.child(0).as<doc::NodeKind::Vector>();
  ASSERT_NE(ve, nullptr);
  ASSERT_FALSE(ve->network.regions.empty());
  EXPECT_EQ(ve->network.regions[0].winding, doc::Winding::EvenOdd);

  // The fill covers the inner half of the band of 4, so an outside stroke of 2 is left.
  const auto first = import_text(svg_doc("<rect width='20' height='20' fill='red' stroke='black' stroke-width='4' "
                                         "style='paint-order:stroke'/>"));
  const doc::StrokeProps& s = first.child(0).stroke;
  EXPECT_EQ(s.align, doc::StrokeAlign::Outside);
  EXPECT_DOUBLE_EQ(s.weight, 2);

  // With no paint order given, the stroke stays centered and its width is scaled: 3 times 2 is 6.
  const auto scaled = import_text(svg_doc("<rect width='20' height='20' stroke='black' stroke-width='3' "
                                          "stroke-linecap='round' stroke-linejoin='bevel' transform='scale(2)'/>"));
  const doc::StrokeProps& ss = scaled.child(0).stroke;
  EXPECT_EQ(ss.align, doc::StrokeAlign::Center);
  EXPECT_DOUBLE_EQ(ss.weight, 6);
  EXPECT_EQ(ss.cap_start, doc::StrokeCap::Round);
  EXPECT_EQ(ss.join, doc::StrokeJoin::Bevel);
}

// Calls svg_stroke_props directly with scale 1, so the numbers are those of the rotation alone.
// The period of 4 2 is 6.
TEST(SvgStrokeProps, DashOffsetIsFoldedIntoTheList) {
  struct Case {
    std::vector<float> dashes;
    float offset;
    LineCap cap;
    std::vector<double> want;
  };
  const Case cases[] = {
      {{4, 2}, 5, LineCap::Butt, {0, 1, 4, 1}},     // inside a gap
      {{4, 2}, 5, LineCap::Round, {4, 2}},          // a gap with caps: unrotated
      {{4, 2}, 1, LineCap::Butt, {3, 2, 1, 0}},     // inside a dash
      {{4, 2}, -1, LineCap::Butt, {0, 1, 4, 1}},    // negative offsets wrap (-1 is 5)
      {{4, 2}, 6, LineCap::Butt, {4, 2}},           // a whole period
      {{4, 2, 1}, 1, LineCap::Butt, {4, 2, 1}},     // odd count: never rotated
  };
  for (const Case& c : cases) {
    SvgStroke s;
    s.dasharray = c.dashes;
    s.dashoffset = c.offset;
    s.cap = c.cap;
    // Exact comparison holds because small whole numbers have exact float and double forms.
    EXPECT_EQ(svg_stroke_props(s, 1).dashes, c.want) << c.offset;
  }
  SvgStroke s;
  s.dasharray = {4, 2};
  // Without a set offset the list is scaled but not rotated.
  EXPECT_EQ(svg_stroke_props(s, 2).dashes, (std::vector<double>{8, 4}));
}

TEST(SvgClassify, Lines) {
  geom::BezierPath p;
  p.move_to({0, 0});
  p.line_to({3, 4});
  // allow_open is false here, yet the open path counts as a line, since two-element paths are
  // decided before the closing test.
  EXPECT_TRUE(std::holds_alternative<ShapeLine>(classify_svg_shape(p, false)));
  geom::BezierPath z;
  z.move_to({1, 1});
  z.line_to({1, 1});
  // A line between equal points has no direction to build a layer from, so it is not classed as
  // one.
  EXPECT_TRUE(std::holds_alternative<ShapeNone>(classify_svg_shape(z, false)));
}

}  // namespace
}  // namespace sketvane::svg
