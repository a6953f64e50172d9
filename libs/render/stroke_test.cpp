/*
 * Pins down how a node's stroke becomes a filled area, by comparing results with hand-worked boxes
 * and with a second route to the same answer. Small builders make nodes that differ in one
 * setting, and tables of cases run them through the routing, alignment and length checks. Growth
 * of the process-wide stroke cache serves as the sign that the general outliner ran, so the
 * routing test depends on that cache's state. The streamed raster form and the piecewise writer
 * are held to what to_raster_path makes of the same outline held whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "doc/tree/geometry_outline.hpp"
#include "geom/shapes.hpp"
#include "render/geometry_cache.hpp"
#include "render/layer_test_support.hpp"
#include "render/raster_path.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

// Gives the node one opaque black stroke paint, so it has a visible stroke unless a test hides the
// paint or sets the weight to 0. The other stroke settings keep their defaults, and the tests
// change them on the returned copy.
doc::Node stroked(NodeType type, double w, double h, double weight, doc::StrokeAlign align) {
  doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(type), "n", w, h);
  n.strokes = {doc::solid_paint({0, 0, 0, 1})};
  n.stroke.mut().weight = weight;
  n.stroke.mut().align = align;
  return n;
}

// Dereferences the optional unchecked, so the path must have a segment and finite points;
// to_raster_path gives none otherwise.
geom::Bounds bounds_of(const geom::BezierPath& p) { return to_raster_path(p)->bounds; }

// Counts subpaths, which tells a ring (2: outer and inner outline) from a box covered whole (1),
// something the bounds alone can't show.
std::size_t moves(const geom::BezierPath& p) {
  return std::count_if(p.elements.begin(), p.elements.end(),
                       [](const geom::PathEl& e) { return std::holds_alternative<geom::MoveTo>(e); });
}

TEST(StrokePath, RoutesByShapeAndSettings) {
  // The cache outlives a single test. An entry left by another test would make a first request
  // here a hit, and the size would then not grow as expected.
  stroke_cache().clear();
  struct Case {
    const char* name;
    doc::Node node;
    bool cached;
  };
  // Takes the node by value and edits that copy, so the shared base node stays as it was for the
  // cases after it.
  auto with = [](doc::Node n, auto edit) {
    edit(n);
    return n;
  };
  const doc::Node rect = stroked(NodeType::Rectangle, 20, 10, 2, doc::StrokeAlign::Inside);
  auto arc = stroked(NodeType::Ellipse, 20, 20, 2, doc::StrokeAlign::Outside);
  // A sweep of 3π/2 is 270 degrees. The shape is no longer a whole ellipse, so its stroke can't
  // come from its box and goes to the outliner.
  arc.as<doc::NodeKind::Ellipse>()->sweep = 3 * std::numbers::pi / 2;
  const Case cases[] = {
      {"per-side weights, square",
       with(rect,
            [](doc::Node& n) {
              // The order is top, right, bottom, left, so this strokes the left and right sides by
              // 4 and leaves top and bottom bare.
              n.stroke.mut().sides = {{0, 4, 0, 4}};
            }),
       false},
      {"per-side weights, rounded",
       with(rect,
            [](doc::Node& n) {
              n.stroke.mut().sides = {{0, 4, 0, 4}};
              // Rounded corners alone change the route: the same weights on square corners are
              // drawn as two rectangles and add nothing to the cache.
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
    // Measured afresh for each case, since earlier cases leave their entries behind. Two cached
    // cases with the same shape and stroke would break this: the second would be a hit and add 0,
    // not 1.
    const std::size_t before = stroke_cache().size();
    const SharedPath outline = stroke_path(c.node, *doc::shape_path(c.node), true);
    ASSERT_NE(outline, nullptr) << c.name;
    EXPECT_FALSE(outline->empty()) << c.name;
    EXPECT_EQ(stroke_cache().size(), before + (c.cached ? 1 : 0)) << c.name;
    EXPECT_EQ(stroke_outlined(c.node, true), c.cached) << c.name;
  }
  // A line is never aligned: closed is false.
  const doc::Node line = stroked(NodeType::Line, 20, 0, 2, doc::StrokeAlign::Inside);
  // The node asks for an inside stroke, but an open outline has no inside, so the stroke goes
  // through the outliner and adds one entry.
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
  // Insetting by 10 on both sides takes 20 from a width of 15, so no inner box is left, although
  // the height would still have 40 - 20 = 20. With no hole to cut, one subpath remains.
  const SharedPath full = stroke_path(thin, *doc::shape_path(thin), true);
  EXPECT_EQ(moves(*full), 1u);
  EXPECT_EQ(bounds_of(*full), (geom::Bounds{0, 0, 15, 40}));

  doc::Node outside = stroked(NodeType::Rectangle, 20, 20, 3, doc::StrokeAlign::Outside);
  outside.cold_mut().corners.radii = {8, 8, 8, 8};
  const SharedPath ring = stroke_path(outside, *doc::shape_path(outside), true);
  EXPECT_EQ(moves(*ring), 2u);
  EXPECT_EQ(bounds_of(*ring), (geom::Bounds{-3, -3, 23, 23}));
  // A negative inset grows the box: 20 + 2 × 3 = 26 a side, radius 8 + 3 = 11, with the corner
  // moved to (-3, -3).
  EXPECT_EQ(*inset_shape_path(outside, -3),
            geom::map_points(geom::rounded_rect_path(26, 26, {11, 11, 11, 11}, 0), [](geom::Point p) {
              return geom::Point{p.x - 3, p.y - 3};
            }));

  doc::Node small_radius = stroked(NodeType::Rectangle, 20, 20, 5, doc::StrokeAlign::Inside);
  small_radius.cold_mut().corners.radii = {2, 2, 2, 2};
  // The box shrinks to 20 - 2 × 5 = 10. The radius would be 2 - 5 = -3 and is held at 0, giving
  // square corners.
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
  // With top 1, right 3, bottom 1 and left 4, centring puts half of each weight outside: left -4 /
  // 2 = -2, top -0.5, right 20 + 1.5 = 21.5, bottom 10 + 0.5 = 10.5. Outside alignment puts the
  // full weights there. The halves are exact in binary, so the bounds can be compared for
  // equality.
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
  // Sides may be stored negative; they draw as 0.
  const geom::BezierPath negative = rect_stroke_outline(20, 10, {2, -1, 2, -1}, doc::StrokeAlign::Outside);
  // Had -1 been used as it stands, the left and right edges would have moved in to 1 and 19; they
  // stay at 0 and 20.
  EXPECT_EQ(bounds_of(negative), (geom::Bounds{0, -2, 20, 12}));
  EXPECT_EQ(negative, rect_stroke_outline(20, 10, {2, 0, 2, 0}, doc::StrokeAlign::Outside));
}

TEST(NodeStrokePath, NoneWithoutAStroke) {
  doc::Document document;
  doc::Node rect = stroked(NodeType::Rectangle, 10, 10, 1, doc::StrokeAlign::Center);
  // Shows that the base node does have a stroke, so the failures below come down to the one thing
  // changed in each.
  EXPECT_TRUE(node_stroke_path(document, rect).has_value());
  doc::Node weightless = rect;
  weightless.stroke.mut().weight = 0;
  EXPECT_FALSE(node_stroke_path(document, weightless).has_value());
  doc::Node hidden = rect;
  hidden.strokes.mut()[0].visible = false;
  EXPECT_FALSE(node_stroke_path(document, hidden).has_value());
  // The node type decides here: both nodes have a visible paint and a weight of 1.
  EXPECT_FALSE(node_stroke_path(document, stroked(NodeType::Group, 10, 10, 1, doc::StrokeAlign::Center)));
  EXPECT_FALSE(node_stroke_path(document, stroked(NodeType::Text, 10, 10, 1, doc::StrokeAlign::Center)));
}

// A vector stroked along `points` (a loop with a filled region when
// `closed`) on a 600 × 500 box.
doc::Node stroked_vector(std::span<const geom::Point> points, bool closed, doc::StrokeAlign align) {
  doc::Node n = stroked(NodeType::Vector, 600, 500, 3, align);
  n.as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(points, closed);
  return n;
}

TEST(StreamedStroke, GivesTheRasterFormOfTheCachedOutline) {
  // Which strokes are streamed (a long vector's plain stroke), and that the
  // streamed raster form of every plain stroke is the one to_raster_path
  // makes of stroke_path's outline: verbs, points and box.
  struct Case {
    const char* name;
    doc::Node node;
    bool streamed;
    bool plain;
  };
  auto with = [](doc::Node n, auto edit) {
    edit(n);
    return n;
  };
  // An open walk of n points has n - 1 lines, so the extra point gives exactly kLongPathSegments =
  // 16384, the smallest count that is long.
  const std::vector<geom::Point> long_walk = testing::wander(kLongPathSegments + 1);
  const std::vector<geom::Point> short_walk = testing::wander(50);
  const doc::Node open = with(stroked_vector(long_walk, false, doc::StrokeAlign::Center), [](doc::Node& n) {
    n.stroke.mut().cap_start = n.stroke.mut().cap_end = doc::StrokeCap::Round;
    n.stroke.mut().join = doc::StrokeJoin::Round;
  });
  // The two flags are separate. The short vector is not chosen for streaming, yet its stroke is
  // plain, so streamed_stroke_raster must still give the right path when called directly.
  const Case cases[] = {
      {"long, open, round caps and joins", open, true, true},
      {"long, dashed", with(open, [](doc::Node& n) { n.stroke.mut().dashes = {6, 3}; }), true, true},
      {"long, closed and filled, centred", stroked_vector(long_walk, true, doc::StrokeAlign::Center), true, true},
      {"short", stroked_vector(short_walk, false, doc::StrokeAlign::Center), false, true},
      {"long, closed and filled, inside", stroked_vector(long_walk, true, doc::StrokeAlign::Inside), false, false},
      {"long, arrow at the end", with(open, [](doc::Node& n) { n.stroke.mut().cap_end = doc::StrokeCap::LineArrow; }),
       false, false},
  };
  for (const Case& c : cases) {
    // An open vector has no region to fill, so this is false for it and true for the loops;
    // alignment depends on it.
    const bool closed = node_has_fill(c.node);
    const geom::BezierPath geometry = *doc::node_path(c.node);
    EXPECT_EQ(stroke_streamed(c.node, closed), c.streamed) << c.name;
    const std::optional<RasterPath> streamed = streamed_stroke_raster(c.node, geometry, closed);
    // An inside stroke or an arrow end needs more than the plain outline, so the streamed form
    // must give none rather than a wrong path.
    if (!c.plain) {
      EXPECT_FALSE(streamed.has_value()) << c.name;
      continue;
    }
    const std::optional<RasterPath> whole = to_raster_path(*stroke_path(c.node, geometry, closed));
    ASSERT_TRUE(whole.has_value()) << c.name;
    ASSERT_TRUE(streamed.has_value()) << c.name;
    // Keeps the equality checks below from passing on two trivial paths.
    EXPECT_GT(streamed->verbs.size(), 2u) << c.name;
    EXPECT_TRUE(streamed->verbs == whole->verbs) << c.name;
    EXPECT_TRUE(streamed->points == whole->points) << c.name;
    EXPECT_EQ(streamed->bounds, whole->bounds) << c.name;
  }
}

TEST(RasterPathWriter, WritesWhatToRasterPathMakesOfTheWholeOutline) {
  // Rings (whole, in parts, of one point, of none) and pieces, one of them
  // starting with a close right after a ring's: the writer's path is the
  // one to_raster_path makes of them held as one path.
  const std::vector<geom::Point> ring{{0, 0}, {10, 0}, {10, 10}};
  const std::vector<geom::Point> one{{5, 50}};
  geom::BezierPath circle;
  circle.move_to({30, 30});
  circle.curve_to({40, 30}, {40, 40}, {30, 40});
  circle.quad_to({20, 35}, {30, 30});
  circle.close_path();
  // Must be added straight after a ring to put two closes in a row. Its last subpath is left open,
  // so the rings that follow also meet an unclosed path.
  geom::BezierPath closing;
  closing.close_path();
  closing.move_to({-7.25, 3});
  closing.line_to({1e6, 2e-3});
  geom::BezierPath whole;
  RasterPathWriter out;
  // Feeds the same points to both sides, so `whole` and `out` must receive their pieces in the
  // same order.
  auto add_ring = [&](std::span<const geom::Point> points) {
    geom::polygon_from_points(whole, points);
    out.ring(points);
  };
  auto add_piece = [&](const geom::BezierPath& piece) {
    whole.elements.insert(whole.elements.end(), piece.elements.begin(), piece.elements.end());
    out.path(piece);
  };
  add_ring(ring);
  add_piece(closing);
  add_ring({});
  add_ring(one);
  add_piece(circle);
  // A ring in three parts, the middle one empty.
  geom::polygon_from_points(whole, std::vector<geom::Point>{{100, 100}, {120, 90}, {130, 140}, {90, 150}});
  const std::vector<geom::Point> first{{100, 100}, {120, 90}};
  const std::vector<geom::Point> rest{{130, 140}, {90, 150}};
  // The flag marks the last part. Until it is true the ring stays open, so the empty part must
  // neither end it nor start another, and the four points come out as one polygon.
  out.ring_part(first, false);
  out.ring_part({}, false);
  out.ring_part(rest, true);
  const std::optional<RasterPath> expected = to_raster_path(whole);
  const std::optional<RasterPath> written = std::move(out).take();
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->verbs == expected->verbs);
  EXPECT_TRUE(written->points == expected->points);
  EXPECT_EQ(written->bounds, expected->bounds);
  // Nothing but a point, or a point that is not finite, gives none, as
  // to_raster_path does.
  RasterPathWriter lone;
  lone.ring(one);
  EXPECT_FALSE(std::move(lone).take().has_value());
  RasterPathWriter bad;
  // 1e300 is a finite double but far past the largest float, about 3.4e38, and the writer must
  // still give none.
  const std::vector<geom::Point> far{{0, 0}, {1e300, 0}, {0, 1}};
  bad.ring(far);
  EXPECT_FALSE(std::move(bad).take().has_value());
}

TEST(LongPath, CountsCurvesAsTheyFlatten) {
  // Lines count one each; a curve as the steps it flattens to, so a few
  // thousand curves spanning a picture are long and as many small ones are
  // not.
  auto curves = [](std::size_t count, double reach) {
    doc::VectorNetwork network;
    // The fixed seed restarts with each call, so two networks with the same count have the same
    // shape and differ only in scale by `reach`. That makes size the sole difference between the
    // two curve cases.
    std::uint64_t state = 11;
    auto next = [&] {
      // Unsigned overflow wraps by definition, which this generator relies on. The top 53 bits
      // divided by 2^53 give a double from 0 up to, but not including, 1.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) / static_cast<double>(std::uint64_t{1} << 53);
    };
    // Runs to `count` inclusive because segment i joins vertices i and i + 1, so 2000 segments
    // need 2001 vertices.
    for (std::size_t i = 0; i <= count; ++i) network.vertices.push_back({next() * reach, next() * reach});
    for (std::size_t i = 0; i < count; ++i)
      network.segments.push_back({i, i + 1, {next() * reach, -next() * reach}, {-next() * reach, next() * reach}});
    return network;
  };
  struct Case {
    const char* name;
    doc::VectorNetwork network;
    bool long_path;
  };
  // 2000 curves must average more than 8 steps each (16384 / 2000 = 8.192) to be long, which
  // depends on their size.
  const Case cases[] = {
      {"lines, one short", doc::VectorNetwork::from_points(testing::wander(kLongPathSegments), false), false},
      {"lines, enough", doc::VectorNetwork::from_points(testing::wander(kLongPathSegments + 1), false), true},
      {"2,000 curves of a pixel", curves(2000, 1), false},
      {"2,000 curves across the picture", curves(2000, 1000), true},
  };
  for (const Case& c : cases) EXPECT_EQ(long_path(c.network), c.long_path) << c.name;
  // With a budget, the segments looked at are taken from it: the long
  // curves are not found in fewer looks than they take, and a spent budget
  // looks at none. Lines enough are long without a look.
  const doc::VectorNetwork across = curves(2000, 1000);
  std::size_t budget = 50'000;
  EXPECT_TRUE(long_path(across, &budget));
  // Looking at all 2000 curves would leave exactly 48000, so this also proves that counting stops
  // before the last one.
  EXPECT_GT(budget, 48'000u);
  budget = 10;
  // The same network was long a moment ago. With a budget, false can mean that the looks ran out
  // before enough steps were counted, not that the path is short.
  EXPECT_FALSE(long_path(across, &budget));
  EXPECT_EQ(budget, 0u);
  EXPECT_FALSE(long_path(across, &budget));
  // The budget is still 0 here; the 16384 segments suffice by their number alone.
  EXPECT_TRUE(long_path(cases[1].network, &budget));
}

}  // namespace
}  // namespace sketvane::render
