#include "engine/support/color_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "doc/values/value_text.hpp"

namespace sketvane::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rounding is x × 100 in binary floating point, halves away from zero:
// these rows hold it to that, so nobody "improves" it into decimal
// rounding (2.675 would give 2.67 with "{:.2f}").
TEST(FormatNumber, RoundsTheScaledDoubleHalfAwayFromZero) {
  const struct {
    double x;
    const char* text;
  } rows[] = {
      {2.675, "2.68"},  {1.005, "1"},  {-0.001, "0"},     {0.004, "0"},   {0.005, "0.01"}, {-0.005, "-0.01"},
      {1.5, "1.5"},     {100, "100"},  {12.3456, "12.35"}, {-12.3456, "-12.35"}, {0, "0"},  {-0.0, "0"},
      {0.1, "0.1"},     {1e15, "1000000000000000"},         {-2.5, "-2.5"}, {0.125, "0.13"},
      {kInf, "0"},      {-kInf, "0"},  {std::nan(""), "0"},
  };
  for (const auto& r : rows) EXPECT_EQ(format_number(r.x), r.text) << r.x;
  // Near the top of the range x × 100 overflows; the value is whole.
  const std::string huge = format_number(1e306);
  EXPECT_EQ(huge.size(), 307u);
  EXPECT_EQ(huge.front(), '1');
}

// Over finite values the two number texts agree; they differ only in what
// they write for infinities and NaN.
TEST(FormatNumber, AgreesWithTheDisplayNumberOverFiniteValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  std::uniform_int_distribution<int> cents(-100000, 100000);
  for (int i = 0; i < 20000; ++i) {
    const double a = wide(random);
    const double b = cents(random) / 1000.0;  // many values on and near the halves
    EXPECT_EQ(format_number(a), doc::display_number(a)) << a;
    EXPECT_EQ(format_number(b), doc::display_number(b)) << b;
  }
  EXPECT_EQ(doc::display_number(kInf), "inf");
  EXPECT_EQ(format_number(kInf), "0");
}

TEST(WholeNumberText, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(whole_number_text(49.5), "50");
  EXPECT_EQ(whole_number_text(-49.5), "-50");
  EXPECT_EQ(whole_number_text(-0.4), "0");
  EXPECT_EQ(whole_number_text(std::nan("")), "0");
}

TEST(ParseColorFormat, TrimsAndIgnoresLetterCase) {
  EXPECT_EQ(parse_color_format("hex"), ColorFormat::Hex);
  EXPECT_EQ(parse_color_format(" HSL "), ColorFormat::Hsl);
  EXPECT_EQ(parse_color_format("Rgb"), ColorFormat::Rgb);
  EXPECT_EQ(parse_color_format("CSS"), ColorFormat::Css);
  EXPECT_EQ(parse_color_format("hsB"), ColorFormat::Hsb);
  EXPECT_EQ(parse_color_format("rgba"), std::nullopt);
  EXPECT_EQ(parse_color_format(""), std::nullopt);
  EXPECT_EQ(parse_color_format("h sl"), std::nullopt);
  for (ColorFormat f : {ColorFormat::Hex, ColorFormat::Rgb, ColorFormat::Css, ColorFormat::Hsl, ColorFormat::Hsb})
    EXPECT_EQ(parse_color_format(color_format_name(f)), f);
}

TEST(FormatColor, Table) {
  using F = ColorFormat;
  const doc::Color red{1, 0, 0, 1};
  const doc::Color half_red{1, 0, 0, 0.5f};
  const struct {
    F format;
    doc::Color color;
    const char* text;
  } rows[] = {
      {F::Hex, red, "#FF0000"},
      {F::Hex, half_red, "#FF0000 · 50%"},
      {F::Rgb, red, "255, 0, 0"},
      {F::Rgb, half_red, "255, 0, 0 · 50%"},
      {F::Css, red, "rgb(255, 0, 0)"},
      {F::Css, half_red, "rgba(255, 0, 0, 0.5)"},
      {F::Css, {1, 0, 0, 0.25f}, "rgba(255, 0, 0, 0.25)"},
      {F::Hsl, red, "0, 100%, 50%"},
      {F::Hsb, red, "0, 100%, 100%"},
      {F::Hsl, half_red, "0, 100%, 50% · 50%"},
      // Bytes are clamped and rounded; a channel that is not finite is 0.
      {F::Hex, {1.2f, -0.1f, kNaN, 1}, "#FF0000"},
      {F::Rgb, {0.5f, 0.2f, 1, 1}, "128, 51, 255"},
      // The suffix starts below 0.999, and its percent is rounded.
      {F::Hex, {0, 0, 0, 0.999f}, "#000000"},
      {F::Hex, {0, 0, 0, 0.998f}, "#000000 · 100%"},
      {F::Hex, {0, 0, 0, 0}, "#000000 · 0%"},
      {F::Hex, {0, 0, 0, kNaN}, "#000000"},
      {F::Css, {0, 0, 0, 0.998f}, "rgba(0, 0, 0, 1)"},
      // Hue and saturation from the float channels.
      {F::Hsl, {0, 0, 1, 1}, "240, 100%, 50%"},
      {F::Hsb, {0, 0, 1, 1}, "240, 100%, 100%"},
      {F::Hsb, {0, 1, 0, 1}, "120, 100%, 100%"},
      {F::Hsl, {1, 1, 1, 1}, "0, 0%, 100%"},
      {F::Hsb, {1, 1, 1, 1}, "0, 0%, 100%"},
      {F::Hsl, {0, 0, 0, 1}, "0, 0%, 0%"},
      {F::Hsb, {0, 0, 0, 1}, "0, 0%, 0%"},
      {F::Hsl, {1, 0, 1, 1}, "300, 100%, 50%"},  // magenta: (g − b) / d is negative, the hue wraps
      {F::Hsl, {0.2f, 0.4f, 0.6f, 1}, "210, 50%, 40%"},
      {F::Hsb, {0.2f, 0.4f, 0.6f, 1}, "210, 67%, 60%"},
      {F::Hsl, {kNaN, 0, 0, 1}, "0, 0%, 0%"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(format_color(r.format, r.color), r.text)
        << color_format_name(r.format) << " " << r.color.r << " " << r.color.g << " " << r.color.b << " "
        << r.color.a;
}

}  // namespace
}  // namespace sketvane::engine
