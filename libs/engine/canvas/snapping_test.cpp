/*
 * Builds snap target sets from small documents or by hand, moves edges or points near them, and
 * checks the offsets and guide lines that come back. The hand-worked cases fix the rules:
 * tolerance, ties, which layers count, axes, the fallback to whole units, and caps. The random
 * tests run an ordered or index-backed search and a comparison over the same lists, and require
 * equal results. A hand-filled set is searched in list order until index_snap_targets sorts it, so
 * where that call stands decides which search a test exercises. The generators have fixed seeds,
 * so a failing round repeats.
 */
#include "engine/canvas/snapping.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "pathops/layout_grid.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// The moving box's three x edges and three y edges.
std::pair<std::vector<AxisTarget>, std::vector<AxisTarget>> edges(const geom::Bounds& b) {
  // Both lists go start, centre, end, and each edge carries the box's extent on the other axis,
  // which the guide lines need. The box {0, 200, 50, 250} gives x edges at 0, 25 and 50, each
  // reaching from y 200 to 250.
  return {{{b.x0, b.y0, b.y1}, {(b.x0 + b.x1) / 2, b.y0, b.y1}, {b.x1, b.y0, b.y1}},
          {{b.y0, b.x0, b.x1}, {(b.y0 + b.y1) / 2, b.x0, b.x1}, {b.y1, b.x0, b.x1}}};
}

// Shifts the box along x only, so its y edges stay where the set was built. The tolerance is 5
// screen points turned into page units: 5 at zoom 1, 10 at zoom 0.5. The set must have a moving
// box, as the optional is read unchecked.
SnapOffsets snap_box(const SnapTargets& t, double dx, double zoom) {
  geom::Bounds b = *t.moving_box;
  b = {b.x0 + dx, b.y0, b.x1 + dx, b.y1};
  const auto [xs, ys] = edges(b);
  return snap_offsets(t, xs, ys, 5 / zoom);
}

// Looks only at the set's own list, so it suits sets built without a box index; neighbours read
// from an index would not show up here.
bool has_x_target(const SnapTargets& t, double x) {
  return std::any_of(t.x_targets.begin(), t.x_targets.end(), [&](const AxisTarget& a) { return std::abs(a.position - x) < 1e-9; });
}

TEST(Snapping, NeighbourEdgesSnapWithinFiveScreenPoints) {
  doc::testing::TestDoc t;
  const NodeId moving = t.add(NodeType::Rectangle, t.page, 0, 200, 50, 50);
  t.add(NodeType::Rectangle, t.page, 100, 0, 50, 50);  // left edge at 100, centre 125
  const NodeId ids[] = {moving};
  const SnapTargets targets = layer_snap_targets(t.doc, t.page, ids);
  ASSERT_EQ(targets.moving_box, (geom::Bounds{0, 200, 50, 250}));
  struct Case {
    const char* what;
    double dx, zoom;
    std::optional<double> want;
  };
  // The box is 50 wide, so a shift of 47 puts its right edge at 97, 3 short of the neighbour's
  // 100, while its centre at 72 is 28 away. At 41 the gap is 9, within the 10 that zoom 0.5
  // allows; at 44 it is 6, over the limit of 5. An edge already on the target gives an offset of
  // 0, which differs from no snap at all.
  const Case cases[] = {
      {"3 away at zoom 1", 47, 1, 3},
      {"9 away at zoom 0.5", 41, 0.5, 9},
      {"6 away at zoom 1", 44, 1, std::nullopt},
      {"on the edge", 50, 1, 0},
      {"3 past the edge", 53, 1, -3},
  };
  for (const Case& c : cases) EXPECT_EQ(snap_box(targets, c.dx, c.zoom).dx, c.want) << c.what;
}

TEST(Snapping, EqualDistancesKeepTheFirstTarget) {
  SnapTargets t;
  t.x_targets = {{12, 0, 0}, {8, 0, 0}};
  // The edge at 10 lies exactly 2 from both targets, so only the tie rule can choose between +2
  // and -2.
  const AxisTarget edge[] = {{10, 0, 0}};
  EXPECT_EQ(snap_offsets(t, edge, {}, 5).dx, 2);
  t.x_targets = {{8, 0, 0}, {12, 0, 0}};
  EXPECT_EQ(snap_offsets(t, edge, {}, 5).dx, -2);
  index_snap_targets(t);
  EXPECT_EQ(snap_offsets(t, edge, {}, 5).dx, -2);
  t.x_targets = {{12, 0, 0}, {8, 0, 0}};
  // Sorting puts 8 ahead of 12, the reverse of the list. The answer must still be +2, so an
  // ordered search has to settle ties by list index and not by the order in which it meets the
  // targets.
  index_snap_targets(t);
  EXPECT_EQ(snap_offsets(t, edge, {}, 5).dx, 2);
}

TEST(Snapping, OneGuideReachesOverEveryTargetOnTheEdge) {
  SnapTargets t;
  // The edge at 98 moves by 2 onto 100, where two targets lie. The line joins their extents with
  // the edge's own 0 to 50, giving -50 to 400. The target at 101 is also within tolerance but not
  // on the snapped edge, so its long extent must not stretch the line.
  t.x_targets = {{100, -50, -20}, {100, 300, 400}, {101, 0, 1000}};
  t.y_targets = {{5, 2e6, 3e6}};
  index_snap_targets(t);
  const AxisTarget xs[] = {{98, 0, 50}};
  const AxisTarget ys[] = {{5, 0, 10}};
  const SnapOffsets got = snap_offsets(t, xs, ys, 5);
  EXPECT_EQ(got.dx, 2);
  EXPECT_EQ(got.dy, 0);
  ASSERT_EQ(got.guides.size(), 2u);
  EXPECT_EQ(got.guides[0], (GuideLine{100, -50, 100, 400, std::nullopt, false}));
  // The line starts at 2 because the horizontal edge, 0 to 10, is first carried along by the x
  // offset of 2. Its far end would be 3,000,000 without the limit.
  EXPECT_EQ(got.guides[1], (GuideLine{2, 5, 1e6, 5, std::nullopt, false}));  // clamped along its length
}

TEST(Snapping, WhichLayersGiveTargets) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 1000, 0, 400, 400);
  doc::LayoutGrid columns;
  columns.kind = doc::GridKind::Columns;
  columns.count = 3;
  t.edit(frame).rare_mut().grids = {columns};
  t.edit(frame).rare_mut().guides = {doc::Guide{true, 77}};
  t.edit(t.page).as<doc::NodeKind::Page>()->guides = {doc::Guide{true, -40}, doc::Guide{false, 33}};
  const NodeId moving = t.add(NodeType::Rectangle, frame, 10, 10, 20, 20);
  const NodeId hidden = t.add(NodeType::Rectangle, frame, 300, 0, 10, 10);
  t.edit(hidden).visible = false;
  // In page space this layer spans 1200 to 1210. Its left edge falls on the parent's centre line,
  // so the check below looks for its own centre at 1205.
  const NodeId locked = t.add(NodeType::Rectangle, frame, 200, 0, 10, 10);
  t.edit(locked).locked = true;
  const NodeId ids[] = {moving};
  const SnapTargets in_frame = layer_snap_targets(t.doc, t.page, ids);
  EXPECT_TRUE(has_x_target(in_frame, 1000)) << "the parent's left edge";
  EXPECT_TRUE(has_x_target(in_frame, 1200)) << "the parent's centre";
  EXPECT_TRUE(has_x_target(in_frame, 1200 + 5)) << "a locked neighbour";
  EXPECT_FALSE(has_x_target(in_frame, 1300)) << "a hidden neighbour";
  EXPECT_FALSE(has_x_target(in_frame, 1010)) << "the moving layer itself";
  EXPECT_TRUE(has_x_target(in_frame, -40)) << "the page's guide";
  EXPECT_TRUE(has_x_target(in_frame, 1077)) << "the frame's guide";
  for (double x : pathops::layout_grid_snap_lines(t.doc, frame, geom::Transform{1, 0, 0, 1, 1000, 0}).xs)
    EXPECT_TRUE(has_x_target(in_frame, x)) << "grid line " << x;
  // Only the locked layer counts as a box for equal spacing: the hidden and the moving ones are
  // left out, and the parent gives edge targets but no box.
  EXPECT_EQ(in_frame.boxes.size(), 1u);

  // On the page, the page gives its guides only.
  const NodeId top = t.add(NodeType::Rectangle, t.page, 0, 0, 10, 10);
  const NodeId top_ids[] = {top};
  const SnapTargets on_page = layer_snap_targets(t.doc, t.page, top_ids);
  // The exact count also shows that the search for neighbours stops at the frame: its children,
  // its own guide and its grid columns would each raise the number.
  EXPECT_EQ(on_page.x_targets.size(), 3u + 1u);  // the frame's three lines and the page's guide
  EXPECT_EQ(on_page.y_targets.size(), 3u + 1u);
  EXPECT_EQ(on_page.boxes.size(), 1u);
  // With nothing moving, the container's children are all neighbours, so the new rectangle joins
  // the frame and there is no moving box to report.
  const SnapTargets nothing_moving = build_snap_targets(t.doc, t.page, {}, geom::Transform{});
  EXPECT_EQ(nothing_moving.moving_box, std::nullopt);
  EXPECT_EQ(nothing_moving.boxes.size(), 2u);
}

TEST(Snapping, InsideARotatedFrameTargetsFollowItsAxes) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 400, 400);
  const double r = std::numbers::pi / 6;
  // A turn by 30 degrees followed by a shift of (100, 50), with the coefficients in column order:
  // the image of the x axis, that of the y axis, then the offset.
  const geom::Transform turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 100, 50};
  t.edit(frame).transform = turn;
  const NodeId moving = t.add(NodeType::Rectangle, frame, 10, 10, 20, 20);
  t.add(NodeType::Rectangle, frame, 100, 10, 20, 20);
  const NodeId ids[] = {moving};
  const SnapTargets targets = layer_snap_targets(t.doc, t.page, ids);
  EXPECT_EQ(targets.space, turn);
  ASSERT_TRUE(targets.moving_box);
  // In the frame's axes the layer keeps its plain 10 to 30 extent. Measured on the page, the
  // turned 20 by 20 square would need a box about 27.3 wide, and its edges would no longer match
  // what the user sees.
  EXPECT_NEAR(targets.moving_box->x0, 10, 1e-9);
  EXPECT_NEAR(targets.moving_box->y1, 30, 1e-9);
  EXPECT_TRUE(has_x_target(targets, 100)) << "the neighbour's left edge, in the frame's axes";
  // The guide is vertical only in snap space. Mapping both ends through the set's space makes it a
  // slanted line on the page, along the frame's own y axis.
  const std::vector<GuideLine> page = guides_to_page(targets, {GuideLine{100, 0, 100, 10, std::nullopt, false}});
  const geom::Point a = turn.apply({100, 0}), b = turn.apply({100, 10});
  EXPECT_NEAR(page[0].x0, a.x, 1e-9);
  EXPECT_NEAR(page[0].y0, a.y, 1e-9);
  EXPECT_NEAR(page[0].x1, b.x, 1e-9);
  EXPECT_NEAR(page[0].y1, b.y, 1e-9);
  // A level frame keeps page space.
  t.edit(frame).transform = {1, 0, 0, 1, 100, 50};
  // A shift alone leaves the axes parallel to the page, so the space is the identity and the
  // frame's offset goes into the target positions instead.
  EXPECT_EQ(layer_snap_targets(t.doc, t.page, ids).space, geom::Transform{});
}

TEST(Snapping, GuideTargets) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page);
  t.edit(frame).rare_mut().guides = {doc::Guide{true, 10}, doc::Guide{false, 5}};
  t.edit(t.page).as<doc::NodeKind::Page>()->guides = {doc::Guide{true, 7}};
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    NodeId owner;
    geom::Transform transform;
    std::optional<geom::Bounds> extent;
    std::vector<AxisTarget> xs;
    std::vector<AxisTarget> ys;
  };
  // The scaled case maps 10 to 2 × 10 + 1 = 21 and 5 to 2 × 5 + 1 = 11. With an extent, a vertical
  // guide takes its y range and a horizontal one its x range. In the last case the infinite x
  // scale drops only the guide whose position it spoils; the horizontal guide at 5 stays.
  const Case cases[] = {
      {"scaled", frame, {2, 0, 0, 2, 1, 1}, std::nullopt, {{21, -1e7, 1e7}}, {{11, -1e7, 1e7}}},
      {"extent", frame, {}, geom::Bounds{0, 100, 50, 300}, {{10, 100, 300}}, {{5, 0, 50}}},
      {"a quarter turn gives none", frame, {0, 1, -1, 0, 0, 0}, std::nullopt, {}, {}},
      {"rotated by 30°", frame, geom::rotate_about({}, 0, 0, 30), std::nullopt, {}, {}},
      {"page", t.page, {}, std::nullopt, {{7, -1e7, 1e7}}, {}},
      {"missing owner", 999, {}, std::nullopt, {}, {}},
      {"not finite", frame, {kInf, 0, 0, 1, 0, 0}, std::nullopt, {}, {{5, -1e7, 1e7}}},
  };
  for (const Case& c : cases) {
    // The function appends to the lists it is given, so each case needs an empty set of its own.
    SnapTargets got;
    guide_snap_lines(t.doc, c.owner, c.transform, c.extent, got);
    EXPECT_EQ(got.x_targets, c.xs) << c.what;
    EXPECT_EQ(got.y_targets, c.ys) << c.what;
  }
}

TEST(Snapping, MovingPoints) {
  SnapTargets t;
  t.x_targets = {{100.3, 0, 0}};
  t.y_targets = {{50, 0, 0}};
  index_snap_targets(t);
  const geom::Point p[] = {{100, 47}};
  struct Case {
    const char* what;
    std::optional<geom::Point> anchor;
    bool objects, pixels;
    SnapAxes axes;
    double dx, dy;
  };
  // The point (100, 47) is 0.3 from the x target and 3 from the y target. Whole units move the
  // anchor, not the point: 10.4 goes to 10 and 7.5 up to 8. When both axes find an object, the
  // anchor has no say. Horizontal keeps the x offset and Vertical the y offset; a dropped axis
  // returns 0.
  const Case cases[] = {
      {"objects", std::nullopt, true, false, SnapAxes::Both, 0.3, 3},
      {"pixels only", geom::Point{10.4, 7.5}, false, true, SnapAxes::Both, -0.4, 0.5},
      {"pixels and an x snap", geom::Point{10.4, 7.5}, true, true, SnapAxes::Both, 0.3, 3},
      {"horizontal only", std::nullopt, true, false, SnapAxes::Horizontal, 0.3, 0},
      {"vertical only", std::nullopt, true, false, SnapAxes::Vertical, 0, 3},
      {"nothing", geom::Point{10.4, 7.5}, false, false, SnapAxes::Both, 0, 0},
  };
  for (const Case& c : cases) {
    const SnapResult got = snap_moving_points(t, p, c.anchor, 1, c.objects, c.pixels, c.axes);
    EXPECT_NEAR(got.dx, c.dx, 1e-9) << c.what;
    EXPECT_NEAR(got.dy, c.dy, 1e-9) << c.what;
  }
  // Only the y snap is there for this point: the x offset comes from pixels.
  SnapTargets only_y;
  // The fallback is decided for each axis by itself: y moves 47.2 to 50 by the object, while x,
  // with no targets, moves the anchor by -0.4.
  only_y.y_targets = {{50, 0, 0}};
  const geom::Point q[] = {{100, 47.2}};
  const SnapResult mixed = snap_moving_points(only_y, q, geom::Point{10.4, 7.5}, 1, true, true, SnapAxes::Both);
  EXPECT_NEAR(mixed.dx, -0.4, 1e-9);
  EXPECT_NEAR(mixed.dy, 2.8, 1e-9);

  // Of 300 points only the first 256 take part.
  SnapTargets far;
  far.x_targets = {{1000, 0, 0}};
  std::vector<geom::Point> many(300, geom::Point{0, 0});
  // Only this point is near the target, as the others are 1000 away. Index 299 lies past the
  // limit, so nothing is found and dx is 0; index 255, set further down, is the last one that
  // counts and gives 2.
  many[299] = {998, 0};
  EXPECT_EQ(snap_moving_points(far, many, std::nullopt, 1, true, false, SnapAxes::Both).dx, 0);
  many[255] = {998, 0};
  EXPECT_EQ(snap_moving_points(far, many, std::nullopt, 1, true, false, SnapAxes::Both).dx, 2);
}

TEST(Snapping, VectorPointsAndMarkers) {
  doc::testing::TestDoc t;
  const NodeId path = t.add(NodeType::Vector, t.page, 10, 20, 100, 100);
  auto& net = t.edit(path).as<doc::NodeKind::Vector>()->network;
  net.vertices = {doc::Vertex{0, 0}, doc::Vertex{100, 0}, doc::Vertex{100, 100}};
  net.segments = {doc::Segment{0, 1}, doc::Segment{1, 2}};
  const NodeId hidden = t.add(NodeType::Vector, t.page, 0, 0, 10, 10);
  t.edit(hidden).visible = false;
  t.edit(hidden).as<doc::NodeKind::Vector>()->network.vertices = {doc::Vertex{5, 5}};
  const SnapTargets targets = snap_targets(t.doc, t.page, false, 0, {}, {}, {});
  // Three vertices and two midpoints, none of the hidden layer.
  const std::vector<geom::Point> want = {{10, 20}, {110, 20}, {110, 120}, {60, 20}, {110, 70}};
  EXPECT_EQ(targets.points, want);
  const geom::Point moving[] = {{108, 118}};
  const SnapResult got = snap_moving_points(targets, moving, std::nullopt, 1, true, false, SnapAxes::Both);
  EXPECT_EQ(got.dx, 2);
  EXPECT_EQ(got.dy, 2);
  // A marker is a line of no length at the landing point. Both axes must reach the same target
  // point for it, here by moving (108, 118) by 2 each way, and it must appear only once among the
  // guides.
  const GuideLine marker{110, 120, 110, 120, std::nullopt, false};
  EXPECT_EQ(std::count(got.guides.begin(), got.guides.end(), marker), 1);

  // Editing the path: its moving vertex is no target, nor the midpoints beside it.
  const std::uint64_t dragged[] = {1};
  // Vertex 1 is an end of both segments, so leaving it out removes both midpoints too and only the
  // two outer vertices remain. A midpoint beside a moving vertex would move along with it.
  const SnapTargets editing = snap_targets(t.doc, t.page, true, path, dragged, {}, {});
  EXPECT_EQ(editing.points, (std::vector<geom::Point>{{10, 20}, {110, 120}}));
  const ExcludedVertices skip[] = {{path, {0, 2}}};
  // The opposite choice, leaving out vertices 0 and 2, keeps vertex 1 alone: each segment still
  // has one excluded end.
  EXPECT_EQ(snap_targets(t.doc, t.page, false, 0, {}, {}, skip).points, (std::vector<geom::Point>{{110, 20}}));

  // 25,000 extra points: 20,000 of them, and no path points.
  std::vector<geom::Point> extra(25'000, geom::Point{1, 1});
  // Extra points come before the vector layers' points, so they use up the whole cap; an extra
  // point in last place shows that no path point got in.
  const SnapTargets capped = snap_targets(t.doc, t.page, false, 0, {}, extra, {});
  EXPECT_EQ(capped.points.size(), kMaxPointTargets);
  EXPECT_EQ(capped.points.back(), (geom::Point{1, 1}));
}

// The point snapping set of a pen or vector edit on a crowded page (or in a
// crowded frame) reads the layer targets from their container's box index
// and finds the vector layers through the page's: the same lists as the
// plain build, and the same snaps as the plain loops over them, with the
// edited layer left out or not, with extra points, and with point targets
// at the positions of layer edges, where the order of equal ones tells.
TEST(Snapping, PointTargetsBesideANeighbourIndexAreThePlainSet) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> cell(0, 30), roll(0, 9);
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 2000, 0, 1000, 1000);
  std::vector<NodeId> vectors;
  for (NodeId parent : {t.page, frame}) {
    for (int i = 0; i < 300; ++i) {
      // Positions in steps of 10 over a small area make many edges coincide, which is what tests
      // the order of equal targets.
      const double x = cell(random) * 10.0, y = cell(random) * 10.0;
      if (roll(random) < 2) {
        const NodeId v = t.add(NodeType::Vector, parent, x, y, 20, 20);
        auto& net = t.edit(v).as<doc::NodeKind::Vector>()->network;
        net.vertices = {doc::Vertex{0, 0}, doc::Vertex{20, 0}, doc::Vertex{20, 20}};
        net.segments = {doc::Segment{0, 1}, doc::Segment{1, 2}};
        vectors.push_back(v);
      } else {
        const NodeId r = t.add(NodeType::Rectangle, parent, x, y, 10 + roll(random) * 10.0, 20);
        if (roll(random) == 0) t.edit(r).visible = false;
      }
    }
  }
  // The edits must end before this point: an index serves only the document it describes, and both
  // indexes and both builds below read this one snapshot.
  const DocHandle snapshot(t.doc);
  const std::shared_ptr<const LayerBoxIndex> page_index = LayerBoxIndex::build(snapshot, t.page);
  const std::shared_ptr<const LayerBoxIndex> frame_index = LayerBoxIndex::build(snapshot, frame);
  ASSERT_TRUE(page_index && frame_index);
  const std::vector<geom::Point> extra = {{10, 20}, {30, 30}, {2010, 20}, {-5, 300}};
  // Covers no edited layer, one on the page and one added last, under the frame. The neighbours
  // come from the edited layer's parent, so the index handed in has to be that parent's.
  for (NodeId edited : {NodeId{0}, vectors.front(), vectors.back()}) {
    const bool editing = edited != 0;
    const bool in_frame = editing && t.get(edited).parent == frame;
    const std::shared_ptr<const LayerBoxIndex>& index = in_frame ? frame_index : page_index;
    const std::uint64_t moving[] = {1};
    for (std::span<const geom::Point> points : {std::span<const geom::Point>(), std::span<const geom::Point>(extra)}) {
      const std::string what = "edited " + std::to_string(edited) + " with " + std::to_string(points.size());
      const SnapTargets got = snap_targets(*snapshot, t.page, editing, edited, moving, points, {}, index);
      // The plain build's lists, ordered by a stable sort of each whole list.
      SnapTargets want = snap_targets(*snapshot, t.page, editing, edited, moving, points, {});
      index_snap_targets(want);
      // Makes sure vector layers did add points; otherwise the comparisons of points below would
      // hold without testing anything.
      ASSERT_GT(got.points.size(), points.size()) << what;
      EXPECT_EQ(got.box_index, index) << what << ": the neighbours came from a walk";
      // The index-backed set does not hold the neighbours in its own lists, so the complete list
      // is put together first and then compared entry by entry, order included.
      EXPECT_EQ(listed_targets(got, true), want.x_targets) << what;
      EXPECT_EQ(listed_targets(got, false), want.y_targets) << what;
      EXPECT_EQ(listed_boxes(got), want.boxes) << what;
      EXPECT_EQ(got.points, want.points) << what;
      EXPECT_EQ(got.point_order, want.point_order) << what;
      // The plain loops over the lists, against the searches of the set
      // read from the index, at points on and between the layers' edges.
      SnapTargets plain = want;
      // An order that no longer covers its list is ignored, so emptying both makes the axis
      // searches read every target in list order.
      plain.x_order.clear();
      plain.y_order.clear();
      std::uniform_int_distribution<int> at(-10, 3200);
      for (int k = 0; k < 60; ++k) {
        const geom::Point p{at(random) / 2.0, at(random) / 10.0};
        for (double zoom : {1.0, 0.2}) {
          const SnapResult a = snap_moving_points(got, {&p, 1}, p, zoom, true, false, SnapAxes::Both);
          const SnapResult b = snap_moving_points(plain, {&p, 1}, p, zoom, true, false, SnapAxes::Both);
          EXPECT_EQ(a.dx, b.dx) << what << " at " << p.x << ", " << p.y;
          EXPECT_EQ(a.dy, b.dy) << what << " at " << p.x << ", " << p.y;
          EXPECT_EQ(a.guides, b.guides) << what << " at " << p.x << ", " << p.y;
        }
      }
    }
  }
}

// The indexed search must find exactly what the plain double loop finds,
// ties and all.
TEST(Snapping, IndexedSearchMatchesThePlainLoop) {
  std::mt19937 random(83);
  std::uniform_int_distribution<int> position(0, 400);
  for (int round = 0; round < 200; ++round) {
    SnapTargets t;
    for (int i = 0; i < 300; ++i) t.x_targets.push_back({position(random) / 4.0, 0, 1});
    if (round % 10 == 0) t.x_targets.push_back({std::numeric_limits<double>::quiet_NaN(), 0, 1});
    index_snap_targets(t);
    std::vector<AxisTarget> moving;
    // Targets lie on quarter steps and these edges halfway between two of them, so equal distances
    // are common. All these values are exact in binary, so the ties are exact too.
    for (int j = 0; j < 3; ++j) moving.push_back({position(random) / 4.0 + 0.125, 0, 1});
    // Runs through 0, 0.25, 0.5, 0.75 and 1. At 0 both searches must find nothing, since the
    // closest possible target is 0.125 away.
    const double tolerance = 0.25 * (round % 5);
    EXPECT_EQ(snap_offsets(t, moving, {}, tolerance).dx, nearest_offset_plain(t.x_targets, moving, tolerance))
        << "round " << round;
  }
}

// Many targets at a few positions, as the edges of a column of aligned
// layers give: the searches that read the order a run at a time must find
// the offsets and snap lines of the plain loops over the lists, ties,
// NaN extents and all.
TEST(Snapping, RunsOfTheOrderMatchThePlainLoopsOnCrowdedPositions) {
  std::mt19937 random(19);
  std::uniform_int_distribution<int> position(0, 12), extent(-50, 50), roll(0, 19);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int round = 0; round < 120; ++round) {
    SnapTargets indexed;
    // Grows from 100 to 933 targets over 13 positions. That is about 8 at each position at first
    // and about 72 at the end, more than one run of 64, so both part runs and whole runs are read.
    const int count = 100 + round * 7;
    for (int i = 0; i < count; ++i) {
      // The two ends are drawn separately, so `from` may exceed `to`, and about one end in twenty
      // is NaN, which a run's smallest and largest values must pass over.
      const double from = roll(random) == 0 ? nan : extent(random), to = roll(random) == 0 ? nan : extent(random);
      indexed.x_targets.push_back({position(random) * 2.5, from, to});
      indexed.y_targets.push_back({position(random) * 0.5, from, to});
    }
    if (round % 7 == 0) indexed.x_targets.push_back({nan, 0, 1});
    // A target at minus infinity sorts ahead of the finite ones but is never within a tolerance,
    // so the search must cope with it at the front of the order.
    if (round % 11 == 0) indexed.x_targets.push_back({-std::numeric_limits<double>::infinity(), 0, 1});
    index_snap_targets(indexed);
    SnapTargets plain = indexed;
    plain.x_order.clear();
    plain.y_order.clear();
    std::vector<AxisTarget> xs, ys;
    for (int j = 0; j < 3; ++j) {
      // The x edges lie 0 to 1 past a target position in quarter steps. The y edges go up to 0.5
      // past in eighths, so one at 0.25 is halfway between two positions and one at 0.5 lands on
      // the next.
      xs.push_back({position(random) * 2.5 + (roll(random) % 5) * 0.25, 0, 1});
      ys.push_back({position(random) * 0.5 + (roll(random) % 5) * 0.125, 0, 1});
    }
    // Tolerance 0 accepts only edges that are exactly on a target, while 6 takes in several
    // crowded positions at once.
    for (double tolerance : {0.0, 0.25, 1.0, 6.0}) {
      const SnapOffsets got = snap_offsets(indexed, xs, ys, tolerance), want = snap_offsets(plain, xs, ys, tolerance);
      EXPECT_EQ(got.dx, want.dx) << "round " << round << " tolerance " << tolerance;
      EXPECT_EQ(got.dy, want.dy) << "round " << round << " tolerance " << tolerance;
      // NaN is not equal to itself, so this also fails if a NaN extent reaches the end of a line.
      EXPECT_EQ(got.guides, want.guides) << "round " << round << " tolerance " << tolerance;
    }
  }
}

}  // namespace
}  // namespace sketvane::engine
