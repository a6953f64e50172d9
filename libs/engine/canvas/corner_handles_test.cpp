/*
 * Builds small shapes in a test document and checks where their handles land, which one the
 * pointer hits and what a drag of one sets. PointsFromCornerRecords instead feeds hand-made
 * records straight to the placement step, so that its clamping is tested without a document. Two
 * measures recur: a handle keeps at least 10 screen points from its corner, and a pointer hits it
 * within 6. Placing divides the radius by the sine of the half angle and dragging multiplies by
 * it, so the two must stay inverse to each other.
 */
#include "engine/canvas/corner_handles.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// Keeps the order of the handles, since expect_points compares index by index; the targets are
// dropped and need their own check.
std::vector<geom::Point> positions(const std::vector<CornerHandle>& handles) {
  std::vector<geom::Point> out;
  for (const CornerHandle& h : handles) out.push_back(h.position);
  return out;
}

// The size check must come first because the loop indexes `want` by the size of `got`. A failed
// ASSERT leaves only this helper, so the calling test carries on after it.
void expect_points(const std::vector<geom::Point>& got, const std::vector<geom::Point>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " " << i;
  }
}

// "property=value", the value rounded to nine decimals.
std::string drag(const doc::Document& d, NodeId id, ShapeHandle h, double x, double y, bool separate = false) {
  auto v = corner_handle_drag(d, id, h, x, y, separate);
  // No value from the drag becomes the word "none", so refused drags fit in the same string table
  // as accepted ones.
  if (!v) return "none";
  const auto members = v->as_object();
  // With more or fewer than one member the whole object is returned, so an extra property shows up
  // in the failed comparison.
  if (members.size() != 1) return base::json::to_string(*v);
  const auto& m = *members.begin();
  // Rounding removes floating-point noise, so a result a hair off 20 still prints as "20". A value
  // that is not a number prints as -1.
  return fmt::format("{}={}", m.key.view(), std::round(m.value.number_as_f64().value_or(-1) * 1e9) / 1e9);
}

// Corners are numbered clockwise from the top left, the order in which the rectangle test lists
// its expected points.
const ShapeHandle kTopLeft{ShapeHandle::Radius{0}};
const ShapeHandle kTopRight{ShapeHandle::Radius{1}};
const ShapeHandle kRatio{ShapeHandle::Ratio{}};

TEST(CornerHandles, RectangleHandlesSitOnTheDiagonals) {
  doc::testing::TestDoc t;
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 60);
  const NodeId ids[] = {rect};
  // With radius 0 the handle rests at the minimum of 10 along the 45 degree diagonal, which is 10
  // / √2, about 7.07, on each axis.
  const double o = 10 / std::numbers::sqrt2;
  expect_points(positions(corner_handles(t.doc, ids, 1)), {{o, o}, {100 - o, o}, {100 - o, 60 - o}, {o, 60 - o}},
                "radius 0");
  // Radius 30 lies 30 / sin 45°, about 42.4, along the diagonal, which is exactly 30 on each axis.
  // It is also half the shorter side of 60, the largest radius here.
  t.edit(rect).cold_mut().corners.radii = {30, 0, 0, 0};
  EXPECT_NEAR(corner_handles(t.doc, ids, 1)[0].position.x, 30, 1e-9);
  t.edit(rect).cold_mut().corners.radii = {50, 0, 0, 0};  // placed and shown as the largest, 30
  EXPECT_NEAR(corner_handles(t.doc, ids, 1)[0].position.y, 30, 1e-9);
  EXPECT_EQ(corner_handle_value(t.doc, rect, kTopLeft), 30);
  // A moved and doubled parent: page positions, 10 screen points in.
  const NodeId frame = t.add(NodeType::Frame, t.page, 200, 100, 400, 400);
  // The inner corner (10, 10) maps to (200 + 2 × 10, 100 + 2 × 10) = (220, 120). The offset stays
  // `o` on the page because the minimum is measured on screen, not in the doubled layer units.
  t.edit(frame).transform = {2, 0, 0, 2, 200, 100};
  const NodeId inner = t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
  const NodeId in[] = {inner};
  expect_points({corner_handles(t.doc, in, 1)[0].position}, {{220 + o, 120 + o}}, "scaled parent");
}

// Every case states how many handles to expect: four for an accepted rectangle-like layer, none as
// soon as one condition fails.
TEST(CornerHandles, WhichSelectionsShowHandles) {
  doc::testing::TestDoc t;
  // Its shorter side is exactly 48, so zoom 1 tests that the limit itself is accepted, and 48 ×
  // 0.99 = 47.52 falls just below it.
  const NodeId tall = t.add(NodeType::Rectangle, t.page, 0, 0, 48, 100);
  const NodeId other = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 200, 200);
  // The side is measured after the parent's transform: 100 × 0.4 = 40 is too small, while 40 ×
  // 1.25 = 50 passes.
  t.edit(frame).transform = {0.4, 0, 0, 0.4, 0, 0};
  const NodeId shrunk = t.add(NodeType::Rectangle, frame, 0, 0, 100, 100);
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    double zoom;
    std::size_t want;
  };
  std::vector<Case> cases = {
      {"48 points", {tall}, 1, 4},
      {"47.52 points", {tall}, 0.99, 0},
      {"a parent at 0.4", {shrunk}, 1, 0},
      {"a parent at 0.4, zoomed in", {shrunk}, 1.25, 4},
      {"two layers", {tall, other}, 1, 0},
      {"zoom 0", {other}, 0, 0},
      {"zoom NaN", {other}, std::numeric_limits<double>::quiet_NaN(), 0},
      {"missing", {999}, 1, 0},
  };
  // These layers are 100 by 100, so size cannot be the reason that they show no handles.
  for (NodeType type : {NodeType::Ellipse, NodeType::Line, NodeType::Vector, NodeType::Group, NodeType::Text})
    cases.push_back({"kind without corners", {t.add(type, t.page, 0, 0, 100, 100)}, 1, 0});
  for (NodeType type : {NodeType::Frame, NodeType::Section, NodeType::Component, NodeType::Instance})
    cases.push_back({"rectangle-like", {t.add(type, t.page, 0, 0, 100, 100)}, 1, 4});
  const NodeId locked = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  t.edit(locked).locked = true;
  const NodeId hidden = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  t.edit(hidden).visible = false;
  const NodeId negative = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  t.edit(negative).width = -100;  // not a valid layer: no handles rather than a negative largest radius
  cases.push_back({"locked", {locked}, 1, 0});
  cases.push_back({"hidden", {hidden}, 1, 0});
  cases.push_back({"negative width", {negative}, 1, 0});
  for (const Case& c : cases) EXPECT_EQ(corner_handles(t.doc, c.ids, c.zoom).size(), c.want) << c.what;
  // The drag and the records must refuse this layer on their own, since both can be called without
  // going through the selection check in corner_handles.
  EXPECT_EQ(drag(t.doc, negative, kTopLeft, 50, 50), "none");
  EXPECT_TRUE(corner_handle_records(t.get(negative)).empty());
}

// A polygon or star has one radius shared by its points, so only the top point carries a radius
// handle; a star's ratio handle follows it in the list.
TEST(CornerHandles, PolygonAndStarHandles) {
  doc::testing::TestDoc t;
  const NodeId hexagon = t.add(NodeType::Polygon, t.page, 0, 0, 100, 100);
  t.edit(hexagon).as<doc::NodeKind::Polygon>()->count = 6;
  const auto records = corner_handle_records(t.get(hexagon));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NEAR(records[0].point.x, 50, 1e-9);
  EXPECT_NEAR(records[0].point.y, 0, 1e-9);
  // The inner angle of a regular hexagon is 120 degrees, so half of it is 60. Its side equals the
  // circle's radius of 50, which makes the largest corner radius 25 × tan 60°, about 43.3.
  EXPECT_NEAR(records[0].half_angle, std::numbers::pi / 3, 1e-9);
  EXPECT_NEAR(records[0].maximum, 25 * std::tan(std::numbers::pi / 3), 1e-9);  // half the side × tan 60°
  const NodeId hex[] = {hexagon};
  const auto handles = corner_handles(t.doc, hex, 1);
  ASSERT_EQ(handles.size(), 1u);
  // The bisector of the top corner points straight down, so the minimum distance of 10 is added to
  // y alone.
  expect_points({handles[0].position}, {{50, 10}}, "hexagon handle below its top");

  const NodeId star = t.add(NodeType::Star, t.page, 0, 0, 100, 100);
  t.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.382;
  const NodeId st[] = {star};
  const auto star_handles = corner_handles(t.doc, st, 1);
  ASSERT_EQ(star_handles.size(), 2u);
  EXPECT_EQ(star_handles[1].target, kRatio);
  // The ratio 0.382 is shown as 38.2 percent; rounding to one decimal is what lets an exact
  // comparison hold.
  EXPECT_EQ(corner_handle_value(t.doc, star, kRatio), 38.2);
  EXPECT_EQ(corner_handle_value(t.doc, hexagon, kRatio), std::nullopt);
  // A polygon has a single record, so index 1 is out of range and yields no value.
  EXPECT_EQ(corner_handle_value(t.doc, hexagon, ShapeHandle{ShapeHandle::Radius{1}}), std::nullopt);

  // Degenerate corners: a lone point, a neighbour on the same spot that gives no side direction,
  // and points on one line that give no angle to round.
  EXPECT_EQ(polygon_corner_record(std::vector<geom::Point>{{0, 0}}, 0), std::nullopt);
  EXPECT_EQ(polygon_corner_record(std::vector<geom::Point>{{0, 0}, {0, 0}, {1, 0}}, 0), std::nullopt);
  EXPECT_EQ(polygon_corner_record(std::vector<geom::Point>{{0, 0}, {1, 0}, {2, 0}}, 0), std::nullopt);  // straight
}

TEST(CornerHandles, PointsFromCornerRecords) {
  // A square corner at the origin, its bisector at 45 degrees: a radius r
  // puts the handle r / sin 45° along the bisector, i.e. at (r, r).
  const double d = 1 / std::numbers::sqrt2, q = std::numbers::pi / 4;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double radius, maximum, minimum;
    double want;  // the handle's x and y before the transform
  };
  // Radius 20 goes 20 / sin 45°, about 28.3, along the bisector and so lands at (20, 20). The
  // largest radius is applied before the division, the minimum distance after it.
  const Case cases[] = {
      {"radius", 20, 50, 5, 20},
      {"radius above the largest: at the largest", 80, 50, 5, 50},
      {"radius 0: at the minimum distance", 0, 50, 10, 10 * d},
      {"negative radius counts as 0", -4, 50, 10, 10 * d},
      {"a minimum that is not a number sets no floor", 0, 50, nan, 0},
  };
  const geom::Transform moved{2, 0, 0, 2, 100, 50};
  for (const Case& c : cases) {
    // The fields are filled in declaration order, with the largest radius before the radius;
    // swapping the two would still compile.
    const CornerRecord corner{{0, 0}, {d, d}, q, c.maximum, c.radius};
    const auto got = corner_handle_points(std::span(&corner, 1), moved, c.minimum, 3);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].target, (ShapeHandle{ShapeHandle::Radius{3}})) << c.what;  // numbered from `first`
    // The transform doubles and then shifts, so a local (20, 20) is expected at (140, 90).
    expect_points({got[0].position}, {{100 + 2 * c.want, 50 + 2 * c.want}}, c.what);
  }
}

TEST(CornerHandles, HandleUnderThePointer) {
  doc::testing::TestDoc t;
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 60);
  const NodeId ids[] = {rect};
  const double o = 10 / std::numbers::sqrt2;
  // Pointers 5 and 7 units to the side lie on either side of the 6 point reach.
  EXPECT_EQ(corner_handle_at(t.doc, ids, o + 5, o, 1), (std::pair{rect, kTopLeft}));
  EXPECT_EQ(corner_handle_at(t.doc, ids, o + 7, o, 1), std::nullopt);
  const double o2 = 5 / std::numbers::sqrt2;  // 10 screen points at zoom 2
  // The reach is also in screen points: at zoom 2 an offset of 2.5 page units counts as 5 and
  // hits, while 3.5 counts as 7 and misses.
  EXPECT_EQ(corner_handle_at(t.doc, ids, o2 + 2.5, o2, 2), (std::pair{rect, kTopLeft}));
  EXPECT_EQ(corner_handle_at(t.doc, ids, o2 + 3.5, o2, 2), std::nullopt);
  EXPECT_EQ(corner_handle_at(t.doc, ids, 100 - o, o + 1, 1), (std::pair{rect, kTopRight}));
}

TEST(CornerHandles, DraggingSetsProperties) {
  doc::testing::TestDoc t;
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 60);
  const NodeId polygon = t.add(NodeType::Polygon, t.page, 0, 0, 100, 100);
  const NodeId star = t.add(NodeType::Star, t.page, 0, 0, 100, 100);
  const NodeId rotated = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  // This maps a local (x, y) to the page point (100 - y, x), so the page point (80, 20) is the
  // local (20, 20) and must give radius 20.
  t.edit(rotated).transform = {0, 1, -1, 0, 100, 0};  // a quarter turn
  struct Case {
    const char* what;
    NodeId id;
    ShapeHandle handle;
    double x, y;
    bool separate;
    std::string want;
  };
  // The pointer is projected on the bisector: (30, 10) lies 40 / √2 along it, and times sin 45°
  // that is 20. Results are held between 0 and the largest radius of 30, and a star's ratio
  // between 0.001 and 1. The polygon row lists only the property name, as the loop works out its
  // number.
  const Case cases[] = {
      {"along the diagonal", rect, kTopLeft, 20, 20, false, "cornerRadius=20"},
      {"projected on the diagonal", rect, kTopLeft, 30, 10, false, "cornerRadius=20"},
      {"beyond the centre", rect, kTopLeft, 90, 90, false, "cornerRadius=30"},
      {"outside the shape", rect, kTopLeft, -20, -20, false, "cornerRadius=0"},
      {"one corner alone", rect, kTopRight, 80, 20, true, "topRightRadius=20"},
      {"a polygon has one radius", polygon, kTopLeft, 50, 30, true, "cornerRadius"},
      {"corner out of range", polygon, kTopRight, 50, 30, false, "none"},
      {"star to the centre", star, kRatio, 50, 50, false, "innerRadius=0.001"},
      {"star beyond its tip", star, kRatio, 50, -50, false, "innerRadius=1"},
      {"ratio of a rectangle", rect, kRatio, 50, 50, false, "none"},
      {"turned layer, page point", rotated, kTopLeft, 80, 20, false, "cornerRadius=20"},
      {"missing layer", 999, kTopLeft, 0, 0, false, "none"},
  };
  for (const Case& c : cases) {
    std::string got = drag(t.doc, c.id, c.handle, c.x, c.y, c.separate);
    // The refused polygon drag has no number to parse, so "none" falls through to the plain
    // comparison below.
    if (c.id == polygon && got != "none") {
      // Compare the number rather than its printed digits.
      const double r = std::stod(got.substr(got.find('=') + 1));
      const CornerRecord rec = corner_handle_records(t.get(polygon))[0];
      // Repeats the drag by hand from the layer's record: the pointer's offset from the corner,
      // projected on the bisector, times the sine of the half angle, then clamped.
      const double want = std::clamp(((50 - rec.point.x) * rec.direction.x + (30 - rec.point.y) * rec.direction.y) *
                                         std::sin(rec.half_angle),
                                     0.0, rec.maximum);
      EXPECT_NEAR(r, want, 1e-9) << c.what;
      // This case asks for a separate corner, yet a polygon must still answer with the shared
      // property.
      EXPECT_NE(got.find("cornerRadius"), std::string::npos) << c.what;
      continue;
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::engine
