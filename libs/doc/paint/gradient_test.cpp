/*
 * Checks blend mode names, the cleaning and sampling of gradient stops, and image filter presets.
 * Lookups are tried with loose spellings as well as near misses that must find nothing. Gradient
 * cases feed stops that are out of order, out of range or not finite, since a stored gradient may
 * hold them unsorted and sampling has to cope.
 */
#include "doc/paint/blend.hpp"
#include "doc/paint/gradient.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();
const Color red{1, 0, 0, 1};
const Color green{0, 1, 0, 1};
const Color blue{0, 0, 1, 1};
const Color black{0, 0, 0, 1};

// Only letters and digits count, so " soft.light! " is found. The whole name must match, so
// `multiplyx` is not taken for multiply, and text that reduces to nothing finds no mode.
TEST(BlendModeParse, LabelsThenCssNames) {
  const struct {
    std::string text;
    std::optional<BlendMode> expected;
  } cases[] = {
      {"plus-darker", BlendMode::PlusDarker},   {"PLUS_DARKER", BlendMode::PlusDarker},
      {"Plus darker", BlendMode::PlusDarker},   {"plusDarker", BlendMode::PlusDarker},
      {"normal", BlendMode::Normal},            {"pass through", BlendMode::PassThrough},
      {"passThrough", BlendMode::PassThrough},  {"Color", BlendMode::Color},
      {"color-dodge", BlendMode::ColorDodge},   {" soft.light! ", BlendMode::SoftLight},
      {"luminosity", BlendMode::Luminosity},    {"linear burn", std::nullopt},
      {"", std::nullopt},                       {"-- __ !!", std::nullopt},
      {"multiplyx", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_blend_mode(c.text), c.expected) << c.text;
}

// Casting each index relies on the enumerators having no gaps. Pass-through is left out of the CSS
// check because its keyword is "normal", which parses as Normal.
TEST(BlendModeNames, EveryModeRoundTripsThroughItsNames) {
  for (int i = 0; i < kBlendModeCount; ++i) {
    const auto mode = static_cast<BlendMode>(i);
    EXPECT_EQ(parse_blend_mode(blend_mode_label(mode)), mode) << i;
    EXPECT_EQ(parse_blend_mode(blend_mode_name(mode)), mode) << i;
    // Only pass-through shares its CSS keyword with another mode.
    if (mode != BlendMode::PassThrough) {
      EXPECT_EQ(parse_blend_mode(blend_mode_css(mode)), mode) << i;
    }
  }
  EXPECT_EQ(blend_mode_label(BlendMode::PassThrough), "Pass through");
  EXPECT_EQ(blend_mode_css(BlendMode::PassThrough), "normal");
  EXPECT_EQ(blend_mode_css(BlendMode::PlusLighter), "plus-lighter");
  EXPECT_EQ(blend_mode_name(BlendMode::ColorBurn), "colorBurn");
}

Gradient with_stops(std::vector<ColorStop> stops) {
  Gradient g;
  g.stops = std::move(stops);
  return g;
}

TEST(GradientSortedStops, DropsClampsAndSortsStably) {
  // Seven stops become five: the NaN and -infinity positions go, and 7 becomes 1 with its colour
  // clamped to {1, 0, 0, 1}. The two stops at 0.8 keep their order, blue before red.
  const Gradient g = with_stops({{0.8f, blue}, {nan_f, green}, {7, {2, -1, nan_f, 1}},
                                 {0.0f, green}, {-0.0f, red}, {0.8f, red}, {-inf_f, blue}});
  const std::vector<ColorStop> want{{-0.0f, red}, {0.0f, green}, {0.8f, blue}, {0.8f, red}, {1, {1, 0, 0, 1}}};
  const auto got = g.sorted_stops();
  // Stops on a wrong size, so the loop cannot index past the end of want.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << i;
    // == treats the two zeros as equal, so the sign is compared on its own.
    EXPECT_EQ(std::signbit(got[i].position), std::signbit(want[i].position)) << i;
  }
  EXPECT_EQ(with_stops({}).sorted_stops(), (std::vector<ColorStop>{{0, black}}));
  EXPECT_EQ(with_stops({{nan_f, red}}).sorted_stops(), (std::vector<ColorStop>{{0, black}}));
}

TEST(GradientColorAt, InterpolatesBetweenSortedStops) {
  // Stored in reverse, so a sampler that skipped sorting would fail.
  const Gradient red_blue = with_stops({{1, blue}, {0, red}});
  // Two stops at one position make a sharp change. At exactly 0.5 the first one, red, wins; past
  // it the blend starts from blue, so 0.6 is a fifth of the way to green: {0, 0.2, 0.8, 1}.
  const Gradient hard_edge = with_stops({{0.5f, red}, {0.5f, blue}, {1, green}});
  const struct {
    const char* name;
    Gradient gradient;
    float t;
    Color expected;
  } cases[] = {
      {"no stops", with_stops({}), 0.5f, black},
      {"one stop", with_stops({{0.3f, green}}), 0.9f, green},
      {"middle", red_blue, 0.5f, {0.5f, 0, 0.5f, 1}},
      {"quarter", red_blue, 0.25f, {0.75f, 0, 0.25f, 1}},
      {"before", red_blue, -3, red},
      {"NaN", red_blue, nan_f, red},
      {"after", red_blue, 9, blue},
      {"at the doubled stop", hard_edge, 0.5f, red},
      {"past the doubled stop", hard_edge, 0.6f, {0, 0.2f, 0.8f, 1}},
      {"between blue and green", hard_edge, 0.75f, {0, 0.5f, 0.5f, 1}},
      {"beyond the last stop", with_stops({{0, red}, {0.5f, blue}}), 0.75f, blue},
      {"alpha is straight", with_stops({{0, {1, 1, 1, 0}}, {1, {1, 1, 1, 1}}}), 0.5f, {1, 1, 1, 0.5f}},
      {"stop NaN ignored", with_stops({{nan_f, green}, {0, red}, {1, blue}}), 0.5f, {0.5f, 0, 0.5f, 1}},
      {"stop at 7 is at 1", with_stops({{0, red}, {7, blue}}), 0.5f, {0.5f, 0, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    const Color got = c.gradient.color_at(c.t);
    // Float steps such as (0.6 - 0.5) / 0.5 are not exact, so channels are compared with a
    // tolerance.
    EXPECT_NEAR(got.r, c.expected.r, 1e-6) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1e-6) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1e-6) << c.name;
    EXPECT_NEAR(got.a, c.expected.a, 1e-6) << c.name;
  }
}

// "Black & white" matches through the label and "black and white" through the name, since dropping
// the ampersand leaves different letters.
TEST(ImageFiltersPreset, NamesLabelsAndNeutrality) {
  const ImageFilters black_and_white{0, 0.15f, -1, 0, 0, 0, 0};
  const struct {
    std::string text;
    std::optional<ImageFilters> expected;
  } cases[] = {
      {"Black & white", black_and_white},
      {"black and white", black_and_white},
      {"BLACK_AND_WHITE", black_and_white},
      {"blackAndWhite", black_and_white},
      {"  Vivid!", ImageFilters{0, 0.2f, 0.45f, 0, 0, -0.1f, 0.1f}},
      {"fade", ImageFilters{0, -0.35f, -0.2f, 0, 0, -0.1f, 0.35f}},
      {"Reset", ImageFilters{}},
      // Unicode digits count as digits, so they are kept and spoil the match.
      {"warm\u0663", std::nullopt},
      {"sepia", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageFilters::preset(c.text), c.expected) << c.text;

  EXPECT_TRUE(ImageFilters::preset("Reset")->is_neutral());
  // Neutrality is a numeric test: -0 counts as 0, while one NaN is enough to make the filters not
  // neutral.
  EXPECT_TRUE((ImageFilters{-0.0f, 0, 0, 0, 0, 0, 0}).is_neutral());
  EXPECT_FALSE(ImageFilters::preset("cool")->is_neutral());
  EXPECT_FALSE((ImageFilters{0, 0, 0, 0, 0, 0, nan_f}).is_neutral());
}

}  // namespace
}  // namespace sketvane::doc
