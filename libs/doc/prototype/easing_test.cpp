/*
 * Checks the timing curves by their end points, by known values on the way, and by comparing
 * curves that should behave alike. every_curve feeds the tests of what must hold for all kinds;
 * the other tests carry their own tables. Parameter limits are tested indirectly: an out-of-range
 * curve must give exactly the values of the curve it is reduced to. The spring tests also look at
 * the shape of the motion, sampling it for overshoot and settling.
 */
#include "doc/prototype/easing.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Named {
  std::string name;
  Easing easing;
};

// Has at least one entry for each kind, plus harder parameters: Bezier heights outside 0..1, a
// spring that never decays and one whose numbers are all replaced by defaults. A new kind must be
// added by hand to be covered.
std::vector<Named> every_curve() {
  return {
      {"linear", {Easing::Linear{}}},
      {"easeIn", {Easing::EaseIn{}}},
      {"easeOut", {Easing::EaseOut{}}},
      {"easeInOut", {Easing::EaseInOut{}}},
      {"easeInBack", {Easing::EaseInBack{}}},
      {"easeOutBack", {Easing::EaseOutBack{}}},
      {"easeInOutBack", {Easing::EaseInOutBack{}}},
      {"gentle", {Easing::Gentle{}}},
      {"quick", {Easing::Quick{}}},
      {"bouncy", {Easing::Bouncy{}}},
      {"slow", {Easing::Slow{}}},
      {"customBezier", {Easing::CustomBezier{0.25, 0.1, 0.25, 1}}},
      {"customBezier overshoot", {Easing::CustomBezier{0.3, -2, 0.7, 3}}},
      {"customSpring", {Easing::CustomSpring{2, 250, 8}}},
      {"customSpring no damping", {Easing::CustomSpring{1, 100, 0}}},
      {"customSpring all NaN", {Easing::CustomSpring{nan, nan, nan}}},
  };
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (const auto& [name, easing] : every_curve()) {
    SCOPED_TRACE(name);
    // The custom Bezier reaches its ends only to the precision of its bisection.
    EXPECT_NEAR(Easing::value_at(easing, 0), 0, 1e-12);
    EXPECT_NEAR(Easing::value_at(easing, 1), 1, 1e-12);
    // Out of range and non-finite times.
    EXPECT_EQ(Easing::value_at(easing, -5), Easing::value_at(easing, 0));
    EXPECT_EQ(Easing::value_at(easing, 7), Easing::value_at(easing, 1));
    EXPECT_EQ(Easing::value_at(easing, nan), Easing::value_at(easing, 1));
    EXPECT_EQ(Easing::value_at(easing, inf), Easing::value_at(easing, 1));
    // Minus infinity counts as the end, unlike -5, because value_at tests for finite times before
    // clamping.
    EXPECT_EQ(Easing::value_at(easing, -inf), Easing::value_at(easing, 1));
    // Repeated adding of 0.01 gathers rounding error, so this samples the inside of the range; the
    // exact ends are checked above.
    for (double t = 0; t <= 1; t += 0.01) EXPECT_TRUE(std::isfinite(Easing::value_at(easing, t))) << t;
  }
}

TEST(Easing, PlainKindsByTheirPlace) {
  for (std::size_t i = 0; i <= 10; ++i) {
    const std::optional<Easing> e = plain_easing(i);
    ASSERT_TRUE(e) << i;
    // Fails if the switch in plain_easing and the variant's alternatives get out of step.
    EXPECT_EQ(e->value.index(), i);
  }
  EXPECT_FALSE(plain_easing(11)) << "the custom kinds have parameters";
  EXPECT_FALSE(plain_easing(12));
  EXPECT_FALSE(plain_easing(99));
}

TEST(Easing, ValuesOnTheWay) {
  struct Case {
    std::string name;
    Easing easing;
    double t;
    double expected;
    // 0 demands the exact value; the 1e-6 rows have expected values written to seven decimals.
    double tolerance;
  };
  // The polynomial rows can be worked by hand: easeInBack at 0.2 is 2.70158 * 0.008 - 1.70158 *
  // 0.04 = -0.0464506, and easeOutBack at 0.8 mirrors it above 1. Equal x and y control values
  // make both cubics the same, so that Bezier returns its input. The spring rows depend on the
  // settle time, so a change to its factors or limits moves them.
  const std::vector<Case> cases = {
      {"linear", {Easing::Linear{}}, 0.3, 0.3, 0},
      {"easeIn", {Easing::EaseIn{}}, 0.5, 0.125, 1e-15},
      {"easeOut", {Easing::EaseOut{}}, 0.5, 0.875, 1e-15},
      {"easeInOut first half", {Easing::EaseInOut{}}, 0.25, 0.0625, 1e-15},
      {"easeInOut middle is exact", {Easing::EaseInOut{}}, 0.5, 0.5, 0},
      {"easeInOut second half", {Easing::EaseInOut{}}, 0.75, 0.9375, 1e-15},
      {"easeInBack dips below 0", {Easing::EaseInBack{}}, 0.2, -0.0464506, 1e-6},
      {"easeOutBack overshoots", {Easing::EaseOutBack{}}, 0.8, 1.0464506, 1e-6},
      {"easeInOutBack first half", {Easing::EaseInOutBack{}}, 0.25, -0.0996818, 1e-6},
      {"easeInOutBack middle", {Easing::EaseInOutBack{}}, 0.5, 0.5, 1e-12},
      {"easeInOutBack second half", {Easing::EaseInOutBack{}}, 0.75, 1.0996818, 1e-6},
      {"bezier of equal points is the identity", {Easing::CustomBezier{0.3, 0.3, 0.8, 0.8}}, 0.37, 0.37, 1e-12},
      {"bezier ease-in-out at the middle", {Easing::CustomBezier{0.42, 0, 0.58, 1}}, 0.5, 0.5, 1e-12},
      {"bezier non-finite points take the defaults", {Easing::CustomBezier{nan, inf, -inf, nan}}, 0.5, 0.5,
       1e-12},
      // Critically damped: mass 1, stiffness 100, damping 20 settles in 0.92 s,
      // so half-way is 0.46 s: 1 - e^-4.6 (1 + 4.6).
      {"critically damped spring", {Easing::CustomSpring{1, 100, 20}}, 0.5, 1 - std::exp(-4.6) * 5.6, 1e-12},
      {"gentle overshoots half-way", {Easing::Gentle{}}, 0.5, 1.0280332234796148, 1e-12},
      {"slow is over-damped", {Easing::Slow{}}, 0.5, 0.983739425782279, 1e-12},
      {"bouncy", {Easing::Bouncy{}}, 0.25, 0.9376421199381246, 1e-12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Easing::value_at(c.easing, c.t), c.expected, c.tolerance);
  }
}

TEST(Easing, BezierClampsItsControlPoints) {
  struct Case {
    std::string name;
    Easing::CustomBezier given;
    // The points that `given` should be reduced to before the curve is evaluated.
    Easing::CustomBezier same_as;
  };
  const std::vector<Case> cases = {
      {"y above 10", {0.2, 50, 0.8, 1}, {0.2, 10, 0.8, 1}},
      {"y below -10", {0.2, 0, 0.8, -99}, {0.2, 0, 0.8, -10}},
      {"x outside 0..1", {-3, 0.5, 4, 0.5}, {0, 0.5, 1, 0.5}},
      {"non-finite", {nan, nan, inf, inf}, {0.42, 0, 0.58, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Samples lie strictly inside 0..1, where both control points have weight. Exact equality is
    // fair because the two curves run the same arithmetic once clamped.
    for (double t : {0.1, 0.33, 0.5, 0.9}) {
      EXPECT_EQ(Easing::value_at({c.given}, t), Easing::value_at({c.same_as}, t)) << t;
    }
  }
}

TEST(Easing, SpringParametersOutOfRangeTakeTheirDefaults) {
  struct Case {
    std::string name;
    Easing::CustomSpring given;
    Easing::CustomSpring same_as;
  };
  // Shows the two treatments side by side: too small or negative values take the default, while a
  // mass of 1e9 is capped at 10000 instead of returning to 1.
  const std::vector<Case> cases = {
      {"negative damping", {1, 100, -3}, {1, 100, 15}},
      {"mass zero", {0, 300, 20}, {1, 300, 20}},
      {"stiffness below 0.01", {1, 0.001, 15}, {1, 100, 15}},
      {"huge mass", {1e9, 100, 15}, {10000, 100, 15}},
      {"named gentle", {1, 100, 15}, {1, 100, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (double t : {0.05, 0.2, 0.5, 0.8, 0.99}) {
      EXPECT_EQ(Easing::value_at({c.given}, t), Easing::value_at({c.same_as}, t)) << t;
    }
  }
  for (double t : {0.1, 0.5}) {
    // Exact equality holds because the named spring and the custom one go through the same
    // calculation with the same three numbers.
    EXPECT_EQ(Easing::value_at({Easing::Gentle{}}, t), Easing::value_at({Easing::CustomSpring{1, 100, 15}}, t));
  }
}

TEST(Easing, SpringsOvershootOrNotAndSettleBeforeTheEnd) {
  struct Case {
    std::string name;
    Easing easing;
    bool overshoots;
    double settled_within;  // |value - 1| just before the end
  };
  // Overshoot follows from the damping ratio, damping / (2 * sqrt(stiffness * mass)). Gentle has
  // 15 / 20 = 0.75 and passes 1; slow has about 1.118 and only approaches it. Slow's tighter limit
  // matches the larger factor used for the settle time of springs that do not oscillate.
  const std::vector<Case> cases = {
      {"gentle", {Easing::Gentle{}}, true, 0.002},
      {"quick", {Easing::Quick{}}, true, 0.002},
      {"bouncy", {Easing::Bouncy{}}, true, 0.002},
      {"slow (over-damped)", {Easing::Slow{}}, false, 0.0002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double highest = 0;
    // The last sample is t = 1, which gives exactly 1, so a curve that never overshoots ends with
    // highest equal to 1 and the strict comparison stays false.
    for (int i = 0; i <= 1000; ++i) highest = std::max(highest, Easing::value_at(c.easing, i / 1000.0));
    EXPECT_EQ(highest > 1, c.overshoots);
    // Just short of 1 on purpose: at 1 the spring code returns 1 outright and would hide a curve
    // that had not settled.
    EXPECT_NEAR(Easing::value_at(c.easing, 0.999999), 1, c.settled_within);
  }
  // More bounce means a higher peak.
  auto peak = [](const Easing& e) {
    double highest = 0;
    for (int i = 0; i <= 1000; ++i) highest = std::max(highest, Easing::value_at(e, i / 1000.0));
    return highest;
  };
  // The peaks rise as the damping ratio falls: about 0.75 for gentle, 0.58 for quick and 0.31 for
  // bouncy.
  EXPECT_GT(peak({Easing::Bouncy{}}), peak({Easing::Quick{}}));
  EXPECT_GT(peak({Easing::Quick{}}), peak({Easing::Gentle{}}));
}

TEST(Easing, UndampedSpringOscillatesUntilTheEnd) {
  // Without damping the settle time is the 10 second limit and the frequency is 10, so the curve
  // is 1 - cos(100 t).
  const Easing undamped{Easing::CustomSpring{1, 100, 0}};
  int above = 0;
  int below = 0;
  // The second half covers about eight full swings. It stops before 1000 because t = 1 is set to
  // the end value.
  for (int i = 500; i < 1000; ++i) {
    const double v = Easing::value_at(undamped, i / 1000.0);
    // The distance from 1 is the size of a cosine, at most 1; the small margin allows for
    // rounding.
    EXPECT_LE(std::abs(v - 1), 1 + 1e-9);
    (v > 1 ? above : below) += 1;
  }
  EXPECT_GT(above, 50);
  EXPECT_GT(below, 50);
  // The formula alone would give about 0.14 here, so this shows that the end is forced even when
  // the motion has not died down.
  EXPECT_EQ(Easing::value_at(undamped, 1), 1);
}

}  // namespace
}  // namespace sketvane::doc
