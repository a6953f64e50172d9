// Markers become layers, open sub-paths are filled, and paint-order orders
// the fill, the stroke and the markers of one element.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "doc/tree/geometry.hpp"
#include "geom/svg_path.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"
#include "svg/import/svg_markers_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

constexpr std::string_view kArrow =
    "<defs><marker id='arrow' viewBox='0 0 10 10' refX='10' refY='5' markerWidth='4' markerHeight='4' "
    "orient='auto'><path d='M0 0 L10 5 L0 10 z' fill='red'/></marker></defs>";

std::vector<std::string> names_of(const testing::Imported& r, const doc::Node& parent) {
  std::vector<std::string> out;
  for (doc::NodeId id : parent.children) out.push_back(r.node(id).name);
  return out;
}

TEST(SvgMarkers, VerticesAndTheirAngles) {
  struct Case {
    const char* d;
    std::vector<double> degrees;  // one per vertex
  };
  const Case cases[] = {
      {"M0 0 L10 0", {0, 0}},
      {"M0 0 L10 0 L10 10", {0, 45, 90}},
      {"M0 0 L10 0 L10 10 Z", {-67.5, 45, 157.5, -67.5}},
      {"M0 0 C0 10 10 10 10 0", {90, -90}},
      {"M0 0 L10 0 M20 0 L20 10", {0, 0, 90, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    const auto v = detail::path_vertices(*geom::parse_svg_path(c.d), 100);
    ASSERT_EQ(v.size(), c.degrees.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Compare directions, not angle values: 180° and -180° are one.
      const double want = c.degrees[i] * std::numbers::pi / 180;
      EXPECT_NEAR(std::cos(v[i].angle), std::cos(want), 1e-9) << i;
      EXPECT_NEAR(std::sin(v[i].angle), std::sin(want), 1e-9) << i;
    }
  }
  // The vertex list is bounded.
  std::string d = "M0 0";
  for (int i = 0; i < 500; ++i) d += " l1 1";
  EXPECT_EQ(detail::path_vertices(*geom::parse_svg_path(d), 100).size(), 100u);
}

TEST(SvgMarkers, EveryInstanceIsAGroupBesideItsPath) {
  const auto r = import_text(svg_doc(std::string(kArrow) +
                                     "<path id='link' d='M10 10 L50 10 L50 50' stroke='black' fill='none' "
                                     "marker-mid='url(#arrow)' marker-end='url(#arrow)'/>"));
  ASSERT_EQ(r.count(), 1u) << r.error;
  const doc::Node& g = r.child(0);
  EXPECT_EQ(g.type(), doc::NodeType::Group);
  EXPECT_EQ(g.name, "link");
  // The path, then one marker per vertex it marks; each marker clips to its
  // box, which here holds the whole arrow, so no clip layer is kept.
  EXPECT_EQ(names_of(r, g), (std::vector<std::string>{"Vector", "arrow", "arrow"}));
  const doc::Node& end = r.node(g.children[2]);
  EXPECT_EQ(end.type(), doc::NodeType::Group);
  ASSERT_EQ(end.children.size(), 1u);
  // The arrow at the end points down, as the last segment goes, with its
  // tip on the end point, four stroke widths long and wide.
  const doc::Node& head = r.node(end.children[0]);
  const geom::Transform at = doc::world_transform(r.document, end.children[0]);
  EXPECT_NEAR(at.e, 48, 1e-6);
  EXPECT_NEAR(at.f, 46, 1e-6);
  EXPECT_NEAR(head.width, 4, 1e-6);
  EXPECT_NEAR(head.height, 4, 1e-6);
}

TEST(SvgMarkers, PaintOrderAndContextPaint) {
  const std::string marker =
      "<defs><marker id='m' markerWidth='4' markerHeight='4' refX='2' refY='2'>"
      "<rect width='4' height='4' fill='context-stroke'/></marker></defs>";
  struct Case {
    const char* attrs;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {"Line", "m", "m"}},
      {"paint-order='markers'", {"m", "m", "Line"}},
      // A line has nothing to fill: only its stroke and markers are ordered.
      {"paint-order='stroke markers'", {"Line", "m", "m"}},
      {"paint-order='markers stroke'", {"m", "m", "Line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const auto r = import_text(svg_doc(marker + "<path d='M10 10 L50 10' stroke='#00ff00' stroke-width='2' " +
                                       c.attrs + " marker-start='url(#m)' marker-end='url(#m)'/>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    EXPECT_EQ(names_of(r, r.child(0)), c.names);
  }
  // context-stroke paints the marker with the path's stroke colour.
  const auto r = import_text(svg_doc(marker + "<path d='M10 10 L50 10' stroke='#00ff00' marker-end='url(#m)'/>"));
  const doc::Node& m = r.node(r.child(0).children.back());
  const doc::Node& square = r.node(m.children.at(0));
  ASSERT_EQ(square.fills.size(), 1u);
  const auto* solid = std::get_if<doc::SolidPaint>(&square.fills[0].kind);
  ASSERT_NE(solid, nullptr);
  EXPECT_NEAR(solid->color.g, 1, 1e-6);
  EXPECT_NEAR(solid->color.r, 0, 1e-6);
  // Outside a marker, context paints paint nothing.
  EXPECT_EQ(import_text(svg_doc("<rect width='10' height='10' fill='context-fill'/>")).count(), 0u);
}

TEST(SvgMarkers, RecursionAndCountsAreBounded) {
  // A marker whose content carries the same marker draws it once.
  const auto r = import_text(svg_doc(
      "<defs><marker id='m' markerWidth='10' markerHeight='10' overflow='visible'>"
      "<path d='M0 0 L5 5' stroke='red' marker-end='url(#m)'/></marker></defs>"
      "<path d='M10 10 L50 10' stroke='black' marker-end='url(#m)'/>"));
  ASSERT_TRUE(r.error.empty()) << r.error;
  const doc::Node& g = r.child(0);
  ASSERT_EQ(g.children.size(), 2u);
  const doc::Node& inner = r.node(g.children[1]);
  EXPECT_EQ(inner.name, "m");
  ASSERT_EQ(inner.children.size(), 1u);
  EXPECT_EQ(r.node(inner.children[0]).type(), doc::NodeType::Line);  // the marker's own line, without a marker
  // A long path gets markers on its first 10,000 vertices only.
  std::string d = "M0 0";
  for (int i = 0; i < 12'000; ++i) d += " l0.001 0.001";
  const auto many = import_text(svg_doc(
      "<defs><marker id='d' overflow='visible'><rect width='1' height='1'/></marker></defs><path d='" + d +
      "' stroke='black' marker-mid='url(#d)'/>"));
  ASSERT_TRUE(many.error.empty()) << many.error;
  EXPECT_LE(many.child(0).children.size(), 10'001u);
}

TEST(SvgOpenSubpaths, AreFilledAsIfClosedButNotStrokedClosed) {
  // Without a stroke the open sub-path is closed for the fill.
  const auto plain = import_text(svg_doc("<path d='M0 0 L10 0 L5 8' fill='red'/>"));
  ASSERT_EQ(plain.count(), 1u);
  const auto* v = plain.child(0).as<doc::NodeKind::Vector>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->network.regions.size(), 1u);
  // With a stroke the element becomes the filled shape and its open outline.
  const auto stroked = import_text(svg_doc("<polyline id='p' points='0,0 10,0 5,8' fill='red' stroke='blue'/>"));
  ASSERT_EQ(stroked.count(), 1u);
  const doc::Node& g = stroked.child(0);
  EXPECT_EQ(g.name, "p");
  ASSERT_EQ(g.children.size(), 2u);
  const doc::Node& fill = stroked.node(g.children[0]);
  const doc::Node& outline = stroked.node(g.children[1]);
  EXPECT_EQ(fill.as<doc::NodeKind::Vector>()->network.regions.size(), 1u);
  EXPECT_TRUE(fill.strokes.empty());
  EXPECT_TRUE(outline.as<doc::NodeKind::Vector>()->network.regions.empty());
  EXPECT_EQ(outline.as<doc::NodeKind::Vector>()->network.segments.size(), 2u);
  EXPECT_EQ(outline.strokes.size(), 1u);
  // A two-point line has nothing to fill: it stays one Line.
  EXPECT_EQ(import_text(svg_doc("<polyline points='0,0 10,10' fill='red' stroke='blue'/>")).child(0).type(),
            doc::NodeType::Line);
}

TEST(SvgShapes, LineStrokeUnderSkewKeepsTheBandWidth) {
  // A vertical line under skewX(45): the band keeps its horizontal width of
  // 10, which across the slanted line is 10 / sqrt(2).
  const auto r = import_text(svg_doc("<line x1='10' y1='0' x2='10' y2='50' stroke='black' stroke-width='10' "
                                     "transform='skewX(45)'/>"));
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(r.child(0).type(), doc::NodeType::Line);
  EXPECT_NEAR(r.child(0).stroke->weight, 10 / std::sqrt(2.0), 1e-6);
}

}  // namespace
}  // namespace sketvane::svg
