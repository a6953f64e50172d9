/*
 * Checks brush outlines by measuring their geometry instead of comparing them with stored paths.
 * Most tests stroke a straight horizontal line, where stamp centres and widths can be worked out
 * by hand from the weight, spacing and seed. Scattered brushes are split into one piece per stamp,
 * and stretched ones are judged by their extent. The last test covers extreme paths and weights,
 * telling apart a stroke without an outline from one whose outline may be empty.
 */
#include "pathops/brush.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pathops/test_support.hpp"

namespace sketvane::pathops {
namespace {

using doc::Brush;
using doc::StrokeProps;
using geom::BezierPath;
using namespace pathops::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The defaults have no jitter or scatter, so stamps are evenly spaced, equal in size and on the
// path.
Brush brush(const char* preset, double spacing = 1.5, double size_jitter = 0, double rotation_jitter = 0,
            double scatter = 0, std::uint32_t seed = 0) {
  return Brush{preset, spacing, size_jitter, rotation_jitter, scatter, seed};
}

// The middle of each piece's bounding box, which is the stamp's centre for a symmetric tip such as
// dots.
std::vector<geom::Point> centres(const BezierPath& p) {
  std::vector<geom::Point> out;
  for (const BezierPath& part : pieces(p)) {
    const Extent e = extent(part);
    out.push_back({(e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2});
  }
  return out;
}

TEST(BrushPresets, LookupIsExact) {
  EXPECT_EQ(brush_preset_by_name("ink")->label, "Ink");
  EXPECT_TRUE(brush_preset_by_name("dots")->scattered);
  EXPECT_FALSE(brush_preset_by_name("taper")->scattered);
  EXPECT_FALSE(brush_preset_by_name("Ink"));
  EXPECT_FALSE(brush_preset_by_name(""));
  // An unknown preset must give nullopt, not an empty path.
  EXPECT_FALSE(brush_stroke(line({0, 0}, {100, 0}), 4, StrokeProps{}, brush("Ink")));
  for (const BrushPreset& p : kBrushPresets) EXPECT_FALSE(brush_tip(p.id).empty()) << p.id;
}

TEST(BrushStroke, DotsAlongALine) {
  auto r = brush_stroke(line({0, 0}, {100, 0}), 4, StrokeProps{}, brush("dots"));
  ASSERT_TRUE(r);
  const auto c = centres(*r);
  // The step is 1.5 * 4 = 6 and the first centre is at 3, so the 17th is at 99 and the next, at
  // 105, is past the end.
  ASSERT_EQ(c.size(), 17u);
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_NEAR(c[i].x, 3 + 6.0 * i, 1e-9);
    EXPECT_NEAR(c[i].y, 0, 1e-9);
  }
  // The dot tip is 1 across, so its width equals the weight.
  const Extent first = extent(pieces(*r)[0]);
  EXPECT_NEAR(first.x1 - first.x0, 4, 1e-9);
}

TEST(BrushStroke, ClampedSettingsActAsTheirLimits) {
  const BezierPath path = line({0, 0}, {100, 0});
  struct Case {
    const char* name;
    Brush given;
    Brush same_as;
  };
  const Case cases[] = {
      {"spacing 0 acts as 0.1", brush("dots", 0), brush("dots", 0.1)},
      {"spacing NaN acts as 1.5", brush("dots", kNaN), brush("dots", 1.5)},
      {"scatter 10 acts as 4", brush("stars", 1.5, 0, 0, 10, 7), brush("stars", 1.5, 0, 0, 4, 7)},
      {"jitters above 1 act as 1", brush("leaves", 1.5, 5, 5, 0, 3), brush("leaves", 1.5, 1, 1, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact equality is right here: once the settings are clamped, both sides run the same
    // arithmetic on the same numbers.
    EXPECT_EQ(brush_stroke(path, 4, StrokeProps{}, c.given), brush_stroke(path, 4, StrokeProps{}, c.same_as));
  }
}

TEST(BrushStroke, SeededStampsAreReproducible) {
  const BezierPath path = line({0, 0}, {200, 0});
  const Brush a = brush("confetti", 1.5, 0.5, 0.5, 1, 42);
  Brush b = a;
  b.seed = 43;
  EXPECT_EQ(brush_stroke(path, 4, StrokeProps{}, a), brush_stroke(path, 4, StrokeProps{}, a));
  // The two brushes differ in nothing but the seed.
  EXPECT_NE(brush_stroke(path, 4, StrokeProps{}, a), brush_stroke(path, 4, StrokeProps{}, b));
  // Without jitter or scatter the seed does not matter.
  EXPECT_EQ(brush_stroke(path, 4, StrokeProps{}, brush("dots", 1.5, 0, 0, 0, 1)),
            brush_stroke(path, 4, StrokeProps{}, brush("dots", 1.5, 0, 0, 0, 2)));
  // Numbers stay in −1..1 and differ between streams.
  for (std::uint64_t i = 0; i < 1000; ++i) {
    const StampNumbers n = stamp_numbers(i, 9);
    for (double v : {n.rotation, n.scatter, n.size}) {
      EXPECT_GE(v, -1);
      // The upper bound is exclusive: the largest value lies just below 1.
      EXPECT_LT(v, 1);
    }
  }
  // Guards against the numbers of one stamp being copies of each other, which would tie its
  // rotation to its size.
  EXPECT_NE(stamp_numbers(5, 0).rotation, stamp_numbers(5, 0).size);
}

TEST(BrushStroke, StampCountIsBounded) {
  // Spacing alone would ask for 1,000,000 stamps. The limit widens the step to 1,000,000 / 5000 =
  // 200, so the centres start at 100 and 300.
  auto r = brush_stroke(line({0, 0}, {1'000'000, 0}), 1, StrokeProps{}, brush("dots", 1));
  ASSERT_TRUE(r);
  const auto c = centres(*r);
  ASSERT_EQ(c.size(), 5000u);
  EXPECT_NEAR(c[0].x, 100, 1e-6);
  EXPECT_NEAR(c[1].x, 300, 1e-6);
}

TEST(BrushStroke, CounterRunsOnAcrossSubpaths) {
  BezierPath two = line({0, 0}, {10, 0});
  two.move_to({0, 50});
  two.line_to({10, 50});
  const Brush scattered = brush("dots", 1, 0, 0, 1, 11);
  // If the counter restarted at each subpath, the second five stamps would repeat the sideways
  // offsets of the first five.
  auto r = brush_stroke(two, 2, StrokeProps{}, scattered);
  ASSERT_TRUE(r);
  const auto c = centres(*r);
  ASSERT_EQ(c.size(), 10u);  // 5 per subpath, at 1, 3, 5, 7, 9
  for (std::size_t i = 0; i < c.size(); ++i) {
    const double base_y = i < 5 ? 0 : 50;
    EXPECT_NEAR(c[i].x, 1 + 2.0 * (i % 5), 1e-9);
    // Sideways by the stamp's own number: stamp 5 opens the second subpath.
    EXPECT_NEAR(c[i].y, base_y + stamp_numbers(i, 11).scatter * 1 * 2, 1e-9);
  }
}

TEST(BrushStroke, StretchedTips) {
  // A closed square: the taper starts and ends, pointed, at its first point.
  auto taper = brush_stroke(rect(0, 0, 100, 100), 10, StrokeProps{}, brush("taper"));
  ASSERT_TRUE(taper);
  ASSERT_FALSE(taper->empty());
  // Exact, because the tip's first point has y = 0 and so no offset from the path.
  EXPECT_EQ(std::get<geom::MoveTo>(taper->elements.front()).p, (geom::Point{0, 0}));
  bool back_at_start = false;
  for_each_point(*taper, [&](geom::Point p) { back_at_start |= geom::distance(p, {0, 0}) < 1e-9; });
  EXPECT_TRUE(back_at_start);

  // On a straight line the taper is a lens 0.75 widths wide at its middle.
  auto lens = brush_stroke(line({0, 0}, {100, 0}), 10, StrokeProps{}, brush("taper"));
  const Extent e = extent(*lens);
  // The tip tolerance of 0.002 is 0.02 units at weight 10, on either side, which 0.05 leaves room
  // for.
  EXPECT_NEAR(e.y1 - e.y0, 7.5, 0.05);
  EXPECT_NEAR(e.x0, 0, 1e-9);
  EXPECT_NEAR(e.x1, 100, 1e-9);

  // A width profile scales a stretched brush by its mean width: (1, 3) → 2.
  StrokeProps profiled;
  profiled.width_profile = doc::WidthProfile{{{0.5, 2, 0.5}}};
  // The ribbon is at its full width of 1 at both ends, so weight 10 at mean width 2 spans 20.
  const Extent wide = extent(*brush_stroke(line({0, 0}, {100, 0}), 10, profiled, brush("ribbon")));
  EXPECT_NEAR(wide.y1 - wide.y0, 20, 1e-6);
  const Extent dot = extent(pieces(*brush_stroke(line({0, 0}, {100, 0}), 10, profiled, brush("dots")))[0]);
  EXPECT_NEAR(dot.y1 - dot.y0, 20, 1e-6);
}

TEST(BrushStroke, HostileInputStaysBounded) {
  BezierPath huge;
  huge.move_to({0, 0});
  // Finite, but so long that flattening is expected to give nothing.
  huge.line_to({2e9, 0});
  BezierPath many;  // 20,000 tiny subpaths, each bent with the whole tip
  // The ink tip has over 130 elements, so 20,000 copies pass the limit of 1,000,000. Stamped, the
  // total length of 10,000 makes the step 2, whose first position at 1 lies beyond each 0.5 long
  // subpath: an empty outline, well within the limit.
  for (int i = 0; i < 20'000; ++i) {
    many.move_to({0, i * 1.0});
    many.line_to({0.5, i * 1.0});
  }
  struct Case {
    const char* name;
    BezierPath path;
    double weight;
    Brush b;
    // Whether a result comes back at all; an empty path counts as true.
    bool outlined;
  };
  const Case cases[] = {
      {"unusable path", huge, 1, brush("dots"), false},
      {"NaN weight", line({0, 0}, {10, 0}), kNaN, brush("dots"), true},
      {"huge weight", line({0, 0}, {10, 0}), 1e300, brush("dots"), true},
      {"many subpaths, stretched", many, 1, brush("ink"), false},
      {"many subpaths, stamped", many, 0.01, brush("stars"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = brush_stroke(c.path, c.weight, StrokeProps{}, c.b);
    ASSERT_EQ(r.has_value(), c.outlined);
    if (!r) continue;
    EXPECT_TRUE(all_points_finite(*r));
    EXPECT_LE(r->size(), kMaxBrushElements);
  }
}

}  // namespace
}  // namespace sketvane::pathops
