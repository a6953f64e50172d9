/*
 * Checks fill and stroke geometry mainly by measured area and bounding box, so the tests don't
 * depend on how a result's points are ordered or split. Small squares serve as input, which lets
 * the expected numbers be worked out by hand. Container tests build a real document, because
 * content is looked up through node ids.
 */
#include "pathops/fill_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/tree/tree.hpp"
#include "geom/path_boolean.hpp"
#include "geom/segment.hpp"

namespace sketvane::pathops {
namespace {

using geom::BezierPath;

BezierPath square(double x, double y, double s) {
  BezierPath p;
  p.move_to({x, y});
  p.line_to({x + s, y});
  p.line_to({x + s, y + s});
  p.line_to({x, y + s});
  p.close_path();
  return p;
}

double area(const BezierPath& p, geom::FillRule rule = geom::FillRule::NonZero) {
  // A failed measurement reads as -1, which no expected area equals, so it shows up as a mismatch.
  return geom::filled_area(p, rule).value_or(-1);
}

TEST(PathBooleanFold, FoldsEachOperationOverTheList) {
  const std::vector<BezierPath> paths{square(0, 0, 10), square(5, 5, 10), square(0, 0, 2)};
  struct Row {
    doc::BoolOp op;
    double area;
  };
  // The first two squares overlap in 25, so their union is 100 + 100 - 25 = 175 and already covers
  // the third. Subtract leaves 75, then loses the 2 by 2 corner. Intersect leaves 5..10 on both
  // axes, which the third square doesn't reach. Exclude gives 150, and the corner, covered twice,
  // drops out.
  const Row rows[] = {{doc::BoolOp::Union, 175}, {doc::BoolOp::Subtract, 75 - 4}, {doc::BoolOp::Intersect, 0},
                      {doc::BoolOp::Exclude, 150 - 4}};
  for (const Row& row : rows) {
    auto r = path_boolean_fold(paths, row.op);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(area(*r), row.area, 1e-9) << static_cast<int>(row.op);
  }
  EXPECT_FALSE(path_boolean_fold({}, doc::BoolOp::Union).has_value());
  // Subtract on a list of one must keep the square's full area of 9.
  auto single = path_boolean_fold(std::vector<BezierPath>{square(0, 0, 3)}, doc::BoolOp::Subtract);
  ASSERT_TRUE(single.has_value());
  EXPECT_NEAR(area(*single), 9, 1e-9);
}

TEST(PathStrokeArea, BadWidthsGiveNothingAndGoodOnesCentre) {
  doc::StrokeProps s;
  s.align = doc::StrokeAlign::Inside;  // ignored: always centred
  for (double w : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), double(INFINITY)})
    EXPECT_TRUE(path_stroke_area(square(0, 0, 10), w, s).empty()) << w;
  const BezierPath ring = path_stroke_area(square(0, 0, 10), 2, s);
  auto box = geom::path_bounding_box(ring);
  ASSERT_TRUE(box.has_value());
  // A width of 2 reaches 1 beyond the square on either side; inside alignment would have stopped
  // at 0 and 10.
  EXPECT_NEAR(box->x0, -1, 1e-9);
  EXPECT_NEAR(box->x1, 11, 1e-9);
}

// A box with per-side weights strokes its per-side frame.
TEST(StrokePath, PerSideFrame) {
  doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 100, 50);
  n.stroke.mut().sides = std::array<double, 4>{1, 2, 3, 4};
  n.stroke.mut().align = doc::StrokeAlign::Inside;
  // The outline passed in is deliberately not the node's size: the expected area holds only if the
  // frame comes from the node's 100 by 50.
  const FillPath frame = stroke_path(n, square(0, 0, 1), true);
  EXPECT_TRUE(frame.even_odd);
  // Inside weights leave a hole from (4, 1) to (98, 47), which is 94 by 46.
  EXPECT_NEAR(area(frame.path, geom::FillRule::EvenOdd), 100 * 50 - 94 * 46, 1e-9);
}

// Fill paths: shapes, containers' content and empty groups.
TEST(FillPath, ContentOfContainers) {
  doc::Document d("Doc");
  const doc::NodeId g = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Group), "G", 0, 0, 30, 30);
  EXPECT_FALSE(content_fill_path(d, *d.node(g), 0).has_value());
  const doc::NodeId r =
      *doc::insert_new_node(d, g, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 20, 20, 10, 10);
  auto content = content_fill_path(d, *d.node(g), 0);
  ASSERT_TRUE(content.has_value());
  auto box = geom::path_bounding_box(content->path);
  // The rectangle's offset of 20 within the group must show up in the group's coordinates.
  EXPECT_NEAR(box->x0, 20, 1e-9);
  auto own = node_fill_path(d, *d.node(r));
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(own->even_odd);
  doc::Node text = doc::Node::make(9, doc::NodeKind::of_type(doc::NodeType::Text), "T", 10, 10);
  EXPECT_FALSE(node_fill_path(d, text).has_value());
}

}  // namespace
}  // namespace sketvane::pathops
