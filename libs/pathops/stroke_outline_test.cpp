#include "pathops/stroke_outline.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geom/boxed_path.hpp"
#include "geom/flatten.hpp"
#include "geom/path_boolean.hpp"
#include "pathops/test_support.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::pathops {
namespace {

using doc::StrokeAlign;
using doc::StrokeCap;
using doc::StrokeJoin;
using doc::StrokeProps;
using geom::BezierPath;
using namespace pathops::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

BezierPath circle(double r) {
  BezierPath p;
  append_circle(p, {0, 0}, r);
  return p;
}

StrokeProps props(double weight, StrokeAlign align = StrokeAlign::Center) {
  StrokeProps s;
  s.weight = weight;
  s.align = align;
  return s;
}

TEST(StrokeOutline, BadWeightsGiveNothing) {
  for (double w : {0.0, -1.0, kNaN, double(INFINITY)}) {
    EXPECT_TRUE(stroke_outline(rect(0, 0, 10, 10), props(w), true).empty()) << w;
    EXPECT_TRUE(stroke_outline(line({0, 0}, {10, 0}), props(w), false).empty()) << w;
  }
}

TEST(StrokeOutline, AlignmentMatchesAnalyticAreas) {
  struct Case {
    const char* name;
    BezierPath shape;
    StrokeAlign align;
    double expected;
  };
  const Case cases[] = {
      {"rectangle inside", rect(0, 0, 100, 50), StrokeAlign::Inside, 100 * 50 - 80 * 30},
      {"rectangle outside", rect(0, 0, 100, 50), StrokeAlign::Outside, 120 * 70 - 100 * 50},
      {"rectangle center", rect(0, 0, 100, 50), StrokeAlign::Center, 110 * 60 - 90 * 40},
      {"circle inside", circle(50), StrokeAlign::Inside, M_PI * (50 * 50 - 40 * 40)},
      {"circle outside", circle(50), StrokeAlign::Outside, M_PI * (60 * 60 - 50 * 50)},
      {"circle center", circle(50), StrokeAlign::Center, M_PI * (55 * 55 - 45 * 45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BezierPath out = stroke_outline(c.shape, props(10, c.align), true);
    EXPECT_NEAR(area(out), c.expected, c.expected * 0.01);
  }
  // The inside band stays inside the rectangle, the outside band outside.
  const Extent in = extent(stroke_outline(rect(0, 0, 100, 50), props(10, StrokeAlign::Inside), true));
  EXPECT_GE(in.x0, -1e-6);
  EXPECT_LE(in.x1, 100 + 1e-6);
  const Extent out = extent(stroke_outline(rect(0, 0, 100, 50), props(10, StrokeAlign::Outside), true));
  EXPECT_NEAR(out.x0, -10, 1e-6);
  EXPECT_NEAR(out.y1, 60, 1e-6);
}

// When the clip fails the stroke is neither lost nor drawn at double width:
// the drawing falls back to the centre stroke at the layer's own weight,
// while try_stroke_outline reports the failure.
TEST(StrokeOutline, ClippingFailureDrawsTheCentreStroke) {
  const BezierPath shape = rect(0, 0, 100, 50);
  PathBooleanFn failing = [](const BezierPath&, const BezierPath&, geom::BooleanOp) {
    return std::expected<BezierPath, geom::BooleanError>(std::unexpected(geom::BooleanError{"boolean operation failed"}));
  };
  const BezierPath centred = stroke_outline(shape, props(10), true);
  for (StrokeAlign align : {StrokeAlign::Inside, StrokeAlign::Outside}) {
    SCOPED_TRACE(static_cast<int>(align));
    auto r = try_stroke_outline(shape, props(10, align), true, nullptr, failing);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, ::testing::HasSubstr("boolean operation failed"));
    const BezierPath drawn = stroke_outline(shape, props(10, align), true, nullptr, failing);
    EXPECT_EQ(drawn, centred);
    EXPECT_NEAR(area(drawn), 110 * 60 - 90 * 40, 1);
  }
  // A centre stroke needs no clipping and is unaffected.
  EXPECT_TRUE(try_stroke_outline(shape, props(10), true, nullptr, failing));

  // The same for a vector layer in per-vertex mode: its own joins stay.
  doc::VectorNetwork square = doc::VectorNetwork::from_points(
      std::vector<geom::Point>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
  square.vertices[2].join = StrokeJoin::Round;
  const BezierPath net_centred = stroke_outline(shape, props(10), true, &square);
  EXPECT_EQ(stroke_outline(shape, props(10, StrokeAlign::Inside), true, &square, failing), net_centred);
  EXPECT_FALSE(net_centred.empty());
}

TEST(StrokeOutline, CapMarkersOnOpenPaths) {
  struct Case {
    const char* name;
    double weight;
    StrokeCap cap;
    Extent marker;  // extent of the marker, the last subpath
  };
  const Case cases[] = {
      {"triangle, weight 2", 2, StrokeCap::TriangleArrow, {94, -3.6, 101, 3.6}},
      {"triangle, weight 4", 4, StrokeCap::TriangleArrow, {88, -7.2, 102, 7.2}},
      {"reversed triangle", 2, StrokeCap::ReversedTriangle, {94, -3.6, 100, 3.6}},
      {"circle", 2, StrokeCap::CircleFilled, {97.6, -2.4, 102.4, 2.4}},
      {"diamond", 2, StrokeCap::DiamondFilled, {97, -3, 103, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeProps s = props(c.weight);
    s.cap_end = c.cap;
    const BezierPath out = stroke_outline(line({0, 0}, {100, 0}), s, false);
    const auto parts = pieces(out);
    ASSERT_EQ(parts.size(), 2u);
    const Extent m = extent(parts[1]);
    EXPECT_NEAR(m.x0, c.marker.x0, 1e-9);
    EXPECT_NEAR(m.y0, c.marker.y0, 1e-9);
    EXPECT_NEAR(m.x1, c.marker.x1, 1e-9);
    EXPECT_NEAR(m.y1, c.marker.y1, 1e-9);
  }
  // A filled circle also rounds the stroke's own end.
  StrokeProps s = props(2);
  s.cap_end = StrokeCap::CircleFilled;
  EXPECT_NEAR(extent(pieces(stroke_outline(line({0, 0}, {100, 0}), s, false))[0]).x1, 101, 0.05);

  // The start marker points backwards; a line arrow is a stroked V.
  s.cap_end = StrokeCap::None;
  s.cap_start = StrokeCap::LineArrow;
  const auto parts = pieces(stroke_outline(line({0, 0}, {100, 0}), s, false));
  ASSERT_EQ(parts.size(), 2u);
  const Extent v = extent(parts[1]);
  EXPECT_NEAR(v.x0, -1, 0.05);
  EXPECT_NEAR(v.x1, 6 + 1, 0.05);
}

TEST(StrokeOutline, InteriorAndAlignmentRules) {
  StrokeProps arrows = props(2);
  arrows.cap_start = arrows.cap_end = StrokeCap::TriangleArrow;
  // Closed shapes get no markers.
  EXPECT_EQ(stroke_outline(rect(0, 0, 10, 10), arrows, true), stroke_outline(rect(0, 0, 10, 10), props(2), true));
  // Lines ignore the alignment.
  EXPECT_EQ(stroke_outline(line({0, 0}, {10, 0}), props(2, StrokeAlign::Inside), false),
            stroke_outline(line({0, 0}, {10, 0}), props(2), false));
}

TEST(StrokeOutline, ChoosesBrushProfileOrPlain) {
  const BezierPath path = line({0, 0}, {100, 0});
  StrokeProps plain = props(4);
  StrokeProps profiled = plain;
  profiled.width_profile = doc::WidthProfile{{{0.5, 2, 0}}};
  StrokeProps brushed = profiled;
  brushed.brush = doc::Brush{"dots", 1.5, 0, 0, 0, 0};
  StrokeProps unknown = plain;
  unknown.brush = doc::Brush{"Ink", 1.5, 0, 0, 0, 0};
  BezierPath too_long;  // more elements than the variable-width stroke takes
  too_long.move_to({0, 0});
  for (int i = 1; i <= 40'000; ++i) too_long.line_to({i * 1.0, (i % 2) * 1.0});

  EXPECT_NEAR(area(stroke_outline(path, plain, false)), 400, 1e-6);
  EXPECT_NEAR(area(stroke_outline(path, profiled, false)), 800, 1e-6);
  // Dots of the profile's mean width, 8, at 6 apart: they overlap into a row.
  const BezierPath dots = stroke_outline(path, brushed, false);
  EXPECT_EQ(subpaths(dots), 17u);
  EXPECT_NEAR(extent(dots).y1, 4, 1e-9);
  EXPECT_EQ(stroke_outline(path, unknown, false), plain_stroke(path, 4, plain));
  StrokeProps big_profile = profiled;
  EXPECT_EQ(stroke_outline(too_long, big_profile, false), plain_stroke(too_long, 4, big_profile));
}

// Vertices 0 (0,0) – 1 (50,0) – 2 (50,50), and 3 (0,100) – 4 (50,100).
doc::VectorNetwork network() {
  doc::VectorNetwork n;
  for (geom::Point p : {geom::Point{0, 0}, {50, 0}, {50, 50}, {0, 100}, {50, 100}}) {
    doc::Vertex v;
    v.x = p.x;
    v.y = p.y;
    n.vertices.push_back(v);
  }
  n.segments = {{0, 1, {}, {}}, {1, 2, {}, {}}, {3, 4, {}, {}}};
  return n;
}

BezierPath chain_path(geom::Point a, geom::Point b) { return line(a, b); }

TEST(StrokeOutline, PerVertexJoinsAndCaps) {
  doc::VectorNetwork net = network();
  net.vertices[1].join = StrokeJoin::Round;
  // The chains break at vertex 1, which has its own join.
  const NetworkStroke ns = network_stroke(net);
  ASSERT_EQ(ns.chains.size(), 3u);
  EXPECT_EQ(ns.chains[0].path, chain_path({0, 0}, {50, 0}));
  EXPECT_EQ(ns.chains[1].path, chain_path({50, 0}, {50, 50}));
  EXPECT_EQ(ns.degree, (std::vector<std::size_t>{1, 2, 1, 1, 1}));
  BezierPath whole = chain_path({0, 0}, {50, 0});
  whole.line_to({50, 50});
  whole.move_to({0, 100});
  whole.line_to({50, 100});

  StrokeProps s = props(10);
  s.join = StrokeJoin::Miter;
  const BezierPath out = stroke_outline(whole, s, false, &net);
  // Outer corner at vertex 1 is rounded (reach 5), not mitred (reach 5·√2).
  double reach = 0;
  for_each_point(out, [&](geom::Point p) {
    reach = std::max(reach, geom::dot(p - geom::Point{50, 0}, geom::Point{1, -1} / std::sqrt(2.0)));
  });
  EXPECT_NEAR(reach, 5, 0.06);
  // Three 50 × 10 bands, ending butt at vertex 1 (overlapping in a 5 × 5
  // square there), plus the elbow's rounded outer quarter of radius 5.
  EXPECT_NEAR(area(out), 3 * 500 - 25 + 25 * M_PI / 4, 0.5);

  // With dashes the per-vertex settings are ignored.
  StrokeProps dashed = s;
  dashed.dashes = {1000, 1};
  EXPECT_EQ(stroke_outline(whole, dashed, false, &net), plain_stroke(whole, 10, dashed));
}

TEST(StrokeOutline, PerVertexMarkers) {
  doc::VectorNetwork net = network();
  net.vertices[3].cap = StrokeCap::LineArrow;
  BezierPath whole = chain_path({0, 0}, {50, 0});
  whole.line_to({50, 50});
  whole.move_to({0, 100});
  whole.line_to({50, 100});
  StrokeProps s = props(2);
  s.cap_start = StrokeCap::TriangleArrow;
  const auto parts = pieces(stroke_outline(whole, s, false, &net));
  // Two chains, the layer's triangle on the first chain's start only, the
  // vertex's own line arrow on the second chain's start.
  ASSERT_EQ(parts.size(), 4u);
  const Extent triangle = extent(parts[2]);
  EXPECT_NEAR(triangle.x0, -1, 1e-9);
  const Extent arrow = extent(parts[3]);
  EXPECT_NEAR(arrow.x0, -1, 0.05);
  EXPECT_NEAR(arrow.y0, 100 - 0.7 * 6 - 1, 0.1);
}

// The network passed in is stroked as it draws: its corner radii rounded,
// its chains taken from it and its own joins applied.
TEST(StrokeOutline, PerVertexModeRoundsTheNetworksCorners) {
  // An open L: (0,0) – (100,0) – (100,100), the corner with radius 20.
  doc::VectorNetwork net =
      doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {100, 0}, {100, 100}}, false);
  net.vertices[1].radius = 20;
  net.vertices[0].join = StrokeJoin::Bevel;  // switches per-vertex mode on
  const BezierPath outline = line({0, 0}, {100, 0});  // not what per-vertex mode strokes
  StrokeProps s = props(2);
  s.join = StrokeJoin::Miter;
  const BezierPath out = stroke_outline(outline, s, false, &net);

  // The stroke follows the arc: nothing reaches the sharp corner, and the
  // arc's midpoint, 20·(1 − 1/√2) in from the corner on the diagonal, is covered.
  const Extent e = extent(out);
  EXPECT_NEAR(e.x1, 101, 0.05);
  EXPECT_NEAR(e.y1, 100, 0.05);
  double nearest = INFINITY;
  for_each_point(out, [&](geom::Point p) { nearest = std::min(nearest, geom::distance(p, {100, 0})); });
  const double inset = 20 * (1 - 1 / std::sqrt(2.0)) * std::sqrt(2.0);
  EXPECT_GT(nearest, inset - 1 - 0.1);
  EXPECT_TRUE(doc::fill_contains(out, doc::Winding::NonZero, geom::Point{100, 0} + geom::Point{-1, 1} * (inset / std::sqrt(2.0))));
  // Straight legs of 80 plus a quarter arc of radius 20, two units wide.
  EXPECT_NEAR(area(out), 2 * (80 + 80 + M_PI * 10), 1);

  // Without a vertex of its own the layer's outline path is stroked.
  net.vertices[0].join.reset();
  EXPECT_EQ(stroke_outline(outline, s, false, &net), stroke_outline(outline, s, false));
}

// A path past the plain stroke's step budget is drawn with coarser chords.
TEST(PlainStroke, OversizedPathIsDrawnCoarser) {
  BezierPath loops;
  loops.move_to({0, 0});
  for (int i = 0; i < 20; ++i) loops.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  ASSERT_GT(geom::flatten_step_count(loops, geom::kFlattenTolerance), kPlainStrokeStepBudget);
  for (const StrokeProps& s : {props(4), [] {
                                 StrokeProps d = props(4);
                                 d.dashes = {1e7, 1e7};
                                 return d;
                               }()}) {
    const BezierPath out = stroke_outline(loops, s, false);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(all_points_finite(out));
    const Extent e = extent(out);
    EXPECT_NEAR(e.y1, 0.75 * 9e8, 0.01 * 9e8);
    EXPECT_LT(out.elements.size(), 8 * kPlainStrokeStepBudget);
  }
}

// The parts of an outline, each as a path.
class PartsInPaths final : public OutlinePartsSink {
 public:
  void ring_part(std::span<const geom::Point> points, bool last) override {
    for (const geom::Point p : points) {
      if (open_) parts.back().line_to(p);
      else current().move_to(p);
      open_ = true;
    }
    if (last && open_) parts.back().close_path();
    if (last) open_ = false;
  }
  void path(const BezierPath& piece) override {
    BezierPath& to = current();
    to.elements.insert(to.elements.end(), piece.elements.begin(), piece.elements.end());
  }
  void end_part() override { ended_ = true; }
  std::vector<BezierPath> parts;

 private:
  BezierPath& current() {
    if (parts.empty() || ended_) parts.emplace_back();
    ended_ = false;
    return parts.back();
  }
  bool open_ = false;
  bool ended_ = false;
};

// An outline cut into parts of at most so many elements draws what the
// whole outline draws, each part filled on its own and all of them filled
// as one path alike (non-zero rule): a long open zigzag cut into runs, a
// closed polygon opened and cut, with miter, round and bevel joins and
// each kind of cap, and short subpaths packed whole into parts beside
// them, a closed one's hole kept with its outer ring.
TEST(PlainStroke, AnOutlineInPartsDrawsWhatTheWholeDraws) {
  BezierPath path;
  path.move_to({0, 0});
  for (int i = 1; i < 60; ++i) path.line_to({i * 3.0, i % 2 * 7.0 + (i % 7 == 0 ? -4 : 0)});
  path.move_to({10, 30});
  for (int i = 1; i < 40; ++i) {
    const double a = i * 0.157;
    path.line_to({60 + 40 * std::cos(a) * (i % 3 == 0 ? 0.7 : 1), 60 + 25 * std::sin(a)});
  }
  path.close_path();
  path.move_to({150, 40});
  path.curve_to({170, 20}, {190, 60}, {200, 40});
  path.move_to({120, 70});
  path.line_to({135, 70});
  path.line_to({135, 85});
  path.close_path();
  const struct {
    StrokeJoin join;
    StrokeCap cap;
  } styles[] = {{StrokeJoin::Miter, StrokeCap::None}, {StrokeJoin::Round, StrokeCap::Round},
                {StrokeJoin::Bevel, StrokeCap::Square}};
  for (const auto& style : styles) {
    StrokeProps s = props(3);
    s.join = style.join;
    s.cap_start = s.cap_end = style.cap;
    const BezierPath whole = plain_stroke(path, 3, s);
    for (std::size_t most : {40, 120, 100'000}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(style.join) << " " << most);
      PartsInPaths cut;
      plain_stroke_parts_to(cut, path, 3, s, most);
      ASSERT_FALSE(cut.parts.empty());
      if (most >= whole.elements.size()) EXPECT_EQ(cut.parts.size(), 1u);
      else EXPECT_GT(cut.parts.size(), 2u);
      BezierPath joined;
      std::vector<geom::BoxedPath> boxed;
      for (const BezierPath& part : cut.parts) {
        EXPECT_LE(part.elements.size(), most);
        joined.elements.insert(joined.elements.end(), part.elements.begin(), part.elements.end());
        boxed.emplace_back(part);
      }
      const geom::BoxedPath all(whole), together(joined);
      // A grid off the outlines' vertices, over all of them and around.
      int inside = 0;
      for (double y = -10.013; y < 100; y += 0.37) {
        for (double x = -10.007; x < 215; x += 0.41) {
          const geom::Point p{x, y};
          const bool in = all.winding_number(p) != 0;
          bool in_one = false;
          for (const geom::BoxedPath& part : boxed) in_one = in_one || part.winding_number(p) != 0;
          ASSERT_EQ(in_one, in) << x << " " << y;
          ASSERT_EQ(together.winding_number(p) != 0, in) << x << " " << y;
          inside += in;
        }
      }
      EXPECT_GT(inside, 1000);
    }
  }
}

// One buffer reused for outlines of different sizes, a bad weight and a
// dashed stroke among them, holds each time what a fresh outline holds:
// nothing of the one before is left in it.
TEST(PlainStroke, IntoAReusedBufferGivesTheSameOutline) {
  BezierPath open;
  open.move_to({0, 0});
  open.line_to({50, 10});
  StrokeProps dashed = props(2);
  dashed.dashes = {3, 2};
  const struct {
    BezierPath path;
    StrokeProps stroke;
  } cases[] = {{circle(400), props(3)}, {open, props(1)}, {circle(10), props(kNaN)}, {open, dashed},
               {circle(2), props(1)}};
  BezierPath room;
  for (const auto& c : cases) {
    plain_stroke_into(room, c.path, c.stroke.weight, c.stroke);
    EXPECT_EQ(room.elements, plain_stroke(c.path, c.stroke.weight, c.stroke).elements);
  }
}

TEST(PlainStroke, DashesJoinsAndCaps) {
  StrokeProps dashed = props(2);
  dashed.dashes = {4, 2};
  const BezierPath dashes = plain_stroke(line({0, 0}, {100, 0}), 2, dashed);
  EXPECT_EQ(subpaths(dashes), 17u);
  EXPECT_NEAR(area(dashes), 17 * 4 * 2, 1e-6);

  struct Case {
    const char* name;
    StrokeCap cap;
    double x0, x1;
  };
  const Case cases[] = {
      {"butt", StrokeCap::None, 0, 100},
      {"round", StrokeCap::Round, -1, 101},
      {"square", StrokeCap::Square, -1, 101},
      {"arrows are butt on the stroke", StrokeCap::TriangleArrow, 0, 100},
      {"filled circle is round", StrokeCap::CircleFilled, -1, 101},
      {"filled diamond is square", StrokeCap::DiamondFilled, -1, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeProps s = props(2);
    s.cap_start = s.cap_end = c.cap;
    const Extent e = extent(plain_stroke(line({0, 0}, {100, 0}), 2, s));
    EXPECT_NEAR(e.x0, c.x0, 0.05);
    EXPECT_NEAR(e.x1, c.x1, 0.05);
  }
}

TEST(PlainStroke, HostileInputStaysBounded) {
  StrokeProps tiny = props(1);
  tiny.dashes = {0.006, 0.006};
  StrokeProps ones = props(1);
  ones.dashes = {1, 1};
  StrokeProps nan_miter = props(1);
  nan_miter.miter_limit = kNaN;
  BezierPath curvy;
  curvy.move_to({0, 0});
  for (int i = 0; i < 50; ++i) curvy.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  struct Case {
    const char* name;
    BezierPath path;
    StrokeProps stroke;
    bool drawn;
  };
  const Case cases[] = {
      {"huge length, tiny dashes", line({0, 0}, {9e8, 0}), tiny, true},
      {"dashes whose count would explode", line({0, 0}, {39'999, 0}), ones, true},
      {"dashes under the limit", line({0, 0}, {19'999, 0}), ones, true},
      {"NaN miter limit", rect(0, 0, 10, 10), nan_miter, true},
      {"NaN coordinates", line({0, 0}, {kNaN, 0}), props(1), false},
      {"too many curve points: drawn coarser", curvy, props(1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BezierPath out = plain_stroke(c.path, c.stroke.weight, c.stroke);
    EXPECT_EQ(!out.empty(), c.drawn);
    EXPECT_TRUE(all_points_finite(out));
    EXPECT_LE(subpaths(out), kMaxDashes);
  }
}

}  // namespace
}  // namespace sketvane::pathops
