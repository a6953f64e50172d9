#include "geom/path_boolean.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <variant>
#include <vector>

#include "geom/clipper_grid_p.hpp"

namespace sketvane::geom {
namespace {

BezierPath rect(double x0, double y0, double x1, double y1, bool reversed = false) {
  BezierPath p;
  p.move_to({x0, y0});
  if (reversed) {
    p.line_to({x0, y1});
    p.line_to({x1, y1});
    p.line_to({x1, y0});
  } else {
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
  }
  p.close_path();
  return p;
}

BezierPath join(BezierPath a, const BezierPath& b) {
  a.elements.insert(a.elements.end(), b.elements.begin(), b.elements.end());
  return a;
}

double area(const std::expected<BezierPath, BooleanError>& r, FillRule rule = FillRule::NonZero) {
  EXPECT_TRUE(r.has_value());
  if (!r) return -1;
  auto a = filled_area(*r, rule);
  EXPECT_TRUE(a.has_value());
  return a.value_or(-1);
}

TEST(PathBoolean, DegenerateInputs) {
  BezierPath bowtie;
  bowtie.move_to({0, 0});
  bowtie.line_to({10, 10});
  bowtie.line_to({10, 0});
  bowtie.line_to({0, 10});
  bowtie.close_path();
  BezierPath sliver;  // zero area, collinear points
  sliver.move_to({0, 0});
  sliver.line_to({10, 0});
  sliver.line_to({20, 0});
  sliver.close_path();
  const BezierPath big = rect(-100, -100, 100, 100);
  const BezierPath sq = rect(0, 0, 10, 10);

  struct Case {
    const char* name;
    BezierPath a, b;
    BooleanOp op;
    FillRule rule;
    double expected;
  };
  const Case cases[] = {
      {"shared edge: intersection", sq, rect(10, 0, 20, 10), BooleanOp::Intersect, FillRule::NonZero, 0},
      {"shared edge: union", sq, rect(10, 0, 20, 10), BooleanOp::Union, FillRule::NonZero, 200},
      {"coincident: intersection", sq, sq, BooleanOp::Intersect, FillRule::NonZero, 100},
      {"coincident: difference", sq, sq, BooleanOp::Difference, FillRule::NonZero, 0},
      {"coincident, opposite direction: union", sq, rect(0, 0, 10, 10, true), BooleanOp::Union, FillRule::NonZero, 100},
      {"partly shared edge: intersection", sq, rect(5, 0, 15, 10), BooleanOp::Intersect, FillRule::NonZero, 50},
      {"partly shared edge: xor", sq, rect(5, 0, 15, 10), BooleanOp::Xor, FillRule::NonZero, 100},
      {"corners touch: intersection", sq, rect(10, 10, 20, 20), BooleanOp::Intersect, FillRule::NonZero, 0},
      {"corners touch: union", sq, rect(10, 10, 20, 20), BooleanOp::Union, FillRule::NonZero, 200},
      {"overlapping rings, non-zero", join(sq, rect(5, 5, 15, 15)), big, BooleanOp::Intersect, FillRule::NonZero, 175},
      {"overlapping rings, even-odd", join(sq, rect(5, 5, 15, 15)), big, BooleanOp::Intersect, FillRule::EvenOdd, 150},
      {"reversed inner ring is a hole", join(sq, rect(2, 2, 8, 8, true)), big, BooleanOp::Intersect, FillRule::NonZero, 64},
      {"same-direction inner ring is no hole", join(sq, rect(2, 2, 8, 8)), big, BooleanOp::Intersect, FillRule::NonZero, 100},
      {"self-intersecting bowtie", bowtie, big, BooleanOp::Intersect, FillRule::NonZero, 50},
      {"zero-area part", join(sliver, sq), sq, BooleanOp::Intersect, FillRule::NonZero, 100},
      {"empty operand", sq, BezierPath{}, BooleanOp::Difference, FillRule::NonZero, 100},
      {"only a flat sliver", sliver, BezierPath{}, BooleanOp::Union, FillRule::NonZero, 0},
      {"flat slivers only", sliver, sliver, BooleanOp::Intersect, FillRule::NonZero, 0},
      {"open subpath is closed", [] { BezierPath p; p.move_to({0, 0}); p.line_to({10, 0}); p.line_to({10, 10}); return p; }(),
       big, BooleanOp::Intersect, FillRule::NonZero, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(area(path_boolean(c.a, c.b, c.op, c.rule)), c.expected, 1e-6);
  }
}

TEST(PathBoolean, CurvesAreFlattenedWithinTolerance) {
  // A circle of radius 50 from four cubic quarter arcs, minus its right half.
  const double k = 0.5522847498 * 50;
  BezierPath circle;
  circle.move_to({50, 0});
  circle.curve_to({50, k}, {k, 50}, {0, 50});
  circle.curve_to({-k, 50}, {-50, k}, {-50, 0});
  circle.curve_to({-50, -k}, {-k, -50}, {0, -50});
  circle.curve_to({k, -50}, {50, -k}, {50, 0});
  circle.close_path();
  const double full = M_PI * 2500;
  auto a = filled_area(circle);
  ASSERT_TRUE(a);
  EXPECT_NEAR(*a, full, full * 1e-3);
  EXPECT_NEAR(area(path_boolean(circle, rect(0, -60, 60, 60), BooleanOp::Difference)), full / 2, full * 1e-3);
}

TEST(PathBoolean, RefusesUnusableInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BezierPath bad = rect(0, 0, nan, 10);
  BezierPath huge = rect(0, 0, 1e9, 10);
  BezierPath curvy;  // far more chords than the budget allows
  curvy.move_to({0, 0});
  for (int i = 0; i < 50; ++i) curvy.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  const BezierPath sq = rect(0, 0, 10, 10);
  struct Case {
    const char* name;
    BezierPath a, b;
    const char* message;
  };
  const Case cases[] = {
      {"not a number", bad, sq, "path has coordinates that are not finite or too large"},
      {"too large, second operand", sq, huge, "path has coordinates that are not finite or too large"},
      {"too many points", curvy, sq, "path is too complex for a boolean operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = path_boolean(c.a, c.b, BooleanOp::Union);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_FALSE(filled_area(bad));
  // Coordinates just below the limit still work.
  EXPECT_NEAR(area(path_boolean(rect(0, 0, 999'999'999, 1000), sq, BooleanOp::Union)), 999'999'999.0 * 1000, 1e6);
}

// A chain of steps must give, step by step, what path_boolean gives for the
// path so far and the next operand: the same elements, the same errors.
// Operands are random polygons (self-crossing ones too), curved rings and
// rectangles, near and far so that the grid's scale changes along a chain;
// a few are unusable.
TEST(BooleanChain, EveryStepIsThePlainBoolean) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BezierPath curvy;  // far more chords than the budget allows
  curvy.move_to({0, 0});
  for (int i = 0; i < 50; ++i) curvy.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  auto operand = [&](double reach) {
    BezierPath p;
    const double cx = (unit(rng) - 0.5) * reach;
    const double cy = (unit(rng) - 0.5) * reach;
    const double r = reach * (0.05 + 0.3 * unit(rng));
    const int rings = 1 + static_cast<int>(unit(rng) * 2);
    for (int ring = 0; ring < rings; ++ring) {
      const double s = ring == 0 ? 1.0 : 0.4;
      const int kind = static_cast<int>(unit(rng) * 3);
      if (kind == 0) {
        p.move_to({cx - r * s, cy - r * s});
        p.line_to({cx + r * s, cy - r * s});
        p.line_to({cx + r * s, cy + r * s});
        p.line_to({cx - r * s, cy + r * s});
      } else if (kind == 1) {
        const int n = 3 + static_cast<int>(unit(rng) * 9);
        auto corner = [&] {
          return Point{cx + r * s * (unit(rng) - 0.5) * 2, cy + r * s * (unit(rng) - 0.5) * 2};
        };
        p.move_to(corner());
        for (int i = 1; i < n; ++i) p.line_to(corner());
      } else {
        const double k = 0.5522847498 * r * s;
        p.move_to({cx + r * s, cy});
        p.curve_to({cx + r * s, cy + k}, {cx + k, cy + r * s}, {cx, cy + r * s});
        p.curve_to({cx - k, cy + r * s}, {cx - r * s, cy + k}, {cx - r * s, cy});
        p.quad_to({cx - r * s, cy - r * s}, {cx, cy - r * s});
      }
      p.close_path();
    }
    return p;
  };
  const BooleanOp ops[] = {BooleanOp::Union, BooleanOp::Intersect, BooleanOp::Difference, BooleanOp::Xor};
  int combined = 0;  // steps after the first that gave a path: the ones that start from the grid
  for (int chain_no = 0; chain_no < 40; ++chain_no) {
    SCOPED_TRACE(chain_no);
    const FillRule rule = chain_no % 3 == 2 ? FillRule::EvenOdd : FillRule::NonZero;
    const double tolerance = chain_no % 5 == 4 ? 0.5 : kBooleanTolerance;
    // Growing beyond a thousand units coarsens the grid; shrinking from far
    // leaves the path so far to set it.
    const bool grows = chain_no % 4 == 3;
    const bool shrinks = chain_no % 4 == 1;
    double reach = shrinks ? 2e6 : chain_no % 2 == 0 ? 200 : 900;
    BezierPath plain = operand(reach);
    BooleanChain chain(plain);
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(step);
      if (step % 3 == 2) reach = grows ? reach * 40 : shrinks ? reach / 40 : reach;
      BezierPath next = operand(reach);
      if (chain_no == 7 && step == 3) next = rect(0, 0, nan, 10);
      if (chain_no == 11 && step == 5) next = rect(0, 0, 1e9, 10);
      if (chain_no == 13 && step == 4) next = curvy;
      const BooleanOp op = ops[static_cast<std::size_t>(unit(rng) * 4)];
      auto expected = path_boolean(plain, next, op, rule, tolerance);
      auto error = chain.apply(next, op, rule, tolerance);
      ASSERT_EQ(error.has_value(), !expected.has_value());
      if (error) {
        EXPECT_EQ(*error, expected.error());
      } else {
        plain = std::move(*expected);
        if (step > 0) ++combined;
      }
      ASSERT_EQ(chain.path().elements, plain.elements);
    }
  }
  EXPECT_GT(combined, 200);
}


// The length of a path's lines (its outline, as the booleans give it).
double outline_length(const BezierPath& path) {
  double length = 0;
  Point pen{0, 0};
  Point start{0, 0};
  for (const PathEl& el : path.elements) {
    if (const auto* m = std::get_if<MoveTo>(&el)) {
      start = pen = m->p;
    } else if (const auto* l = std::get_if<LineTo>(&el)) {
      length += std::hypot(l->p.x - pen.x, l->p.y - pen.y);
      pen = l->p;
    } else {
      length += std::hypot(start.x - pen.x, start.y - pen.y);
      pen = start;
    }
  }
  return length;
}

double reach_of(const BezierPath& path) {
  double m = 0;
  for (const PathEl& el : path.elements) {
    std::visit(
        [&](const auto& e) {
          if constexpr (requires { e.p; }) m = std::max({m, std::fabs(e.p.x), std::fabs(e.p.y)});
        },
        el);
  }
  return m;
}

// Runs of operands under one operator, each combined in one go, must cover
// what the steps one after another cover: the region between the two
// results has at most the area of a grid unit along both outlines (the
// crossings are put on the grid once instead of at each step, and at the
// run's coarsest scale), and the errors are the same. The operands cross
// themselves and each other, are curved, touch along edges and at corners,
// nest (holes, and rings winding twice), lie near and far so the grid's
// scale changes within a run; some are unusable or over the point budget,
// and one run is over the budget only as a whole.
TEST(BooleanChain, RunsCoverWhatTheStepsCover) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BezierPath curvy;  // far more chords than the budget allows
  curvy.move_to({0, 0});
  for (int i = 0; i < 50; ++i) curvy.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  // A square of 350,000 lines along its edges (the clipper keeps 4 of them):
  // three fit the budget only one step at a time.
  BezierPath stairs;
  stairs.move_to({0, 0});
  for (int side = 0; side < 4; ++side) {
    for (int i = 1; i <= 87'500; ++i) {
      const double t = i / 875.0;
      stairs.line_to(side == 0 ? Point{t, 0} : side == 1 ? Point{100, t} : side == 2 ? Point{100 - t, 100} : Point{0, 100 - t});
    }
  }
  stairs.close_path();
  auto operand = [&](double reach) {
    BezierPath p;
    const double cx = (unit(rng) - 0.5) * reach;
    const double cy = (unit(rng) - 0.5) * reach;
    const double r = reach * (0.05 + 0.3 * unit(rng));
    const int rings = 1 + static_cast<int>(unit(rng) * 2);
    for (int ring = 0; ring < rings; ++ring) {
      const double s = ring == 0 ? 1.0 : 0.4;
      const bool reversed = unit(rng) < 0.5;
      const int kind = static_cast<int>(unit(rng) * 4);
      if (kind == 0) {
        p = join(std::move(p), rect(cx - r * s, cy - r * s, cx + r * s, cy + r * s, reversed));
      } else if (kind == 1) {
        const int n = 3 + static_cast<int>(unit(rng) * 9);
        auto corner = [&] {
          return Point{cx + r * s * (unit(rng) - 0.5) * 2, cy + r * s * (unit(rng) - 0.5) * 2};
        };
        p.move_to(corner());
        for (int i = 1; i < n; ++i) p.line_to(corner());
        p.close_path();
      } else if (kind == 2) {
        const double k = 0.5522847498 * r * s * (reversed ? -1 : 1);
        const double e = r * s * (reversed ? -1 : 1);
        p.move_to({cx + r * s, cy});
        p.curve_to({cx + r * s, cy + k}, {cx + k, cy + e}, {cx, cy + e});
        p.curve_to({cx - k, cy + e}, {cx - r * s, cy + k}, {cx - r * s, cy});
        p.quad_to({cx - r * s, cy - e}, {cx, cy - e});
        p.close_path();
      } else {
        // Squares on a grid of whole units: they share edges and corners
        // with each other and with other operands of this kind.
        const double u = std::max(1.0, std::round(r / 4));
        const double x = std::round(cx / u) * u;
        const double y = std::round(cy / u) * u;
        for (int i = 0; i < 3; ++i) {
          const double dx = u * static_cast<int>(unit(rng) * 3);
          const double dy = u * static_cast<int>(unit(rng) * 3);
          p = join(std::move(p), rect(x + dx, y + dy, x + dx + u, y + dy + u, reversed));
        }
      }
    }
    return p;
  };
  const BooleanOp ops[] = {BooleanOp::Union, BooleanOp::Intersect, BooleanOp::Difference, BooleanOp::Xor};
  // A run's operands made regions at once, each on a thread of its own and
  // begun last first: the same points and errors as one after another.
  const ForEachIndex at_once = [](std::size_t count, const std::function<void(std::size_t)>& body) {
    std::vector<std::thread> threads;
    for (std::size_t i = count; i-- > 0;) threads.emplace_back(body, i);
    for (std::thread& thread : threads) thread.join();
  };
  int compared = 0;  // runs of two or more operands that gave a path
  for (int chain_no = 0; chain_no < 48; ++chain_no) {
    SCOPED_TRACE(chain_no);
    const FillRule rule = chain_no % 3 == 2 ? FillRule::EvenOdd : FillRule::NonZero;
    const double tolerance = chain_no % 5 == 4 ? 0.5 : kBooleanTolerance;
    const bool grows = chain_no % 4 == 3;
    const bool shrinks = chain_no % 4 == 1;
    double reach = shrinks ? 2e6 : chain_no % 2 == 0 ? 200 : 900;
    const BezierPath first = chain_no == 20 ? stairs : operand(reach);
    BooleanChain steps(first);
    BooleanChain runs(first);
    BooleanChain spread(first);
    double coarsest = 0;  // the largest reach so far: the grid's coarsest unit
    for (int run_no = 0; run_no < 4; ++run_no) {
      SCOPED_TRACE(run_no);
      const BooleanOp op = chain_no == 20 ? BooleanOp::Union : ops[static_cast<std::size_t>(unit(rng) * 4)];
      std::vector<BezierPath> run(1 + static_cast<std::size_t>(unit(rng) * 4));
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i % 2 == 1) reach = grows ? reach * 40 : shrinks ? reach / 40 : reach;
        run[i] = operand(reach);
      }
      if (chain_no == 7 && run_no == 1) run.back() = rect(0, 0, nan, 10);
      if (chain_no == 11 && run_no == 2) run.front() = rect(0, 0, 1e9, 10);
      if (chain_no == 13 && run_no == 1) run.back() = curvy;
      if (chain_no == 20 && run_no == 0) run = {stairs, stairs};
      std::optional<BooleanError> expected;
      for (const BezierPath& b : run) {
        if ((expected = steps.apply(b, op, rule, tolerance))) break;
      }
      const auto error = runs.apply_run(run, op, rule, tolerance);
      EXPECT_EQ(spread.apply_run(run, op, rule, tolerance, at_once), error);
      EXPECT_EQ(spread.path(), runs.path());
      ASSERT_EQ(error.has_value(), expected.has_value());
      if (error) {
        EXPECT_EQ(*error, *expected);
        break;
      }
      coarsest = std::max({coarsest, reach_of(steps.path()), reach_of(runs.path())});
      for (const BezierPath& b : run) coarsest = std::max(coarsest, reach_of(b));
      const double grid_unit = 1 / detail::grid_scale(coarsest);
      auto between = path_boolean(steps.path(), runs.path(), BooleanOp::Xor);
      ASSERT_TRUE(between.has_value());
      const double outline = outline_length(steps.path()) + outline_length(runs.path());
      const auto area_between = filled_area(*between);
      ASSERT_TRUE(area_between.has_value());
      EXPECT_LE(*area_between, grid_unit * outline + 1e-9)
          << "op " << static_cast<int>(op) << ", " << run.size() << " operands";
      if (run.size() > 1) ++compared;
    }
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace sketvane::geom
