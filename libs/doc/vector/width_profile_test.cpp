/*
 * Checks the parsing of preset and side names, the clean-up of point lists, the interpolated
 * widths and the editing operations of a width profile. Most tests are tables of inputs and
 * expected results that one loop runs through, with the case named in the failure message. Numbers
 * that come out of interpolation are compared within 1e-12, stored points mostly by exact
 * equality. In the editing test several calls work on the same profile, so their order matters.
 */
#include "doc/vector/width_profile.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

// Not for the uniform preset: it has no points, and the dereference needs a value.
WidthProfile profile_of(WidthPreset preset) { return WidthProfile{*WidthProfile::preset(preset)}; }

TEST(WidthPresetParse, NamesLabelsAndBulge) {
  const struct {
    std::string text;
    std::optional<WidthPreset> expected;
  } cases[] = {
      {"eye", WidthPreset::Eye},          {"E.y-E", WidthPreset::Eye},
      {"bulge", WidthPreset::Eye},        {"BULGE", WidthPreset::Eye},
      {"Taper both ends", WidthPreset::Taper}, {"taper-both-ends", WidthPreset::Taper},
      {"TAPER", WidthPreset::Taper},      {"uniform", WidthPreset::Uniform},
      {"Wedge", WidthPreset::Wedge},      {"rounded", WidthPreset::Rounded},
      {"pinch", WidthPreset::Pinch},      {"bulges", std::nullopt},
      {"", std::nullopt},                 {"taper both", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_width_preset(c.text), c.expected) << c.text;
  // The 6 is the number of presets and has to grow with the enumeration. Going through name and
  // label and back also shows that the table follows the order of the enumerators.
  for (int i = 0; i < 6; ++i) {
    const auto preset = static_cast<WidthPreset>(i);
    EXPECT_EQ(parse_width_preset(width_preset_name(preset)), preset);
    EXPECT_EQ(parse_width_preset(width_preset_label(preset)), preset);
  }
}

TEST(WidthProfileSide, LeftOrRight) {
  EXPECT_EQ(side_from_name("left"), false);
  EXPECT_EQ(side_from_name("RIGHT"), true);
  // Unlike preset names, side names are not stripped, so a leading space is enough to reject one.
  EXPECT_EQ(side_from_name(" left"), std::nullopt);
  EXPECT_EQ(side_from_name("middle"), std::nullopt);
}

TEST(WidthProfilePoints, NormalisationDropsClampsCapsAndSorts) {
  std::vector<WidthPoint> given{{0.5, 2, 0},    {nan_d, 1, 0}, {0.2, inf_d, 0}, {-3, 5000, 4},
                                {2, -1, nan_d}, {0.5, 1, -9},  {-0.0, 1, 0}};
  const auto got = WidthProfile::normalized_points(given);
  // The points with t NaN and scale infinity are gone. (-3, 5000, 4) is clamped to (0, 1000, 1),
  // and the two points at 0.5 keep their given order. Equality does not tell -0 from +0, so it is
  // the scales 1 and 1000 that show -0 came first although it was given last.
  const std::vector<WidthPoint> want{{-0.0, 1, 0}, {0, 1000, 1}, {0.5, 2, 0}, {0.5, 1, -1}, {1, 0, 0}};
  EXPECT_EQ(got, want);

  std::vector<WidthPoint> many;
  many.push_back({nan_d, 1, 0});  // dropped before the count is taken
  // Positions fall from 1.0 to 0.31, so the first 64 reach down to 0.37. If the list were sorted
  // before the cut, the front would be 0.31 instead.
  for (int i = 0; i < 70; ++i) many.push_back({1.0 - i / 100.0, 1, 0});
  const auto capped = WidthProfile::normalized_points(many);
  ASSERT_EQ(capped.size(), 64u);
  EXPECT_EQ(capped.front().t, 1.0 - 63 / 100.0);
  EXPECT_EQ(capped.back().t, 1.0);
}

TEST(WidthProfilePoints, PresetsAndMatching) {
  EXPECT_FALSE(WidthProfile::preset(WidthPreset::Uniform));
  const auto rounded = WidthProfile::preset(WidthPreset::Rounded);
  ASSERT_TRUE(rounded);
  ASSERT_EQ(rounded->size(), 6u);
  EXPECT_EQ(rounded->front(), (WidthPoint{0, 0.3, 0}));
  EXPECT_EQ(WidthProfile::default_points(), (std::vector<WidthPoint>{{0, 1, 0}, {1, 1, 0}}));

  for (WidthPreset p : {WidthPreset::Wedge, WidthPreset::Taper, WidthPreset::Eye, WidthPreset::Rounded,
                        WidthPreset::Pinch}) {
    EXPECT_EQ(profile_of(p).matching_preset(), p);
  }
  WidthProfile biased = profile_of(WidthPreset::Wedge);
  biased.points[1].bias = 0.1;
  // A bias of 0.1 on a point of scale 0 changes no width, yet it ends the match, because the
  // stored numbers are compared and not the shape.
  EXPECT_EQ(biased.matching_preset(), std::nullopt);
  WidthProfile with_nan = profile_of(WidthPreset::Eye);
  with_nan.points[1].scale = nan_d;
  EXPECT_EQ(with_nan.matching_preset(), std::nullopt);
  EXPECT_EQ(WidthProfile{}.matching_preset(), std::nullopt);
  // Two points of scale 1 draw a uniform stroke, but uniform is never reported as a match.
  EXPECT_EQ(WidthProfile{WidthProfile::default_points()}.matching_preset(), std::nullopt);
}

TEST(WidthProfileWidth, MonotoneHermiteInterpolation) {
  const WidthProfile eye = profile_of(WidthPreset::Eye);
  const WidthProfile pinch = profile_of(WidthPreset::Pinch);
  const WidthProfile asymmetric{{{0, 2, 0.5}, {1, 2, -0.5}}};
  const WidthProfile clamped{{{0.2, 1, 0}, {0.8, 3, 0}}};
  // Traced for the pinch at 0.25: the span is 0.5 long, its slope at the start is -1.5 and at the
  // dip 0, so the width is 0.5 * 1 - 0.125 * 0.5 * 1.5 + 0.5 * 0.25 = 0.53125. Straight
  // interpolation would give 0.625. A single point, as in "sides apart", holds for every t.
  const struct {
    const char* name;
    WidthProfile profile;
    double t;
    double left, right;
  } cases[] = {
      {"empty", WidthProfile{}, 0.5, 1, 1},
      {"eye middle", eye, 0.5, 1, 1},
      {"eye start", eye, 0, 0, 0},
      {"eye end", eye, 1, 0, 0},
      {"eye quarter", eye, 0.25, 0.625, 0.625},
      {"eye three quarters", eye, 0.75, 0.625, 0.625},
      {"pinch quarter", pinch, 0.25, 0.53125, 0.53125},
      {"sides apart", WidthProfile{{{0.5, 2, 0.5}}}, 0.3, 1, 3},
      {"sides interpolate apart", asymmetric, 0.5, 2, 2},
      {"sides at start", asymmetric, 0, 1, 3},
      {"flat before the first point", clamped, 0.1, 1, 1},
      {"flat after the last point", clamped, 0.9, 3, 3},
      {"NaN is the first point", clamped, nan_d, 1, 1},
      {"zero-length span takes the later point", WidthProfile{{{0, 1, 0}, {0.5, 1, 0}, {0.5, 4, 0}, {1, 4, 0}}},
       0.5, 4, 4},
  };
  for (const auto& c : cases) {
    const auto [left, right] = c.profile.width_at(c.t);
    EXPECT_NEAR(left, c.left, 1e-12) << c.name;
    EXPECT_NEAR(right, c.right, 1e-12) << c.name;
  }
  // The interpolation never overshoots the points of a monotone stretch.
  const WidthProfile rounded = profile_of(WidthPreset::Rounded);
  // 0.3 and 1.0 are the lowest and highest scales of the preset. One side is enough, since its
  // points have no bias.
  for (int i = 0; i <= 100; ++i) {
    const double w = rounded.width_at(i / 100.0).first;
    EXPECT_GE(w, 0.3) << i;
    EXPECT_LE(w, 1.0) << i;
  }
}

// Only finite results are asked for, because a list out of order has no defined width to compare
// with.
TEST(WidthProfileWidth, UnsortedHandBuiltPointsStayInBounds) {
  const WidthProfile unsorted{{{0, 1, 0}, {0.9, 2, 0}, {0.1, 3, 0}, {1, 4, 0}}};
  for (double t : {0.05, 0.5, 0.95}) {
    const auto [left, right] = unsorted.width_at(t);
    EXPECT_TRUE(std::isfinite(left) && std::isfinite(right)) << t;
  }
}

TEST(WidthProfileEdit, InsertSplitSetAndUpdate) {
  WidthProfile wedge = profile_of(WidthPreset::Wedge);
  // The wedge falls in a straight line from 1 to 0, so the new point has scale 0.5 and lands
  // between the two ends.
  EXPECT_EQ(wedge.split_at(0.5), 1u);
  EXPECT_EQ(wedge.points[1], (WidthPoint{0.5, 0.5, 0}));

  WidthProfile asym{{{0, 2, 0.5}, {1, 2, 0.5}}};
  EXPECT_EQ(asym.split_at(nan_d), 1u);  // t counts as 0, after the point at 0
  // The first point gives left 1 and right 3, and sharing these again restores scale 2 and bias
  // 0.5.
  EXPECT_EQ(asym.points[1], (WidthPoint{0, 2, 0.5}));

  WidthProfile p{WidthProfile::default_points()};
  EXPECT_EQ(p.insert_point(1, 3), 2u);  // after the point already at 1
  EXPECT_EQ(p.insert_point(-5, nan_d), 1u);  // t 0, scale 1, after the point at 0
  EXPECT_EQ(p.points[1], (WidthPoint{0, 1, 0}));
  // The list now has two points at 0 and two at 1, so 0.5 goes to index 2.
  EXPECT_EQ(p.insert_point(0.5, 5000), 2u);
  EXPECT_EQ(p.points[2], (WidthPoint{0.5, 1000, 0}));

  // In "capped at 2000" the left side keeps 1 and the right gets 2000: half the total is 1000.5,
  // cut to 1000, and the bias is 1999 / 2001. In "both sides 0" the total is 0, which resets the
  // bias from 1 to 0.
  const struct {
    const char* name;
    WidthPoint point;
    bool right;
    double width;
    WidthPoint expected;
  } widths[] = {
      {"right side to 3", {0.5, 1, 0}, true, 3, {0.5, 2, 0.5}},
      {"left side to 3", {0.5, 1, 0}, false, 3, {0.5, 2, -0.5}},
      {"capped at 2000", {0.5, 1, 0}, true, 5000, {0.5, 1000, 1999.0 / 2001.0}},
      {"both sides 0", {0.5, 1, 1}, true, 0, {0.5, 0, 0}},
      {"not finite is ignored", {0.5, 1, 0}, true, nan_d, {0.5, 1, 0}},
  };
  for (const auto& c : widths) {
    WidthProfile one{{c.point}};
    // True for the ignored NaN as well, since the index exists.
    EXPECT_TRUE(one.set_width(0, c.right, c.width)) << c.name;
    EXPECT_NEAR(one.points[0].scale, c.expected.scale, 1e-12) << c.name;
    EXPECT_NEAR(one.points[0].bias, c.expected.bias, 1e-12) << c.name;
  }
  EXPECT_FALSE(WidthProfile{}.set_width(0, true, 1));

  // The calls below build on each other: the middle point moves between its neighbours at 0 and 1
  // and keeps its bias of 0.4 until a scale is set.
  WidthProfile three{{{0, 1, 0}, {0.5, 2, 0.4}, {1, 1, 0}}};
  EXPECT_TRUE(three.update_point(1, true, 0.9, false, 0));
  EXPECT_EQ(three.points[1].t, 0.9);
  EXPECT_TRUE(three.update_point(1, true, 1.5, false, 0));
  EXPECT_EQ(three.points[1].t, 1.0);  // not past the next point
  EXPECT_TRUE(three.update_point(1, true, -1, false, 0));
  EXPECT_EQ(three.points[1].t, 0.0);  // not past the previous point
  // The two settings are independent: the NaN position is skipped while the scale is still
  // applied.
  EXPECT_TRUE(three.update_point(1, true, nan_d, true, 3));
  EXPECT_EQ(three.points[1], (WidthPoint{0, 3, 0}));  // the scale makes it symmetric
  // With set_t false the 0 passed for t has no effect, and the negative scale is clamped to 0.
  EXPECT_TRUE(three.update_point(2, false, 0, true, -4));
  EXPECT_EQ(three.points[2].scale, 0.0);
  EXPECT_FALSE(three.update_point(3, true, 0.5, true, 1));
}

}  // namespace
}  // namespace sketvane::doc
